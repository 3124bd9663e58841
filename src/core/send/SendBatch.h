#pragma once

#include "Account.h"
#include "HttpChannel.h"
#include "Message.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class NetworkChoice;
class QLockFile;
class Outbox;

/// How a batch ended.
struct BatchOutcome {
    enum class Status {
        Sent,    ///< every message went out
        Stopped, ///< stop() was called; the rest was not tried
        Failed,  ///< a request failed; the rest was not tried
        /// The outbox could not record that a message goes out (a full disk, an I/O error): it
        /// was not sent, nor the rest, so that none of them can be sent twice.
        Unrecorded,
    };
    Status status = Status::Sent;
    int sent = 0;          ///< messages the service answered in this run
    int total = 0;         ///< messages this run was to send
    HttpReply failure;     ///< the failed request (Failed)
    int failedIndex = -1;  ///< the message in flight when it failed; -1 before the first one
    bool inDoubt = false;  ///< the failed message may have reached the service
    qint64 journalId = -1; ///< the batch in the outbox; -1 when it is not journalled
    QString journalError;  ///< why the outbox could not record it (Unrecorded)

    /// Messages neither sent nor in doubt: never tried, or refused before they went out.
    int left() const { return total - sent - (inDoubt ? 1 : 0); }
};

/// One send batch: the account exchange, the send host, one request per message, the balance
/// counting down. Each call blocks until the batch is done: a program with windows runs it on a
/// worker thread (BatchRunner), from where stop() may come from any thread. Every message is
/// journalled in the outbox (when one is given and open): in flight before its request is written,
/// sent once its reply came back. A message whose going out the outbox cannot record is not sent:
/// the batch stops there (Unrecorded), and what was not sent stays pending.
///
/// A button batch asks for the send host after the account exchange and again before the 1st,
/// 11th, 21st ... message; a file batch asks before every message.
class SendBatch final : public QObject {
    Q_OBJECT
public:
    /// Messages made one at a time when their turn comes, so a long batch is never held whole.
    struct MessageSource {
        std::size_t count = 0;
        std::function<send::OutgoingMessage(std::size_t)> at;
    };

    /// channel carries every request; network gives the send host; outbox may be null.
    SendBatch(HttpChannel &channel, NetworkChoice &network, Outbox *outbox,
              QObject *parent = nullptr);

    /// The drive serial of the installation, sent as dc2a (the window's Label1).
    void setDc2a(const QString &dc2a) { m_dc2a = dc2a; }

    /// Journals the messages as a new batch, then sends them. Nothing is sent (Unrecorded) when
    /// the outbox is open but cannot take the batch.
    BatchOutcome send(send::Kind kind, const std::vector<send::OutgoingMessage> &messages);

    /// Sends the pending messages of a journalled batch. Messages in doubt are never sent again.
    /// Refused (Failed, error text in failure.error) when another process is sending it. held:
    /// the batch's lock when the caller took it already (Outbox::lockBatch).
    BatchOutcome resume(qint64 journalId, std::unique_ptr<QLockFile> held = {});

    /// Sends the messages of source in order, each made when its turn comes. journalId is the
    /// batch they were journalled as (Outbox::addBatch with seqs 0 to count - 1), or -1 for none.
    /// Refused (Failed, error text in failure.error) when another process is sending it. held:
    /// the batch's lock when the caller took it already (Outbox::addBatch's hold).
    BatchOutcome sendEach(send::Kind kind, const MessageSource &source, qint64 journalId,
                          std::unique_ptr<QLockFile> held = {});

    /// After a batch that stopped part-way whose caller keeps the messages not sent (the list
    /// they came from): the pending ones and the one in doubt leave the journal as handed back.
    /// False when the outbox could not record it (the caller may try again later).
    bool handBack(const BatchOutcome &outcome);

    /// Asks the batch to stop before its next message; a stop asked before the batch began
    /// stops it before its first one. Safe from any thread.
    void stop() { m_stopRequested.store(true); }
    bool running() const { return m_running; }

Q_SIGNALS:
    /// The account exchange answered: its outcome (the balance, whether a notice arrived).
    void accountExchanged(const AccountOutcome &outcome);
    /// The balance counts down by one per message sent.
    void balanceChanged(double balance);
    /// index is the message's position in the list given to send() (or its place in the
    /// journalled batch for resume()).
    void messageSent(int index);
    /// done messages of total answered so far.
    void progress(int done, int total);
    /// The outbox could not record a step (the first one a run, when the batch stops for it).
    void journalProblem(const QString &error);
    void finished(const BatchOutcome &outcome);

private:
    /// seqs: the journal's seq of each message of source; empty: message i is seq i.
    BatchOutcome run(send::Kind kind, const MessageSource &source, const std::vector<int> &seqs,
                     qint64 journalId);
    BatchOutcome refuse(BatchOutcome::Status status, qint64 journalId, std::size_t total,
                        const QString &error);
    bool journal(bool ok);

    HttpChannel &m_channel;
    NetworkChoice &m_network;
    Outbox *m_outbox = nullptr;
    QString m_dc2a;
    std::atomic<bool> m_stopRequested = false;
    bool m_running = false;
    bool m_journalOk = true;
};
