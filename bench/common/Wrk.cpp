/*
 * Runs wrk as a child process and reads how fast and how costly it was. The request rate and the
 * count of completed requests come from wrk's standard output, matched with regular expressions.
 * Its CPU time is the growth of the calling process's reaped-children usage across the run.
 * processCpu reads the calling process's own usage with the same getrusage helper. wrkRate returns
 * only the rate of a full run.
 */
#include "Wrk.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <sys/resource.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double seconds(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

CpuTime cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

} // namespace

CpuTime processCpu() {
    return cpuOf(RUSAGE_SELF);
}

WrkRun wrkRun(const QByteArray &url) {
    WrkRun run;
    // CPU time of the children reaped so far. Other children of a benchmark (the emulator) run
    // until its end, so the difference over one wrk run is wrk's own.
    const CpuTime cpuBefore = cpuOf(RUSAGE_CHILDREN);
    QProcess wrk;
    wrk.start(u"wrk"_s, {u"-t1"_s, u"-c1"_s, u"-d5s"_s, QString::fromLatin1(url)});
    // wrk runs for five seconds, so the 30 s limit leaves room for start-up and shutdown. On a
    // failure, rate stays 0, which callers take as "wrk could not run".
    if (!wrk.waitForStarted(5000) || !wrk.waitForFinished(30000)) {
        std::fprintf(stderr, "wrk did not run: %s\n", qPrintable(wrk.errorString()));
        return run;
    }
    // RUSAGE_CHILDREN counts only children that have been reaped. The usage is therefore read only
    // after waitForFinished has returned.
    run.cpu = cpuOf(RUSAGE_CHILDREN) - cpuBefore;
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    const QRegularExpressionMatch rate =
        QRegularExpression(u"Requests/sec:\\s*([0-9.]+)"_s).match(out);
    const QRegularExpressionMatch count = QRegularExpression(u"([0-9]+) requests in"_s).match(out);
    if (!rate.hasMatch() || !count.hasMatch()) {
        std::fprintf(stderr, "no rate in wrk's output:\n%s\n", qPrintable(out));
        return run;
    }
    // Error answers only raise a warning; the rate and count are still returned.
    if (out.contains(u"Non-2xx"_s))
        std::fprintf(stderr, "wrk saw error answers:\n%s\n", qPrintable(out));
    run.rate = rate.captured(1).toDouble();
    run.requests = count.captured(1).toLongLong();
    return run;
}

double wrkRate(const QByteArray &url) {
    return wrkRun(url).rate;
}
