#include "BatchRun.h"

#include "Outbox.h"
#include "SignalWatcher.h"

#include <QElapsedTimer>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

std::unique_ptr<Outbox> openOutbox(bool *setAside) {
    auto outbox = std::make_unique<Outbox>();
    const bool ok = outbox->open();
    *setAside = outbox->setAside().has_value();
    if (!outbox->notice().isEmpty())
        error(outbox->notice());
    if (!ok) {
        error(outbox->error() + u"; sending without the outbox"_s);
        return nullptr;
    }
    return outbox;
}

namespace {

// A bar redrawn in place on a terminal; elsewhere a line at every tenth of the batch.
class Progress {
public:
    explicit Progress(int total)
        : m_total(total)
        , m_terminal(::isatty(STDERR_FILENO) == 1) {
        m_sinceDraw.start();
    }

    void update(int done) {
        if (m_total <= 0)
            return;
        if (m_terminal) {
            if (done < m_total && m_sinceDraw.elapsed() < 100)
                return;
            m_sinceDraw.restart();
            constexpr int width = 30;
            const int filled = int(qint64(done) * width / m_total);
            std::fprintf(stderr, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                         QByteArray(width - filled, '.').constData(), done, m_total);
            std::fflush(stderr);
            m_drawn = true;
            return;
        }
        const int tenth = int(qint64(done) * 10 / m_total);
        if (tenth > m_lastTenth) {
            m_lastTenth = tenth;
            note(u"sent %1 of %2"_s.arg(done).arg(m_total));
        }
    }

    void end() {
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
             const std::function<BatchOutcome(SendBatch &)> &start) {
    SendBatch batch(context.channel(), context.network(), outbox);
    batch.setDc2a(context.dc2a());
    SignalWatcher signals;
    QObject::connect(&signals, &SignalWatcher::terminationRequested, &batch, &SendBatch::stop);
    std::unique_ptr<Progress> progress;
    double balance = context.storedBalance();
    bool balanceKnown = false;
    QObject::connect(&batch, &SendBatch::balanceChanged, &batch, [&](double b) {
        balance = b;
        balanceKnown = true;
    });
    QObject::connect(&batch, &SendBatch::progress, &batch, [&](int done, int total) {
        if (!progress)
            progress = std::make_unique<Progress>(total);
        progress->update(done);
    });
    // Told after the batch; a batch that stopped because of it says so in its own line.
    QString journalProblem;
    QObject::connect(&batch, &SendBatch::journalProblem, &batch,
                     [&](const QString &problem) { journalProblem = problem; });

    const BatchOutcome outcome = start(batch);
    if (progress)
        progress->end();
    if (balanceKnown)
        context.storeBalance(balance);
    if (!journalProblem.isEmpty() && outcome.status != BatchOutcome::Status::Unrecorded)
        error(journalProblem);

    const QString where =
        outcome.journalId >= 0 ? u" (outbox batch %1)"_s.arg(outcome.journalId) : QString();
    const int left = outcome.total - outcome.sent;
    switch (outcome.status) {
    case BatchOutcome::Status::Sent:
        if (outcome.sent > 0)
            note(scheduled ? context.t(74) : context.t(69));
        else
            note(context.t(73));
        return Done;
    case BatchOutcome::Status::Stopped:
        error(u"stopped: %1 sent, %2 pending%3"_s.arg(outcome.sent).arg(left).arg(where));
        return StoppedPartWay;
    case BatchOutcome::Status::Unrecorded:
        error(u"the outbox cannot be written (%1): the send stopped so that nothing is sent twice:"
              " %2 sent, %3 not sent%4"_s.arg(outcome.journalError)
                  .arg(outcome.sent)
                  .arg(left)
                  .arg(where));
        return StoppedPartWay;
    case BatchOutcome::Status::Failed:
        break;
    }
    const QString reason =
        outcome.failure.errorNumber
            ? QString::number(outcome.failure.errorNumber) + u':' + outcome.failure.error
            : outcome.failure.error;
    error(u"send stopped by a failed request (%1): %2 sent, %3 not sent%4%5"_s.arg(reason)
              .arg(outcome.sent)
              .arg(left)
              .arg(outcome.inDoubt ? u", 1 in doubt"_s : QString())
              .arg(where));
    return StoppedPartWay;
}

} // namespace cli
