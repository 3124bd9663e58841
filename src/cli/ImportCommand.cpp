#include "ImportCommand.h"

#include "CodePageCheck.h"
#include "Context.h"
#include "FileImport.h"
#include "LanguageFile.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cli {

int ImportCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Prints the recipients that importing FILE would add to the list, one number,name line "
        "each (CSV, UTF-8). FILE is a text file (.txt), a workbook (.xls, .xlsx, .csv) or a "
        "contacts file (.vcf). Text files are read in the edition's code page unless they are "
        "UTF-8. Exit status: 0 done, 1 the file cannot be read, 2 bad usage."_s);
    parser.addHelpOption();
    const QCommandLineOption sheet(u"sheet"_s, u"Worksheet to read (default: the first)."_s,
                                   u"NAME"_s);
    const QCommandLineOption number(u"number-column"_s,
                                    u"Column of the mobile numbers (default: chosen by its "
                                    "name, as the import window does)."_s,
                                    u"NAME"_s);
    const QCommandLineOption name(
        u"name-column"_s, u"Column of the names (default: chosen by its name)."_s, u"NAME"_s);
    parser.addOptions({sheet, number, name});
    parser.addPositionalArgument(u"FILE"_s, u"The file to import."_s);
    if (!parser.parse(arguments)) {
        error(parser.errorText());
        return BadUsage;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Done;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        error(u"import takes one FILE (see voka-cli import --help)"_s);
        return BadUsage;
    }
    const QString path = files.first();
    if (import::kindOf(path) == import::FileKind::Unknown) {
        error(u"%1: not a file kind the import reads (.txt, .xls, .xlsx, .csv, .vcf)"_s.arg(path));
        return BadUsage;
    }
    if (import::kindOf(path) != import::FileKind::Workbook &&
        (parser.isSet(sheet) || parser.isSet(number) || parser.isSet(name))) {
        error(u"--sheet and the column options apply to workbooks only"_s);
        return BadUsage;
    }

    // The edition and the language file, as the window program finds them.
    ProgramFacts::override(
        {QFileInfo(QCoreApplication::applicationFilePath()).absolutePath(), u"voka"_s});
    StartupSequence::te1(platform::systemDefaultLcid());
    const QStringList texts = language::uvag(u"FW20"_s, 22);

    import::ImportError failure;
    const auto rows = import::importFile(
        path, shared().gEdition, {parser.value(sheet), parser.value(number), parser.value(name)},
        texts, &failure);
    if (!rows) {
        error(failure.message(shared().gEdition).replace(u'\n', u' '));
        return Refused;
    }
    // A text file in the other edition's code page reads without an error, its names wrong:
    // said on stderr, as the window says it in a message box.
    if (import::kindOf(path) == import::FileKind::Text &&
        import::fileSeemsOtherCodePage(path, shared().gEdition))
        error(import::otherCodePageMessage(path, shared().gEdition).replace(u'\n', u' '));
    for (const import::Recipient &r : *rows)
        out(import::csvLine(r));
    return Done;
}

} // namespace cli
