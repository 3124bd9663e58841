/*
 * Holds the parsing, help and usage-error handling that voka-cli commands share. parseArguments
 * registers -h/--help plus a command's options and parses without Qt's built-in options. It prints
 * helpText on --help and turns a parse failure into a localised message through parseError and
 * usageError. helpText lays out options and positional arguments in two columns, and say picks
 * Traditional or Simplified text once per process from the locale.
 */
#include "Command.h"

#include "Context.h"
#include "Platform.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Computed once per process; only 2052, which the locale tags zh_CN and zh_SG give, selects
// Simplified.
bool simplifiedEdition() {
    static const bool simplified = platform::systemDefaultLcid() == 2052;
    return simplified;
}

// One-letter names take one dash: "h" gives "-h" and "help" gives "--help".
QString dashed(const QString &name) {
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

// Example: names o and output with value name FILE give "-o, --output <FILE>".
QString optionNames(const QCommandLineOption &option) {
    QStringList names;
    for (const QString &name : option.names())
        names << dashed(name);
    QString text = names.join(u", "_s);
    if (!option.valueName().isEmpty())
        text += u" <"_s + option.valueName() + u'>';
    return text;
}

// Two columns: the names padded to the widest (up to a limit; a longer one gets a line of its
// own), then the description.
QString columns(const QList<QPair<QString, QString>> &rows) {
    // Only names of up to 30 characters set the width, so one long entry does not push every
    // description right.
    constexpr qsizetype limit = 30;
    qsizetype width = 0;
    for (const auto &[names, description] : rows) {
        if (names.size() <= limit)
            width = std::max(width, names.size());
    }
    QString text;
    for (const auto &[names, description] : rows) {
        text += u"  "_s + names;
        // Example: with width 20 and a 35-character name, the description goes on the next line
        // after 22 spaces, under the others.
        if (names.size() > limit)
            text += u'\n' + QString(width + 2, u' ');
        else
            text += QString(width - names.size(), u' ');
        // Continuation lines of a description are indented width+4: the two leading spaces, the
        // names column and the two-space gap.
        text += u"  "_s +
                QString(description).replace(u"\n"_s, u"\n"_s + QString(width + 4, u' ')) + u'\n';
    }
    return text;
}

QCommandLineOption helpOption() {
    return {{u"h"_s, u"help"_s}, say(u"顯示這份說明。"_s, u"显示本说明。"_s)};
}

// Qt's own error text names the option between single quotes.
QString quoted(const QString &text) {
    const qsizetype first = text.indexOf(u'\'');
    const qsizetype last = text.lastIndexOf(u'\'');
    // Example: "Unknown option 'x'." gives "x"; text without two quotes gives "".
    return first >= 0 && last > first ? text.mid(first + 1, last - first - 1) : QString();
}

QString parseError(const QCommandLineParser &parser) {
    const QStringList unknown = parser.unknownOptionNames();
    // Unknown options are named from the parser's list, not from its text.
    if (!unknown.isEmpty())
        return say(u"沒有 %1 這個選項"_s, u"没有 %1 这个选项"_s).arg(dashed(unknown.first()));
    const QString text = parser.errorText();
    QString option = quoted(text);
    // Strips one or two leading dashes so that dashed() adds the right number back: "--tel"
    // becomes "tel", then "--tel" again.
    if (option.startsWith(u'-'))
        option = option.mid(option.startsWith(u"--"_s) ? 2 : 1);
    // Qt's English messages are recognised by how they start; any other text is shown as Qt wrote
    // it.
    if (text.startsWith(u"Missing value"_s) && !option.isEmpty())
        return say(u"選項 %1 需要一個值"_s, u"选项 %1 需要一个值"_s).arg(dashed(option));
    if (text.startsWith(u"Unexpected value"_s) && !option.isEmpty())
        return say(u"選項 %1 不接受值"_s, u"选项 %1 不接受值"_s).arg(dashed(option));
    return text;
}

} // namespace

QString say(const QString &traditional, const QString &simplified) {
    return simplifiedEdition() ? simplified : traditional;
}

QString helpText(const Usage &usage) {
    QString text =
        say(u"用法：voka-cli %1 [選項]"_s, u"用法：voka-cli %1 [选项]"_s).arg(usage.command);
    if (!usage.synopsis.isEmpty())
        text += u' ' + usage.synopsis;
    text += u"\n"_s + usage.description + u"\n\n"_s;
    // -h, --help always heads the options list.
    QList<QPair<QString, QString>> rows{{optionNames(helpOption()), helpOption().description()}};
    for (const QCommandLineOption &option : usage.options)
        rows.append({optionNames(option), option.description()});
    text += say(u"選項：\n"_s, u"选项：\n"_s) + columns(rows);
    if (!usage.arguments.isEmpty())
        text += say(u"\n參數：\n"_s, u"\n参数：\n"_s) + columns(usage.arguments);
    return text;
}

std::optional<int> parseArguments(QCommandLineParser &parser, const Usage &usage,
                                  const QStringList &arguments) {
    // Only the command's own options and -h, --help: none of Qt's (--help-all, -platform).
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    parser.addOptions(usage.options);
    // parse, unlike process, returns false instead of printing and exiting, so the error goes
    // through usageError.
    if (!parser.parse(arguments))
        return usageError(usage.command, parseError(parser));
    if (parser.isSet(help)) {
        std::fputs(helpText(usage).toUtf8().constData(), stdout);
        return Done;
    }
    return std::nullopt;
}

int usageError(const QString &command, const QString &why) {
    const QString see =
        command.isEmpty() ? u"voka-cli --help"_s : u"voka-cli "_s + command + u" --help"_s;
    error(why + say(u"（請看 %1）"_s, u"（请参阅 %1）"_s).arg(see));
    return BadUsage;
}

} // namespace cli
