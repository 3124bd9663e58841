#pragma once

#include <QString>

// The program's settings, kept in $VOKA_HOME/registry.reg (see RegistryFile). Every read looks at
// the file afresh, because other programs (the installation, the identity hand-over) write it too.
// Reads never fail visibly: any problem reads as "". Writes are atomic, under a lock, mode 0600,
// and report nothing, as the program's settings always have.

/// Folder of the settings file, the databases and the instance lock: $VOKA_HOME, else
/// $XDG_CONFIG_HOME/voka, else ~/.config/voka.
QString vokaHome();

/// Path of the settings file.
QString registryPath();

/// The text value valueName of the key "software\<keyWord>"; "" when missing or not text.
QString GetRegValue(const QString &keyWord, const QString &valueName);

/// Stores text as valueName of the key "software\<keyWord>".
void SaveRegValue(const QString &keyWord, const QString &valueName, const QString &text);

/// Like SaveRegValue, but tells whether the value reached the disk.
bool saveRegValueChecked(const QString &keyWord, const QString &valueName, const QString &text);

/// The per-user settings store of application "vozevo": value key in section section. Read only.
QString readSettingsStore(const QString &section, const QString &key);
