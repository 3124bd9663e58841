#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

/// Copies the write-ahead log of the store back into the database file on a thread of its own,
/// with its own connection. A checkpoint syncs the files to disk, and done in the request path
/// that sync held up an answer now and then for longer than a hundred sends take.
class Checkpointer {
public:
    explicit Checkpointer(QString fileName);
    ~Checkpointer(); ///< stops the thread after a last round
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    void start();
    /// Notes a committed write; the next round checkpoints. Cheap enough for every send.
    void written() { m_dirty.store(true, std::memory_order_relaxed); }

private:
    void run();

    QString m_fileName;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_dirty{false};
};
