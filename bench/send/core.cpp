// A batch of 10,000 messages through the send core to the service emulator on loopback, with the
// outbox journal off and on: messages per second of each, against what `wrk` gets from the same
// send page over one connection in the same run, and the longest pause of the event loop during
// each batch (a 5 ms timer notes the gaps between its ticks). The CPU time each message costs
// this process (every thread included) and the emulator is printed too: unlike the rates
// it hardly depends on what else the machine is doing.

#include "ClientFixture.h"
#include "NetworkChoice.h"
#include "Outbox.h"
#include "SendBatch.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "Wrk.h"

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessages = 10000;

struct Run {
    double rate = 0;
    qint64 longestPauseMs = 0;
    double clientCpuUs = 0;  ///< per message
    double serviceCpuUs = 0; ///< per message
    bool ok = false;
};

double microseconds(const timeval &t) {
    return double(t.tv_sec) * 1e6 + double(t.tv_usec);
}

// The CPU time of this process, every thread included.
double clientCpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
}

// The CPU time of this process's children (the emulator is the only one), from /proc.
double serviceCpuUs() {
    QFile children(u"/proc/self/task/%1/children"_s.arg(getpid()));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    for (const QByteArray &pid : children.readAll().split(' ')) {
        if (pid.trimmed().isEmpty())
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(QString::fromLatin1(pid.trimmed())));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the command's name (which may hold blanks): utime and stime are the
        // 14th and 15th of the line, the 12th and 13th after the name's closing parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += (fields[11].toDouble() + fields[12].toDouble()) * 1e6 /
                     double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

Run sendBatch(Outbox *outbox, int offset) {
    std::vector<send::Recipient> recipients;
    recipients.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        recipients.push_back({u"09%1"_s.arg(offset + i, 8, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    const auto messages =
        send::buttonMessages(recipients, u"親愛的％％％您好，本週末全館八折。"_s, QString(),
                             QString(), send::CharacterSet::forOption(1, u"BIG5"_s));
    HttpChannel channel;
    NetworkChoice network;
    SendBatch batch(channel, network, outbox);
    batch.setDc2a(u"-12345"_s);

    Run run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &batch, [&] {
        run.longestPauseMs = std::max(run.longestPauseMs, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    const double clientBefore = clientCpuUs();
    const double serviceBefore = serviceCpuUs();
    const BatchOutcome outcome = batch.send(send::Kind::Button, messages);
    const qint64 elapsedMs = std::max<qint64>(1, clock.elapsed());
    run.clientCpuUs = (clientCpuUs() - clientBefore) / kMessages;
    run.serviceCpuUs = (serviceCpuUs() - serviceBefore) / kMessages;
    ticker.stop();
    if (outcome.sent != kMessages) {
        std::fprintf(stderr, "the batch sent %d of %d: %s\n", outcome.sent, kMessages,
                     qPrintable(outcome.failure.error));
        return run;
    }
    run.rate = 1000.0 * kMessages / double(elapsedMs);
    run.ok = true;
    return run;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    ServiceProcess service;
    ServiceProcess::Options options;
    options.balance = 2000000000;
    if (!service.start(options)) {
        std::fprintf(stderr, "cannot start the emulator: %s\n", qPrintable(service.error()));
        return 1;
    }
    ClientFixture client;
    if (!client.setUp())
        return 1;
    ClientFixture::setEndpoints(service.address(), ClientFixture::deadAddress(), u"127.0.0.3:1"_s,
                                u"127.0.0.4:1"_s);
    shared().gServerAddr = service.address();

    const Run off = sendBatch(nullptr, 0);
    Outbox outbox;
    if (!outbox.open()) {
        std::fprintf(stderr, "cannot open the outbox: %s\n", qPrintable(outbox.error()));
        return 1;
    }
    const Run on = sendBatch(&outbox, kMessages);
    if (!off.ok || !on.ok)
        return 1;
    std::printf("journal off: %d messages, %.0f messages/s, longest pause %lld ms; CPU per "
                "message: client %.1f us, emulator %.1f us\n",
                kMessages, off.rate, off.longestPauseMs, off.clientCpuUs, off.serviceCpuUs);
    std::printf("journal on:  %d messages, %.0f messages/s, longest pause %lld ms; CPU per "
                "message: client %.1f us, emulator %.1f us\n",
                kMessages, on.rate, on.longestPauseMs, on.clientCpuUs, on.serviceCpuUs);
    std::printf("ratio on / off: %.2f; client CPU on / off: %.2f\n", on.rate / off.rate,
                on.clientCpuUs / off.clientCpuUs);
    std::fflush(stdout);

    const QByteArray url = "http://" + service.address().toLatin1() +
                           "/STANDARD/SMS.ASP?rvg2c=1&vw2a=K&sms_auto=BIG5&sms_mv=&sms_yu="
                           "&sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345&movetel=0912000001"
                           "&name=Amy&bf=&SB=Hi+there";
    const double baseline = wrkRate(url);
    if (baseline <= 0)
        return 1;
    std::printf("wrk -t1 -c1 -d5s on the same send page: %.0f requests/s\n", baseline);
    std::printf("ratio journal on / wrk: %.2f (journal off / wrk: %.2f)\n", on.rate / baseline,
                off.rate / baseline);
    return 0;
}
