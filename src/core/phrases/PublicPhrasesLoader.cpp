#include "PublicPhrasesLoader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <optional>

namespace phrases {

/// Lives in the loader's thread with its own request channel. Jobs are handed over through
/// m_next rather than as queued calls: the channel's wait runs the thread's events, so a queued
/// job would otherwise start inside the request it is meant to follow.
class PublicPhrasesWorker final : public QObject {
public:
    struct Job {
        quint64 generation = 0;
        bool categories = false;
        QString category;
    };

    PublicPhrasesWorker(QString host, QString edition, PublicPhrasesLoader *loader)
        : m_host(std::move(host))
        , m_edition(std::move(edition))
        , m_loader(loader) {}

    /// Any thread: the job to run next, in place of any not yet started.
    void post(const Job &job) {
        {
            const QMutexLocker lock(&m_mutex);
            m_next = job;
            m_latest = job.generation;
        }
        QMetaObject::invokeMethod(this, [this, generation = job.generation] {
            abortOlderThan(generation);
            run();
        });
    }

    /// Any thread: no job runs after the current one, which ends at once.
    void cancel(quint64 generation) {
        {
            const QMutexLocker lock(&m_mutex);
            m_next.reset();
            m_latest = generation;
        }
        QMetaObject::invokeMethod(this, [this, generation] { abortOlderThan(generation); });
    }

private:
    bool current(quint64 generation) {
        const QMutexLocker lock(&m_mutex);
        return generation == m_latest;
    }

    void abortOlderThan(quint64 generation) {
        if (m_channel && m_running && m_runningGeneration < generation)
            m_channel->abort();
    }

    void run() {
        // Called again from inside a request's wait: the loop below takes the job.
        if (m_running)
            return;
        m_running = true;
        if (!m_channel)
            m_channel = new HttpChannel(this);
        PublicPhrases service(*m_channel, m_host, m_edition);
        for (;;) {
            std::optional<Job> job;
            {
                const QMutexLocker lock(&m_mutex);
                job.swap(m_next);
            }
            if (!job)
                break;
            m_runningGeneration = job->generation;
            PublicReply first;
            PublicReply second;
            if (job->categories) {
                first = service.categories();
                if (first.ok && current(job->generation))
                    second = service.defaultCategory();
            } else {
                first = service.phrases(job->category);
            }
            if (!current(job->generation))
                continue;
            QMetaObject::invokeMethod(m_loader, [loader = m_loader, job = *job, first, second] {
                loader->deliver(job.generation, job.categories, job.category, first, second);
            });
        }
        m_running = false;
    }

    const QString m_host;
    const QString m_edition;
    PublicPhrasesLoader *const m_loader;
    HttpChannel *m_channel = nullptr; // made in this object's thread
    bool m_running = false;
    quint64 m_runningGeneration = 0;

    QMutex m_mutex;
    std::optional<Job> m_next;
    quint64 m_latest = 0;
};

PublicPhrasesLoader::PublicPhrasesLoader(QString host, QString edition, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new PublicPhrasesWorker(std::move(host), std::move(edition), this)) {
    m_thread->setObjectName(QStringLiteral("public phrases"));
    m_worker->moveToThread(m_thread);
    // The worker and its channel go in their own thread, as it ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

PublicPhrasesLoader::~PublicPhrasesLoader() {
    stop();
    m_thread->quit();
    m_thread->wait();
}

void PublicPhrasesLoader::supersede() {
    ++m_generation;
}

void PublicPhrasesLoader::start(bool categories, const QString &category) {
    supersede();
    m_busy = true;
    m_worker->post({m_generation, categories, category});
}

void PublicPhrasesLoader::loadCategories() {
    start(true, {});
}

void PublicPhrasesLoader::loadPhrases(const QString &category) {
    start(false, category);
}

void PublicPhrasesLoader::stop() {
    supersede();
    m_busy = false;
    m_worker->cancel(m_generation);
}

void PublicPhrasesLoader::deliver(quint64 generation, bool categories, const QString &category,
                                  const PublicReply &first, const PublicReply &second) {
    if (generation != m_generation)
        return;
    m_busy = false;
    if (categories)
        Q_EMIT categoriesLoaded(first, second);
    else
        Q_EMIT phrasesLoaded(category, first);
}

} // namespace phrases
