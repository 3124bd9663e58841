#include "OutboxCommand.h"

#include "Account.h"
#include "BatchRun.h"
#include "Clock.h"
#include "Context.h"
#include "Outbox.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

bool parseId(const QString &text, qint64 *id) {
    bool ok = false;
    *id = text.toLongLong(&ok);
    if (!ok || *id <= 0) {
        error(u"\"%1\" is not a batch id (see voka-cli outbox)"_s.arg(text));
        return false;
    }
    return true;
}

// The outbox, or null after a line on stderr: when there is none, or when an unusable one was
// just moved aside (the command stops there, so the user sees what was found first).
std::unique_ptr<Outbox> openForReading() {
    auto outbox = std::make_unique<Outbox>();
    const bool ok = outbox->open();
    if (!outbox->notice().isEmpty())
        error(outbox->notice());
    if (!ok) {
        error(outbox->error());
        return nullptr;
    }
    if (outbox->setAside())
        return nullptr;
    return outbox;
}

void heldElsewhere(qint64 id) {
    error(u"batch %1 is being sent by another process"_s.arg(id));
}

} // namespace

int OutboxCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Batches not finished: messages pending (never tried) or in doubt (in flight when the "
        "program stopped: the service may or may not have sent them). Nothing is sent again "
        "without a command.\n"
        "  voka-cli outbox               one line a batch: id, created, pending, in-doubt\n"
        "  voka-cli outbox show ID       one line a message: state, number, name\n"
        "  voka-cli outbox resume [ID]   send the pending messages (of every batch without ID)\n"
        "  voka-cli outbox discard ID    forget the batch; nothing more of it is sent"_s);
    parser.addHelpOption();
    const QCommandLineOption nightOk(u"night-ok"_s,
                                     u"resume: answer yes to the night-hours question."_s);
    parser.addOption(nightOk);
    parser.addPositionalArgument(u"command"_s, u"show, resume or discard"_s, u"[command [ID]]"_s);
    if (!parser.parse(arguments)) {
        error(parser.errorText());
        return BadUsage;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Done;
    }
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    qint64 id = 0;
    if (command.isEmpty())
        return list();
    if (command == u"resume" && words.size() == 1)
        return resume(0, parser.isSet(nightOk));
    if ((command == u"show" || command == u"resume" || command == u"discard") &&
        words.size() == 2) {
        if (!parseId(words.at(1), &id))
            return BadUsage;
        if (command == u"show")
            return show(id);
        if (command == u"resume")
            return resume(id, parser.isSet(nightOk));
        return discard(id);
    }
    error(u"unknown outbox command \"%1\" (see voka-cli outbox --help)"_s.arg(words.join(u' ')));
    return BadUsage;
}

int OutboxCommand::list() {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    for (const Outbox::BatchSummary &b : outbox->unfinished())
        out(u"%1\t%2\t%3\t%4"_s.arg(b.id)
                .arg(b.created.toString(u"yyyy-MM-dd HH:mm:ss"_s))
                .arg(b.pending)
                .arg(b.inDoubt));
    return Done;
}

int OutboxCommand::show(qint64 id) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    const auto entries = outbox->entries(id);
    if (!entries) {
        error(u"there is no batch %1 in the outbox"_s.arg(id));
        return Refused;
    }
    for (const Outbox::Entry &e : *entries)
        out(Outbox::stateName(e.state) + u'\t' + e.message.number + u'\t' + e.message.name);
    return Done;
}

int OutboxCommand::discard(qint64 id) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    // Held until the batch is closed, so that no other process starts sending it meanwhile.
    const std::unique_ptr<QLockFile> lock = outbox->lockBatch(id);
    if (!lock) {
        heldElsewhere(id);
        return Refused;
    }
    if (!outbox->discard(id)) {
        error(u"there is no unfinished batch %1 in the outbox"_s.arg(id));
        return Refused;
    }
    return Done;
}

int OutboxCommand::resume(qint64 id, bool nightOk) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    QList<Outbox::BatchSummary> batches;
    if (id > 0) {
        const auto summary = outbox->summary(id);
        if (!summary || !outbox->isUnfinished(id)) {
            error(u"there is no unfinished batch %1 in the outbox"_s.arg(id));
            return Refused;
        }
        batches << *summary;
    } else {
        batches = outbox->unfinished();
    }

    Context context;
    if (!context.startUp())
        return Refused;
    const SharedValues &g = shared();
    // The send button's checks that still mean something for messages already made.
    if (g.gUserAdd.isEmpty() || g.gUserName.isEmpty()) {
        note(context.t(42));
        return Refused;
    }
    const QDateTime now = clock_::now();
    const int hhmm = now.time().hour() * 100 + now.time().minute();
    if ((hhmm <= 700 || hhmm >= 2100) && !nightOk) {
        note(context.t(45) + now.toString(u"hh:mm"_s) + context.t(46));
        error(u"not sent at night without --night-ok"_s);
        return Refused;
    }

    context.chooseNetwork();
    int status = Done;
    for (const Outbox::BatchSummary &b : batches) {
        if (b.inDoubt > 0)
            error(u"batch %1: %2 messages in doubt are not sent again (voka-cli outbox show %1)"_s
                      .arg(b.id)
                      .arg(b.inDoubt));
        if (b.pending == 0)
            continue;
        // A batch another process is sending is its own: left to it, and said.
        std::unique_ptr<QLockFile> lock = outbox->lockBatch(b.id);
        if (!lock) {
            heldElsewhere(b.id);
            status = Refused;
            continue;
        }
        bool scheduled = false;
        if (const auto entries = outbox->entries(b.id)) {
            for (const Outbox::Entry &e : *entries)
                scheduled = scheduled || !text::trimBlanks(e.message.schedule).isEmpty();
        }
        const int result = runBatch(context, outbox.get(), scheduled, [&](SendBatch &batch) {
            return batch.resume(b.id, std::move(lock));
        });
        if (result != Done) {
            status = result;
            break;
        }
    }
    return status;
}

int BalanceCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Asks the service for the balance, prints it and keeps it for the send checks."_s);
    parser.addHelpOption();
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        error(parser.errorText().isEmpty() ? u"balance takes no arguments"_s : parser.errorText());
        return BadUsage;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Done;
    }
    Context context;
    if (!context.startUp())
        return Refused;
    context.chooseNetwork();
    const AccountOutcome outcome = ::註冊(context.channel(), context.dc2a());
    if (!outcome.ok) {
        error(QString::number(outcome.failure.errorNumber) + u':' + outcome.failure.error);
        return Refused;
    }
    context.storeBalance(outcome.balance);
    out(text::shortestDecimal(outcome.balance));
    return Done;
}

} // namespace cli
