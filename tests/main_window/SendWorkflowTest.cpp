// The send button of the main window against the real service emulator: the request of each
// recipient as it reaches the service, the send-host queries of a batch, the refusals before a
// batch, the night-hours question, and a batch the service breaks off part-way.

#include "BusyGuard.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "Message.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QByteArray sendPath = "/STANDARD/SMS.ASP";
const QByteArray hostPath = "/STANDARD/SMSIP.ASP";

QList<QPair<QString, QString>> numbered(int count) {
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({u"09120000%1"_s.arg(i, 2, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    return rows;
}

// Rows handed over the way the picker and import windows do it: appended, then the activation
// of the main window recounts.
void handOver(FormYU *window, const QList<QPair<QString, QString>> &rows) {
    window->recipients()->appendMany(rows);
    shared().gListHandOver = 1;
    window->Form_Activate();
}

QStringList numbersIn(const RecipientModel *model) {
    QStringList out;
    for (int row = 0; row <= model->lastRow(); ++row)
        out << model->text(row, RecipientModel::ColNumber);
    return out;
}

QStringList repeated(const QString &state, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << state;
    return out;
}

// The state of every message of the one batch in the outbox, read as another process would; the
// batch must be closed (nothing left to resume).
QStringList outboxStates() {
    Outbox outbox;
    if (!outbox.open())
        return {u"no outbox: "_s + outbox.error()};
    if (!outbox.unfinished().isEmpty())
        return {u"an unfinished batch"_s};
    QStringList out;
    for (const Outbox::Entry &e : outbox.entries(1).value_or(QList<Outbox::Entry>()))
        out << Outbox::stateName(e.state);
    return out;
}

QStringList movetels(const QList<QByteArray> &sends) {
    QStringList out;
    for (const QByteArray &target : sends)
        out << QString::fromLatin1(targets::value(target, "movetel"));
    return out;
}

} // namespace

class SendWorkflowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        // Every box the window showed took the user's input.
        const QStringList stuck = m_h ? m_h->stuckBoxes() : QStringList();
        m_h.reset();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(u" | ")));
    }

    void sendParameters_data();
    void sendParameters();
    void scheduledSendCarriesDateAndTime();
    void batchAsksForTheSendHostEveryTenMessages();
    void onlyTickedRowsWithANumberAreSent();
    void noTickedRow();
    void aNumberOnSeveralTickedRows_data();
    void aNumberOnSeveralTickedRows();
    void repeatsFollowTheirNumberWhenABatchBreaksOff();
    void balanceCheck_data();
    void balanceCheck();
    void nightHours_data();
    void nightHours();
    void scheduledTimeAlreadyPast();
    void batchBrokenOffPartWay();
    void batchStoppedByTheUser();
    void failedRequestBoxesTakeInput_data();
    void failedRequestBoxesTakeInput();
    void uncarriedCharacters_data();
    void uncarriedCharacters();
    void neededCountMatchesTheCommandLine();
    void outboxThatCannotOpenIsTold_data();
    void outboxThatCannotOpenIsTold();

private:
    bool begin(const MainWindowHarness::Setup &setup = {});
    std::unique_ptr<MainWindowHarness> m_h;
};

bool SendWorkflowTest::begin(const MainWindowHarness::Setup &setup) {
    m_h = std::make_unique<MainWindowHarness>();
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    return true;
}

void SendWorkflowTest::sendParameters_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("nameParam");
    QTest::addColumn<QByteArray>("sb");
    QTest::addColumn<QByteArray>("charsets"); // sms_auto|sms_mv|sms_yu

    const QString b = u"BIG5"_s;
    const QString g = u"GB2"_s;
    using targets::encoded;
    const auto sbOf = targets::escapedBytes;
    QTest::newRow("placeholder filled, blanks as plus, punctuation escaped")
        << b << 1 << QString() << u"陳大文"_s << u"Hi there ％％％ & 50%=ok"_s
        << encoded(u"陳大文"_s, b) << "Hi+there+" + sbOf(u"陳大文"_s, b) + "+%26+50%25%3Dok"
        << QByteArray("BIG5||");
    QTest::newRow("empty name: the number as name, placeholder removed")
        << b << 1 << QString() << QString() << u"您好％％％，明天見"_s << QByteArray("0912000001")
        << sbOf(u"您好，明天見"_s, b) << QByteArray("BIG5||");
    QTest::newRow("line break as one %0A")
        << b << 1 << QString() << u"林"_s << u"第一行\n第二行"_s << encoded(u"林"_s, b)
        << sbOf(u"第一行"_s, b) + "%0A" + sbOf(u"第二行"_s, b) << QByteArray("BIG5||");
    QTest::newRow("option 2 forces the edition, signature appended")
        << b << 2 << u"王經理"_s << u"A&B=C #1"_s << u"OK"_s << QByteArray("A%26B%3DC%20%231")
        << "OK+" + sbOf(u"王經理"_s, b) << QByteArray("|BIG5|");
    QTest::newRow("option 3 in the traditional edition sends as GB2")
        << b << 3 << QString() << u"陳"_s << u"好"_s << encoded(u"陳"_s, b) << sbOf(u"好"_s, b)
        << QByteArray("||GB2");
    QTest::newRow("option 3 in the simplified edition sends as BIG5")
        << g << 3 << QString() << u"张三"_s << u"%%%你好"_s << encoded(u"张三"_s, g)
        << sbOf(u"张三你好"_s, g) << QByteArray("||BIG5");
    QTest::newRow("option 1 in the simplified edition")
        << g << 1 << QString() << u"李四"_s << u"再见 ！"_s << encoded(u"李四"_s, g)
        << sbOf(u"再见"_s, g) + "+" + sbOf(u"！"_s, g) << QByteArray("GB2||");
}

void SendWorkflowTest::sendParameters() {
    QFETCH(QString, edition);
    QFETCH(int, option);
    QFETCH(QString, signature);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QByteArray, nameParam);
    QFETCH(QByteArray, sb);
    QFETCH(QByteArray, charsets);

    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    shared().gUserFa = signature;
    FormYU *window = m_h->load();
    handOver(window, {{u"0912000001"_s, name}});
    window->setMessageText(message);
    window->option(option)->setChecked(true);

    const qsizetype before = m_h->requestCount();
    QSignalSpy finished(window, &FormYU::batchFinished);
    window->Image12_Click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(m_h->messages(), QStringList{m_h->sentResult(69, 1)});
    // "Sending, please wait" is gone; the notice line is back.
    QVERIFY(!window->labelShown(12));
    QVERIFY(window->labelShown(6));

    const QList<QByteArray> sends = m_h->targetsSince(before, sendPath);
    QCOMPARE(sends.size(), 1);
    const QList<QByteArray> parts = charsets.split('|');
    const QList<QPair<QByteArray, QByteArray>> expected{{"rvg2c", "1"},
                                                        {"vw2a", "K"},
                                                        {"sms_auto", parts.at(0)},
                                                        {"sms_mv", parts.at(1)},
                                                        {"sms_yu", parts.at(2)},
                                                        {"sms_end", "2"},
                                                        {"yhy", shared().gYHYC.toLatin1()},
                                                        {"dc2a", "-1234567"},
                                                        {"movetel", "0912000001"},
                                                        {"name", nameParam},
                                                        {"bf", ""},
                                                        {"SB", sb}};
    QCOMPARE(targets::params(sends.first()), expected);
    // The send goes to the host the service named, not to the public server.
    const auto all = m_h->service().requests();
    for (const auto &[listener, target] : all) {
        if (targets::pathOf(target) == sendPath)
            QCOMPARE(listener, m_h->sendHost());
    }
}

void SendWorkflowTest::scheduledSendCarriesDateAndTime() {
    QVERIFY(begin());
    FormYU *window = m_h->load();
    handOver(window, numbered(1));
    window->setMessageText(u"明天見"_s);
    window->clickImage(10); // scheduled
    const QDate tomorrow = QDate::currentDate().addDays(1);
    window->datePicker()->setDate(tomorrow);
    window->timePicker()->setTime(QTime(10, 5, 9));

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    QCOMPARE(m_h->messages(), QStringList{m_h->sentResult(74, 1)});
    const QList<QByteArray> sends = m_h->targetsSince(before, sendPath);
    QCOMPARE(sends.size(), 1);
    const QString bf = targets::decoded(targets::value(sends.first(), "bf"), u"BIG5"_s);
    // The short date form follows the regional settings; it carries the year, month and day.
    const QRegularExpression form(u"^(\\d{2,4})\\D(\\d{1,2})\\D(\\d{1,2}) 10:05:09$"_s);
    const QRegularExpressionMatch match = form.match(bf);
    QVERIFY2(match.hasMatch(), qPrintable(bf));
    QCOMPARE(match.captured(1).toInt() % 100, tomorrow.year() % 100);
    QCOMPARE(match.captured(2).toInt(), tomorrow.month());
    QCOMPARE(match.captured(3).toInt(), tomorrow.day());
}

void SendWorkflowTest::batchAsksForTheSendHostEveryTenMessages() {
    QVERIFY(begin());
    FormYU *window = m_h->load();
    const auto rows = numbered(25);
    handOver(window, rows);
    window->setMessageText(u"會員通知"_s);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();

    QByteArrayList paths;
    for (const QByteArray &target : m_h->targetsSince(before)) {
        const QByteArray path = targets::pathOf(target);
        if (path == sendPath || path == hostPath)
            paths << path;
    }
    QByteArrayList expected{hostPath};
    for (int i = 1; i <= 25; ++i) {
        if (i % 10 == 1)
            expected << hostPath;
        expected << sendPath;
    }
    QCOMPARE(paths, expected);
    QCOMPARE(std::count(paths.cbegin(), paths.cend(), hostPath), 4);

    QStringList numbers;
    for (const auto &row : rows)
        numbers << row.first;
    QCOMPARE(movetels(m_h->targetsSince(before, sendPath)), numbers);
    QCOMPARE(m_h->messages(), QStringList{m_h->sentResult(69, 25)});
    // Every ticked row left the list; the input row is back.
    QCOMPARE(numbersIn(window->recipients()), QStringList{QString()});
}

void SendWorkflowTest::onlyTickedRowsWithANumberAreSent() {
    QVERIFY(begin());
    FormYU *window = m_h->load();
    handOver(window, {{u"0912000001"_s, u"甲"_s},
                      {QString(), u"沒有號碼"_s},
                      {u"0912000003"_s, u"丙"_s},
                      {u"0912000004"_s, u"丁"_s}});
    window->recipients()->toggleMark(3); // 丁 is not ticked
    window->grid()->recount();
    window->setMessageText(u"你好"_s);

    const qsizetype before = m_h->requestCount();
    QSignalSpy finished(window, &FormYU::batchFinished);
    window->Image12_Click();
    QCOMPARE(movetels(m_h->targetsSince(before, sendPath)),
             (QStringList{u"0912000001"_s, u"0912000003"_s}));
    QCOMPARE(finished.first().first().toInt(), 2);
    // The service's balance, less one per message sent.
    QCOMPARE(window->labelText(13), u"98"_s);
    QVERIFY(numbersIn(window->recipients()).contains(u"0912000004"_s));
}

void SendWorkflowTest::noTickedRow() {
    QVERIFY(begin());
    FormYU *window = m_h->load();
    handOver(window, numbered(3));
    window->grid()->selectNone();
    window->setMessageText(u"你好"_s);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    QVERIFY(m_h->targetsSince(before, sendPath).isEmpty());
    QCOMPARE(m_h->messages(), QStringList{m_h->text5UA(73)});
    QCOMPARE(window->recipients()->lastRow(), 3); // unticked rows stay, with the input row
}

// The picker and the imports append a contact that is already in the list: before the send the
// user is asked once, in a real box, whether each number gets the message once.
void SendWorkflowTest::aNumberOnSeveralTickedRows_data() {
    QTest::addColumn<int>("answer"); // 0 Enter (the default), else the button of this SEND text
    QTest::addColumn<QStringList>("numbers"); // the numbers sent to, in order
    QTest::addColumn<QStringList>("left");    // numbers left in the list
    const QStringList all{u"0912000001"_s, u"0912000002"_s, u"0912-000-001"_s, u"0912000001"_s};
    // The rows a message stood for leave the list with it; the unticked row stays.
    const QStringList unticked{u"0912000003"_s, QString()};
    QTest::newRow("once to each number, the default")
        << 0 << QStringList{u"0912000001"_s, u"0912000002"_s} << unticked;
    QTest::newRow("every row") << 32 << all << unticked;
    QTest::newRow("cancel") << 33 << QStringList{} << (all + unticked);
}

void SendWorkflowTest::aNumberOnSeveralTickedRows() {
    QFETCH(int, answer);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, left);
    QVERIFY(begin());
    FormYU *window = m_h->load();
    handOver(window, {{u"0912000001"_s, u"甲"_s},
                      {u"0912000002"_s, u"乙"_s},
                      {u"0912-000-001"_s, u"甲"_s},
                      {u"0912000001"_s, u"甲"_s},
                      {u"0912000003"_s, u"丙"_s}});
    window->recipients()->toggleMark(4); // not ticked: 丙 stays whatever the answer
    window->grid()->recount();
    QVERIFY(window->recipients()->isRepeated(0) && window->recipients()->isRepeated(2));
    QVERIFY(!window->recipients()->isRepeated(1));
    const QModelIndex repeatedCell = window->recipients()->index(0, RecipientModel::ColNumber);
    QCOMPARE(window->recipients()->data(repeatedCell, Qt::ToolTipRole).toString(),
             m_h->textSEND(34));
    window->setMessageText(u"你好"_s);
    if (answer == 0)
        m_h->realBoxes().press = ModalBoxes::Press::Enter;
    else
        m_h->realBoxes().buttonText = m_h->textSEND(answer);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    const QList<ModalBoxes::Box> shown = m_h->realBoxes().boxes;
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.constFirst().text, m_h->textSEND(30).arg(2));
    QCOMPARE(movetels(m_h->targetsSince(before, sendPath)), numbers);
    if (!numbers.isEmpty())
        QCOMPARE(m_h->messages().constLast(), m_h->sentResult(69, int(numbers.size())));
    else
        QCOMPARE(shown.size(), 1);
    QCOMPARE(numbersIn(window->recipients()), left);
}

// Sent once to each number, a batch breaks off on its second message, which stays in doubt: the
// rows of the sent number leave the list, and every row of the number in doubt is unticked, so a
// second press sends it to nobody unasked.
void SendWorkflowTest::repeatsFollowTheirNumberWhenABatchBreaksOff() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=close@2"_s};
    QVERIFY(begin(setup));
    FormYU *window = m_h->load();
    handOver(window, {{u"0912000001"_s, u"甲"_s},
                      {u"0912000002"_s, u"乙"_s},
                      {u"0912000001"_s, u"甲"_s},
                      {u"0912000003"_s, u"丙"_s},
                      {u"0912000002"_s, u"乙"_s}});
    window->setMessageText(u"通知"_s);
    m_h->realBoxes().buttonText = m_h->textSEND(31);
    window->Image12_Click();

    const RecipientModel *model = window->recipients();
    QCOMPARE(numbersIn(model),
             (QStringList{u"0912000002"_s, u"0912000003"_s, u"0912000002"_s, QString()}));
    QStringList marks;
    for (int row = 0; row <= model->lastRow(); ++row)
        marks << model->text(row, RecipientModel::ColMark);
    QCOMPARE(marks, (QStringList{QString(), u"V"_s, QString(), u"V"_s}));
    QVERIFY2(m_h->messages().constLast().contains(m_h->textSEND(4).arg(1).arg(1)),
             qPrintable(m_h->messages().constLast()));
}

void SendWorkflowTest::balanceCheck_data() {
    QTest::addColumn<int>("shown");   // the balance the last run stored, shown at load
    QTest::addColumn<int>("service"); // the balance the service keeps
    QTest::addColumn<int>("numbers"); // ticked rows with a number, one message each
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("asks"); // the service is asked for the balance before the batch
    QTest::newRow("needed equal to the balance goes ahead") << 3 << 3 << 3 << true << false;
    QTest::newRow("a new installation shows 0: the service's balance decides")
        << 0 << 100 << 3 << true << true;
    QTest::newRow("short on the service too refuses") << 2 << 2 << 3 << false << true;
    QTest::newRow("the empty input row is nobody") << 2 << 2 << 2 << true << false;
}

void SendWorkflowTest::balanceCheck() {
    QFETCH(int, shown);
    QFETCH(int, service);
    QFETCH(int, numbers);
    QFETCH(bool, sent);
    QFETCH(bool, asks);
    MainWindowHarness::Setup setup;
    setup.balance = service;
    QVERIFY(begin(setup));
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, QString::number(shown));
    FormYU *window = m_h->load();
    handOver(window, numbered(numbers));
    window->setMessageText(u"你好"_s);
    QCOMPARE(window->labelText(13).toInt(), shown);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    const QList<QByteArray> sends = m_h->targetsSince(before, sendPath);
    const QList<QByteArray> accounts = m_h->targetsSince(before, "/STANDARD/SMS5H.ASP");
    if (sent) {
        QCOMPARE(sends.size(), numbers);
        QCOMPARE(m_h->messages(), QStringList{m_h->sentResult(69, numbers)});
        // One account exchange before the batch when the shown balance was short, and the
        // batch's own.
        QCOMPARE(accounts.size(), asks ? 2 : 1);
        QCOMPARE(window->labelText(13).toInt(), service - numbers);
    } else {
        // Refused after the service was asked: nothing sent, list untouched, its balance shown.
        QVERIFY(sends.isEmpty());
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(m_h->messages(), QStringList{m_h->text5UA(43)});
        QCOMPARE(window->recipients()->lastRow(), numbers);
        QCOMPARE(window->labelText(13).toInt(), service);
    }
}

void SendWorkflowTest::nightHours_data() {
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("yes");
    QTest::newRow("07:00 asks, No") << QTime(7, 0, 30) << true << false;
    QTest::newRow("21:00 asks, No") << QTime(21, 0) << true << false;
    QTest::newRow("00:00 asks, No") << QTime(0, 0) << true << false;
    QTest::newRow("21:00 asks, Yes sends") << QTime(21, 0) << true << true;
    QTest::newRow("07:01 does not ask") << QTime(7, 1) << false << false;
    QTest::newRow("20:59 does not ask") << QTime(20, 59, 59) << false << false;
}

void SendWorkflowTest::nightHours() {
    QFETCH(QTime, now);
    QFETCH(bool, asks);
    QFETCH(bool, yes);
    QVERIFY(begin());
    m_h->setClock(QDateTime(QDate::currentDate(), now));
    m_h->answerYes = yes;
    FormYU *window = m_h->load();
    handOver(window, numbered(2));
    window->setMessageText(u"晚安"_s);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    if (asks) {
        QCOMPARE(m_h->questions(),
                 QStringList{m_h->text5UA(45) + now.toString(u"hh:mm"_s) + m_h->text5UA(46)});
        QCOMPARE(m_h->boxes.first().title, m_h->text5UA(47));
    } else {
        QVERIFY(m_h->questions().isEmpty());
    }
    const bool goesAhead = !asks || yes;
    QCOMPARE(m_h->targetsSince(before, sendPath).size(), goesAhead ? 2 : 0);
    if (!goesAhead) {
        QCOMPARE(m_h->requestCount(), before);
        QCOMPARE(window->recipients()->lastRow(), 2);
        QVERIFY(m_h->messages().isEmpty());
    }
}

void SendWorkflowTest::scheduledTimeAlreadyPast() {
    QVERIFY(begin());
    m_h->setClock(QDateTime(QDate::currentDate(), QTime(12, 0, 0)));
    FormYU *window = m_h->load();
    handOver(window, numbered(2));
    window->setMessageText(u"會議提醒"_s);
    window->clickImage(10);
    window->datePicker()->setDate(QDate::currentDate());
    window->timePicker()->setTime(QTime(11, 59, 59));

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    QCOMPARE(m_h->messages(), QStringList{m_h->text5UA(49)});
    QCOMPARE(m_h->requestCount(), before);
    QCOMPARE(window->recipients()->lastRow(), 2);
}

// The service breaks off at the fifth message: four went out, the fifth was in flight and may
// have reached the service, so it stays in the list unticked and is reported apart; the rest
// stay ticked.
void SendWorkflowTest::batchBrokenOffPartWay() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=close@5"_s};
    QVERIFY(begin(setup));
    FormYU *window = m_h->load();
    const auto rows = numbered(10);
    handOver(window, rows);
    window->setMessageText(u"通知"_s);

    QSignalSpy finished(window, &FormYU::batchFinished);
    window->Image12_Click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 4);

    // Rows 5 to 10 are still there, in order, with the input row after them.
    QStringList left;
    for (qsizetype i = 4; i < rows.size(); ++i)
        left << rows.at(i).first;
    left << QString();
    const RecipientModel *model = window->recipients();
    QCOMPARE(numbersIn(model), left);
    QCOMPARE(model->text(0, RecipientModel::ColMark), QString()); // in doubt: unticked
    for (int row = 1; row <= model->lastRow(); ++row)
        QCOMPARE(model->text(row, RecipientModel::ColMark), u"V"_s);
    QCOMPARE(window->labelText(13), u"96"_s);
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.contains(m_h->textSEND(4).arg(4).arg(5)), qPrintable(told));
    QVERIFY2(
        told.contains(m_h->textSEND(5).arg(rows.at(4).first + u" ("_s + rows.at(4).second + u')')),
        qPrintable(told));
    // A second press sends the ticked rows only; the one in doubt is not sent on its own.
    const std::vector<int> again = model->markedRowsWithNumber();
    QCOMPARE(again.size(), std::size_t(5));
    QVERIFY(std::find(again.begin(), again.end(), 0) == again.end());
    // The list has the rest back, the one in doubt included: the outbox keeps none of them.
    QCOMPARE(outboxStates(), repeated(u"sent"_s, 4) + repeated(u"handed-back"_s, 6));
}

// The user stops a long batch from its progress window: the rows already sent leave the list,
// the others stay, and the message says how many went out.
void SendWorkflowTest::batchStoppedByTheUser() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=delay:40"_s};
    setup.balance = 1000;
    QVERIFY(begin(setup));
    FormYU *window = m_h->load();
    const auto rows = numbered(100);
    handOver(window, rows);
    window->setMessageText(u"通知"_s);

    QTimer stopper;
    stopper.setInterval(50);
    bool stopped = false;
    connect(&stopper, &QTimer::timeout, window, [&] {
        auto *progress = window->findChild<QProgressDialog *>();
        if (progress && progress->isVisible() && progress->value() > 0) {
            progress->cancel();
            stopped = true;
            stopper.stop();
        }
    });
    stopper.start();
    QSignalSpy finished(window, &FormYU::batchFinished);
    window->Image12_Click();
    QVERIFY(stopped);
    QCOMPARE(finished.size(), 1);
    const int sent = finished.first().first().toInt();
    QVERIFY(sent > 0 && sent < rows.size());
    QCOMPARE(m_h->targetsSince(0, "/STANDARD/SMS.ASP").size(), sent);

    QStringList left;
    for (qsizetype i = sent; i < rows.size(); ++i)
        left << rows.at(i).first;
    left << QString();
    QCOMPARE(numbersIn(window->recipients()), left);
    QCOMPARE(m_h->messages().size(), 1);
    QVERIFY2(m_h->messages().first().contains(u" %1 "_s.arg(sent)),
             qPrintable(m_h->messages().first()));
    QCOMPARE(outboxStates(),
             repeated(u"sent"_s, sent) + repeated(u"handed-back"_s, int(rows.size()) - sent));
}

// The balance, update and page buttons with the service failing: the box that says so takes a
// click, Enter, Escape or the window manager's close (the cleanup fails a box that did not).
void SendWorkflowTest::failedRequestBoxesTakeInput_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("press");
    const struct {
        const char *name;
        int number;
    } buttons[] = {{"balance", 16}, {"update", 5}, {"page", 2}};
    const struct {
        const char *name;
        ModalBoxes::Press press;
    } presses[] = {{"click", ModalBoxes::Press::Click},
                   {"Enter", ModalBoxes::Press::Enter},
                   {"Escape", ModalBoxes::Press::Escape},
                   {"close", ModalBoxes::Press::WindowClose}};
    for (const auto &b : buttons) {
        for (const auto &p : presses)
            QTest::addRow("%s, %s", b.name, p.name) << b.number << int(p.press);
    }
}

void SendWorkflowTest::failedRequestBoxesTakeInput() {
    QFETCH(int, button);
    QFETCH(int, press);
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS5H.ASP=500"_s};
    QVERIFY(begin(setup));
    FormYU *window = m_h->load();
    m_h->realBoxes().press = ModalBoxes::Press(press);
    const qsizetype shownAtLoad = m_h->messages().size();
    window->clickImage(button);
    const QStringList told = m_h->messages().mid(shownAtLoad);
    QCOMPARE(told.size(), 1);
    // A sentence in the edition's words, then the technical detail on its own line.
    const QStringList lines = told.first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().startsWith(u"500:"_s), qPrintable(told.first()));
    QVERIFY(!BusyGuard::active());
    // The window takes input again.
    QVERIFY(!QApplication::overrideCursor());
}

void SendWorkflowTest::uncarriedCharacters_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("marked"); // characters underlined in the editor, in order
    QTest::newRow("an emoji in the traditional edition")
        << u"BIG5"_s << u"你好😀，再見😀"_s << u"陳大文"_s << QStringList{u"😀"_s}
        << QStringList{u"😀"_s, u"😀"_s};
    QTest::newRow("simplified and Korean in the traditional edition")
        << u"BIG5"_s << u"我们 한"_s << u"陳大文"_s << QStringList{u"们"_s, u"한"_s}
        << QStringList{u"们"_s, u"한"_s};
    QTest::newRow("Korean in the simplified edition")
        << u"GB2"_s << u"价格 한글"_s << u"陈大文"_s << QStringList{u"한"_s, u"글"_s}
        << QStringList{u"한"_s, u"글"_s};
    QTest::newRow("all carried") << u"GB2"_s << u"你好，再见"_s << u"陈大文"_s << QStringList{}
                                 << QStringList{};
    QTest::newRow("a name put in the placeholder")
        << u"BIG5"_s << u"您好 ％％％"_s << u"Amy😀"_s << QStringList{u"😀"_s} << QStringList{};
}

// Characters the edition's code page cannot carry would reach the phones as "?": the editor
// underlines them as they are typed, and the send is refused with a box that names them.
void SendWorkflowTest::uncarriedCharacters() {
    QFETCH(QString, edition);
    QFETCH(QString, message);
    QFETCH(QString, name);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, marked);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    FormYU *window = m_h->load();
    handOver(window, {{u"0912000001"_s, name}});
    auto *editor = qobject_cast<QPlainTextEdit *>(window->messageBox());
    QVERIFY(editor);
    editor->setFocus();
    // Typed through the input method, one character at a time, as Chinese and emoji are.
    for (const char32_t c : message.toUcs4()) {
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUcs4(&c, 1));
        QCoreApplication::sendEvent(editor, &typed);
    }
    QStringList underlined;
    for (const QTextEdit::ExtraSelection &mark : editor->extraSelections()) {
        QCOMPARE(mark.format.underlineStyle(), QTextCharFormat::WaveUnderline);
        underlined << mark.cursor.selectedText();
    }
    QCOMPARE(underlined, marked);

    const qsizetype before = m_h->requestCount();
    window->Image12_Click();
    if (refused.isEmpty()) {
        QCOMPARE(m_h->targetsSince(before, sendPath).size(), 1);
        return;
    }
    QVERIFY(m_h->targetsSince(before, sendPath).isEmpty());
    QCOMPARE(m_h->messages(),
             QStringList{m_h->textSEND(21).arg(send::describeCharacters(refused))});
    QCOMPARE(window->recipients()->lastRow(), 1); // the row stays
}

// The count of messages needed before a send is the exact one: each name put in the
// placeholder counts with its own length, as the command line's dry run counts it.
void SendWorkflowTest::neededCountMatchesTheCommandLine() {
    QVERIFY(begin());
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    FormYU *window = m_h->load();
    // 64 characters and the name: one part up to 70 characters, then 67 a part.
    const QString message = QString(64, u'字') + u"％％％"_s;
    const QList<QPair<QString, QString>> rows{{u"0912000001"_s, u"林"_s},
                                              {u"0912000002"_s, u"歐陽志明"_s},
                                              {u"0912000003"_s, u"Christopher"_s}};
    handOver(window, rows);
    window->setMessageText(message);
    // 65 and 68 characters: 1 part each; 75: 2 parts. The ticked input row without a number is
    // no recipient.
    QTRY_COMPARE(window->labelText(14), u"3"_s);
    QTRY_COMPARE(window->labelText(15), u"4"_s);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, m_h->home());
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    cli.setProcessEnvironment(env);
    QStringList arguments{u"send"_s, u"--dry-run"_s, u"--message"_s, message};
    for (const auto &row : rows)
        arguments << row.first + u':' + row.second;
    cli.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s, arguments);
    QVERIFY(cli.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    const QStringList total = lines.filter(u"total\t"_s);
    QVERIFY2(total.size() == 1,
             qPrintable(lines.join(u'|') + QString::fromUtf8(cli.readAllStandardError())));
    QCOMPARE(total.first().section(u'\t', 1, 1).toInt(), window->labelText(15).toInt());
}

QTEST_MAIN(SendWorkflowTest)

void SendWorkflowTest::outboxThatCannotOpenIsTold_data() {
    QTest::addColumn<QString>("edition");
    QTest::newRow("traditional") << u"BIG5"_s;
    QTest::newRow("simplified") << u"GB2"_s;
}

// An outbox that cannot be opened (its path is taken by a folder) is told in a box as the window
// loads, in the edition's words, with where it is and why; sending then goes on without it.
void SendWorkflowTest::outboxThatCannotOpenIsTold() {
    QFETCH(QString, edition);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    const QString path = Outbox::defaultPath();
    QVERIFY(QDir().mkpath(path));
    FormYU *window = m_h->load();
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    const QString text = MainWindowHarness::textSEND(35);
    QVERIFY(text.contains(u"%2"_s));
    QVERIFY2(told.startsWith(text.section(u"%1"_s, 0, 0)), qPrintable(told));
    QVERIFY2(told.contains(QDir::toNativeSeparators(path)), qPrintable(told));
    QVERIFY2(told.endsWith(text.section(u"%2"_s, 1)), qPrintable(told));

    handOver(window, numbered(2));
    window->setMessageText(u"通知"_s);
    QSignalSpy finished(window, &FormYU::batchFinished);
    window->Image12_Click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_h->messages().mid(1), QStringList{m_h->sentResult(69, 2)});
}

#include "SendWorkflowTest.moc"
