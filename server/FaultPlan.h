#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

/// Faults the emulator plays on chosen pages, so that tests can see how the client copes with a
/// refused connection, a silent close, a server error, a slow answer or an empty one, an answer
/// broken off or never finished, bytes that are not HTTP, and an answer that trickles in.
class FaultPlan {
public:
    enum class Mode { None, Refuse, Close, ServerError, Delay, Empty, Cut, Hang, Garbage, Trickle };

    struct Fault {
        Mode mode = Mode::None;
        int delayMs = 0; ///< Delay: before the answer; Trickle: before each byte
    };

    /// Adds one rule "PAGE=MODE[@N]": PAGE is a path such as /STANDARD/SMSIP.ASP (any case, no
    /// query); MODE is one of
    ///   refuse      the connection is reset, the page not run
    ///   close       the connection is closed, the page not run
    ///   500         a server error, the page not run
    ///   empty       200 with an empty body, the page not run
    ///   garbage     bytes that are not HTTP, the page not run; the connection stays open
    ///   delay:MS    the page runs, its answer comes MS milliseconds later
    ///   cut         the page runs, the connection closes half-way through its answer
    ///   hang        the page runs, the head of its answer comes and the body never does
    ///   trickle:MS  the page runs, its answer comes one byte every MS milliseconds
    /// @N starts the fault at the Nth request of that page (from 1, default 1). Returns false
    /// with the reason in error.
    bool add(const QString &rule, QString *error);

    /// Counts one request of a page (a lower-case path) and says which fault it gets. When
    /// several rules of a page apply, the one with the latest start wins.
    Fault next(const QByteArray &path);

private:
    struct Rule {
        QByteArray page;
        Fault fault;
        qint64 from = 1;
    };

    QList<Rule> m_rules;
    QHash<QByteArray, qint64> m_counts;
};
