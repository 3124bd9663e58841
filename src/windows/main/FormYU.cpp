#include "FormYU.h"

#include "Account.h"
#include "BVYX.h"
#include "BatchProgress.h"
#include "BatchRunner.h"
#include "BusyGuard.h"
#include "ChildWindow.h"
#include "Clock.h"
#include "Dialogs.h"
#include "ExchangeFiles.h"
#include "LanguageFile.h"
#include "MainWindowTexts.h"
#include "MessageCounter.h"
#include "MessageEdit.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SendBatch.h"
#include "SharedValues.h"
#include "TVBV.h"
#include "Text.h"
#include "WindowRegion.h"
#include "ewvv.h"
#include "fw20.h"
#include "outlookform.h"
#include "r2yx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimeEdit>

using namespace Qt::StringLiterals;
using mainwindow::displayName;
using mainwindow::editionText;
using mainwindow::titled;
using text::trimBlanks;

namespace {

// Texts of the send section about numbers on more than one ticked row (the question is the
// send plan's).
enum RepeatTexts {
    kRepeatOnceEach = 31,
    kRepeatEveryRow = 32,
    kRepeatCancel = 33,
    kRepeatHint = 34,
};
// The rest of the load follows the first paint, or this long after the window is shown when no
// paint comes.
constexpr int kFinishWithoutPaintMs = 250;

} // namespace

FormYU::FormYU(QWidget *parent)
    : SkinnedWindow(parent, Closing::Manual) {
    setObjectName(u"FormYU"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(displayName());
    QGuiApplication::setApplicationDisplayName(displayName());
    createControls();
    placeControls();
    connect(this, &SkinnedWindow::backgroundHovered, this, &FormYU::onBackgroundHover);
}

FormYU::~FormYU() {
    // Controls are destroyed one by one below; focus moves among them must not reach us.
    disconnect(qApp, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Load, activation, resize, unload

void FormYU::Form_Load() {
    m_network.chooseAtLoad(Inet2);
    m_account.setNetwork(m_network.flag());
    showTexts();
    showStoredState();
    // The basic data window opens once the main window is on screen, so that it stays on top.
    const SharedValues &g = shared();
    const bool askProfile = trimBlanks(g.gUserName).isEmpty() || trimBlanks(g.gUserAdd).isEmpty();

    // A batch file in the exchange folder goes out before the window shows, and batches that a
    // crash left unfinished are asked about before it. Without one, the outbox waits until the
    // window has been painted.
    if (QFileInfo::exists(exchange::pathOf(u"FLE.TXT"_s)) ||
        QFileInfo::exists(exchange::pathOf(u"FLE_EXCEL.TXT"_s))) {
        openOutbox();
        offerUnfinished();
    }
    readBatch(u"FLE.TXT"_s, u' ');
    readBatch(u"FLE_EXCEL.TXT"_s, u'\t');
    centreOnScreen();
    show();
    startNotice();
    CBTXT();
    CBTXTS();

    Grid1->focusInputRow();
    m_loaded = true;
    m_askProfile = askProfile;
    if (closeIfPending()) {
        m_finishStarted = true;
        m_loadFinished = true;
        Q_EMIT loadCompleted();
        return;
    }
    finishLoadAfterPaint();
}

void FormYU::showTexts() {
    const SharedValues &g = shared();
    uvag();
    Grid1->model()->setRepeatHint(mainwindow::sendTexts().value(kRepeatHint));
    uvaga();
    applyOptionCaptions();
    m_labels[3]->setText(g.gYHYC);
    setBackground(QString::number(g.gLocaleId));
    FE(region::mainWindow());
    m_labels[2]->setText(m_account.version());
    m_labels[1]->setText(g.gDriveSerial);
    Text2->setEdition(g.gEdition);
    IMAWU();
}

void FormYU::showStoredState() {
    setLabel5(0);
    CBR1YX();
    const SharedValues &g = shared();
    if (g.gUserName.isEmpty() || g.gUserAdd.isEmpty())
        m_skins.setBase(1, u"01_1_D"_s + g.gResSuffix);
    格子();

    const QString stored = GetRegValue(profileKeyWord(), u"TEXT2"_s);
    if (!stored.isEmpty())
        Text2->setWindowsText(stored);
    // A balance that was never fetched is unknown, not low: the top-up button stays at rest.
    m_account.setStoredBalance(GetRegValue(profileKeyWord(), u"QWGMK"_s));
    m_labels[13]->setText(text::shortestDecimal(balance()));
    updateTopUp();

    const QDateTime now = clock_::now();
    DTPicker1->setDate(now.date().addDays(1));
    DTPicker2->setTime(now.time());
    chooseScheduled(false);
    rebuildSignatures();
    TGRSB();
}

void FormYU::finishLoadAfterPaint() {
    if (m_painted) {
        // Painted already, while a request of the load waited for its answer.
        QTimer::singleShot(0, this, &FormYU::finishLoad);
        return;
    }
    m_finishScheduled = true;
    // A window that opens covered or minimised may not be painted for a while.
    QTimer::singleShot(kFinishWithoutPaintMs, this, &FormYU::finishLoad);
}

void FormYU::paintEvent(QPaintEvent *event) {
    SkinnedWindow::paintEvent(event);
    m_painted = true;
    if (m_finishScheduled) {
        m_finishScheduled = false;
        // The controls are painted and the window flushed in this same pass; the rest of the
        // load follows it.
        QTimer::singleShot(0, this, &FormYU::finishLoad);
    }
}

void FormYU::finishLoad() {
    if (m_finishStarted)
        return;
    m_finishStarted = true;
    m_finishScheduled = false;
    if (!m_closing && !m_closePending) {
        openOutbox();
        offerUnfinished();
    }
    // The basic data window opens on top of the main window, once it is on screen.
    if (!m_closing && !closeIfPending() && m_askProfile)
        clickImage(1);
    m_loadFinished = true;
    Q_EMIT loadCompleted();
}

void FormYU::Form_Activate() {
    SharedValues &g = shared();
    Command3->show();
    if (pastePickedPhrase())
        return;
    m_busy = false;
    // Back from another window with the focus nowhere (the list's editor closed when the other
    // window opened): the list takes it, so typing goes on where it left off.
    QWidget *focus = focusWidget();
    if (!focus || !focus->isVisible())
        Grid1->takeFocus();
    // The side button that opened the other window rests again (the mouse left it over that
    // window); one that still has the keyboard's focus stays lit, as the focus lights it.
    m_skins.CIMAG();
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        if (it.value() && it.value() == focusWidget())
            m_skins.hover(it.key());
    }
    if (g.gListHandOver == 1) {
        Grid1->recount();
        g.gListHandOver = 0;
    }
    rebuildSignatures();
    m_skins.setBase(1,
                    (!g.gUserName.isEmpty() && !g.gUserAdd.isEmpty() ? u"01_0_D"_s : u"01_1_D"_s) +
                        g.gResSuffix);
    TGRSB();
    升級處理();
}

void FormYU::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded &&
        !BusyGuard::active())
        Form_Activate();
    SkinnedWindow::changeEvent(event);
}

void FormYU::resizeEvent(QResizeEvent *event) {
    SkinnedWindow::resizeEvent(event);
    if (m_loaded || isVisible())
        startNotice();
}

void FormYU::startNotice() {
    if (m_noticeStarted)
        return;
    m_noticeStarted = true;
    通告處理();
    Timer2.start();
}

void FormYU::saveState() {
    const QString key = profileKeyWord();
    saveRegValues({{key, u"TEXT2"_s, trimBlanks(Text2->windowsText())},
                   {key, u"QWGMK"_s, text::shortestDecimal(balance())}});
}

void FormYU::closeEvent(QCloseEvent *event) {
    // A close while a request runs waits for its answer: the action stops there (a batch keeps
    // what it did not send) and then closes the window. So does one during the load, unless a
    // message box is waiting for the user.
    if (m_running > 0 || (!m_loaded && !QApplication::activeModalWidget())) {
        m_closePending = true;
        if (m_runner)
            m_runner->stop();
        event->ignore();
        return;
    }
    m_closePending = false;
    m_closing = true;
    if (m_loaded)
        saveState();
    if (m_profile)
        m_profile->close();
    event->accept();
    QApplication::quit();
}

FormYU::Busy::Busy(FormYU *window)
    : m_window(window) {
    ++m_window->m_running;
    m_guard.letClose(window);
}

FormYU::Busy::~Busy() {
    --m_window->m_running;
}

bool FormYU::closeIfPending() {
    if (m_closing)
        return true;
    if (!m_closePending || m_running > 0)
        return false;
    close();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Texts and skin

void FormYU::格子() {
    Grid1->model()->格子();
}

void FormYU::Command3_Click() {
    // The phrase window hands its pick back through the activation handler, which also shows
    // the button again and ends the busy state.
    Command3->hide();
    setCommand3Grown(false);
    Text2->setFocus();
    m_skins.CIMAG();
    m_busy = true;
    titled(ewvv::open(this), t(60));
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FormYU::clickImage(int number) {
    switch (number) {
    case 1:
        openProfile();
        break;
    case 2:
    case 3:
    case 6:
    case 13:
        pageRequest(number);
        break;
    case 4:
        titled(BVYX::showFor(this), t(14)); // the address book
        break;
    case 7:
        titled(TVBV::showFor(this, recipients()), t(21)); // the group and birthday picker
        break;
    case 8:
        titled(childwindow::open(childwindow::openOf<fw20>(this),
                                 [this] { return new fw20(recipients(), this); }),
               t(22));
        break;
    case 9:
        openContactsFile();
        break;
    case 5:
        Image5_Click();
        break;
    case 10:
    case 11:
        chooseScheduled(number == 10);
        break;
    case 12:
        Image12_Click();
        break;
    case 14:
        Image14_Click();
        break;
    case 15:
        openPage(helpPage(u"TOOL.htm"_s));
        break;
    case 16:
        Image16_Click();
        break;
    default:
        break;
    }
}

void FormYU::openProfile() {
    Command3->hide();
    const auto make = [this] {
        auto *profile = new r2yx(this);
        connect(profile, &r2yx::saved, this, &FormYU::profileSaved);
        return profile;
    };
    m_profile = titled(childwindow::open(m_profile.data(), make), t(12));
}

void FormYU::openContactsFile() {
    const auto make = [this] {
        auto *contacts = new outlookform(recipients(), this);
        connect(contacts, &outlookform::transferred, this, &FormYU::showTransferred);
        return contacts;
    };
    titled(childwindow::open(childwindow::openOf<outlookform>(this), make), t(23));
}

void FormYU::showTransferred() {
    // After a transfer the list shows its input row at the top, under the rows taken.
    QTableView *list = Grid1->view();
    list->doItemsLayout(); // the scroll range takes in the rows just added
    list->scrollTo(recipients()->index(recipients()->lastRow(), 0),
                   QAbstractItemView::PositionAtTop);
}

void FormYU::chooseScheduled(bool on) {
    const QString s = shared().gResSuffix;
    m_skins.setBase(10, (on ? u"10_1_D"_s : u"10_0_D"_s) + s);
    m_skins.setBase(11, (on ? u"11_0_D"_s : u"11_1_D"_s) + s);
    if (m_loaded || isVisible())
        m_skins.show(on ? 10 : 11, skin::hoverName(m_skins.base(on ? 10 : 11)));
    DTPicker1->setEnabled(on);
    DTPicker2->setEnabled(on);
}

bool FormYU::scheduled() const {
    return DTPicker1->isEnabled();
}

// ---------------------------------------------------------------------------------------------
// Sending

QString FormYU::scheduleText() const {
    if (!scheduled())
        return {};
    return send::scheduleText(DTPicker1->date(), DTPicker2->time(), shared().gEdition);
}

QString FormYU::signatureText() const {
    return m_signatureOn ? Combo1->currentText() : QString();
}

int FormYU::characterOption() const {
    return Option1->isChecked() ? 1 : Option2->isChecked() ? 2 : Option3->isChecked() ? 3 : 0;
}

void FormYU::showBusyNotice(bool busy) {
    const QString s = shared().gResSuffix;
    if (busy) {
        m_skins.show(12, u"12_0_U"_s + s);
        m_labels[12]->setText(h(15));
        m_labels[12]->show();
        m_labels[6]->hide();
        Timer1.stop();
        Timer1.start();
    } else {
        m_skins.setBase(12, u"12_1_D"_s + s);
        // The notice line comes back at once; the hint timer would leave the busy text up.
        Timer1.stop();
        m_labels[12]->hide();
        m_labels[6]->show();
    }
}

void FormYU::Image12_Click() {
    m_send = mainwindow::sendTexts();
    Frame1->hide();
    // One message a row to send (the empty input row is nobody).
    const std::vector<int> rows = Grid1->model()->markedRowsWithNumber();
    send::SendPlan plan = [&] {
        Busy busy(this);
        return send::SendPlan(sendRequest(rows));
    }();
    if (!settlePlan(plan))
        return;
    // messageRows[i] is the grid row of message i; repeatsOf holds the later rows of a number
    // that its first row's message stands for.
    const std::vector<send::OutgoingMessage> &messages = plan.messages();
    std::vector<int> messageRows;
    messageRows.reserve(messages.size());
    QHash<int, QList<int>> repeatsOf;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const int row = rows[plan.recipientOf(i)];
        messageRows.push_back(row);
        for (const std::size_t later : plan.goingWith(i))
            repeatsOf[row].append(rows[later]);
    }
    const bool isScheduled = scheduled();

    m_busy = true;
    showBusyNotice(true);

    std::vector<int> sent; // rows reached: a message's row and the repeats it stood for
    BatchReport report;
    {
        Busy busy(this);
        BatchProgress progress(this, BatchProgress::Hold::Window, int(messages.size()), sendText(2),
                               sendText(3));
        busy.allow(&progress);
        report = runBatch(progress, [&](BatchRunner &runner, const BatchSetup &setup) {
            connect(&runner, &BatchRunner::messageSent, &progress, [&](int index) {
                const int row = messageRows[std::size_t(index)];
                sent.push_back(row);
                for (const int repeat : repeatsOf.value(row))
                    sent.push_back(repeat);
            });
            // The rows not sent stay in the list, the one in doubt unticked: the list has them
            // back, so the outbox does not keep them too.
            runner.send(setup, send::Kind::Button, std::move(messages), true);
        });
    }
    showSendResult(report, messageRows, repeatsOf, sent, isScheduled);
}

void FormYU::showSendResult(const BatchReport &report, const std::vector<int> &messageRows,
                            const QHash<int, QList<int>> &repeatsOf, const std::vector<int> &sent,
                            bool isScheduled) {
    const BatchOutcome &outcome = report.outcome;
    setBalance(balance());
    const bool stopped = outcome.status != BatchOutcome::Status::Sent;
    const int inDoubt = outcome.inDoubt ? messageRows[std::size_t(outcome.failedIndex)] : -1;
    m_labels[14]->setText(u"0"_s);
    showBusyNotice(false);
    // Left in the list but unticked, so a second press does not send it again unasked.
    const QString doubtNumber = inDoubt >= 0 ? untickInDoubt(inDoubt, repeatsOf) : QString();
    if (!stopped)
        Grid1->deleteSelected();
    else
        Grid1->removeRows(sent);
    m_busy = false;
    const int count = outcome.sent;
    if (!report.journalProblem.isEmpty())
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(report.journalProblem));
    if (closeIfPending()) {
        Q_EMIT batchFinished(count);
        return;
    }
    QStringList text = batchProblems(report);
    if (stopped) {
        text << sendText(4).arg(count).arg(outcome.left());
        if (inDoubt >= 0)
            text << sendText(5).arg(doubtNumber);
    } else if (outcome.total > 0) {
        text.prepend((isScheduled ? t(74) : t(69)) + u"\n"_s + sendText(1).arg(count));
    } else {
        text.prepend(t(73));
    }
    dialogs::message(this, text.join(u"\n\n"_s));
    Text2->setFocus();
    Q_EMIT batchFinished(count);
}

QString FormYU::untickInDoubt(int row, const QHash<int, QList<int>> &repeatsOf) {
    RecipientModel *list = Grid1->model();
    QString number = trimBlanks(list->text(row, RecipientModel::ColNumber));
    const QString name = trimBlanks(list->text(row, RecipientModel::ColName));
    if (!name.isEmpty())
        number += u" ("_s + name + u')';
    list->toggleMark(row);
    for (const int repeat : repeatsOf.value(row))
        list->toggleMark(repeat);
    return number;
}

send::SendRequest FormYU::sendRequest(const std::vector<int> &rows) const {
    const SharedValues &g = shared();
    const RecipientModel *model = Grid1->model();
    send::SendRequest request;
    request.profileSet = send::profileSet();
    request.balance = balance();
    request.recipients.reserve(rows.size());
    for (const int row : rows)
        request.recipients.push_back({model->text(row, RecipientModel::ColNumber),
                                      model->text(row, RecipientModel::ColName)});
    request.message = Text2->windowsText();
    request.signature = signatureText();
    if (scheduled())
        request.scheduledAt = send::Schedule{DTPicker1->date(), DTPicker2->time()};
    request.characterSet = send::CharacterSet::forOption(characterOption(), g.gEdition);
    request.edition = g.gEdition;
    return request;
}

bool FormYU::settlePlan(send::SendPlan &plan) {
    for (;;) {
        send::Verdict verdict;
        {
            Busy busy(this);
            verdict = plan.next();
        }
        switch (verdict.kind) {
        case send::Verdict::Kind::Refused:
            dialogs::message(this, verdict.text);
            return false;
        case send::Verdict::Kind::AskRepeats:
            if (!chooseRepeats(plan, verdict.text))
                return false;
            break;
        case send::Verdict::Kind::RefreshBalance: {
            HttpReply failure;
            const bool ok = askAccount(&failure);
            if (closeIfPending())
                return false;
            if (!ok) {
                showFailure(failure);
                return false;
            }
            plan.balanceRefreshed(balance());
            break;
        }
        case send::Verdict::Kind::AskNight:
            if (!dialogs::askYesNo(this, verdict.text, verdict.title))
                return false;
            plan.acceptNight();
            break;
        case send::Verdict::Kind::Send:
            return true;
        }
    }
}

bool FormYU::chooseRepeats(send::SendPlan &plan, const QString &question) {
    // A number on more than one ticked row would reach the same person twice, and cost twice:
    // the user chooses once to each number (the rows after the first go with it) or every row.
    QMessageBox box(this);
    box.setObjectName(u"repeatQuestion"_s);
    box.setWindowTitle(displayName());
    box.setIcon(QMessageBox::Question);
    box.setText(question);
    QPushButton *onceEach = box.addButton(sendText(kRepeatOnceEach), QMessageBox::AcceptRole);
    QPushButton *everyRow = box.addButton(sendText(kRepeatEveryRow), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(sendText(kRepeatCancel), QMessageBox::RejectRole);
    box.setDefaultButton(onceEach);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == everyRow)
        plan.sendEveryRow();
    else if (box.clickedButton() == onceEach)
        plan.sendOnceEach();
    else
        return false;
    return true;
}

QStringList FormYU::batchProblems(const BatchReport &report) const {
    const BatchOutcome &outcome = report.outcome;
    QStringList lines;
    if (outcome.status == BatchOutcome::Status::Unrecorded)
        lines << sendText(24).arg(outcome.journalError);
    else if (!report.journalProblem.isEmpty())
        lines << sendText(36).arg(report.journalProblem);
    if (outcome.status == BatchOutcome::Status::Failed)
        lines << failureText(outcome.failure);
    return lines;
}

BatchReport FormYU::runBatch(BatchProgress &progress,
                             const std::function<void(BatchRunner &, const BatchSetup &)> &start) {
    // A send that comes before the load has opened the outbox opens it here.
    openOutbox();
    BatchRunner *runner = m_runner.get();
    progress.follow(*runner);
    QObject scope; // the connections below last for this batch
    bool first = true;
    connect(runner, &BatchRunner::accountExchanged, &scope, [this](const AccountOutcome &a) {
        if (a.noticeChanged)
            通告處理();
    });
    // The label shows the balance as the dialog shows the count.
    connect(runner, &BatchRunner::balanceChanged, &scope, [&](double value) {
        setBalance(value, first);
        first = false;
    });
    connect(&progress, &BatchProgress::updated, &scope, [this] { setBalance(balance()); });
    start(*runner, BatchSetup{m_network, shared().gDriveSerial});
    // A close or a stop that came before the batch started stops it before its first message.
    if (m_closePending || progress.wasCanceled())
        runner->stop();
    const BatchReport report = runner->wait();
    m_network = report.network;
    return report;
}

void FormYU::appendRecipient(const QString &number, const QString &name) {
    Grid1->model()->append(number, name);
}
