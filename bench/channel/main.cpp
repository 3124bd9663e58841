// The request channel's throughput: 10,000 send GETs (the main window's send request) through one
// HttpChannel to the service emulator on loopback, in requests per second, against what `wrk`
// gets from the same URL over one connection in the same run; then the same for the probe page,
// which the emulator answers without its database. The ratios are the channel's cost over a
// client that does nothing but HTTP.

#include "HttpChannel.h"
#include "Requests.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Url.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Wrk.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRequests = 10000;
constexpr int kWarmUp = 100;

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
    g.gSmsAuto = u"BIG5"_s;
    const QByteArray url =
        requests::sendMessage(service.address(), u"-12345"_s, u"0912345678"_s, u"Amy"_s, QString(),
                              url::escapeMessage(u"Benchmark message \u4E2D\u6587 50%"_s,
                                                 g.gEdition, url::BlankAs::Plus));

    // The send page as asked for, then the probe page, which touches no store: its figures show
    // the channel's own cost where the send page's are mostly the emulator's database.
    const QList<QPair<const char *, QByteArray>> pages{
        {"send page", url}, {"probe page", requests::testvpn(service.address())}};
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

        QElapsedTimer clock;
        clock.start();
        int failed = 0;
        for (int i = 0; i < kRequests; ++i) {
            const HttpReply reply = channel.get(target);
            // The send page answers OK:<id> for a stored message.
            if (!reply.ok || (target == url && !reply.body.startsWith("OK:")))
                ++failed;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double channelRate = kRequests / seconds;
        std::printf("%s, channel: %d requests in %.2f s = %.0f requests/s, %d connection(s), "
                    "%d failed\n",
                    label, kRequests, seconds, channelRate, channel.connectionsOpened(), failed);
        failedTotal += failed;

        const double wrk = wrkRate(target);
        if (wrk <= 0)
            return 1;
        std::printf("%s, wrk -t1 -c1 -d5s: %.0f requests/s\n", label, wrk);
        std::printf("%s, ratio channel / wrk: %.2f\n", label, channelRate / wrk);
    }
    return failedTotal == 0 ? 0 : 1;
}
