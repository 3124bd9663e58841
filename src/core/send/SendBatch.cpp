#include "SendBatch.h"

#include "NetworkChoice.h"
#include "Outbox.h"
#include "Requests.h"
#include "SharedValues.h"
#include "Url.h"

#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

// Whether a failed send request may still have reached the service: once its bytes were written
// (then a time-out, a reset, a close or an error status) the service may have acted on it. A
// request that never connected (refused, bad address, busy channel) never went out.
bool mayHaveArrived(const HttpReply &reply) {
    return reply.written;
}

// The messages of a list, each taken when its turn comes.
SendBatch::MessageSource sourceOf(const std::vector<send::OutgoingMessage> &messages) {
    return {messages.size(), [&messages](std::size_t i) { return messages[i]; }};
}

HttpReply lockRefusal(qint64 batch) {
    HttpReply r;
    r.error = u"batch %1 is being sent by another process"_s.arg(batch);
    return r;
}

} // namespace

SendBatch::SendBatch(HttpChannel &channel, NetworkChoice &network, Outbox *outbox, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_network(network)
    , m_outbox(outbox && outbox->isOpen() ? outbox : nullptr) {}

bool SendBatch::journal(bool ok) {
    if (!ok && m_journalOk) {
        m_journalOk = false;
        Q_EMIT journalProblem(m_outbox->error());
    }
    return ok;
}

BatchOutcome SendBatch::refuse(BatchOutcome::Status status, qint64 journalId, std::size_t total,
                               const QString &error) {
    BatchOutcome refused;
    refused.status = status;
    refused.total = int(total);
    refused.journalId = journalId;
    if (status == BatchOutcome::Status::Unrecorded)
        refused.journalError = error;
    else
        refused.failure.error = error;
    Q_EMIT finished(refused);
    return refused;
}

BatchOutcome SendBatch::send(send::Kind kind, const std::vector<send::OutgoingMessage> &messages) {
    m_journalOk = true;
    qint64 id = -1;
    std::unique_ptr<QLockFile> lock;
    if (m_outbox) {
        const std::optional<qint64> added =
            m_outbox->addBatch(kind, messages.size(), sourceOf(messages).at, &lock);
        // A batch the outbox cannot take is not sent: a crash would leave no trace of it.
        if (!journal(added.has_value()))
            return refuse(BatchOutcome::Status::Unrecorded, -1, messages.size(), m_outbox->error());
        id = *added;
    }
    return run(kind, sourceOf(messages), {}, id);
}

BatchOutcome SendBatch::sendEach(send::Kind kind, const MessageSource &source, qint64 journalId,
                                 std::unique_ptr<QLockFile> held) {
    m_journalOk = true;
    std::unique_ptr<QLockFile> lock = std::move(held);
    if (journalId >= 0 && m_outbox && !lock) {
        lock = m_outbox->lockBatch(journalId);
        if (!lock)
            return refuse(BatchOutcome::Status::Failed, journalId, 0, lockRefusal(journalId).error);
    }
    return run(kind, source, {}, m_outbox ? journalId : -1);
}

bool SendBatch::handBack(const BatchOutcome &outcome) {
    if (!m_outbox || outcome.journalId < 0 || outcome.status == BatchOutcome::Status::Sent)
        return true;
    bool ok = journal(m_outbox->handBackPending(outcome.journalId));
    if (outcome.inDoubt)
        ok = journal(m_outbox->setState(outcome.journalId, outcome.failedIndex,
                                        Outbox::State::HandedBack)) &&
             ok;
    return journal(m_outbox->finishIfDone(outcome.journalId)) && ok;
}

BatchOutcome SendBatch::resume(qint64 journalId, std::unique_ptr<QLockFile> held) {
    m_journalOk = true;
    if (!m_outbox)
        return refuse(BatchOutcome::Status::Failed, journalId, 0, u"the outbox is not open"_s);
    const std::unique_ptr<QLockFile> lock = held ? std::move(held) : m_outbox->lockBatch(journalId);
    if (!lock)
        return refuse(BatchOutcome::Status::Failed, journalId, 0, lockRefusal(journalId).error);
    const std::optional<Outbox::BatchSummary> summary = m_outbox->summary(journalId);
    const auto entries = m_outbox->entries(journalId);
    if (!summary || !entries || !m_outbox->isUnfinished(journalId))
        return refuse(BatchOutcome::Status::Failed, journalId, 0,
                      u"there is no unfinished batch %1"_s.arg(journalId));
    std::vector<send::OutgoingMessage> messages;
    std::vector<int> seqs;
    for (const Outbox::Entry &e : *entries) {
        if (e.state != Outbox::State::Pending)
            continue;
        messages.push_back(e.message);
        seqs.push_back(e.seq);
    }
    return run(summary->kind, sourceOf(messages), seqs, journalId);
}

BatchOutcome SendBatch::run(send::Kind kind, const MessageSource &source,
                            const std::vector<int> &seqs, qint64 journalId) {
    const std::size_t count = source.count;
    auto seqOf = [&](std::size_t i) { return seqs.empty() ? int(i) : seqs[i]; };
    BatchOutcome outcome;
    outcome.total = int(count);
    outcome.journalId = journalId;
    Outbox *outbox = journalId >= 0 ? m_outbox : nullptr;
    m_running = true;

    auto fail = [&](const HttpReply &reply, int index) {
        outcome.status = BatchOutcome::Status::Failed;
        outcome.failure = reply;
        outcome.failedIndex = index;
    };
    // The outbox could not record a step that a message's going out depends on: nothing more
    // is sent, so that no message can go out twice.
    auto unrecorded = [&] {
        outcome.status = BatchOutcome::Status::Unrecorded;
        outcome.journalError = m_outbox->error();
    };
    int sentUnrecorded = -1; // a message sent whose mark as sent was not committed

    const AccountOutcome account = ::註冊(m_channel, m_dc2a);
    Q_EMIT accountExchanged(account);
    double balance = account.balance;
    if (!account.ok) {
        fail(account.failure, -1);
    } else {
        Q_EMIT balanceChanged(balance);
        if (kind == send::Kind::Button) {
            const HttpReply host = m_network.smsip(m_channel);
            if (!host.ok)
                fail(host, -1);
        }
    }

    const QString edition = shared().gEdition;
    QString lastText;
    send::Kind lastKind = send::Kind::Button;
    QByteArray lastEscaped;
    bool escapedOnce = false;
    bool nextInFlight = false; // the next message was marked in flight with the last one sent
    // Whether the send host is asked for right before message i: a file batch asks before every
    // message, a button batch before the 1st, 11th, 21st ...
    auto asksHostBefore = [kind](std::size_t i) {
        return kind == send::Kind::FileRow || i % 10 == 0;
    };
    for (std::size_t i = 0; outcome.status == BatchOutcome::Status::Sent && i < count; ++i) {
        const int seq = seqOf(i);
        auto backToPending = [&] {
            if (outbox && nextInFlight)
                journal(outbox->setState(journalId, seq, Outbox::State::Pending));
        };
        if (m_stopRequested.load()) {
            backToPending();
            outcome.status = BatchOutcome::Status::Stopped;
            break;
        }
        if (asksHostBefore(i)) {
            const HttpReply host = m_network.smsip(m_channel);
            if (!host.ok) {
                backToPending();
                fail(host, seq);
                break;
            }
        }
        // Without its mark in flight committed, a crash during its request would leave the
        // message pending, and it would be sent again.
        if (outbox && !nextInFlight &&
            !journal(outbox->setState(journalId, seq, Outbox::State::InFlight))) {
            unrecorded();
            break;
        }

        const send::OutgoingMessage m = source.at(i);
        // Most batches send one text to everyone: it is escaped once.
        if (!escapedOnce || m.text != lastText || m.kind != lastKind) {
            lastText = m.text;
            lastKind = m.kind;
            lastEscaped = url::escapeMessage(
                m.text, edition,
                m.kind == send::Kind::Button ? url::BlankAs::Plus : url::BlankAs::Percent20);
            escapedOnce = true;
        }
        QByteArray url;
        if (m.kind == send::Kind::Button) {
            url = requests::sendMessage(
                m_network.sendHost(), m_dc2a, m.number, m.name, m.schedule, lastEscaped,
                {m.characterSet.smsAuto, m.characterSet.smsMv, m.characterSet.smsYu});
        } else {
            url = requests::sendFileRow(m_network.sendHost(), m_dc2a, m.number, m.name, m.schedule,
                                        lastEscaped);
        }
        const HttpReply reply = m_channel.get(url);
        if (!reply.ok) {
            fail(reply, seq);
            outcome.inDoubt = mayHaveArrived(reply);
            if (outbox)
                journal(outbox->setState(journalId, seq,
                                         outcome.inDoubt ? Outbox::State::InDoubt
                                                         : Outbox::State::Pending));
            break;
        }
        ++outcome.sent;
        balance -= 1;
        // The next message goes in flight in the same commit, unless the send host is asked for
        // first: while that query waits, its request cannot have left, and a crash then must
        // leave it pending, not in doubt.
        const bool markNext = i + 1 < count && !m_stopRequested.load() && !asksHostBefore(i + 1);
        const bool recorded =
            !outbox ||
            journal(outbox->sentThenInFlight(journalId, seq, markNext ? seqOf(i + 1) : -1));
        nextInFlight = outbox && markNext && recorded;
        Q_EMIT messageSent(seq);
        Q_EMIT balanceChanged(balance);
        Q_EMIT progress(outcome.sent, outcome.total);
        if (!recorded) {
            // It stays in flight in the journal (in doubt after this run), never pending; the
            // next one was not marked, so it is not sent.
            sentUnrecorded = seq;
            unrecorded();
            break;
        }
    }
    if (outbox && sentUnrecorded >= 0) {
        // Once more, for when the disk had room again meanwhile; in doubt otherwise.
        outbox->setState(journalId, sentUnrecorded, Outbox::State::Sent);
    }
    if (outbox)
        journal(outbox->finishIfDone(journalId));
    m_running = false;
    Q_EMIT finished(outcome);
    return outcome;
}
