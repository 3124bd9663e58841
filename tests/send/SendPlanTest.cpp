// The checks before a send, once for every front-end: each case runs the plan to its end the way
// a front-end does (the service's balance when it asks, Yes or No to its question) on a fixed
// clock, and compares the steps it took and the text it ended with.

#include "SendPlan.h"
#include "Clock.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The fixed present for most rows: noon is outside the night hours, so a send at once does not
// ask, and the other times are built on its date.
const QDateTime noon(QDate(2026, 6, 15), QTime(12, 0));

// The language texts as the program reads them in an edition.
void useEdition(const QString &edition) {
    // Later text reads and plan runs use this shared edition, so it has to be set before either.
    shared().gEdition = edition;
    // The language file follows the edition: GB2 picks one code for languageFilePath, and every
    // other edition picks the other.
    shared().gIniPath = StartupSequence::languageFilePath(edition == u"GB2" ? 2052 : 1028);
}

// Reading a text also switches the shared edition to the one passed and leaves it there, so a
// caller that needs another edition must set it again afterwards.
QString text(const QString &edition, const QString &section, int key) {
    useEdition(edition);
    return language::uvag(section, key).value(key);
}

// With no edition given, the text comes from BIG5 and the shared edition is left at BIG5.
QString t5ua(int key, const QString &edition = u"BIG5"_s) {
    return text(edition, u"5UA"_s, key);
}

// The night question for a send at once: text 45, the present time as hh:mm, then text 46.
QString nightNow(const QString &hhmm) {
    return t5ua(45) + hhmm + t5ua(46);
}

// The night question for a scheduled send: text 50, the scheduled time, then text 51.
QString nightAt(const QString &when) {
    return t5ua(50) + when + t5ua(51);
}

// "0912000001:Amy" each.
std::vector<send::Recipient> recipients(const QStringList &list) {
    std::vector<send::Recipient> out;
    // section(':', 0, 0) keeps what comes before the first colon, and section(':', 1) keeps all
    // that follows it. So "0912000001" has an empty name, "0912:" plus a name has the number
    // "0912", and " :丙" has a number made of a single space.
    for (const QString &r : list)
        out.push_back({r.section(u':', 0, 0), r.section(u':', 1)});
    return out;
}

// The numbers of the outgoing messages, in plan order, for comparing against a list of numbers.
QStringList numbersOf(const std::vector<send::OutgoingMessage> &messages) {
    QStringList out;
    for (const send::OutgoingMessage &m : messages)
        out << m.number;
    return out;
}

} // namespace

// Each *_data slot supplies the rows for the test slot of the same name, and QTest runs that slot
// once for each row.
class SendPlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void checks_data();
    void checks();
    void repeats_data();
    void repeats();
    void resumption_data();
    void resumption();
};

void SendPlanTest::initTestCase() {
    // The program directory is the one the build passes in, so the language files are found where
    // the built program looks for them.
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    // If these texts were empty, a row expecting a refusal and a row expecting a send would both
    // compare against an empty string and pass for the wrong reason.
    QVERIFY(!t5ua(42).isEmpty());
    QVERIFY(!t5ua(42, u"GB2"_s).isEmpty());
}

void SendPlanTest::cleanup() {
    // The fixed clock that a row installs is replaced after every row, so it cannot carry over
    // into the next test.
    clock_::set({});
}

void SendPlanTest::checks_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<double>("balance"); // the balance known
    QTest::addColumn<double>("service"); // the figure the service gives when asked
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("at"); // invalid: at once
    QTest::addColumn<bool>("yes");     // the answer to the night question
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("says"); // the refusal or the question
    const QString big5 = u"BIG5"_s;
    // The first recipient has no colon and so has no name.
    const QStringList two{u"0912000001"_s, u"0912000002:Amy"_s};
    const QDateTime none;
    const QDateTime tomorrow = noon.addDays(1);
    auto nowAt = [](int h, int m, int s = 0) { return QDateTime(noon.date(), QTime(h, m, s)); };
    auto tomorrowAt = [&](int h, int m) { return QDateTime(tomorrow.date(), QTime(h, m)); };

    // A balance of 10 covers two one-part messages, so the service figure is never asked for.
    QTest::newRow("fine") << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << none << false
                          << QStringList{u"send"_s} << QString();
    QTest::newRow("profile missing") << big5 << false << 10.0 << 0.0 << two << u"hi"_s << noon
                                     << none << false << QStringList{u"refused"_s} << t5ua(42);
    // Two messages need 2 and the balance is 2: a balance equal to the need goes ahead, not only
    // one above it.
    QTest::newRow("needing the whole balance goes ahead")
        << big5 << true << 2.0 << 0.0 << two << u"hi"_s << noon << none << false
        << QStringList{u"send"_s} << QString();
    // A balance of 0 falls short, so the plan asks for a refresh, and the service's 100 then lets
    // it send.
    QTest::newRow("balance short, enough after asking the service")
        << big5 << true << 0.0 << 100.0 << two << u"hi"_s << noon << none << false
        << QStringList{u"refresh"_s, u"send"_s} << QString();
    // The service gives 1 against the 2 needed, so the plan refuses with text 43 after the
    // refresh.
    QTest::newRow("balance short on the service too")
        << big5 << true << 0.0 << 1.0 << two << u"hi"_s << noon << none << false
        << QStringList{u"refresh"_s, u"refused"_s} << t5ua(43);
    // The row's name gives the long name's message two parts, so 1 + 2 = 3 parts are needed
    // against the 2 known and the 2 the service gives.
    QTest::newRow("each name counts: 2 parts for the long one")
        << big5 << true << 2.0 << 2.0
        << QStringList{u"0912000001"_s, u"0912:"_s + QString(20, u'名')}
        << QString(60, u'字') + u"％％％"_s << noon << none << false
        << QStringList{u"refresh"_s, u"refused"_s} << t5ua(43);
    // The balance is checked before the text: blank text with too little money is refused with 43,
    // the balance text, not 44.
    QTest::newRow("balance before the empty text")
        << big5 << true << 0.0 << 1.0 << two << u"  "_s << noon << none << false
        << QStringList{u"refresh"_s, u"refused"_s} << t5ua(43);
    // Text made only of spaces counts as empty.
    QTest::newRow("empty text") << big5 << true << 10.0 << 0.0 << two << u"   "_s << noon << none
                                << false << QStringList{u"refused"_s} << t5ua(44);
    // The refusal names each character the code page cannot carry, with its code point.
    QTest::newRow("Big5 cannot carry a simplified character")
        << big5 << true << 10.0 << 0.0 << two << u"这是通知"_s << noon << none << false
        << QStringList{u"refused"_s} << text(big5, u"SEND"_s, 21).arg(u"这 (U+8FD9)"_s);
    QTest::newRow("GB2 carries it") << u"GB2"_s << true << 10.0 << 0.0 << two << u"这是通知"_s
                                    << noon << none << false << QStringList{u"send"_s} << QString();
    // The emoji is named as one code point, U+1F600, although it takes two UTF-16 units in the
    // QString.
    QTest::newRow("GB2 cannot carry an emoji")
        << u"GB2"_s << true << 10.0 << 0.0 << two << u"好 \U0001F600"_s << noon << none << false
        << QStringList{u"refused"_s}
        << text(u"GB2"_s, u"SEND"_s, 21).arg(u"\U0001F600 (U+1F600)"_s);
    // The names differ from message to message: each one is looked at, not only the first.
    QTest::newRow("a later name the code page cannot carry")
        << big5 << true << 10.0 << 0.0
        << QStringList{u"0912000001:王"_s, u"0912000002:这位"_s, u"0912000003:钱"_s}
        << u"您好％％％"_s << noon << none << false << QStringList{u"refused"_s}
        << text(big5, u"SEND"_s, 21).arg(u"这 (U+8FD9), 钱 (U+94B1)"_s);

    // The night hours of an immediate send, to the minute.
    const struct {
        const char *name;
        int h, m, s;
        bool asks;
    } immediate[] = {{"at once 06:59 asks", 6, 59, 0, true},
                     {"at once 07:00:30 asks", 7, 0, 30, true},
                     {"at once 07:01 does not ask", 7, 1, 0, false},
                     {"at once 20:59:59 does not ask", 20, 59, 59, false},
                     {"at once 21:00 asks", 21, 0, 0, true}};
    // The boundaries show the night is judged to the minute: 07:00:30 still asks, 07:01 does not,
    // 20:59:59 does not, and 21:00 asks. With No as the answer, the run ends on the question.
    for (const auto &c : immediate) {
        const QDateTime now = nowAt(c.h, c.m, c.s);
        QTest::newRow(c.name) << big5 << true << 10.0 << 0.0 << two << u"hi"_s << now << none
                              << false << (c.asks ? QStringList{u"ask"_s} : QStringList{u"send"_s})
                              << (c.asks ? nightNow(now.toString(u"hh:mm"_s)) : QString());
    }
    // Yes lets the plan go on from the question to the send.
    QTest::newRow("at once 21:00, Yes sends")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << nowAt(21, 0) << none << true
        << QStringList{u"ask"_s, u"send"_s} << nightNow(u"21:00"_s);

    // The night hours of the scheduled time, whatever the present time.
    const struct {
        const char *name;
        int h, m;
        bool asks;
    } scheduled[] = {{"scheduled 06:59 asks", 6, 59, true},
                     {"scheduled 07:00 asks", 7, 0, true},
                     {"scheduled 07:01 does not ask", 7, 1, false},
                     {"scheduled 20:59 does not ask", 20, 59, false},
                     {"scheduled 21:00 asks", 21, 0, true}};
    // Only the scheduled time decides the question here, since the present is noon. The question
    // shows the time as yyyy/MM/dd hh:mm:ss.
    for (const auto &c : scheduled) {
        const QDateTime at = tomorrowAt(c.h, c.m);
        QTest::newRow(c.name) << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << at
                              << false << (c.asks ? QStringList{u"ask"_s} : QStringList{u"send"_s})
                              << (c.asks ? nightAt(at.toString(u"yyyy/MM/dd hh:mm:ss"_s))
                                         : QString());
    }
    // The present 22:00 is also night, yet only one question comes, and it is about the scheduled
    // time, not nightNow's.
    QTest::newRow("scheduled at night from a night-time present, Yes sends")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << nowAt(22, 0) << tomorrowAt(6, 30)
        << true << QStringList{u"ask"_s, u"send"_s}
        << nightAt(tomorrowAt(6, 30).toString(u"yyyy/MM/dd hh:mm:ss"_s));
    // A past day and a past time of the same day have different refusals, 48 and 49.
    QTest::newRow("scheduled for an earlier day")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << noon.addDays(-1) << false
        << QStringList{u"refused"_s} << t5ua(48);
    QTest::newRow("scheduled earlier today")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << nowAt(11, 59) << false
        << QStringList{u"refused"_s} << t5ua(49);
    // 06:00 today is both night and past: the past check comes first, so there is no question.
    QTest::newRow("scheduled earlier today at night: past, not asked")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << nowAt(6, 0) << false
        << QStringList{u"refused"_s} << t5ua(49);
    // A time equal to the present second is not past.
    QTest::newRow("scheduled for the present second")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << noon << false
        << QStringList{u"send"_s} << QString();
    QTest::newRow("scheduled later today")
        << big5 << true << 10.0 << 0.0 << two << u"hi"_s << noon << nowAt(15, 30) << false
        << QStringList{u"send"_s} << QString();
}

void SendPlanTest::checks() {
    QFETCH(QString, edition);
    QFETCH(bool, profile);
    QFETCH(double, balance);
    QFETCH(double, service);
    QFETCH(QStringList, to);
    QFETCH(QString, message);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, at);
    QFETCH(bool, yes);
    QFETCH(QStringList, steps);
    QFETCH(QString, says);
    // The data function's text reads left the shared edition at whatever they last used, so each
    // row sets its own.
    useEdition(edition);
    // The lambda captures the row's time by value, so the plan sees a present that does not move.
    clock_::set([now] { return now; });

    send::SendRequest request;
    request.profileSet = profile;
    request.balance = balance;
    request.recipients = recipients(to);
    request.message = message;
    // An invalid time means a send at once, and scheduledAt is left unset.
    if (at.isValid())
        request.scheduledAt = send::Schedule{at.date(), at.time()};
    request.characterSet = send::CharacterSet::forOption(1, edition);
    request.edition = edition;
    send::SendPlan plan(request);

    QStringList taken;
    QString said;
    // The plan runs the way a front-end drives it, until a refusal, a send or a No. The cap of 10
    // steps makes a plan that never settles fail the comparison instead of looping forever.
    for (bool done = false; !done && taken.size() < 10;) {
        const send::Verdict verdict = plan.next();
        switch (verdict.kind) {
        case send::Verdict::Kind::Refused:
            taken << u"refused"_s;
            said = verdict.text;
            done = true;
            break;
        case send::Verdict::Kind::AskRepeats:
            // Answered as a front-end would; no row here has a repeated number, so no row expects
            // this step.
            taken << u"repeats"_s;
            plan.sendOnceEach();
            break;
        case send::Verdict::Kind::RefreshBalance:
            taken << u"refresh"_s;
            // The row's service figure stands in for the balance the service reports.
            plan.balanceRefreshed(service);
            break;
        case send::Verdict::Kind::AskNight:
            taken << u"ask"_s;
            said = verdict.text;
            QCOMPARE(verdict.title, t5ua(47, edition));
            // Reading the title through t5ua switched the shared edition, so it is set back before
            // the plan continues; GB2 rows would otherwise go on in BIG5.
            useEdition(edition);
            // No ends the run with the question as its last step, and Yes accepts and loops back
            // to next().
            done = !yes;
            if (yes)
                plan.acceptNight();
            break;
        case send::Verdict::Kind::Send:
            taken << u"send"_s;
            done = true;
            break;
        }
    }
    QCOMPARE(taken, steps);
    QCOMPARE(said, says);
    if (steps.constLast() == u"send") {
        // One message a recipient, scheduled as asked.
        const std::vector<send::OutgoingMessage> &messages = plan.messages();
        // With no repeated numbers, there is exactly one message for each recipient.
        QCOMPARE(messages.size(), to.size());
        for (const send::OutgoingMessage &m : messages) {
            // A message carries schedule text only when a time was asked for, and every message
            // uses the edition's character set.
            QCOMPARE(m.schedule.isEmpty(), !at.isValid());
            QCOMPARE(m.characterSet, send::CharacterSet::forOption(1, edition));
        }
        if (at.isValid())
            QCOMPARE(messages.front().schedule, send::scheduleText(at.date(), at.time(), edition));
    }
}

// A number on more than one recipient is asked about after the profile and before the balance;
// once to each number, the later recipients go with the first one's message.
void SendPlanTest::repeats_data() {
    QTest::addColumn<bool>("onceEach");
    QTest::addColumn<QStringList>("sentTo");
    QTest::addColumn<QList<int>>("recipientOf");
    QTest::addColumn<QList<QList<int>>>("goingWith");
    // 0912-000-001 counts as the same number as 0912000001, so recipient 0 takes recipients 3 and
    // 4 with it. The blank recipient 2 gets nothing.
    QTest::newRow("once to each number") << true << QStringList{u"0912000001"_s, u"0912000002"_s}
                                         << QList<int>{0, 1} << QList<QList<int>>{{3, 4}, {}};
    // Every row with a number gets its own message, with the number as written, and nobody goes
    // with anyone.
    QTest::newRow("every row") << false
                               << QStringList{u"0912000001"_s, u"0912000002"_s, u"0912-000-001"_s,
                                              u"0912000001"_s}
                               << QList<int>{0, 1, 3, 4} << QList<QList<int>>{{}, {}, {}, {}};
}

void SendPlanTest::repeats() {
    QFETCH(bool, onceEach);
    QFETCH(QStringList, sentTo);
    QFETCH(QList<int>, recipientOf);
    QFETCH(QList<QList<int>>, goingWith);
    useEdition(u"BIG5"_s);
    clock_::set([] { return noon; });
    send::SendRequest request;
    request.profileSet = true;
    request.balance = 2; // short when every row gets the message
    // Recipient 2 has no number: nobody, and no repeat of another row without one.
    request.recipients = recipients({u"0912000001:甲"_s, u"0912000002:乙"_s, u" :丙"_s,
                                     u"0912-000-001:甲"_s, u"0912000001:甲"_s});
    request.message = u"hi"_s;
    request.edition = u"BIG5"_s;
    send::SendPlan plan(request);
    // Rows 3 and 4 both repeat row 0, which gives 2; the row with no number is not counted.
    QCOMPARE(plan.repeats(), std::size_t(2));
    const send::Verdict first = plan.next();
    QCOMPARE(first.kind, send::Verdict::Kind::AskRepeats);
    // The question's text is SEND 30 filled in with the repeat count.
    QCOMPARE(first.text, text(u"BIG5"_s, u"SEND"_s, 30).arg(2));
    if (onceEach)
        plan.sendOnceEach();
    else
        plan.sendEveryRow();
    // Once each needs 2 parts against a balance of 2 and sends, while every row needs 4 and asks
    // for a refresh.
    const send::Verdict second = plan.next();
    QCOMPARE(second.kind,
             onceEach ? send::Verdict::Kind::Send : send::Verdict::Kind::RefreshBalance);

    const std::vector<send::OutgoingMessage> &messages = plan.messages();
    QCOMPARE(numbersOf(messages), sentTo);
    QList<int> recipients;
    QList<QList<int>> going;
    // For each message index, recipientOf gives the recipient it was built from, and goingWith
    // gives the recipients folded into it.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        recipients << int(plan.recipientOf(i));
        QList<int> with;
        for (const std::size_t r : plan.goingWith(i))
            with << int(r);
        going << with;
    }
    QCOMPARE(recipients, recipientOf);
    QCOMPARE(going, goingWith);
    // "hi" takes one part, so the parts needed equal the number of messages.
    QCOMPARE(plan.partsNeeded(), qint64(sentTo.size()));
}

// A batch taken up again: only the profile and the present time.
void SendPlanTest::resumption_data() {
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("nightAccepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");
    // A resumed batch at noon sends at once, since only the profile and the night hours are
    // checked.
    QTest::newRow("day") << true << QTime(12, 0) << false << int(send::Verdict::Kind::Send)
                         << QString();
    QTest::newRow("profile missing")
        << false << QTime(12, 0) << false << int(send::Verdict::Kind::Refused) << t5ua(42);
    QTest::newRow("night") << true << QTime(21, 30) << false << int(send::Verdict::Kind::AskNight)
                           << nightNow(u"21:30"_s);
    // acceptNight before the first next() means the night question is never asked.
    QTest::newRow("night, accepted beforehand")
        << true << QTime(21, 30) << true << int(send::Verdict::Kind::Send) << QString();
}

void SendPlanTest::resumption() {
    QFETCH(bool, profile);
    QFETCH(QTime, now);
    QFETCH(bool, nightAccepted);
    QFETCH(int, kind);
    QFETCH(QString, says);
    useEdition(u"BIG5"_s);
    // The row's time is set on noon's date, and the lambda captures it by value.
    clock_::set([now] { return QDateTime(noon.date(), now); });
    // The resumed plan is built from the profile flag alone; it has no balance, recipients or
    // text.
    send::SendPlan plan = send::SendPlan::resumption(profile);
    if (nightAccepted)
        plan.acceptNight();
    const send::Verdict verdict = plan.next();
    // The kind is compared as an int because the data column stores it that way.
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.text, says);
}

// Runs the tests without a GUI application. The moc include provides the meta-object code that
// Q_OBJECT needs, since the class is declared in this file.
QTEST_GUILESS_MAIN(SendPlanTest)
#include "SendPlanTest.moc"
