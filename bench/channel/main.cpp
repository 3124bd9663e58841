// The request channel's cost: send GETs (the main window's send request) through one HttpChannel
// to the service emulator on loopback, against `wrk -t1 -c1` on the same URL in the same run;
// then the same for the probe page, which the emulator answers without its database. Each round
// runs the channel for at least 5,000 requests and two and a half seconds, wrk for five seconds,
// then the channel again as long: a machine whose load drifts weighs on both clients alike. The
// medians of three rounds are printed with the load average. Requests per second depend on the
// emulator and the machine's load; CPU time per request (each client's own process time, user
// and system) is the figure whose ratio holds on a loaded machine. Last, the longest pause of the
// event loop while requests follow each other shows that windows still get their turns.

#include "Figures.h"
#include "HttpChannel.h"
#include "Requests.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Url.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "Wrk.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;
using bench::median;

constexpr int kRequests = 5000;          ///< each half of a round, at least
constexpr qint64 kMinNs = 2'500'000'000; ///< each half of a round, at least
constexpr int kWarmUp = 100;
constexpr int kRounds = 3;

// What the channel did in one half of a round.
struct ChannelRun {
    int done = 0;
    int failed = 0;
    qint64 ns = 0;
    CpuTime cpu;
};

ChannelRun runChannel(HttpChannel &channel, const QByteArray &target, bool sendPage) {
    ChannelRun run;
    QElapsedTimer clock;
    clock.start();
    const CpuTime cpuBefore = processCpu();
    while (run.done < kRequests || clock.nsecsElapsed() < kMinNs) {
        const HttpReply reply = channel.get(target);
        // The send page answers OK:<id> for a stored message.
        if (!reply.ok || (sendPage && !reply.body.startsWith("OK:")))
            ++run.failed;
        ++run.done;
    }
    run.cpu = processCpu() - cpuBefore;
    run.ns = clock.nsecsElapsed();
    return run;
}

// The longest time the event loop went without a turn while the channel sent requests for two
// seconds (with no channel: while the event loop only waited), as the gaps between the firings
// of a 1 ms timer. The second shows what the machine's load alone does to the first. Run apart
// from the rounds, whose CPU figures the timer would change.
qint64 longestPauseUs(HttpChannel *channel, const QByteArray &target) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    QEventLoop loop;
    while (clock.nsecsElapsed() < 2'000'000'000) {
        if (channel)
            channel->get(target);
        else
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return longest / 1000;
}

struct Round {
    double channelRate = 0;
    CpuTime channelCpu; ///< per request
    double wrkRate = 0;
    CpuTime wrkCpu; ///< per request
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("VOKA_HOME", QFile::encodeName(home.path()));

    ServiceProcess service;
    ServiceProcess::Options options;
    // Every request of both runs is stored and paid for; the balance must not run out, or the
    // later requests take the cheaper refusal path.
    options.balance = 2000000000;
    if (!service.start(options)) {
        std::fprintf(stderr, "cannot start the emulator: %s\n", qPrintable(service.error()));
        return 1;
    }

    SharedValues &g = shared();
    g.gEdition = u"BIG5"_s;
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    const QByteArray url = requests::sendMessage(
        service.address(), u"-12345"_s, u"0912345678"_s, u"Amy"_s, QString(),
        url::escapeMessage(u"Benchmark message \u4E2D\u6587 50%"_s, g.gEdition, url::BlankAs::Plus),
        {u"BIG5"_s, {}, {}});

    // The send page as asked for, then the probe page, which touches no store: its figures show
    // the channel's own cost where the send page's are mostly the emulator's database.
    const QList<QPair<const char *, QByteArray>> pages{
        {"send page", url}, {"probe page", requests::testvpn(service.address())}};
    // "--profile <n> [send]": n requests of the probe page (or the send page) through the
    // channel and nothing else, for a profiler attached to this process.
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--profile") == 0) {
        HttpChannel channel;
        const bool send = argc == 4 && qstrcmp(argv[3], "send") == 0;
        const QByteArray target = send ? url : pages.last().second;
        const int n = QByteArray(argv[2]).toInt();
        const CpuTime cpuBefore = processCpu();
        for (int i = 0; i < n; ++i) {
            if (!channel.get(target).ok)
                return 1;
        }
        const CpuTime cpu = (processCpu() - cpuBefore) / qMax(n, 1);
        std::printf("%s page, channel: %d requests, CPU %.1f us/request (user %.1f, system "
                    "%.1f)\n",
                    send ? "send" : "probe", n, cpu.total() * 1e6, cpu.user * 1e6,
                    cpu.system * 1e6);
        return 0;
    }

    int failedTotal = 0;
    for (const auto &[label, target] : pages) {
        HttpChannel channel;
        for (int i = 0; i < kWarmUp; ++i) {
            const HttpReply reply = channel.get(target);
            if (!reply.ok) {
                std::fprintf(stderr, "the %s does not answer: %s\n", label,
                             qPrintable(reply.error));
                return 1;
            }
        }

        QList<Round> rounds;
        for (int round = 0; round < kRounds; ++round) {
            Round r;
            const QByteArray loadBefore = loadAverage();
            const ChannelRun first = runChannel(channel, target, target == url);
            const WrkRun wrk = wrkRun(target);
            const ChannelRun second = runChannel(channel, target, target == url);
            const int done = first.done + second.done;
            const int failed = first.failed + second.failed;
            const double seconds = double(first.ns + second.ns) / 1e9;
            r.channelCpu = (first.cpu + second.cpu) / done;
            r.channelRate = done / seconds;
            std::printf("%s, round %d (load %s), channel: %d requests in %.2f s = %.0f "
                        "requests/s, CPU %.1f us/request (user %.1f, system %.1f), %d "
                        "connection(s), %d failed\n",
                        label, round + 1, loadBefore.constData(), done, seconds, r.channelRate,
                        r.channelCpu.total() * 1e6, r.channelCpu.user * 1e6,
                        r.channelCpu.system * 1e6, channel.connectionsOpened(), failed);
            failedTotal += failed;

            if (wrk.rate <= 0)
                return 1;
            r.wrkRate = wrk.rate;
            r.wrkCpu = wrk.cpuPerRequest();
            std::printf("%s, round %d, wrk -t1 -c1 -d5s: %lld requests = %.0f requests/s, CPU "
                        "%.1f us/request (user %.1f, system %.1f)\n",
                        label, round + 1, wrk.requests, wrk.rate, r.wrkCpu.total() * 1e6,
                        r.wrkCpu.user * 1e6, r.wrkCpu.system * 1e6);
            rounds.append(r);
        }

        QList<double> channelRates, channelCpus, wrkRates, wrkCpus, cpuRatios;
        for (const Round &r : std::as_const(rounds)) {
            channelRates.append(r.channelRate);
            channelCpus.append(r.channelCpu.total());
            wrkRates.append(r.wrkRate);
            wrkCpus.append(r.wrkCpu.total());
            cpuRatios.append(r.channelCpu.total() / r.wrkCpu.total());
        }
        std::printf("%s, medians of %d: channel %.0f requests/s, %.1f us CPU/request; wrk %.0f "
                    "requests/s, %.1f us CPU/request\n",
                    label, kRounds, median(channelRates), median(channelCpus) * 1e6,
                    median(wrkRates), median(wrkCpus) * 1e6);
        std::printf("%s, ratio channel / wrk: %.2f in requests/s, %.2f in CPU per request "
                    "(median of the rounds' ratios %.2f); load %s\n",
                    label, median(channelRates) / median(wrkRates),
                    median(channelCpus) / median(wrkCpus), median(cpuRatios),
                    loadAverage().constData());
        const qint64 pause = longestPauseUs(&channel, target);
        const qint64 idlePause = longestPauseUs(nullptr, target);
        std::printf("%s, longest event-loop pause over 2 s: %.1f ms while requests follow each "
                    "other, %.1f ms while the loop only waits; load %s\n",
                    label, double(pause) / 1000, double(idlePause) / 1000,
                    loadAverage().constData());
    }
    return failedTotal == 0 ? 0 : 1;
}
