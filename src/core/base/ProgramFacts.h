#pragma once

#include <QString>

/// Facts about the running program that settings keys and file names depend on.
struct ProgramFacts {
    QString folder; ///< folder of the executable, without a trailing separator
    QString name;   ///< file name of the executable without extension, case kept

    /// The facts of this process (from the application's file path), unless overridden.
    static const ProgramFacts &current();
    /// Replaces the facts for this process (tests run a program under another name).
    static void override(const ProgramFacts &facts);
};

/// Key word of the user's profile and the main window's stored values: program name + gVW2A.
QString profileKeyWord();

/// Key word of the installation identifier: "DODEDEVOZU" + gVW2A.
QString identifierKeyWord();
