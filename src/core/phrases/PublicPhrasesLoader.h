#pragma once

#include "PublicPhrases.h"

#include <QObject>
#include <QString>

class QThread;

namespace phrases {

class PublicPhrasesWorker;

/// The public phrases fetched on a thread of its own, so the window that shows them never waits
/// for the service. Each load supersedes the one before: its request is ended at once and its
/// answer is never reported. stop() does the same without a new load.
class PublicPhrasesLoader final : public QObject {
    Q_OBJECT
public:
    PublicPhrasesLoader(QString host, QString edition, QObject *parent = nullptr);
    /// Stops the running request and waits for the thread to end (a moment, not a time-out).
    ~PublicPhrasesLoader() override;

    /// The category list, then the suggested category: categoriesLoaded.
    void loadCategories();
    /// The phrases of a category: phrasesLoaded.
    void loadPhrases(const QString &category);
    /// Ends the running load; nothing more is reported for it.
    void stop();
    /// Whether a load is running (asked and neither answered nor stopped).
    bool busy() const { return m_busy; }

Q_SIGNALS:
    /// suggested is not asked (and not ok) when the category list failed.
    void categoriesLoaded(const phrases::PublicReply &categories,
                          const phrases::PublicReply &suggested);
    void phrasesLoaded(const QString &category, const phrases::PublicReply &phrases);

private:
    friend class PublicPhrasesWorker;
    void start(bool categories, const QString &category);
    void supersede();
    /// From the worker's thread: a load's answer, reported when it is still the latest.
    void deliver(quint64 generation, bool categories, const QString &category,
                 const PublicReply &first, const PublicReply &second);

    QThread *m_thread = nullptr;
    PublicPhrasesWorker *m_worker = nullptr;
    quint64 m_generation = 0;
    bool m_busy = false;
};

} // namespace phrases
