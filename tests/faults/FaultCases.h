#pragma once

// The table of faults the suite plays: every fault mode of the emulator on every page an entry
// point asks, once at the page's first request and once at a later one.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace faultcases {

// The client's request time-out in the suite (VOKA_REQUEST_TIMEOUT_MS): long enough for a
// loaded machine to answer a good request, short enough that every hang ends soon.
inline constexpr int requestTimeoutMs = 1500;

struct Page {
    const char *name;
    QByteArray path;
    int later; ///< the request of the page that "later" fails at (@N)
};

// The modes, each with the name shown in the table. Slow ones outlast the request time-out.
struct Mode {
    const char *name;
    const char *rule;
};
inline const QList<Mode> &modes() {
    static const QList<Mode> all{
        {"refused", "refuse"},  {"closed", "close"},       {"500", "500"},
        {"empty", "empty"},     {"garbage", "garbage"},    {"cut mid-reply", "cut"},
        {"never ends", "hang"}, {"trickle", "trickle:60"}, {"no answer", "delay:60000"},
    };
    return all;
}

// Whether the client sees a failure. An empty answer with status 200 is an answer to the version,
// notice and phrase pages, read as no news, and the service's reply to a send is not examined at
// all. An empty send host is a failure: there is nowhere to send. So is an empty balance: it is
// no figure at all.
inline bool failsFor(const QString &rule, const QByteArray &path) {
    return rule != u"empty" || path == "/STANDARD/SMSIP.ASP" || path == "/STANDARD/SMS5H.ASP";
}

// Adds a row "<entry>: <page>, <mode>, <first|later>" (path, fault rule, fails, the request
// it fails from) for every page and mode. An empty 200 to a send is skipped: the service's answer
// to a send is not examined, so a 200 is its word that it took the message.
inline void addRows(const char *entry, const QList<Page> &pages) {
    for (const Page &page : pages) {
        for (const Mode &mode : modes()) {
            const QString rule = QString::fromLatin1(mode.rule);
            if (rule == u"empty" && page.path == "/STANDARD/SMS.ASP")
                continue;
            for (const bool later : {false, true}) {
                const int n = later ? page.later : 1;
                QTest::addRow("%s: %s, %s, %s", entry, page.name, mode.name,
                              later ? "later" : "first")
                    << page.path
                    << QString::fromLatin1(page.path) + u'=' + rule + u'@' + QString::number(n)
                    << failsFor(rule, page.path) << n;
            }
        }
    }
}

// The account exchange: version, notice, registration with the balance.
inline const Page version{"version", "/standard/vw11/vw11_NEW.ASP", 2};
inline const Page notice{"notice", "/standard/WE_OUT.ASP", 2};
inline const Page account{"account", "/STANDARD/SMS5H.ASP", 2};

// The technical line of a failure: an error number, a colon and what went wrong.
inline bool namesTheFailure(const QString &text) {
    static const QRegularExpression detail(QStringLiteral("(^|\\D)\\d{3,5}:\\S"));
    return detail.match(text).hasMatch();
}

// How many times the emulator's store (service.db in dataDir) holds a message to each number.
inline QHash<QString, int> storedPerNumber(const QString &dataDir) {
    QHash<QString, int> out;
    const QString connection = QStringLiteral("service-store");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dataDir + QStringLiteral("/service.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT movetel, COUNT(*) FROM message GROUP BY movetel"))) {
                while (q.next())
                    out[q.value(0).toString()] = q.value(1).toInt();
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

// False, with the number in twice, when the store holds a message twice.
inline bool noneTwice(const QHash<QString, int> &stored, QString *twice) {
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it.value() != 1) {
            *twice = it.key();
            return false;
        }
    }
    return true;
}

// The longest an action may take: a few requests, each ended by the client's own time-out.
inline constexpr int actionBoundMs = 4 * requestTimeoutMs + 15000;

// Times an action of a window and watches the event loop meanwhile: a window that waits for the
// service in a local event loop keeps painting; one that blocks in a request stops the ticks for
// as long as the request takes.
class ActionWatch {
public:
    ActionWatch() {
        m_ticks.setInterval(50);
        QObject::connect(&m_ticks, &QTimer::timeout, &m_ticks, [this] { tick(); });
        m_ticks.start();
        m_clock.start();
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    /// No gap of a second or more between two turns of the event loop.
    bool eventsFlowed() const {
        return std::max(m_longestGap, m_clock.elapsed() - m_lastTick) < 1000;
    }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_lastTick = now;
    }

    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longestGap = 0;
};

} // namespace faultcases
