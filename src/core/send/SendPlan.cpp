/*
 * Decides step by step whether a send may go ahead, and builds its messages. The constructor keeps
 * the recipients that have a number and finds repeated numbers among them. next() walks the checks
 * in a fixed order and returns at the first one the front-end must act on; its answer
 * (sendOnceEach, sendEveryRow, balanceRefreshed, acceptNight) is fed back before next() is called
 * again. The messages are built on the first call that needs them and rebuilt only after the
 * repeats choice changes; both the balance check and the code-page check read them.
 */
#include "SendPlan.h"

#include "Clock.h"
#include "CodePage.h"
#include "LanguageFile.h"
#include "SharedValues.h"
#include "Text.h"

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace send {

namespace {

// Keys of the main window's section "5UA".
enum WindowText {
    kNoProfile = 42,
    kBalanceShort = 43,
    kEmptyText = 44,
    kNightNowBefore = 45, // then the present time "hh:mm"
    kNightNowAfter = 46,
    kNightTitle = 47,
    kDatePast = 48,
    kTimePast = 49,
    kNightAtBefore = 50, // then the scheduled date and time
    kNightAtAfter = 51,
};
// Keys of section "SEND".
enum SendText {
    kUncarried = 21, // %1: the characters
    kRepeats = 30,   // %1: the recipients whose number an earlier one has
};

// Packs a time into one integer and drops the milliseconds, so 13:05:09 gives 130509 and two times
// compare to the second.
int hhmmss(const QTime &time) {
    return time.hour() * 10000 + time.minute() * 100 + time.second();
}

// The full-width and the ASCII triple percent both count.
bool hasPlaceholder(const QString &message) {
    return message.contains(u"％％％"_s) || message.contains(u"%%%"_s);
}

} // namespace

// Both shared values must be non-empty; one filled in alone is not enough.
bool profileSet() {
    const SharedValues &g = shared();
    return !g.gUserAdd.isEmpty() && !g.gUserName.isEmpty();
}

SendPlan::SendPlan(SendRequest request)
    : m_request(std::move(request))
    , m_window(language::uvag(u"5UA"_s, kNightAtAfter))
    , m_send(language::uvag(u"SEND"_s, kRepeats)) {
    // m_withNumber holds the request indexes of recipients whose number is not blank after
    // trimming, so m_same works on positions in m_withNumber, not in the request: with numbers
    // "1", " ", "2", m_withNumber is {0, 2}.
    const std::vector<Recipient> &all = m_request.recipients;
    m_withNumber.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!trimBlanks(all[i].number).isEmpty())
            m_withNumber.push_back(i);
    }
    m_same = sameNumbers(m_withNumber.size(),
                         [&](std::size_t i) { return all[m_withNumber[i]].number; });
}

// Built with the default constructor: no recipients, no message, no schedule and an empty m_send,
// so once the profile passes, only the night hours of the present time can stop it.
SendPlan SendPlan::resumption(bool profileSet) {
    SendPlan plan;
    plan.m_request.profileSet = profileSet;
    plan.m_resuming = true;
    plan.m_window = language::uvag(u"5UA"_s, kNightAtAfter);
    return plan;
}

// Hours and minutes are compared as one number, both ends included: 07:00 (700) and 21:00 (2100)
// are night, while 07:01 and 20:59 are not.
bool SendPlan::atNight(const QTime &time) {
    const int hhmm = time.hour() * 100 + time.minute();
    return hhmm <= 700 || hhmm >= 2100;
}

// Clearing m_built makes the next messages() or partsNeeded() rebuild with the new choice.
void SendPlan::sendOnceEach() {
    m_repeats = Repeats::OnceEach;
    m_built = false;
}

void SendPlan::sendEveryRow() {
    m_repeats = Repeats::EveryRow;
    m_built = false;
}

// Once this is set, a balance that is still short is refused rather than asked for again.
void SendPlan::balanceRefreshed(double balance) {
    m_request.balance = balance;
    m_refreshed = true;
}

void SendPlan::acceptNight() {
    m_nightAccepted = true;
}

Verdict SendPlan::next() {
    if (!m_request.profileSet)
        return refused(m_window.value(kNoProfile));
    if (m_resuming)
        return timeVerdict();
    // This is asked before the balance check because coveredBy() builds the messages, and their
    // count depends on the answer.
    if (m_repeats == Repeats::Undecided && m_same.repeats > 0)
        return {Verdict::Kind::AskRepeats, m_send.value(kRepeats).arg(m_same.repeats), {}};
    if (!coveredBy(m_request.balance)) {
        // The balance known may be old (a new installation knows 0 until it asks): the
        // service's figure decides.
        if (!m_refreshed)
            return {Verdict::Kind::RefreshBalance, {}, {}};
        return refused(m_window.value(kBalanceShort));
    }
    if (trimBlanks(m_request.message).isEmpty())
        return refused(m_window.value(kEmptyText));
    // Characters the code page cannot carry would reach the phones as "?".
    const QStringList uncarried = uncarriedCharacters();
    // uncarriedCharacters() reads m_messages, which coveredBy() has already built above.
    if (!uncarried.isEmpty())
        return refused(m_send.value(kUncarried).arg(describeCharacters(uncarried)));
    return timeVerdict();
}

Verdict SendPlan::timeVerdict() {
    const QDateTime now = clock_::now();
    const QString title = m_window.value(kNightTitle);
    // An immediate send checks only whether the present time falls in the night hours.
    if (!m_request.scheduledAt) {
        if (atNight(now.time()) && !m_nightAccepted)
            return {Verdict::Kind::AskNight,
                    m_window.value(kNightNowBefore) + now.toString(u"hh:mm"_s) +
                        m_window.value(kNightNowAfter),
                    title};
        return {Verdict::Kind::Send, {}, {}};
    }
    const QDate date = m_request.scheduledAt->date;
    const QTime at = m_request.scheduledAt->time;
    if (date < now.date())
        return refused(m_window.value(kDatePast));
    // Comparing to the second lets a schedule equal to the present second pass.
    if (date == now.date() && hhmmss(now.time()) > hhmmss(at))
        return refused(m_window.value(kTimePast));
    // A future schedule is checked against the night hours of its own time, not of now.
    if (atNight(at) && !m_nightAccepted)
        return {Verdict::Kind::AskNight,
                m_window.value(kNightAtBefore) + date.toString(u"yyyy/MM/dd"_s) + u' ' +
                    at.toString(u"hh:mm:ss"_s) + m_window.value(kNightAtAfter),
                title};
    return {Verdict::Kind::Send, {}, {}};
}

QStringList SendPlan::uncarriedCharacters() const {
    QStringList found;
    // Without a name in the text every message is the same, so the first tells for all; with one,
    // each name is part of its own message.
    const bool eachDiffers = hasPlaceholder(m_request.message);
    // found keeps each character once, in the order it was first met.
    for (const OutgoingMessage &m : m_messages) {
        // The whole text at once first: looking at each character costs ten times as much.
        if (!codepage::canEncode(m.text, m_request.edition)) {
            for (const QString &c : uncarried(m.text, m_request.edition)) {
                if (!found.contains(c))
                    found << c;
            }
        }
        if (!eachDiffers)
            break;
    }
    return found;
}

void SendPlan::build() {
    if (m_built)
        return;
    m_built = true;
    m_messages.clear();
    m_recipientOf.clear();
    m_goingWith.clear();
    const std::vector<Recipient> &all = m_request.recipients;
    const bool onceEach = m_repeats == Repeats::OnceEach;
    std::vector<Recipient> sentTo;
    sentTo.reserve(m_withNumber.size() - (onceEach ? m_same.repeats : 0));
    std::vector<std::size_t> messageOf(m_withNumber.size()); // by position in m_withNumber
    // With once each, a later recipient gets no message of its own and is listed in m_goingWith
    // under the message of m_same.first[k], whose messageOf entry must already have been set
    // earlier in this loop. With every row, each recipient with a number gets a message and
    // m_goingWith stays empty.
    for (std::size_t k = 0; k < m_withNumber.size(); ++k) {
        if (onceEach && !m_same.isFirst(k)) {
            m_goingWith[messageOf[m_same.first[k]]].push_back(m_withNumber[k]);
            continue;
        }
        messageOf[k] = m_recipientOf.size();
        m_recipientOf.push_back(m_withNumber[k]);
        sentTo.push_back(all[m_withNumber[k]]);
    }
    const QString schedule = m_request.scheduledAt
                                 ? scheduleText(m_request.scheduledAt->date,
                                                m_request.scheduledAt->time, m_request.edition)
                                 : QString();
    m_messages = buttonMessages(sentTo, m_request.message, m_request.signature, schedule,
                                m_request.characterSet);
    // The parts are counted here, so partsNeeded() costs nothing until the next rebuild.
    m_parts = send::partsNeeded(m_messages, m_request.edition);
}

const std::vector<OutgoingMessage> &SendPlan::messages() {
    build();
    return m_messages;
}

const std::vector<std::size_t> &SendPlan::goingWith(std::size_t message) const {
    // A static empty list gives a reference that stays valid when a message has no later
    // recipients.
    static const std::vector<std::size_t> none;
    const auto found = m_goingWith.constFind(message);
    return found == m_goingWith.cend() ? none : *found;
}

qint64 SendPlan::partsNeeded() {
    build();
    return m_parts;
}

// Equal counts as covered: 5 parts against a balance of 5.0 passes, and against 4.9 it fails.
bool SendPlan::coveredBy(double balance) {
    return double(partsNeeded()) <= balance;
}

} // namespace send
