#pragma once

#include "FileBatch.h"
#include "NetworkChoice.h"
#include "SendBatch.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QLockFile;

/// What the caller's thread hands a batch: the network as it was chosen and the drive serial of
/// the installation, sent as dc2a.
struct BatchSetup {
    NetworkChoice network;
    QString dc2a;
};

/// How a batch ended, as the caller's thread gets it.
struct BatchReport {
    BatchOutcome outcome;
    /// The first step the outbox could not record (empty when none): the reason of an
    /// Unrecorded stop, or a mark that failed after the batch had done its sending.
    QString journalProblem;
    /// The send host as the batch left it.
    NetworkChoice network;

    // A batch file only (sendFile): where its rows not sent went, and its taken copy.
    std::optional<exchange::Kept> inDoubt;
    std::optional<exchange::Kept> unsent;
    bool allKept = true;
    QString copy;
};

/// Runs send batches on a worker thread of its own, one at a time: the thread owns its request
/// channel, its outbox connection (opened there on first use) and each SendBatch, so the
/// caller's event loop never waits on a request or a commit. Progress and the end come back by
/// queued signals; stop() is a request that any thread may make.
///
/// A caller that wants the batch's end where it stands calls wait(), which turns the caller's
/// event loop (windows keep painting, a stop button keeps working) until the report is in.
class BatchRunner final : public QObject {
    Q_OBJECT
public:
    /// outboxPath: the journal every batch is written to before it is sent; empty for none.
    /// When it is given but the worker cannot open it, nothing is sent (Unrecorded).
    explicit BatchRunner(const QString &outboxPath, QObject *parent = nullptr);
    ~BatchRunner() override;
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    /// Journals messages as a new batch and sends them. With handBack, a batch that stops
    /// part-way leaves its pending message and the one in doubt in the journal as handed back
    /// (the caller keeps them, in its list); one whose hand-back the outbox could not record is
    /// handed back before the next batch.
    void send(const BatchSetup &setup, send::Kind kind, std::vector<send::OutgoingMessage> messages,
              bool handBack);
    /// The rows of a batch file (exchange::sendFileBatch); copy: the taken file's copy.
    void sendFile(const BatchSetup &setup, exchange::BatchFile file, const QString &suffix,
                  const QString &copy);
    /// The pending messages of a journalled batch; lock: the batch's lock when the caller holds
    /// it already.
    void resume(const BatchSetup &setup, qint64 journalId, std::unique_ptr<QLockFile> lock = {});

    /// The running batch stops before its next message; one started but not yet begun stops
    /// before its first. Safe from any thread.
    void stop();
    /// A batch was started and its report has not come back yet.
    bool running() const { return m_running; }
    /// Turns this thread's event loop until the running batch has ended; its report (the last
    /// one when none runs).
    BatchReport wait();

Q_SIGNALS:
    /// The account exchange answered (the balance, whether a new notice arrived).
    void accountExchanged(const AccountOutcome &outcome);
    /// The balance counts down by one per message sent.
    void balanceChanged(double balance);
    /// index: the message's place in the batch (the row of a batch file).
    void messageSent(int index);
    /// done messages of total answered so far.
    void progress(int done, int total);
    void finished(const BatchReport &report);

private:
    struct Worker;
    using Job = std::function<void(Worker &, SendBatch &, BatchReport &)>;

    void start(const BatchSetup &setup, Job job);
    void runJob(const BatchSetup &setup, const Job &job);
    void done(const BatchReport &report);

    QThread m_thread;
    QObject *m_context = nullptr;     ///< lives on m_thread: where jobs are run
    std::unique_ptr<Worker> m_worker; ///< touched on m_thread only
    bool m_running = false;
    BatchReport m_report;

    std::mutex m_mutex; ///< guards the two below
    SendBatch *m_batch = nullptr;
    bool m_stopAsked = false;
};
