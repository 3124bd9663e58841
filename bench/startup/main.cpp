// Start-up time: from starting the program to the first paint of its main window, against a bare
// Qt Widgets window of the same size (bench_startup_bare) started the same way in the same run.
// Both print "first paint" once painted and end; the time to that line is measured. The program
// runs against the service emulator on loopback with a settings folder that has a profile, so
// the main window opens at once; its skin cache is filled by a first run, whose time is printed
// on its own. The runs of both programs alternate, so a load on the machine falls on both.
// Measured on the offscreen platform and on xcb under Xvfb (when Xvfb is installed), each with
// Qt's glib event dispatcher and with its own (QT_NO_GLIB=1). Beside the times, the processor
// time each program reports for its start to the first paint (the whole process's, and its
// event loop's thread's, which is what nothing runs beside), whose ratio holds on a loaded
// machine. Run by hand (not a test):
// bench/run-startup.sh [runs [program]], where program is another build of voka to time in its
// place (an older one, to compare).

#include "Figures.h"
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;
using bench::median;

// One start: milliseconds from start to the "first paint" line, and the processor time the
// program reports on that line (its whole process's and its event loop's thread's; 0 when it
// reports none, as an older build).
struct Start {
    double wall = 0;
    double cpu = 0;
    double mainThread = 0;
};

// Nothing when the program did not print the line.
std::optional<Start> timeToFirstPaint(const QString &program, const QProcessEnvironment &env) {
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start();
    QByteArray out;
    std::optional<Start> start;
    while (process.waitForReadyRead(10000)) {
        out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("first paint");
        if (at >= 0 && out.indexOf('\n', at) >= 0) {
            start = Start{double(timer.nsecsElapsed()) / 1e6};
            const QList<QByteArray> fields =
                out.mid(at, out.indexOf('\n', at) - at).simplified().split(' ');
            start->cpu = fields.value(2).toDouble();
            start->mainThread = fields.value(3).toDouble();
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!start)
        std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
    return start;
}

// Medians of the starts of one program.
struct Medians {
    explicit Medians(const QList<Start> &starts) {
        QList<double> walls, cpus, mains;
        for (const Start &s : starts) {
            walls << s.wall;
            cpus << s.cpu;
            mains << s.mainThread;
        }
        wall = median(walls);
        cpu = median(cpus);
        mainThread = median(mains);
    }
    double wall = 0;
    double cpu = 0;
    double mainThread = 0;
};

double ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

// An X server of its own for the xcb runs.
class Xvfb {
public:
    ~Xvfb() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    /// Starts Xvfb on the first free display from :91 on; the display name, or "" when none.
    QString start() {
        for (int n = 91; n < 120; ++n) {
            const QString socket = u"/tmp/.X11-unix/X"_s + QString::number(n);
            if (QFile::exists(socket) || QFile::exists(u"/tmp/.X%1-lock"_s.arg(n)))
                continue;
            m_process.setProgram(u"Xvfb"_s);
            m_process.setArguments({u":"_s + QString::number(n), u"-screen"_s, u"0"_s,
                                    u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.setStandardErrorFile(QProcess::nullDevice());
            m_process.start();
            if (!m_process.waitForStarted(3000))
                return {};
            for (int wait = 0; wait < 100 && !QFile::exists(socket); ++wait) {
                if (m_process.state() == QProcess::NotRunning)
                    break;
                QThread::msleep(50);
            }
            if (QFile::exists(socket) && m_process.state() == QProcess::Running)
                return u":"_s + QString::number(n);
            m_process.kill();
            m_process.waitForFinished();
        }
        return {};
    }

private:
    QProcess m_process;
};

struct Setup {
    QString platform; ///< QT_QPA_PLATFORM
    QString display;  ///< DISPLAY for xcb
    bool noGlib = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString voka = argc > 2 ? QString::fromLocal8Bit(argv[2]) : bin + u"/voka"_s;
    const QString bare = bin + u"/bench_startup_bare"_s;
    for (const QString &program : {voka, bare}) {
        if (!QFile::exists(program)) {
            std::fprintf(stderr, "%s is not built\n", qPrintable(program));
            return 1;
        }
    }

    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const QString home = temp.filePath(u"home"_s);
    const QString cache = temp.filePath(u"cache"_s);
    const QString runtime = temp.filePath(u"runtime"_s);
    for (const QString &dir : {home, cache, runtime}) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A profile with a name and an address: the main window opens without asking for them.
    QFile registry(home + u"/registry.reg"_s);
    if (!registry.open(QIODevice::WriteOnly) ||
        registry.write("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\software\\vokaK]\r\n"
                       "\"USERNAME\"=\"Amy\"\r\n\"USERADD\"=\"Taipei\"\r\n"
                       "\"USERMOT\"=\"0912345678\"\r\n") < 0)
        return 1;
    registry.close();

    ServiceProcess service;
    ServiceProcess::Options options;
    options.listen = {u"127.0.0.1:0"_s, u"127.0.0.2:0"_s, u"127.0.0.3:0"_s, u"127.0.0.4:0"_s,
                      u"127.0.0.5:0"_s};
    options.sendHost = u"127.0.0.5:0"_s;
    if (!service.start(options)) {
        std::fprintf(stderr, "cannot start the emulator: %s\n", qPrintable(service.error()));
        return 1;
    }

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_NO_GLIB"})
        base.remove(QString::fromLatin1(name));
    base.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    QProcessEnvironment vokaEnv = base;
    vokaEnv.insert(u"VOKA_HOME"_s, home);
    vokaEnv.insert(u"XDG_CACHE_HOME"_s, cache);
    vokaEnv.insert(u"VOKA_QUIT_AT_FIRST_PAINT"_s, u"1"_s);
    vokaEnv.insert(u"VOKA_PUBLIC_HOST"_s, service.address(0));
    vokaEnv.insert(u"VOKA_PUBLIC_HOST_ALT"_s, service.address(1));
    vokaEnv.insert(u"VOKA_PRIVATE_HOST"_s, service.address(2));
    vokaEnv.insert(u"VOKA_PRIVATE_SMS_HOST"_s, service.address(3));
    vokaEnv.insert(u"VOKA_UPDATE_BASE_URL"_s,
                   u"HTTP://"_s + service.address(4) + u"/VOKA_WEB/UP_EXE/"_s);

    QList<Setup> setups{{u"offscreen"_s, {}, false}, {u"offscreen"_s, {}, true}};
    Xvfb xvfb;
    const QString display = xvfb.start();
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb does not start: the xcb runs are left out\n");
    } else {
        setups.append({u"xcb"_s, display, false});
        setups.append({u"xcb"_s, display, true});
    }

    std::printf("start to first paint of the main window, medians of %d runs, in ms\n", runs);
    bool first = true;
    int failures = 0;
    for (const Setup &setup : setups) {
        auto withSetup = [&setup](QProcessEnvironment env) {
            env.insert(u"QT_QPA_PLATFORM"_s, setup.platform);
            if (!setup.display.isEmpty())
                env.insert(u"DISPLAY"_s, setup.display);
            if (setup.noGlib)
                env.insert(u"QT_NO_GLIB"_s, u"1"_s);
            return env;
        };
        const QProcessEnvironment programEnv = withSetup(vokaEnv);
        const QProcessEnvironment bareEnv = withSetup(base);
        // A warm-up run of each; the program's first one also draws and keeps its skin.
        const std::optional<Start> cold = timeToFirstPaint(voka, programEnv);
        if (first && cold)
            std::printf("first start, skin not yet kept (%s): %.1f\n", qPrintable(setup.platform),
                        cold->wall);
        first = false;
        (void)timeToFirstPaint(bare, bareEnv);
        QList<Start> programStarts;
        QList<Start> bareStarts;
        for (int i = 0; i < runs; ++i) {
            if (const auto start = timeToFirstPaint(voka, programEnv))
                programStarts.append(*start);
            else
                ++failures;
            if (const auto start = timeToFirstPaint(bare, bareEnv))
                bareStarts.append(*start);
            else
                ++failures;
        }
        const Medians p(programStarts);
        const Medians b(bareStarts);
        std::printf("%-9s %-13s voka %6.1f  bare window %6.1f  ratio %.2f  (load %s)\n",
                    qPrintable(setup.platform), setup.noGlib ? "QT_NO_GLIB=1" : "glib", p.wall,
                    b.wall, ratio(p.wall, b.wall), loadAverage().constData());
        // Processor time to the first paint hardly depends on the machine's load: the event
        // loop's thread's is the part of the start-up that nothing runs beside.
        std::printf("%-9s %-13s   processor time: voka %.1f (event loop's thread %.1f)  bare "
                    "window %.1f (%.1f)  ratio %.2f (event loop's thread %.2f)\n",
                    "", "", p.cpu, p.mainThread, b.cpu, b.mainThread, ratio(p.cpu, b.cpu),
                    ratio(p.mainThread, b.mainThread));
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
