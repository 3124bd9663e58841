// The outbox journal alone, without requests: a 10,000-message batch is journalled, then each
// message goes through the steps a send gives it (in flight, then sent with the next in flight
// in one commit), three rounds. Prints the time per message of those steps (wall and the sending
// thread's CPU) and how the whole process's CPU compares, so the journal's share of a send can be
// seen apart from the network and the machine's load. The time to journal the batch is printed too.

#include "Figures.h"
#include "Message.h"
#include "Outbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;
using bench::median;

constexpr int kMessages = 10000;
constexpr int kRounds = 3;

// Processor time of a clock in seconds.
double cpuSeconds(clockid_t clock) {
    return bench::cpuMs(clock) / 1e3;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    Outbox outbox(home.filePath(u"outbox.db"_s));
    if (!outbox.open()) {
        std::fprintf(stderr, "cannot open the outbox: %s\n", qPrintable(outbox.error()));
        return 1;
    }
    std::vector<send::Recipient> recipients;
    recipients.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        recipients.push_back({u"09%1"_s.arg(i, 8, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    const auto messages =
        send::buttonMessages(recipients, u"親愛的％％％您好，本週末全館八折。"_s, QString(),
                             QString(), send::CharacterSet::forOption(1, u"BIG5"_s));

    std::printf("load average before: %s\n", loadAverage().constData());
    std::vector<double> written, wall, thread, process;
    for (int round = 0; round < kRounds; ++round) {
        const double writeStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const std::optional<qint64> batch = outbox.addBatch(send::Kind::Button, messages);
        if (!batch) {
            std::fprintf(stderr, "cannot journal the batch: %s\n", qPrintable(outbox.error()));
            return 1;
        }
        written.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - writeStart) * 1e6 / kMessages);
        QElapsedTimer clock;
        clock.start();
        const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // As a send does it: the first message in flight, then each one sent with the next in
        // flight in the same commit.
        bool ok = outbox.setState(*batch, 0, Outbox::State::InFlight);
        for (int i = 0; ok && i < kMessages; ++i)
            ok = outbox.sentThenInFlight(*batch, i, i + 1 < kMessages ? i + 1 : -1);
        ok = ok && outbox.finishIfDone(*batch);
        const double threadUs = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) * 1e6;
        const double processUs = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) * 1e6;
        const double wallUs = double(clock.nsecsElapsed()) / 1e3;
        if (!ok) {
            std::fprintf(stderr, "a step failed: %s\n", qPrintable(outbox.error()));
            return 1;
        }
        wall.push_back(wallUs / kMessages);
        thread.push_back(threadUs / kMessages);
        process.push_back(processUs / kMessages);
        std::printf("round %d: journalling the batch %.1f us CPU a message; then per message "
                    "%.1f us wall, %.1f us CPU of the sending thread, %.1f us CPU of the "
                    "process\n",
                    round + 1, written.back(), wall.back(), thread.back(), process.back());
    }
    std::printf("medians of %d: journalling %.1f us CPU a message; per message %.1f us wall, "
                "%.1f us sending thread CPU, %.1f us process CPU\n",
                kRounds, median(written), median(wall), median(thread), median(process));
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
