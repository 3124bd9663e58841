#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What every voka-cli command does the same way: its options, its help and its usage errors,
// in the language of the edition the locale chooses (as it chooses voka's).
namespace cli {

/// The Traditional text, or the Simplified one in the Simplified edition.
QString say(const QString &traditional, const QString &simplified);

/// What a command takes, for its parser and its help.
struct Usage {
    QString command;                            ///< "send", "contacts"
    QString synopsis;                           ///< what follows the options in the usage line
    QString description;                        ///< the lines below the usage line
    QList<QCommandLineOption> options;          ///< besides -h, --help
    QList<QPair<QString, QString>> arguments{}; ///< positional arguments: name, description
};

/// "用法：voka-cli COMMAND [選項] SYNOPSIS", the description, the options and the arguments.
QString helpText(const Usage &usage);

/// Parses arguments (the first is the command's name) with usage's options. Prints the help on
/// -h or --help (status Done) and a usage error on anything the options do not take (BadUsage);
/// nullopt when the command is to run.
std::optional<int> parseArguments(QCommandLineParser &parser, const Usage &usage,
                                  const QStringList &arguments);

/// "voka-cli: WHY（請看 voka-cli COMMAND --help）" on stderr; BadUsage.
int usageError(const QString &command, const QString &why);

} // namespace cli
