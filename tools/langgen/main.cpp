// voka-langgen: writes a language file in an edition's code page from its UTF-8 source.
// Exit status 0 when the file was written, 1 when the source has errors (each printed as
// "file:line: ..."), 2 when the command line or a file operation failed.

#include "LanguageFileConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

// Reads the options, builds the converter and its defines, converts the whole source in one call,
// and writes the result. Every failure returns through fail with its exit status.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voka-langgen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts a UTF-8 language file into an edition's code page."));
    parser.addHelpOption();
    const QCommandLineOption encodingOption(QStringLiteral("encoding"),
                                            QStringLiteral("Target code page (Big5, GBK)."),
                                            QStringLiteral("name"));
    const QCommandLineOption maxBytesOption(
        QStringLiteral("max-value-bytes"),
        QStringLiteral("Longest value allowed, in bytes of the code page (default 190)."),
        QStringLiteral("n"), QStringLiteral("190"));
    // This option may be given several times, and values() later returns each occurrence.
    const QCommandLineOption defineOption(QStringLiteral("define"),
                                          QStringLiteral("Replace @NAME@ in values by the text."),
                                          QStringLiteral("NAME=text"));
    parser.addOption(encodingOption);
    parser.addOption(maxBytesOption);
    parser.addOption(defineOption);
    parser.addPositionalArgument(QStringLiteral("source"), QStringLiteral("UTF-8 source file."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("File to write."));
    // QCommandLineParser::process handles --help itself and ends the program on an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    // Prints the message after the tool name and returns status, so each check can return
    // fail(...) directly.
    const auto fail = [&err](const QString &message, int status) {
        err << "voka-langgen: " << message << Qt::endl;
        return status;
    };

    const QStringList files = parser.positionalArguments();
    // Both positional files and --encoding are required; any other file count, or a missing code
    // page, is a usage error.
    if (files.size() != 2 || !parser.isSet(encodingOption))
        return fail(QStringLiteral("usage: voka-langgen --encoding NAME [--max-value-bytes N] "
                                   "[--define NAME=text]... SOURCE OUTPUT"),
                    2);
    bool numberOk = false;
    const int maxBytes = parser.value(maxBytesOption).toInt(&numberOk);
    // A value such as "abc" fails to parse, while "0" and negative numbers parse but are refused.
    if (!numberOk || maxBytes < 1)
        return fail(QStringLiteral("--max-value-bytes needs a positive number"), 2);

    LanguageFileConverter converter(parser.value(encodingOption).toLatin1(), maxBytes);
    // The code page is checked here as well, so an unknown one stops with status 2 rather than
    // appearing as a source error with status 1 from convert.
    if (!converter.isValid())
        return fail(u"the code page " + parser.value(encodingOption) + u" is not known", 2);
    for (const QString &definition : parser.values(defineOption)) {
        // The definition splits at the first '=': "A=b=c" defines A as "b=c" and "A=" defines it
        // as empty, while "=x" or a text without '=' is refused.
        const qsizetype equals = definition.indexOf(u'=');
        if (equals <= 0)
            return fail(u"--define needs NAME=text, got " + definition, 2);
        converter.define(definition.left(equals), definition.mid(equals + 1));
    }

    const QString sourcePath = files.at(0);
    const QString outputPath = files.at(1);
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(u"cannot read " + sourcePath + u": " + source.errorString(), 2);

    // The whole file is read at once, and errors name the source by its path as given on the
    // command line.
    const LanguageFileResult result = converter.convert(source.readAll(), sourcePath);
    if (!result.ok()) {
        for (const QString &error : result.errors)
            err << error << Qt::endl;
        // A file left from an earlier build would hide the failure from the next one.
        QFile::remove(outputPath);
        return fail(sourcePath + u": " + QString::number(result.errors.size()) + u" error(s), " +
                        outputPath + u" not written",
                    1);
    }

    QSaveFile output(outputPath);
    // QSaveFile writes to a temporary file and replaces outputPath only on commit, so a failed or
    // short write leaves no half-written output.
    if (!output.open(QIODevice::WriteOnly) || output.write(result.bytes) != result.bytes.size() ||
        !output.commit())
        return fail(u"cannot write " + outputPath + u": " + output.errorString(), 2);
    return 0;
}
