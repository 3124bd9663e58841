/*
 * Opens the outbox and runs one sending batch for the command-line tool. runBatch builds a
 * BatchRunner bound to the outbox's path and connects termination signals to stop. It also
 * connects balance updates to a local copy and progress reports to a Progress made at the first
 * report. The caller's start function then begins the batch while runBatch blocks in wait.
 * Afterwards the network state and any reported balance go back to the Context, and the outcome
 * becomes one message and an exit status.
 */
#include "BatchRun.h"

#include "Command.h"
#include "Outbox.h"
#include "SignalWatcher.h"

#include <QElapsedTimer>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

std::unique_ptr<Outbox> openOutbox(bool *setAside) {
    auto outbox = std::make_unique<Outbox>();
    // setAside is set before the open result is checked, so a caller sees a moved-aside outbox
    // even when opening failed.
    const bool ok = outbox->open();
    *setAside = outbox->setAside().has_value();
    if (!outbox->notice().isEmpty())
        error(outbox->notice());
    // A failed open returns null after one error line; the batch can still run without a journal.
    if (!ok) {
        error(outbox->error() + say(u"；不經寄件匣發送"_s, u"；不经发件箱发送"_s));
        return nullptr;
    }
    return outbox;
}

namespace {

// A bar redrawn in place on a terminal; elsewhere a line at every tenth of the batch.
class Progress {
public:
    // Whether stderr is a terminal is decided once, here.
    explicit Progress(int total)
        : m_total(total)
        , m_terminal(::isatty(STDERR_FILENO) == 1) {
        m_sinceDraw.start();
    }

    void update(int done) {
        if (m_total <= 0)
            return;
        if (m_terminal) {
            // Redraws at most every 100 ms, but the final count always draws, so the bar ends
            // full.
            if (done < m_total && m_sinceDraw.elapsed() < 100)
                return;
            m_sinceDraw.restart();
            constexpr int width = 30;
            // qint64 keeps done*width from overflowing. Example: 7 of 20 gives 7*30/20 = 10 '#'
            // and 20 '.'.
            const int filled = int(qint64(done) * width / m_total);
            std::fprintf(stderr, "\rvoka-cli: [%s%s] %d/%d", QByteArray(filled, '#').constData(),
                         QByteArray(width - filled, '.').constData(), done, m_total);
            std::fflush(stderr);
            m_drawn = true;
            return;
        }
        // Example: 7 of 20 is tenth 3. A line comes only when the tenth rises, so there are at
        // most ten lines and done 0 prints none.
        const int tenth = int(qint64(done) * 10 / m_total);
        if (tenth > m_lastTenth) {
            m_lastTenth = tenth;
            error(say(u"已發送 %1／%2"_s, u"已发送 %1／%2"_s).arg(done).arg(m_total));
        }
    }

    void end() {
        // Ends the bar's line so later messages start on a fresh one; clearing m_drawn makes a
        // second end add nothing.
        if (m_drawn)
            std::fputc('\n', stderr);
        m_drawn = false;
    }

private:
    int m_total = 0;
    bool m_terminal = false;
    bool m_drawn = false;
    int m_lastTenth = 0;
    QElapsedTimer m_sinceDraw;
};

} // namespace

int runBatch(Context &context, Outbox *outbox, bool scheduled,
             const std::function<void(BatchRunner &, const BatchSetup &)> &start) {
    // An empty path, when the outbox is missing or not open, runs the batch without a journal.
    BatchRunner runner(outbox && outbox->isOpen() ? outbox->path() : QString());
    SignalWatcher signals;
    QObject::connect(&signals, &SignalWatcher::terminationRequested, &runner, &BatchRunner::stop);
    std::unique_ptr<Progress> progress;
    double balance = context.storedBalance();
    // Stays false unless the runner reports a balance, so a batch that reports none leaves the
    // stored balance alone.
    bool balanceKnown = false;
    QObject::connect(&runner, &BatchRunner::balanceChanged, &runner, [&](double b) {
        balance = b;
        balanceKnown = true;
    });
    QObject::connect(&runner, &BatchRunner::progress, &runner, [&](int done, int total) {
        // The bar is made at the first report, with that report's total.
        if (!progress)
            progress = std::make_unique<Progress>(total);
        progress->update(done);
    });

    start(runner, BatchSetup{context.network(), context.dc2a()});
    const BatchReport report = runner.wait();
    // The network state the batch ended with replaces the context's.
    context.network() = report.network;
    const BatchOutcome &outcome = report.outcome;
    if (progress)
        progress->end();
    if (balanceKnown)
        context.storeBalance(balance);
    // Told after the batch; a batch that stopped because of it says so in its own line.
    if (!report.journalProblem.isEmpty() && outcome.status != BatchOutcome::Status::Unrecorded)
        error(report.journalProblem);

    const QString where =
        outcome.journalId >= 0
            ? say(u"（寄件匣批次 %1）"_s, u"（发件箱批次 %1）"_s).arg(outcome.journalId)
            : QString();
    // Messages not sent: a total of 50 with 20 sent leaves 30.
    const int left = outcome.total - outcome.sent;
    switch (outcome.status) {
    // Only Sent returns Done; every other status returns StoppedPartWay.
    case BatchOutcome::Status::Sent:
        if (outcome.sent > 0)
            note(scheduled ? context.t(74) : context.t(69));
        else
            note(context.t(73));
        return Done;
    case BatchOutcome::Status::Stopped:
        error(say(u"已停止：已發送 %1，待發送 %2%3"_s, u"已停止：已发送 %1，待发送 %2%3"_s)
                  .arg(outcome.sent)
                  .arg(left)
                  .arg(where));
        return StoppedPartWay;
    case BatchOutcome::Status::Unrecorded:
        error(say(u"寄件匣無法寫入（%1）：為避免重複發送，發送已停止：已發送 %2，未發送 %3%4"_s,
                  u"发件箱无法写入（%1）：为避免重复发送，发送已停止：已发送 %2，未发送 %3%4"_s)
                  .arg(outcome.journalError)
                  .arg(outcome.sent)
                  .arg(left)
                  .arg(where));
        return StoppedPartWay;
    case BatchOutcome::Status::Failed:
        break;
    }
    // Example: errorNumber 5 with error "x" gives "5:x"; errorNumber 0 gives the error text alone.
    const QString reason =
        outcome.failure.errorNumber
            ? QString::number(outcome.failure.errorNumber) + u':' + outcome.failure.error
            : outcome.failure.error;
    error(say(u"請求失敗，發送已停止（%1）：已發送 %2，未發送 %3%4%5"_s,
              u"请求失败，发送已停止（%1）：已发送 %2，未发送 %3%4%5"_s)
              .arg(reason)
              .arg(outcome.sent)
              .arg(left)
              .arg(outcome.inDoubt ? say(u"，1 則無法確定是否送達"_s, u"，1 条无法确定是否送达"_s)
                                   : QString())
              .arg(where));
    return StoppedPartWay;
}

} // namespace cli
