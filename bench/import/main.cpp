// Times the import readers on large files against a bare read of the same bytes in the same run:
// for text, counting the lines as `wc -l` does; for .xlsx, inflating the sheet and walking its
// XML without turning cells into rows. Then imports the text file through the import window and
// reports the longest time the window went without handling its events.

#include "ImportFixtures.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "StartupSequence.h"
#include "TextFile.h"
#include "TextImport.h"
#include "Workbook.h"
#include "fw20.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTextLines = 1000000;
constexpr int kSheetRows = 100000;
constexpr int kRuns = 3;

// The best of a few runs, in milliseconds.
double bestOf(const std::function<void()> &work) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Lines of a file counted the way `wc -l` does: read in large blocks, count the line ends.
qint64 countLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 lines = 0;
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n <= 0)
            break;
        const char *p = block.constData();
        const char *end = p + n;
        while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
    }
    return lines;
}

QByteArray textFile(const char *codePage) {
    const QString names[] = {u"陳大文"_s, u"李小明"_s, u"王美玲"_s, u"AmyLee"_s};
    QString text;
    text.reserve(kTextLines * 20);
    for (int i = 0; i < kTextLines; ++i) {
        text += names[i % 4];
        text += u" 09"_s;
        text += QString::number(10000000 + i);
        text += u"\r\n"_s;
    }
    QStringEncoder encoder(codePage);
    return encoder.encode(text);
}

// The sheet XML inflated and walked to its end, every element and text seen, nothing kept.
qint64 bareSheetWalk(const QString &path) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(u"xl/worksheets/sheet1.xml"_s))
        return -1;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    qint64 cells = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"c")
            ++cells;
    }
    return cells;
}

void report(const char *what, double bareMs, double importMs, qint64 items, qint64 bytes) {
    std::printf("%-34s bare %8.1f ms   import %8.1f ms   %6.2f MB/s   ratio %.2f (bare/import)"
                "   %lld rows\n",
                what, bareMs, importMs, bytes / 1e6 / (importMs / 1e3), bareMs / importMs,
                static_cast<long long>(items));
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VOKA_HOME", dir.filePath(u"home"_s).toUtf8());
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    StartupSequence::te1(1028);
    shared().gVW2A = u"K"_s;
    const QString edition = shared().gEdition;
    std::printf("import benchmark: best of %d runs\n", kRuns);

    // Text files: Big5 (the edition's code page) and UTF-8.
    for (const auto &[name, codePage] : {std::pair{"big5.txt", "Big5"}, {"utf8.txt", "UTF-8"}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QByteArray bytes = textFile(codePage);
        if (!fixtures::writeFile(path, bytes))
            return 1;
        qint64 lines = 0;
        qint64 rows = 0;
        const double bare = bestOf([&] { lines = countLines(path); });
        qint64 chars = 0;
        const double decode = bestOf([&] {
            chars = 0;
            import::TextFile file(path, edition);
            file.open(nullptr);
            while (const auto piece = file.next())
                chars += piece->size();
        });
        std::printf("text %-8s decoding alone %8.1f ms (%lld characters)\n", codePage, decode,
                    static_cast<long long>(chars));
        const double full = bestOf(
            [&] {
                rows = 0;
            import::TextImport(path, edition).read([&](const import::Recipient &) { ++rows;
            },
            {}, nullptr);
    });
    const double kept =
        bestOf([&] { rows = import::TextImport(path, edition).readAll(nullptr)->size(); });
    if (lines != kTextLines || rows != kTextLines)
        std::printf("  (lines %lld, rows %lld)\n", static_cast<long long>(lines),
                    static_cast<long long>(rows));
    const QByteArray what = QByteArray("text ") + codePage + ", rows streamed";
    report(what.constData(), bare, full, rows, bytes.size());
    const QByteArray what2 = QByteArray("text ") + codePage + ", rows kept in a list";
    report(what2.constData(), bare, kept, rows, bytes.size());
}

// An .xlsx of 100,000 rows with shared strings and number cells.
{
    QList<QList<QVariant>> rows{{u"姓名"_s, u"行動電話"_s, u"備註"_s}};
    rows.reserve(kSheetRows + 1);
    for (int i = 0; i < kSheetRows; ++i)
        rows.append({u"客戶%1"_s.arg(i % 500), 912000000.0 + i, u"note"_s});
    const QString path = dir.filePath(u"big.xlsx"_s);
    if (!fixtures::writeXlsx(path, {{u"Sheet1"_s, rows}}))
        return 1;
    qint64 cells = 0;
    qint64 count = 0;
    const double bare = bestOf([&] { cells = bareSheetWalk(path); });
    const double full = bestOf([&] {
        auto book = import::Workbook::open(path, edition, nullptr);
        import::SheetTable table(*book);
        count = table.readAll(u"Sheet1"_s, {u"行動電話"_s, u"姓名"_s}, nullptr)->size();
    });
    if (count != kSheetRows || cells != 3 * (kSheetRows + 1))
        std::printf("  (cells %lld, rows %lld)\n", static_cast<long long>(cells),
                    static_cast<long long>(count));
    report("xlsx 100,000 rows (sheet XML walk)", bare, full, count, QFileInfo(path).size());
}

// The window stays responsive: the longest gap between two runs of the event loop while the
// import window transfers the 1,000,000-line text file.
{
    QFile::copy(dir.filePath(u"big5.txt"_s), dir.filePath(u"list/big5.txt"_s));
    QDir().mkpath(dir.filePath(u"list"_s));
    QFile::copy(dir.filePath(u"big5.txt"_s), dir.filePath(u"list/big5.txt"_s));
    RecipientModel model;
    auto *w = new fw20(&model);
    w->show();
    w->Image1_Click();
    w->showFolder(dir.filePath(u"list"_s));
    w->chooseFile(u"big5.txt"_s);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    tick.start(5);
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    w->Command2_Click();
    const qint64 took = total.elapsed();
    std::printf("window transfer of 1,000,000 lines: %lld ms, %d rows appended, longest "
                "event gap %lld ms\n",
                static_cast<long long>(took), model.lastRow(), static_cast<long long>(longestGap));
}
return 0;
}
