#pragma once

#include <QStringList>

namespace cli {

/// `voka-cli outbox [show ID | resume [ID] | discard ID]`: the unfinished batches of the outbox
/// and the user's word on them.
class OutboxCommand {
public:
    int run(const QStringList &arguments);

private:
    int list();
    int show(qint64 id);
    int resume(qint64 id, bool nightOk);
    int discard(qint64 id);
};

/// `voka-cli balance`: the account exchange, the balance printed and stored for the window.
class BalanceCommand {
public:
    int run(const QStringList &arguments);
};

} // namespace cli
