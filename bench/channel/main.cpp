// The request channel's cost: send GETs (the main window's send request) through one HttpChannel
// to the service emulator on loopback, against `wrk -t1 -c1` on the same URL in the same run;
// then the same for the probe page, which the emulator answers without its database. Each round
// runs the channel for at least 10,000 requests and five seconds, then wrk for five seconds; the
// medians of three rounds are printed. Requests per second depend on the emulator and the
// machine's load; CPU time per request (each client's own process time, user and system) is the
// figure whose ratio holds on a loaded machine.

#include "HttpChannel.h"
#include "Requests.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Url.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "Wrk.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRequests = 10000;
constexpr qint64 kMinNs = 5'000'000'000;
constexpr int kWarmUp = 100;
constexpr int kRounds = 3;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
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
    // "--profile <n>": n requests of the probe page through the channel and nothing else, for a
    // profiler attached to this process.
    if (argc == 3 && qstrcmp(argv[1], "--profile") == 0) {
        HttpChannel channel;
        const QByteArray target = pages.last().second;
        const int n = QByteArray(argv[2]).toInt();
        const CpuTime cpuBefore = processCpu();
        for (int i = 0; i < n; ++i) {
            if (!channel.get(target).ok)
                return 1;
        }
        const CpuTime cpu = (processCpu() - cpuBefore) / qMax(n, 1);
        std::printf("probe page, channel: %d requests, CPU %.1f us/request (user %.1f, system "
                    "%.1f)\n",
                    n, cpu.total() * 1e6, cpu.user * 1e6, cpu.system * 1e6);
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
            QElapsedTimer clock;
            clock.start();
            const CpuTime cpuBefore = processCpu();
            int done = 0;
            int failed = 0;
            while (done < kRequests || clock.nsecsElapsed() < kMinNs) {
                const HttpReply reply = channel.get(target);
                // The send page answers OK:<id> for a stored message.
                if (!reply.ok || (target == url && !reply.body.startsWith("OK:")))
                    ++failed;
                ++done;
            }
            r.channelCpu = (processCpu() - cpuBefore) / done;
            const double seconds = clock.nsecsElapsed() / 1e9;
            r.channelRate = done / seconds;
            std::printf("%s, round %d, channel: %d requests in %.2f s = %.0f requests/s, CPU %.1f "
                        "us/request (user %.1f, system %.1f), %d connection(s), %d failed\n",
                        label, round + 1, done, seconds, r.channelRate, r.channelCpu.total() * 1e6,
                        r.channelCpu.user * 1e6, r.channelCpu.system * 1e6,
                        channel.connectionsOpened(), failed);
            failedTotal += failed;

            const WrkRun wrk = wrkRun(target);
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
                    "(median of the rounds' ratios %.2f)\n",
                    label, median(channelRates) / median(wrkRates),
                    median(channelCpus) / median(wrkCpus), median(cpuRatios));
    }
    return failedTotal == 0 ? 0 : 1;
}
