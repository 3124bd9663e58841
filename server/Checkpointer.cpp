#include "Checkpointer.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds kRound{100};

} // namespace

Checkpointer::Checkpointer(QString fileName)
    : m_fileName(std::move(fileName)) {}

Checkpointer::~Checkpointer() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Checkpointer::start() {
    m_thread = std::thread([this] { run(); });
}

void Checkpointer::run() {
    // A connection belongs to the thread that opened it: this one is opened and closed here.
    const QString name = u"voka-service-checkpoint-"_s + QString::number(quintptr(this), 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(m_fileName);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(u"PRAGMA busy_timeout=5000"_s);
            query.exec(u"PRAGMA synchronous=NORMAL"_s);
            std::unique_lock lock(m_mutex);
            bool last = false;
            while (!last) {
                last = m_wake.wait_for(lock, kRound, [this] { return m_stop; });
                if (!m_dirty.exchange(false, std::memory_order_relaxed))
                    continue;
                lock.unlock();
                // PASSIVE never waits for the writer; what it cannot copy now waits a round.
                query.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
                query.finish();
                lock.lock();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
