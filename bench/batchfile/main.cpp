// Peak resident memory of a batch file of 400,000 rows (about 33 MB) taken, read, journalled,
// partly sent and partly given back by the real main window, above what the idle window holds,
// against the file's size. Two ways a batch ends part-way are measured: the user presses stop
// after some thousand messages, or the service fails a request (that row is in doubt); both
// write every row not sent back to the exchange folder. A full send of 400,000 messages would
// take minutes; what the two runs leave out is only more of the same requests.
//
// Each run is a child process of its own (this program with --child), so no run inherits the
// heap of another: the child loads the window once without the file (the idle program), notes
// its resident size and resets the high-water mark, then moves the file into the exchange folder
// and loads the window again, which takes and sends it. Peak above idle is VmHWM minus the idle
// VmRSS. The parent makes the file, runs each kind three times and prints the medians.

#include "Figures.h"
#include "FormYU.h"
#include "MainWindowHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;

constexpr int kDefaultRows = 400000;
constexpr int kDefaultSent = 2000;
constexpr int kRuns = 3;

// A field of /proc/self/status in bytes (the kernel gives kB).
qint64 statusBytes(const char *field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Resets VmHWM to the current resident size (Linux 4.0 and later).
bool resetPeak() {
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A batch file in the FLE.TXT form, written a block at a time.
bool makeBatchFile(const QString &path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder big5("Big5");
    QString block;
    for (int i = 0; i < rows; ++i) {
        block += u"客戶%1 09%2 2026/12/24 09:30:00 親愛的客戶您好，本週末全館八折，歡迎光臨。\r\n"_s
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i, 8, 10, QChar(u'0'));
        if (block.size() > 1 << 16 || i + 1 == rows) {
            const QByteArray bytes = big5.encode(block);
            if (file.write(bytes) != bytes.size())
                return false;
            block.clear();
        }
    }
    return file.flush();
}

struct Figures {
    qint64 idle = 0; ///< VmRSS of the idle window
    qint64 peak = 0; ///< VmHWM after the batch, minus idle
    qint64 file = 0; ///< the batch file's size
    int sent = 0;    ///< send requests that reached the service (the failed one included)
    qint64 kept = 0; ///< bytes in the unsent file
    bool doubt = false;
    qint64 ms = 0;
};

// One run: the window takes the file, sends and stops (stop) or meets a failing request (fail).
int child(const QString &kind, const QString &batchFile, int stopAfter) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_batchfile";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindowHarness harness;
    MainWindowHarness::Setup setup;
    setup.balance = 2000000000;
    if (kind == u"fail")
        setup.faults = {u"/STANDARD/SMS.ASP=500@%1"_s.arg(stopAfter + 1)};
    if (!harness.start(setup)) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(harness.error()));
        return 1;
    }
    harness.load();
    QCoreApplication::processEvents();
    Figures f;
    f.idle = statusBytes("VmRSS");
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident size\n");
        return 1;
    }
    harness.dropWindow();
    const QString target = harness.exchangeDir() + u"vokaFLE.TXT"_s;
    f.file = QFileInfo(batchFile).size();
    if (!QFile::copy(batchFile, target)) {
        std::fprintf(stderr, "cannot copy the batch file into the exchange folder\n");
        return 1;
    }

    // The stop button of the batch's progress dialog, pressed once the count reaches stopAfter.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (kind != u"stop")
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(w);
            if (progress && progress->isVisible() && progress->value() >= stopAfter &&
                !progress->wasCanceled())
                progress->cancel();
        }
    });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    harness.load();
    f.ms = clock.elapsed();
    watch.stop();
    f.peak = statusBytes("VmHWM") - f.idle;
    f.sent = int(harness.targetsSince(0, "/STANDARD/SMS.ASP").size());
    f.kept = QFileInfo(harness.exchangeDir() + u"vokaFLE_UNSENT.TXT"_s).size();
    f.doubt = QFile::exists(harness.exchangeDir() + u"vokaFLE_INDOUBT.TXT"_s);
    std::printf("idle %lld peak %lld file %lld sent %d kept %lld doubt %d ms %lld\n", f.idle,
                f.peak, f.file, f.sent, f.kept, int(f.doubt), f.ms);
    return 0;
}

bool runChild(const QString &self, const QString &kind, const QString &file, int stopAfter,
              Figures *f) {
    QProcess p;
    p.start(self, {u"--child"_s, kind, file, QString::number(stopAfter)});
    const bool ended =
        p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QList<QByteArray> w = p.readAllStandardOutput().trimmed().split(' ');
    if (!ended || w.size() != 14) {
        // What the window said on the way is shown only when the run went wrong.
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return false;
    }
    f->idle = w[1].toLongLong();
    f->peak = w[3].toLongLong();
    f->file = w[5].toLongLong();
    f->sent = w[7].toInt();
    f->kept = w[9].toLongLong();
    f->doubt = w[11] == "1";
    f->ms = w[13].toLongLong();
    return true;
}

double mb(qint64 bytes) {
    return double(bytes) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QByteArray(argv[4]).toInt());
    int rows = kDefaultRows;
    int stopAfter = kDefaultSent;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--rows")
            rows = QByteArray(argv[i + 1]).toInt();
        else if (QByteArray(argv[i]) == "--sent")
            stopAfter = QByteArray(argv[i + 1]).toInt();
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"batch.TXT"_s);
    if (!folder.isValid() || !makeBatchFile(file, rows)) {
        std::fprintf(stderr, "cannot write the batch file\n");
        return 1;
    }
    std::printf("batch file: %d rows, %.1f MB; %d runs of each, medians\n", rows,
                mb(QFileInfo(file).size()), kRuns);
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    for (const QString &kind : {u"stop"_s, u"fail"_s}) {
        std::vector<Figures> runs;
        for (int r = 0; r < kRuns; ++r) {
            Figures f;
            if (!runChild(self, kind, file, stopAfter, &f)) {
                std::fprintf(stderr, "the %s run failed\n", qPrintable(kind));
                return 1;
            }
            runs.push_back(f);
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Figures &a, const Figures &b) { return a.peak < b.peak; });
        const Figures &m = runs[runs.size() / 2];
        const bool whole = m.kept > 0 && (kind == u"stop" ? !m.doubt : m.doubt);
        std::printf("%s: %d send requests, unsent file %.1f MB%s, %.1f s; idle window %.1f MB; "
                    "peak above idle %.1f MB = %.2f times the file (load %s)%s\n",
                    kind == u"stop" ? "stopped by the user " : "a send failed part-way", m.sent,
                    mb(m.kept), m.doubt ? ", one row in doubt" : "", double(m.ms) / 1000.0,
                    mb(m.idle), mb(m.peak), double(m.peak) / double(m.file),
                    loadAverage().constData(), whole ? "" : " [the batch did not end as expected]");
        std::fflush(stdout);
    }
    return 0;
}
