// The outbox journal alone, without requests: a 100,000-message batch is journalled in a fresh
// outbox, then each message goes through the steps a send gives it (in flight, then sent with the
// next in flight in one commit), three rounds. Prints, per round and as medians, the time to
// journal the batch and the longest turn of the event loop it held up, then the time of the steps
// per message (wall and the sending thread's CPU), the whole process's CPU, and the longest
// single step: a step runs on the thread that sends, so its longest is a pause that thread sees.
// The load average is printed beside the figures.

#include "Figures.h"
#include "Message.h"
#include "Outbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;
using bench::median;

constexpr int kMessages = 100000;
constexpr int kRounds = 3;

struct Round {
    double journalMs = 0;     ///< addBatch, wall
    double journalCpuMs = 0;  ///< addBatch, the calling thread's CPU
    double journalGapMs = 0;  ///< the longest gap between turns of the event loop in addBatch
    double stepsMs = 0;       ///< every message's steps, wall
    double stepUs = 0;        ///< a message's steps, wall
    double stepThreadUs = 0;  ///< a message's steps, the sending thread's CPU
    double stepProcessUs = 0; ///< a message's steps, the process's CPU (other threads too)
    double longestStepMs = 0; ///< the longest single step
    int stepsOver16Ms = 0;    ///< steps that held the thread longer than a frame
};

std::optional<Round> runRound(const QString &path,
                              const std::vector<send::OutgoingMessage> &messages) {
    Outbox outbox(path);
    if (!outbox.open()) {
        std::fprintf(stderr, "cannot open the outbox: %s\n", qPrintable(outbox.error()));
        return std::nullopt;
    }
    Round r;
    // The event loop's turns while the batch is journalled, seen by a timer that asks for all.
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start();
    QElapsedTimer clock;
    const double threadStart = bench::cpuMs(CLOCK_THREAD_CPUTIME_ID);
    clock.start();
    sinceTick.start();
    const std::optional<qint64> batch = outbox.addBatch(send::Kind::Button, messages);
    r.journalMs = double(clock.nsecsElapsed()) / 1e6;
    longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
    tick.stop();
    r.journalCpuMs = bench::cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    r.journalGapMs = longestGap;
    if (!batch) {
        std::fprintf(stderr, "cannot journal the batch: %s\n", qPrintable(outbox.error()));
        return std::nullopt;
    }

    // As a send does it: the first message in flight, then each one sent with the next in flight
    // in the same commit.
    const double threadBefore = bench::cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = bench::cpuMs();
    QElapsedTimer step;
    clock.restart();
    step.start();
    bool ok = outbox.setState(*batch, 0, Outbox::State::InFlight);
    double longest = double(step.nsecsElapsed()) / 1e6;
    for (int i = 0; ok && i < kMessages; ++i) {
        step.restart();
        ok = outbox.sentThenInFlight(*batch, i, i + 1 < kMessages ? i + 1 : -1);
        const double took = double(step.nsecsElapsed()) / 1e6;
        longest = std::max(longest, took);
        r.stepsOver16Ms += took > 16 ? 1 : 0;
    }
    ok = ok && outbox.finishIfDone(*batch);
    r.stepsMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ok) {
        std::fprintf(stderr, "a step failed: %s\n", qPrintable(outbox.error()));
        return std::nullopt;
    }
    r.stepUs = r.stepsMs * 1e3 / kMessages;
    r.stepThreadUs = (bench::cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadBefore) * 1e3 / kMessages;
    r.stepProcessUs = (bench::cpuMs() - processBefore) * 1e3 / kMessages;
    r.longestStepMs = longest;
    return r;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    std::vector<send::Recipient> recipients;
    recipients.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        recipients.push_back({u"09%1"_s.arg(i, 8, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    const auto messages =
        send::buttonMessages(recipients, u"親愛的％％％您好，本週末全館八折。"_s, QString(),
                             QString(), send::CharacterSet::forOption(1, u"BIG5"_s));

    std::printf("outbox journal, %d messages, outbox in %s; load average before: %s\n", kMessages,
                qPrintable(home.path()), loadAverage().constData());
    std::vector<double> journal, journalCpu, journalGap, steps, step, stepThread, stepProcess,
        longest;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh outbox each round, so every round starts from the same file.
        const std::optional<Round> r =
            runRound(home.filePath(u"outbox-%1.db"_s.arg(round)), messages);
        if (!r)
            return 1;
        journal.push_back(r->journalMs);
        journalCpu.push_back(r->journalCpuMs);
        journalGap.push_back(r->journalGapMs);
        steps.push_back(r->stepsMs);
        step.push_back(r->stepUs);
        stepThread.push_back(r->stepThreadUs);
        stepProcess.push_back(r->stepProcessUs);
        longest.push_back(r->longestStepMs);
        std::printf("round %d: journalling the batch %.1f ms (thread cpu %.1f), longest event "
                    "gap %.1f ms; the steps %.1f ms, per message %.1f us wall, %.1f us sending "
                    "thread cpu, %.1f us process cpu; longest step %.1f ms, %d over 16 ms; "
                    "load %s\n",
                    round + 1, r->journalMs, r->journalCpuMs, r->journalGapMs, r->stepsMs,
                    r->stepUs, r->stepThreadUs, r->stepProcessUs, r->longestStepMs,
                    r->stepsOver16Ms, loadAverage().constData());
    }
    std::printf("medians of %d: journalling %.1f ms (thread cpu %.1f), longest event gap %.1f ms; "
                "the steps %.1f ms, per message %.1f us wall, %.1f us sending thread cpu, %.1f us "
                "process cpu; longest step %.1f ms\n",
                kRounds, median(journal), median(journalCpu), median(journalGap), median(steps),
                median(step), median(stepThread), median(stepProcess), median(longest));
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
