#pragma once

#include <QList>
#include <QString>

#include <functional>

// The program's settings, kept in $VOKA_HOME/registry.reg (see RegistryFile). Other programs (the
// installation, the identity hand-over) write it too, so every read sees the file as it is on the
// disk now; the parsed file is kept only while its stamp (times, size, inode) stays the same.
// Reads never fail visibly: any problem reads as "". Writes are atomic, under a lock, mode 0600.
// A file that is there but cannot be read is never written over. The first write of a run that
// fails is told through settings::setWriteFailureHandler (by default one line on stderr); later
// failures are not told again.

/// Folder of the settings file, the databases and the instance lock: $VOKA_HOME, else
/// $XDG_CONFIG_HOME/voka, else ~/.config/voka.
QString vokaHome();

/// Path of the settings file.
QString registryPath();

/// The text value valueName of the key "software\<keyWord>"; "" when missing or not text.
QString GetRegValue(const QString &keyWord, const QString &valueName);

/// Stores text as valueName of the key "software\<keyWord>"; a failure is reported once a run.
void SaveRegValue(const QString &keyWord, const QString &valueName, const QString &text);

/// Like SaveRegValue, but tells whether the value reached the disk.
bool saveRegValueChecked(const QString &keyWord, const QString &valueName, const QString &text);

/// One value of the settings: valueName of the key "software\<keyWord>".
struct RegValue {
    QString keyWord;
    QString valueName;
    QString text;
};

/// Stores several values in one write of the file: all of them land, or none. Values that the
/// file already holds as that text are not written again; when all of them are, nothing is.
bool saveRegValues(const QList<RegValue> &values);

/// The per-user settings store of application "vozevo": value key in section section. Read only.
QString readSettingsStore(const QString &section, const QString &key);

namespace settings {

/// Told of a failed settings write: the settings file's path and why, in English.
using WriteFailureHandler = std::function<void(const QString &path, const QString &reason)>;

/// Installs who is told of the run's first failed write (empty: one line on stderr). Installing
/// one starts the count afresh, so the next failure is told again.
void setWriteFailureHandler(WriteFailureHandler handler);

/// While one is open, the values stored through SaveRegValue wait in memory (reads see them) and
/// go to the file together, in one write, when it is committed or ends. A checked write
/// (saveRegValueChecked, saveRegValues) in the meantime takes the waiting values with it, so
/// its answer still tells whether they reached the disk. Not nested.
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

    /// Writes the waiting values now and ends the batch; true when they landed (or none waited).
    bool commit();

private:
    bool m_open = true;
};

} // namespace settings
