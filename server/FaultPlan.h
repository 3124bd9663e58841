#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

/// Faults the emulator plays on chosen pages, so that tests can see how the client copes with a
/// refused connection, a silent close, a server error, a slow answer or an empty one.
class FaultPlan {
public:
    enum class Mode { None, Refuse, Close, ServerError, Delay, Empty };

    struct Fault {
        Mode mode = Mode::None;
        int delayMs = 0;
    };

    /// Adds one rule "PAGE=MODE[@N]": PAGE is a path such as /STANDARD/SMSIP.ASP (any case, no
    /// query); MODE is refuse, close, 500, delay:MS or empty; @N starts the fault at the Nth
    /// request of that page (from 1, default 1). Returns false with the reason in error.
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
