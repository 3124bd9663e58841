#pragma once

#include "Message.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstddef>
#include <optional>
#include <vector>

// The checks before a send and the messages it makes, kept once for the send button and every
// command that sends. A front-end asks the plan what comes next and shows that: a refusal, a
// question, a request for the service's balance, or the batch to send.
namespace send {

/// Whether the user's name and address (the shared values) are filled in: a send needs both.
bool profileSet();

/// The date and time of a scheduled send, as chosen (kept apart, so that no time zone moves them).
struct Schedule {
    QDate date;
    QTime time;
};

/// What a send is asked to do.
struct SendRequest {
    bool profileSet = false;             ///< the user's name and address are filled in
    double balance = 0;                  ///< the balance as last known
    std::vector<Recipient> recipients;   ///< in list order; one without a number gets nothing
    QString message;                     ///< as typed, with Windows line ends
    QString signature;                   ///< "" for none
    std::optional<Schedule> scheduledAt; ///< none: at once
    CharacterSet characterSet;
    QString edition; ///< "BIG5" or "GB2"
};

/// What the front-end does next.
struct Verdict {
    enum class Kind {
        Refused,        ///< text says why; nothing is sent
        AskRepeats,     ///< text asks whether a number on several recipients gets one message
        RefreshBalance, ///< the balance known is short: ask the service, then balanceRefreshed()
        AskNight,       ///< a Yes/No question (default No) with its title; Yes is acceptNight()
        Send            ///< messages() is the batch
    };
    Kind kind = Kind::Refused;
    QString text;
    QString title;
};

class SendPlan {
public:
    /// The plan of a new send. The texts come from the language file of the shared values.
    explicit SendPlan(SendRequest request);

    /// The plan of a batch whose messages were made before and is taken up again: only the
    /// profile and the night hours of the present time are checked.
    static SendPlan resumption(bool profileSet);

    /// The next step. Steps run in the send button's order: profile, numbers on more than one
    /// recipient, balance, empty text, characters the code page cannot carry, then the time (the
    /// night hours of an immediate send; a scheduled date or time already past, then the night
    /// hours of the scheduled time). The clock is read when the time is checked.
    Verdict next();

    /// The answers to the steps.
    void sendOnceEach(); ///< one message to each number; the later recipients go with it
    void sendEveryRow(); ///< one message to each recipient
    void balanceRefreshed(double balance);
    void acceptNight();

    /// Recipients whose number an earlier recipient has (numberKey).
    std::size_t repeats() const { return m_same.repeats; }

    /// The messages of the send, one per recipient sent to, in list order.
    const std::vector<OutgoingMessage> &messages();
    /// The recipient (index of SendRequest::recipients) of message i.
    std::size_t recipientOf(std::size_t message) const { return m_recipientOf[message]; }
    /// The later recipients with the same number that message i stands for (once to each number).
    const std::vector<std::size_t> &goingWith(std::size_t message) const;
    /// The balance the messages need.
    qint64 partsNeeded();
    /// Whether a balance covers the messages (needing exactly the balance does).
    bool coveredBy(double balance);

    /// The night hours: up to 07:00 and from 21:00 on, to the minute.
    static bool atNight(const QTime &time);

private:
    enum class Repeats { Undecided, OnceEach, EveryRow };

    SendPlan() = default;
    void build();
    Verdict refused(const QString &text) const { return {Verdict::Kind::Refused, text, {}}; }
    Verdict timeVerdict();
    QStringList uncarriedCharacters() const;

    SendRequest m_request;
    bool m_resuming = false;
    std::vector<std::size_t> m_withNumber; ///< recipients with a number: the ones sent to
    SameNumbers m_same;                    ///< among m_withNumber
    Repeats m_repeats = Repeats::Undecided;
    bool m_built = false;
    bool m_refreshed = false;
    bool m_nightAccepted = false;
    std::vector<OutgoingMessage> m_messages;
    std::vector<std::size_t> m_recipientOf;
    QHash<std::size_t, std::vector<std::size_t>> m_goingWith; ///< by message
    qint64 m_parts = 0;
    QStringList m_window; ///< texts of the main window's section "5UA"
    QStringList m_send;   ///< texts of section "SEND"
};

} // namespace send
