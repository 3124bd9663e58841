// The language files and help pages in the program folder, as the build leaves them there:
// every window finds a text for every key it reads, in a form the reader takes whole.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The keys of a section are the decimal strings "1" through lastKey, with no gaps.
struct Section {
    const char *name;
    int lastKey;
};

// Each window reads keys 1..lastKey of its section.
constexpr Section kSections[] = {{"5UA", 74},  {"RGGA", 29}, {"ewvv", 34}, {"ABOUT", 48},
                                 {"FW20", 23}, {"R2YX", 19}, {"OUTL", 9},  {"BVYX", 44},
                                 {"TVBV", 20}, {"AAGB", 15}, {"FAIL", 11}, {"STRT", 4},
                                 {"SEND", 36}};

// The reader keeps at most 199 bytes of a value; the texts stay below that with a margin.
constexpr qsizetype kMaxValueBytes = 190;

// codec is a name passed to QStringDecoder; fileName is looked up in the program directory.
struct Edition {
    const char *tag;
    const char *fileName;
    const char *codec;
};

constexpr Edition kEditions[] = {{"traditional", "voka_font_1028.INI", "Big5"},
                                 {"simplified", "voka_font_2052.INI", "GBK"}};

// One language file read the plain way: raw value bytes by section and key, plus every
// problem with its form.
struct ParsedFile {
    // Maps section name to key to raw value bytes, left undecoded so that size checks count
    // code-page bytes; names are read as Latin-1.
    QHash<QString, QHash<QString, QByteArray>> sections;
    // Each entry is a readable message, with line numbers counting from 1.
    QStringList problems;
};

// VOKA_PROGRAM_DIR expands to a string literal; the name may hold a subdirectory, as with "help/".
QString programFile(const QString &name) {
    return QDir(QStringLiteral(VOKA_PROGRAM_DIR)).filePath(name);
}

// An unreadable file gives empty bytes, which parse turns into no sections, so the tests below
// fail on a missing section or key.
QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Splitting on '\n' leaves a trailing piece after the final newline: "[A]\r\n1=x\r\n" gives
// "[A]\r", "1=x\r" and "", so only the last piece is excused from ending in CR.
ParsedFile parse(const QByteArray &bytes) {
    ParsedFile parsed;
    QString section;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        const bool last = i == lines.size() - 1;
        if (!last && !line.endsWith('\r'))
            parsed.problems << QStringLiteral("line %1 does not end in CRLF").arg(i + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // After one trailing CR has been chopped, any CR left is inside the line.
        if (line.contains('\r'))
            parsed.problems << QStringLiteral("line %1 holds a lone CR").arg(i + 1);
        if (line.isEmpty())
            continue;
        // A header needs both brackets, and the name between them is taken as it stands, even if
        // empty; "[A" falls through and is reported as not key=value.
        if (line.startsWith('[') && line.endsWith(']')) {
            section = QString::fromLatin1(line.mid(1, line.size() - 2));
            if (parsed.sections.contains(section))
                parsed.problems << QStringLiteral("section [%1] appears twice").arg(section);
            // operator[] creates an empty entry, so a section with no keys still counts among the
            // sections; a repeated section merges into the first.
            parsed.sections[section];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // An index of -1 means there is no '=' and 0 means an empty key; a key before any header
        // also lands here.
        if (equals <= 0 || section.isEmpty()) {
            parsed.problems << QStringLiteral("line %1 is not key=value in a section").arg(i + 1);
            continue;
        }
        // The key is not trimmed; the value is everything after the first '='.
        const QString key = QString::fromLatin1(line.left(equals));
        if (parsed.sections[section].contains(key))
            parsed.problems << QStringLiteral("[%1] key %2 appears twice").arg(section, key);
        // insert overwrites, so for a repeated key the later value is kept after the problem is
        // recorded.
        parsed.sections[section].insert(key, line.mid(equals + 1));
    }
    return parsed;
}

// ok is false when the decoder flags an error or the text holds U+FFFD; ok must point to a bool,
// since it is written without a null check.
QString decode(const QByteArray &bytes, const char *codec, bool *ok) {
    QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    *ok = !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
    return text;
}

// Serves as the data function for the three tests that need only the file and its codec, with one
// row per edition.
void addEditionRows() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("codec");
    for (const Edition &edition : kEditions)
        QTest::newRow(edition.tag)
            << QString::fromLatin1(edition.fileName) << QByteArray(edition.codec);
}

} // namespace

// Reads the files the build placed in the program directory and compares them against fixed
// expectations; it writes nothing there.
class LanguageFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fileDecodesInItsCodePage_data();
    void fileDecodesInItsCodePage();
    void sectionHasEveryKey_data();
    void sectionHasEveryKey();
    void textsTheWindowsCompare_data();
    void textsTheWindowsCompare();
    void aboutPageShowsTheProgramVersion_data();
    void aboutPageShowsTheProgramVersion();
    void helpPageIsSelfContained_data();
    void helpPageIsSelfContained();
    void oneWordForTextMessages_data();
    void oneWordForTextMessages();
    void chinesePunctuationIsFullWidth_data();
    void chinesePunctuationIsFullWidth();

private:
    QTemporaryDir m_home;
};

// Does the same as the converter test: VOKA_HOME points at an empty directory that lasts the whole
// run.
void LanguageFilesTest::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VOKA_HOME", QFile::encodeName(m_home.path()));
}

void LanguageFilesTest::fileDecodesInItsCodePage_data() {
    addEditionRows();
}

// Checks run in order (present, no byte order mark, whole file decodes, form problems, then the
// section set), and each QVERIFY stops the test at its first failure.
void LanguageFilesTest::fileDecodesInItsCodePage() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);

    const QByteArray bytes = readAll(programFile(fileName));
    QVERIFY2(!bytes.isEmpty(), qPrintable(programFile(fileName) + u" is missing or empty"));
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "the file starts with a UTF-8 byte order mark");
    bool ok = false;
    decode(bytes, codec.constData(), &ok);
    QVERIFY2(ok, qPrintable(fileName + u" does not decode cleanly as " + QLatin1String(codec)));

    const ParsedFile parsed = parse(bytes);
    QVERIFY2(parsed.problems.isEmpty(), qPrintable(parsed.problems.join(u"; ")));
    QSet<QString> expected;
    for (const Section &section : kSections)
        expected.insert(QString::fromLatin1(section.name));
    const auto keys = parsed.sections.keys();
    // The section set must equal the names in kSections exactly, so an extra section fails as
    // surely as a missing one.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), expected);
}

// Builds one row per edition and section: 2 × 13 = 26 rows, named like "traditional 5UA".
void LanguageFilesTest::sectionHasEveryKey_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("lastKey");
    for (const Edition &edition : kEditions) {
        for (const Section &section : kSections) {
            QTest::addRow("%s %s", edition.tag, section.name)
                << QString::fromLatin1(edition.fileName) << QByteArray(edition.codec)
                << QString::fromLatin1(section.name) << section.lastKey;
        }
    }
}

void LanguageFilesTest::sectionHasEveryKey() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);
    QFETCH(QString, section);
    QFETCH(int, lastKey);

    const ParsedFile parsed = parse(readAll(programFile(fileName)));
    QVERIFY2(parsed.sections.contains(section), qPrintable(u"no section [" + section + u']'));
    const QHash<QString, QByteArray> values = parsed.sections.value(section);

    QSet<QString> expectedKeys;
    // For each key in 1..lastKey, the value must be present, at most 190 raw bytes, decodable, not
    // blank, free of blanks at either end and not quoted; the first failing key stops the row.
    for (int key = 1; key <= lastKey; ++key) {
        const QString name = QString::number(key);
        expectedKeys.insert(name);
        const QString where = u'[' + section + u"] key " + name;
        QVERIFY2(values.contains(name), qPrintable(where + u" is missing"));
        const QByteArray raw = values.value(name);
        // The limit counts code-page bytes: 95 two-byte characters pass at 190 bytes, and one more
        // byte fails.
        QVERIFY2(raw.size() <= kMaxValueBytes,
                 qPrintable(where + u" takes " + QString::number(raw.size()) + u" bytes"));
        bool ok = false;
        const QString text = decode(raw, codec.constData(), &ok);
        QVERIFY2(ok, qPrintable(where + u" does not decode"));
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where + u" is empty"));
        // The reader trims blanks and strips a pair of surrounding quotes.
        QVERIFY2(text == text.trimmed(), qPrintable(where + u" has blanks at an end"));
        // Requiring a size of at least 2 keeps a value made of a single '"' from counting as a
        // quoted pair.
        QVERIFY2(!(text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')),
                 qPrintable(where + u" is wrapped in quotes"));
    }
    const auto keys = values.keys();
    // After the loop, the key set must be exactly 1..lastKey, so a stray "0" or lastKey+1 fails.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), expectedKeys);
}

// Each row names two keys of a section and whether their decoded texts must match (true) or differ
// (false).
void LanguageFilesTest::textsTheWindowsCompare_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("firstKey");
    QTest::addColumn<QString>("secondKey");
    QTest::addColumn<bool>("mustBeEqual");
    for (const Edition &edition : kEditions) {
        const QString file = QString::fromLatin1(edition.fileName);
        const QByteArray codec(edition.codec);
        // The phrase window leaves phrase editing only when its caption (13) reads as the
        // text it tests against (11).
        QTest::addRow("%s phrase editing toggle", edition.tag)
            << file << codec << u"ewvv"_s << u"11"_s << u"13"_s << true;
        // The two character-set words make the two send options tell apart.
        QTest::addRow("%s script words", edition.tag)
            << file << codec << u"5UA"_s << u"66"_s << u"67"_s << false;
    }
}

void LanguageFilesTest::textsTheWindowsCompare() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);
    QFETCH(QString, section);
    QFETCH(QString, firstKey);
    QFETCH(QString, secondKey);
    QFETCH(bool, mustBeEqual);

    const ParsedFile parsed = parse(readAll(programFile(fileName)));
    bool firstOk = false;
    bool secondOk = false;
    // A missing key reads as empty bytes, which decode without error to an empty string; only the
    // first text is required to be non-empty.
    const QHash<QString, QByteArray> values = parsed.sections.value(section);
    const QString first = decode(values.value(firstKey), codec.constData(), &firstOk);
    const QString second = decode(values.value(secondKey), codec.constData(), &secondOk);
    QVERIFY(firstOk && secondOk);
    QVERIFY(!first.isEmpty());
    QCOMPARE(first == second, mustBeEqual);
}

void LanguageFilesTest::aboutPageShowsTheProgramVersion_data() {
    addEditionRows();
}

void LanguageFilesTest::aboutPageShowsTheProgramVersion() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);

    // Builds "major.minor.patch" from the three version macros, such as "1.2.3".
    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(VOKA_VERSION_MAJOR)
                                .arg(VOKA_VERSION_MINOR)
                                .arg(VOKA_VERSION_PATCH);
    const ParsedFile parsed = parse(readAll(programFile(fileName)));
    const QHash<QString, QByteArray> about = parsed.sections.value(u"ABOUT"_s);
    QStringList lines;
    // Decodes every value of the ABOUT section, in no fixed order, because the version may sit
    // under any key.
    for (const QByteArray &raw : about) {
        bool ok = false;
        lines << decode(raw, codec.constData(), &ok);
        QVERIFY(ok);
    }
    // QStringList::filter keeps the lines that contain the version as a substring, so one matching
    // line is enough.
    QVERIFY2(!lines.filter(version).isEmpty(),
             qPrintable(u"no line of the about page names version " + version));
    // Matches '@', then one or more ASCII letters, digits or underscores, then '@'; a lone '@' as
    // in an address does not match.
    static const QRegularExpression placeholder(u"@[A-Za-z0-9_]+@"_s);
    QVERIFY2(lines.filter(placeholder).isEmpty(), "a placeholder was left in the about page");
}

void LanguageFilesTest::helpPageIsSelfContained_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("user guide") << u"HELP.htm"_s;
    QTest::newRow("tools page") << u"TOOL.htm"_s;
}

// The installed page must equal its source byte for byte; it must then be UTF-8 that declares that
// charset, load nothing, have unique ids, link only to anchors inside the page, and link to both
// language parts.
void LanguageFilesTest::helpPageIsSelfContained() {
    QFETCH(QString, page);

    const QByteArray bytes = readAll(programFile(u"help/"_s + page));
    QVERIFY2(!bytes.isEmpty(), qPrintable(programFile(u"help/"_s + page) + u" is missing"));
    QCOMPARE(bytes, readAll(QDir(QStringLiteral(VOKA_HELP_SOURCE_DIR)).filePath(page)));

    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString html = utf8.decode(bytes);
    QVERIFY2(!utf8.hasError(), "the page is not valid UTF-8");
    QVERIFY(html.contains(u"<meta charset=\"utf-8\">"_s, Qt::CaseInsensitive));
    // The one inline script only titles the page in the edition of the part shown; nothing
    // fetches or opens anything.
    for (const QString &call : {u"fetch("_s, u"XMLHttpRequest"_s, u"import("_s, u"window.open"_s,
                                u"location.href"_s, u"<script src"_s})
        QVERIFY2(!html.contains(call, Qt::CaseInsensitive), qPrintable(call));
    // Unlike the list above, these two strings are matched case-sensitively.
    QVERIFY2(!html.contains(u"@import"_s) && !html.contains(u"url("_s),
             "the stylesheet loads something");

    // Only double-quoted attributes preceded by whitespace are matched, so ids and links must be
    // written in that form to be checked.
    static const QRegularExpression idPattern(u"\\sid=\"([^\"]+)\""_s);
    static const QRegularExpression linkPattern(u"\\s(href|src)=\"([^\"]*)\""_s);
    QSet<QString> ids;
    // All ids are gathered before any link is checked, so a link may point to an id further down
    // the page.
    for (auto it = idPattern.globalMatch(html); it.hasNext();) {
        const QString id = it.next().captured(1);
        QVERIFY2(!ids.contains(id), qPrintable(u"the id " + id + u" is used twice"));
        ids.insert(id);
    }
    QSet<QString> targets;
    for (auto it = linkPattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch link = it.next();
        const QString target = link.captured(2);
        // Only jumps inside the page: the help opens without a network and loads nothing.
        QVERIFY2(link.captured(1) == u"href" && target.startsWith(u'#'),
                 qPrintable(u"outside reference " + link.captured(0)));
        // mid(1) drops the '#': "#zh-Hant" must match id="zh-Hant".
        QVERIFY2(ids.contains(target.mid(1)), qPrintable(u"broken link " + target));
        targets.insert(target.mid(1));
    }
    // A Traditional and a Simplified part, each reachable from the other.
    QVERIFY(targets.contains(u"zh-Hant"_s));
    QVERIFY(targets.contains(u"zh-Hans"_s));
}

// otherWords lists the forms that must not occur in the edition; they are compared against decoded
// text, not against code-page bytes.
void LanguageFilesTest::oneWordForTextMessages_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QStringList>("otherWords");
    // Each edition says "text message" one way everywhere: the Traditional one 簡訊, the
    // Simplified one 短信.
    QTest::newRow("traditional") << u"voka_font_1028.INI"_s << QByteArray("Big5")
                                 << QStringList{u"短信"_s, u"简讯"_s};
    QTest::newRow("simplified") << u"voka_font_2052.INI"_s << QByteArray("GBK")
                                << QStringList{u"簡訊"_s, u"简讯"_s};
}

void LanguageFilesTest::oneWordForTextMessages() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);
    QFETCH(QStringList, otherWords);
    bool ok = false;
    // The whole file is decoded at once and split on '\n'; lines keep their CR, which is trimmed
    // only for the message, and comment lines are searched as well.
    const QString text = decode(readAll(programFile(fileName)), codec.constData(), &ok);
    QVERIFY(ok);
    const QStringList lines = text.split(u'\n');
    // The test stops at the first line holding a forbidden word, so a file with several slips
    // needs more than one run to show them all.
    for (const QString &word : otherWords) {
        for (const QString &line : lines)
            QVERIFY2(!line.contains(word), qPrintable(fileName + u": " + line.trimmed()));
    }
}

void LanguageFilesTest::chinesePunctuationIsFullWidth_data() {
    addEditionRows();
}

// Chinese text takes the full-width comma, colon, semicolon, brackets and marks ("，：；（）！？");
// a half-width one beside a Chinese character is a slip. A "?" in quotes, the character that
// stands in for one the code page lacks, is no punctuation and stays.
void LanguageFilesTest::chinesePunctuationIsFullWidth() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, codec);
    bool ok = false;
    const QString text = decode(readAll(programFile(fileName)), codec.constData(), &ok);
    QVERIFY(ok);
    // Flags a half-width , ; : ( ) ! or ? directly beside a character in U+4E00–U+9FFF: "中,文"
    // matches, while "中 , 文" and a quoted "?" do not, because a blank or quote separates them.
    static const QRegularExpression slip(
        u"[\\x{4E00}-\\x{9FFF}][,;:()!?]|[,;:()!?][\\x{4E00}-\\x{9FFF}]"_s);
    QStringList found;
    // Lines starting with ';' are comments and are skipped; every offending line is gathered, so
    // one failure lists them all.
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(u';') && slip.match(line).hasMatch())
            found << line.trimmed();
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Creates a QCoreApplication with no GUI and runs every private slot of LanguageFilesTest.
QTEST_GUILESS_MAIN(LanguageFilesTest)
#include "LanguageFilesTest.moc"
