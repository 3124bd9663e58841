// Times the import readers on large files against a bare read of the same file in the same run:
// for text, counting the lines as `wc -l` does; for .xlsx, inflating the sheet and walking its
// XML without turning cells into rows. The bare read and the import take turns, three rounds,
// and the medians are compared, in wall time and in CPU time (the machine may be busy: the load
// average is printed beside the figures). Then imports the text file through the import window
// and reports the longest time the window went without handling its events.
//
// bench_import [text|xlsx|window|rows]...   (the first three when none is named; rows runs the
// text import alone, for a profiler)

#include "Figures.h"
#include "ImportFixtures.h"
#include "LanguageFile.h"
#include "Numbers.h"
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
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTextLines = 1000000;
constexpr int kSheetRows = 100000;
constexpr int kRounds = 3;

using bench::cpuMs;
using bench::loadAverage;

struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> threadCpu; // of the calling thread alone
    static double median(const std::vector<double> &v) { return bench::median(v); }
    double wallMs() const { return median(wall); }
    double cpuMs() const { return median(cpu); }
    double threadCpuMs() const { return median(threadCpu); }
};

void timeOnce(Times &times, const std::function<void()> &work) {
    QElapsedTimer t;
    const double cpu = cpuMs();
    const double threadCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    t.start();
    work();
    times.wall.push_back(t.nsecsElapsed() / 1e6);
    times.cpu.push_back(::cpuMs() - cpu);
    times.threadCpu.push_back(::cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadCpu);
}

// One timed operation, and what is done untimed after it (dropping the rows it kept: the rows are
// the import's result, freeing them is the caller's business).
struct Work {
    std::function<void()> run;
    std::function<void()> after = [] {};
};

// The bare read and each import in turn, kRounds rounds, so a change in the machine's load falls
// on all of them alike.
std::vector<Times> rounds(const std::vector<Work> &works) {
    std::vector<Times> times(works.size());
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < works.size(); ++i) {
            timeOnce(times[i], works[i].run);
            works[i].after();
        }
    }
    return times;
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

// What the import does before it builds rows: the file read in the same pieces, split into fields
// as bytes, each field's number checked; no text made. The rest of an import's time is building
// each row's two strings and keeping them.
qint64 splitOnly(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray block(import::TextFile::chunkSize, Qt::Uninitialized);
    qint64 numbers = 0;
    import::ByteFieldSplitter splitter(4 * 4096);
    const auto sink = [&](QByteArrayView field) {
        const qsizetype blank = field.indexOf(' ');
        if (import::hasNonZeroValue(blank < 0 ? field : field.sliced(blank + 1)))
            ++numbers;
        return true;
    };
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n <= 0)
            break;
        splitter.feed(QByteArrayView(block.constData(), n), sink);
    }
    splitter.finish(sink);
    return numbers;
}

// 1,000,000 lines "name 09........", each name different, most of them in Chinese characters.
QByteArray textFile(const char *codePage) {
    const QString family = u"陳李王張林黃吳劉蔡楊"_s;
    const QString given = u"大小美志明文玲華雅安"_s;
    QString text;
    text.reserve(kTextLines * 20);
    for (int i = 0; i < kTextLines; ++i) {
        if (i % 10 == 9) {
            text += u"Amy"_s;
            text += QString::number(i);
        } else {
            text += family[i % 10];
            text += given[(i / 10) % 10];
            text += given[(i / 100) % 10];
            text += QString::number(i / 1000);
        }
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

void report(const char *what, const Times &bare, const Times &import, qint64 bytes) {
    std::printf("  %-28s %8.1f ms (cpu %8.1f)  %7.1f MB/s   ratio %.2f (cpu %.2f)\n", what,
                import.wallMs(), import.cpuMs(), bytes / 1e6 / (import.wallMs() / 1e3),
                bare.wallMs() / import.wallMs(), bare.cpuMs() / import.cpuMs());
}

void reportBare(const char *what, const Times &bare, qint64 bytes) {
    std::printf("  %-28s %8.1f ms (cpu %8.1f)  %7.1f MB/s\n", what, bare.wallMs(), bare.cpuMs(),
                bytes / 1e6 / (bare.wallMs() / 1e3));
}

bool benchText(const QTemporaryDir &dir, const QString &edition) {
    for (const auto &[name, codePage] : {std::pair{"big5.txt", "Big5"}, {"utf8.txt", "UTF-8"}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QByteArray bytes = textFile(codePage);
        if (!fixtures::writeFile(path, bytes))
            return false;
        qint64 lines = 0;
        qint64 streamed = 0;
        qint64 kept = 0;
        qint64 chars = 0;
        std::optional<QList<import::Recipient>> rows;
        std::optional<import::RecipientRows> store;
        qint64 stored = 0;
        const import::Progress noProgress;
        const auto count = [&](const import::Recipient &) { ++streamed; };
        const auto stream = [&] {
            streamed = 0;
            import::TextImport(path, edition).read(count, noProgress, nullptr);
        };
        const auto keep = [&] { store = import::TextImport(path, edition).readRows(nullptr); };
        const auto dropStore = [&] {
            stored = store ? store->size() : -1;
            store.reset();
        };
        const auto keepList = [&] { rows = import::TextImport(path, edition).readAll(nullptr); };
        const auto drop = [&] {
            kept = rows ? rows->size() : -1;
            rows.reset();
        };
        const auto decode = [&] {
            chars = 0;
            import::TextFile file(path, edition);
            file.open(nullptr);
            while (const auto piece = file.next())
                chars += piece->size();
        };
        qint64 numbers = 0;
        const auto split = [&] { numbers = splitOnly(path); };
        const auto bare = [&] { lines = countLines(path); };
        const auto times = rounds({Work{bare}, Work{keep, dropStore}, Work{stream},
                                   Work{keepList, drop}, Work{decode}, Work{split}});
        std::printf("text %s, %lld lines, %.1f MB, load average %s, medians of %d (wall; cpu)\n",
                    codePage, static_cast<long long>(lines), bytes.size() / 1e6,
                    loadAverage().constData(), kRounds);
        reportBare("bare line count (wc -l)", times[0], bytes.size());
        report("import, rows kept", times[0], times[1], bytes.size());
        // The first round meets memory new to the process, as an import in the window does.
        std::printf("  %-28s %8.1f ms (cpu %8.1f)\n", "  first round", times[1].wall.front(),
                    times[1].cpu.front());
        report("rows one by one (take)", times[0], times[2], bytes.size());
        report("rows as a list (readAll)", times[0], times[3], bytes.size());
        report("whole-file decode (no rows)", times[0], times[4], bytes.size());
        report("split + number rule, no rows", times[0], times[5], bytes.size());
        if (lines != kTextLines || stored != kTextLines || streamed != kTextLines ||
            kept != kTextLines || numbers != kTextLines)
            std::printf("  (wrong counts: lines %lld, kept %lld, streamed %lld, list %lld)\n",
                        static_cast<long long>(lines), static_cast<long long>(stored),
                        static_cast<long long>(streamed), static_cast<long long>(kept));
    }
    return true;
}

// The text import alone, ten times over each file, for a profiler to look at: the wall time, the
// processor time of the process and of the calling thread (more in the process than in the
// calling thread is work done on other threads), measured from outside the reader.
bool profileRows(const QTemporaryDir &dir, const QString &edition) {
    for (const auto &[name, codePage] : {std::pair{"big5.txt", "Big5"}, {"utf8.txt", "UTF-8"}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!fixtures::writeFile(path, textFile(codePage)))
            return false;
        Times times;
        qsizetype kept = 0;
        for (int i = 0; i < 10; ++i) {
            timeOnce(times,
                     [&] { kept = import::TextImport(path, edition).readRows(nullptr)->size(); });
        }
        std::printf("rows of %s: %lld, %.1f ms (cpu %.1f, of the calling thread %.1f), first "
                    "%.1f ms, load average %s\n",
                    codePage, static_cast<long long>(kept), times.wallMs(), times.cpuMs(),
                    times.threadCpuMs(), times.wall.front(), loadAverage().constData());
        std::printf("  each round (wall ms):");
        for (const double wall : times.wall)
            std::printf(" %.1f", wall);
        std::printf("\n");
    }
    return true;
}

// An .xlsx of 100,000 rows with shared strings and number cells.
bool benchXlsx(const QTemporaryDir &dir, const QString &edition) {
    QList<QList<QVariant>> rows{{u"姓名"_s, u"行動電話"_s, u"備註"_s}};
    rows.reserve(kSheetRows + 1);
    for (int i = 0; i < kSheetRows; ++i)
        rows.append({u"客戶%1"_s.arg(i % 500), 912000000.0 + i, u"note"_s});
    const QString path = dir.filePath(u"big.xlsx"_s);
    if (!fixtures::writeXlsx(path, {{u"Sheet1"_s, rows}}))
        return false;
    qint64 cells = 0;
    qint64 count = 0;
    std::optional<QList<import::Recipient>> kept;
    const auto bare = [&] { cells = bareSheetWalk(path); };
    const auto keep = [&] {
        auto book = import::Workbook::open(path, edition, nullptr);
        import::SheetTable table(*book);
        kept = table.readAll(u"Sheet1"_s, {u"行動電話"_s, u"姓名"_s}, nullptr);
    };
    const auto drop = [&] {
        count = kept ? kept->size() : -1;
        kept.reset();
    };
    const auto times = rounds({Work{bare}, Work{keep, drop}});
    const qint64 size = QFileInfo(path).size();
    std::printf("xlsx, %d rows, %.1f MB, load average %s, medians of %d (wall; cpu)\n", kSheetRows,
                size / 1e6, loadAverage().constData(), kRounds);
    reportBare("bare sheet XML walk", times[0], size);
    report("import, rows kept (readAll)", times[0], times[1], size);
    if (count != kSheetRows || cells != 3 * (kSheetRows + 1))
        std::printf("  (wrong counts: cells %lld, rows %lld)\n", static_cast<long long>(cells),
                    static_cast<long long>(count));
    return true;
}

// The window stays responsive: the longest gap between two runs of the event loop while the
// import window reads the 1,000,000-line text file and hands the rows to the main window's list.
bool benchWindow(const QTemporaryDir &dir) {
    const QString folder = dir.filePath(u"list"_s);
    QDir().mkpath(folder);
    if (!fixtures::writeFile(folder + u"/big5.txt"_s, textFile("Big5")))
        return false;
    RecipientModel model;
    auto *w = new fw20(&model);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->Image1_Click();
    w->showFolder(folder);
    w->chooseFile(u"big5.txt"_s);
    // The window is on screen and settled before the click, as it is when a user clicks: its
    // first paint is not part of the import.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    // The gaps between ticks of a 5 ms timer; the hand-over starts when the list begins to grow.
    QElapsedTimer total;
    qint64 lastTick = 0;
    qint64 longestReadGap = 0;
    qint64 longestGap = 0;
    qint64 handOverAt = -1;
    QByteArray longGaps;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const qint64 now = total.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        if (now - lastTick > 16)
            longGaps +=
                QByteArray::number(now - lastTick) + " ms at " + QByteArray::number(now) + " ms; ";
        if (handOverAt < 0)
            longestReadGap = longestGap;
        lastTick = now;
    });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, &tick, [&] {
        if (handOverAt < 0)
            handOverAt = total.elapsed();
    });
    tick.start(5);
    total.start();
    w->Command2_Click();
    const qint64 took = total.elapsed();
    longestGap = std::max(longestGap, took - lastTick);
    if (took - lastTick > 16)
        longGaps += QByteArray::number(took - lastTick) + " ms at the end";
    std::printf(
        "window transfer of %d lines: %lld ms (hand-over to the list from %lld ms), %d rows "
        "appended\n  longest event gap %lld ms, while reading %lld ms; load average %s\n",
        kTextLines, static_cast<long long>(took), static_cast<long long>(handOverAt),
        model.lastRow(), static_cast<long long>(longestGap), static_cast<long long>(longestReadGap),
        loadAverage().constData());
    std::printf("  gaps over 16 ms: %s\n", longGaps.isEmpty() ? "none" : longGaps.constData());
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {u"text"_s, u"xlsx"_s, u"window"_s};
    QTemporaryDir dir;
    qputenv("VOKA_HOME", dir.filePath(u"home"_s).toUtf8());
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    StartupSequence::te1(1028);
    shared().gVW2A = u"K"_s;
    const QString edition = shared().gEdition;
    std::printf("import benchmark, load average %s\n", loadAverage().constData());
    if (parts.contains(u"text"_s) && !benchText(dir, edition))
        return 1;
    if (parts.contains(u"xlsx"_s) && !benchXlsx(dir, edition))
        return 1;
    if (parts.contains(u"rows"_s) && !profileRows(dir, edition))
        return 1;
    if (parts.contains(u"window"_s) && !benchWindow(dir))
        return 1;
    return 0;
}
