#include "BatchRunner.h"

#include "HttpChannel.h"
#include "Outbox.h"

#include <QEventLoop>
#include <QLockFile>

using namespace Qt::StringLiterals;

/// What the worker thread owns; made, used and destroyed on that thread only, so the outbox's
/// database connection and the channel's sockets and timers never cross threads.
struct BatchRunner::Worker {
    QString outboxPath;
    std::unique_ptr<HttpChannel> channel;
    std::unique_ptr<Outbox> outbox;
    /// Stopped batches whose rows went back to the caller but whose hand-back the outbox could
    /// not record; tried again before the next batch, so that no later start offers them too.
    std::vector<BatchOutcome> owed;

    /// The journal, opened on first use (and tried again at each batch while it cannot be);
    /// null when batches go without one. One that cannot be opened comes back closed, with
    /// error() saying why.
    Outbox *journal() {
        if (outboxPath.isEmpty())
            return nullptr;
        if (!outbox)
            outbox = std::make_unique<Outbox>(outboxPath);
        if (!outbox->isOpen())
            outbox->open();
        return outbox.get();
    }
};

namespace {

// A batch that should be journalled while the journal cannot be opened: nothing is sent, since a
// crash would leave no trace of what went out.
BatchOutcome unjournalled(const Outbox &outbox, std::size_t total) {
    BatchOutcome outcome;
    outcome.status = BatchOutcome::Status::Unrecorded;
    outcome.total = int(total);
    outcome.journalError = outbox.error();
    return outcome;
}

} // namespace

BatchRunner::BatchRunner(const QString &outboxPath, QObject *parent)
    : QObject(parent)
    , m_context(new QObject)
    , m_worker(std::make_unique<Worker>()) {
    m_worker->outboxPath = outboxPath;
    m_thread.setObjectName(u"voka-batch"_s);
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

BatchRunner::~BatchRunner() {
    stop();
    wait();
    // The channel and the outbox's connection end on the thread that made them.
    QMetaObject::invokeMethod(
        m_context, [this] { m_worker.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BatchRunner::send(const BatchSetup &setup, send::Kind kind,
                       std::vector<send::OutgoingMessage> messages, bool handBack) {
    auto list = std::make_shared<const std::vector<send::OutgoingMessage>>(std::move(messages));
    start(setup, [kind, list, handBack](Worker &worker, SendBatch &batch, BatchReport &report) {
        if (worker.outbox && !worker.outbox->isOpen()) {
            report.outcome = unjournalled(*worker.outbox, list->size());
            return;
        }
        report.outcome = batch.send(kind, *list);
        // The rows not sent stay with the caller: the outbox does not keep them too.
        if (handBack && !batch.handBack(report.outcome))
            worker.owed.push_back(report.outcome);
    });
}

void BatchRunner::sendFile(const BatchSetup &setup, exchange::BatchFile file, const QString &suffix,
                           const QString &copy) {
    start(setup, [file = std::move(file), suffix, copy](Worker &worker, SendBatch &batch,
                                                        BatchReport &report) {
        QString kept = copy;
        const exchange::FileBatchResult result =
            exchange::sendFileBatch(batch, worker.outbox.get(), file, suffix, &kept);
        report.outcome = result.outcome;
        report.inDoubt = result.inDoubt;
        report.unsent = result.unsent;
        report.allKept = result.allKept;
        report.copy = kept;
    });
}

void BatchRunner::resume(const BatchSetup &setup, qint64 journalId,
                         std::unique_ptr<QLockFile> lock) {
    auto held = std::make_shared<std::unique_ptr<QLockFile>>(std::move(lock));
    start(setup, [journalId, held](Worker &worker, SendBatch &batch, BatchReport &report) {
        if (worker.outbox && !worker.outbox->isOpen()) {
            report.outcome.status = BatchOutcome::Status::Failed;
            report.outcome.journalId = journalId;
            report.outcome.failure.error = worker.outbox->error();
            return;
        }
        report.outcome = batch.resume(journalId, std::move(*held));
    });
}

void BatchRunner::stop() {
    const std::lock_guard lock(m_mutex);
    m_stopAsked = true;
    if (m_batch)
        m_batch->stop();
}

BatchReport BatchRunner::wait() {
    // A loop of its own that only waits: unlike exec(), it does not end early when the
    // application is quitting, and the batch's end is what it waits for.
    QEventLoop loop;
    while (m_running)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return m_report;
}

void BatchRunner::start(const BatchSetup &setup, Job job) {
    Q_ASSERT(!m_running);
    m_running = true;
    {
        const std::lock_guard lock(m_mutex);
        m_stopAsked = false;
    }
    QMetaObject::invokeMethod(
        m_context, [this, setup, job = std::move(job)] { runJob(setup, job); },
        Qt::QueuedConnection);
}

void BatchRunner::runJob(const BatchSetup &setup, const Job &job) {
    Worker &worker = *m_worker;
    if (!worker.channel)
        worker.channel = std::make_unique<HttpChannel>();
    BatchReport report;
    report.network = setup.network;
    Outbox *outbox = worker.journal();
    if (outbox && !outbox->isOpen())
        report.journalProblem = outbox->error();

    SendBatch batch(*worker.channel, report.network, outbox);
    batch.setDc2a(setup.dc2a);
    // Queued to this object's thread, in the order they were sent, before the report.
    connect(&batch, &SendBatch::accountExchanged, this, &BatchRunner::accountExchanged);
    connect(&batch, &SendBatch::balanceChanged, this, &BatchRunner::balanceChanged);
    connect(&batch, &SendBatch::messageSent, this, &BatchRunner::messageSent);
    connect(&batch, &SendBatch::progress, this, &BatchRunner::progress);
    connect(&batch, &SendBatch::journalProblem, &batch, [&report](const QString &problem) {
        if (report.journalProblem.isEmpty())
            report.journalProblem = problem;
    });
    if (outbox && outbox->isOpen())
        std::erase_if(worker.owed,
                      [&batch](const BatchOutcome &owed) { return batch.handBack(owed); });
    {
        const std::lock_guard lock(m_mutex);
        m_batch = &batch;
        if (m_stopAsked)
            batch.stop();
    }
    job(worker, batch, report);
    {
        const std::lock_guard lock(m_mutex);
        m_batch = nullptr;
    }
    if (report.outcome.status == BatchOutcome::Status::Unrecorded &&
        report.journalProblem.isEmpty())
        report.journalProblem = report.outcome.journalError;
    QMetaObject::invokeMethod(
        this, [this, report] { done(report); }, Qt::QueuedConnection);
}

void BatchRunner::done(const BatchReport &report) {
    m_report = report;
    m_running = false;
    Q_EMIT finished(report);
}
