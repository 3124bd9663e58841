#pragma once

#include "BusyGuard.h"
#include "HttpChannel.h"
#include "MainAccount.h"
#include "Message.h"
#include "MessageCounter.h"
#include "NetworkChoice.h"
#include "SendPlan.h"
#include "Skin.h"
#include "SkinnedWindow.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class BatchProgress;
class BatchRunner;
class Outbox;
struct BatchReport;
struct BatchSetup;
struct UnfinishedOffer;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class MessageEdit;
class RecipientGrid;
class RecipientModel;
class r2yx;
namespace exchange {
class BatchFile;
}

/// The main window: recipient list, message editor, send options, balance and the buttons that
/// open every other window and the service's pages.
class FormYU final : public SkinnedWindow {
    Q_OBJECT
public:
    explicit FormYU(QWidget *parent = nullptr);
    ~FormYU() override;

    /// The load handler: network choice, texts, skin, stored state, exchange files. Shows the
    /// window part-way, as the exchange files want. What the first paint does not need (the
    /// outbox and its question about unfinished batches, the basic data window) follows once the
    /// window has been painted; loadFinished() tells when.
    void Form_Load();
    /// Whether the whole load, the part after the first paint included, has run.
    bool loadFinished() const { return m_loadFinished; }
    /// The rest of the load: the outbox, its question about unfinished batches, then the basic
    /// data window when the profile lacks a name or address. It runs by itself once the window
    /// has been painted; a call before that runs it at once, and it runs only once.
    void finishLoad();

    /// The append operation other windows use to add a recipient to the list.
    void appendRecipient(const QString &number, const QString &name);

    /// Stores the message text and the balance, as closing the window does (TEXT2, QWGMK).
    void saveState();

    // What tests look at and drive.
    RecipientGrid *grid() const { return Grid1; }
    RecipientModel *recipients() const;
    QWidget *messageBox() const;
    QString messageText() const; ///< the message with Windows line ends, as the service gets it
    void setMessageText(const QString &text);
    QString labelText(int number) const;
    bool labelShown(int number) const; ///< not hidden (the notice line and the hint share a place)
    SkinButton *image(int number) const { return m_images.value(number); }
    const SkinSet &skins() const { return m_skins; }
    QRadioButton *option(int number) const;
    QDateEdit *datePicker() const { return DTPicker1; }
    QTimeEdit *timePicker() const { return DTPicker2; }
    QComboBox *signatureList() const { return Combo1; }
    QString sendHost() const { return m_network.sendHost(); }
    r2yx *profileWindow() const;
    void Form_Activate();

    /// The send button: checks, then the batch to the marked rows.
    void Image12_Click();
    /// Clicks one of the skin buttons as the user would.
    void clickImage(int number);

Q_SIGNALS:
    /// A batch send ended (tests wait for it): how many messages went out.
    void batchFinished(int sent);
    /// The part of the load after the first paint has run.
    void loadCompleted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Shift+Tab from the control after the character-set options brings them up first, so the
    /// way back passes the same stops as Tab does.
    bool focusNextPrevChild(bool next) override;

private:
    /// The load's texts, looks and version (section 5UA, the hints, the background).
    void showTexts();
    /// The load's stored state: the user file, the message, the balance, the schedule, the
    /// signatures.
    void showStoredState();
    void createControls();
    void createSkinButtons();
    /// The message box and the recipient list.
    void createMessageBox();
    /// The list's buttons and the phrase button.
    void createListButtons();
    /// The signature list, the character-set options and the schedule pickers.
    void createSendOptions();
    void createLabels();
    /// Timer1 ends a hint, Timer2 scrolls the notice.
    void createTimers();
    void placeControls();
    void setTabOrders();
    /// Ctrl+Enter sends, Ctrl+N a new recipient, Ctrl+L the list, Ctrl+M the message, F1 help.
    void createShortcuts();
    void onFocusChanged(QWidget *old, QWidget *now);
    /// The exit, about and help links, by click or key. False for anything else.
    bool clickLabel(QObject *label);
    void openHelp();
    /// A help page of the program folder, at the part in the edition's language.
    QString helpPage(const QString &file) const;
    /// Reads the window's texts (section 5UA) and puts them on the labels and buttons.
    void uvag();
    /// Reads the hints (RGGA) and failure texts (FAIL) and ties each control to its hint.
    void uvaga();
    /// Gives every skin button its resting image of the edition.
    void IMAWU();
    /// Empties the recipient list to its input row.
    void 格子();
    /// The captions of the three character-set options, built from the edition's script names.
    void applyOptionCaptions();
    /// Shows a hint in the notice strip in place of the notice.
    void showHint(const QString &hint);
    /// Brings the notice back in place of a hint (unless a send is running).
    void Timer1_Timer();
    /// Scrolls the notice line by one character.
    void Timer2_Timer();
    /// Fetches the notice once and starts its scrolling.
    void startNotice();
    /// The phrase button at rest or grown (while the mouse is over it).
    void setCommand3Grown(bool grown);
    /// Opens the phrase window; its pick comes back through Form_Activate.
    void Command3_Click();
    /// Pastes the phrase picked in the phrase window into the focused box (the message box when
    /// none has the focus); false when none was picked.
    bool pastePickedPhrase();
    /// Places the window in the middle of the screen it opens on.
    void centreOnScreen();
    void onSkinHover(int number);
    /// The basic data window (r2yx): a save may bring the first balance.
    void openProfile();
    /// The window that takes recipients from a contacts file (outlookform).
    void openContactsFile();
    /// After a transfer from the contacts window the list shows its input row at the top.
    void showTransferred();
    void onBackgroundHover();

    // Recipients and counting.
    MessageCounter::Input counterInput() const;
    /// The list's count of ticked recipients changed (Label14).
    void onRecipientCount(int count);
    void recountSoon(); ///< counts the ticked numbers once the current burst of changes ends
    /// The ticked recipients with a number, as the list holds them.
    std::vector<send::Recipient> tickedRecipients() const;
    /// Counts the message: characters (Label5), the parts the send needs (Label15), the message
    /// box's colour and the images of the send and top-up buttons.
    void RNYG();
    /// The message box's tool tip: a preview of the message with the signature.
    void TGRSB();
    /// Label5: characters of the message.
    void setLabel5(int count);
    /// The top-up button lights when the send would use up the balance.
    void updateTopUp();
    /// The signature list (Combo1) from the stored signatures.
    void rebuildSignatures();
    /// The signature switch.
    void Image14_Click();

    // Send mode.
    /// At once or at the date and time chosen.
    void chooseScheduled(bool scheduled);
    bool scheduled() const;

    // Service.
    /// The account exchange; on failure the reason is left in failure for the caller to show
    /// once its busy guard has ended.
    bool 註冊(HttpReply *failure);
    /// 註冊 with the busy pointer over the window while it waits.
    bool askAccount(HttpReply *failure);
    /// askAccount for a button: false when it failed (the user has been told why) or the window
    /// is closing.
    bool exchangeForButton();
    /// Shows the service's notice in the scrolling strip (Label6).
    void 通告處理();
    /// Lights the update button when the service offers a newer version.
    void 升級處理();
    /// A failed request in words (MainAccount::failureText).
    QString failureText(const HttpReply &failure) const;
    void showFailure(const HttpReply &failure);
    /// Opens a page or help file in the browser; when none can be started, shows the address in
    /// a box from which it can be copied.
    void openPage(const QString &address);
    /// Opens one of the service's pages (toolbox, scheduled, top-up, sent results) after the
    /// account exchange.
    void pageRequest(int number);
    /// The balance button: asks the service and shows the balance.
    void Image16_Click();
    /// The basic data was saved: a balance never asked for is asked for once the account exists.
    void profileSaved();
    /// The update button: asks the service and offers the download of a newer version.
    void Image5_Click();
    /// The balance (Label13); show false leaves the label for a moment (a batch counts fast).
    void setBalance(double balance, bool show = true);
    double balance() const;

    // Sending.
    /// bf of the send: the date and time chosen, or "" for at once.
    QString scheduleText() const;
    /// The signature chosen when the signature switch is on, else "".
    QString signatureText() const;
    /// The character-set option ticked: 1 auto, 2 the edition's, 3 the other script, 0 none.
    int characterOption() const;
    /// What a send to the given rows asks of the send plan, as the controls stand.
    send::SendRequest sendRequest(const std::vector<int> &rows) const;
    /// Goes through the plan's steps, showing its refusal or asking its questions in message
    /// boxes and asking the service for the balance when the plan wants it. True when the
    /// messages are to be sent.
    bool settlePlan(send::SendPlan &plan);
    /// Asks whether a number on more than one ticked row gets the message once (the default) or
    /// on every row, and tells the plan. False when the user cancels.
    bool chooseRepeats(send::SendPlan &plan, const QString &question);
    /// Runs a batch that start() begins on the batch runner, and waits for its report while the
    /// window goes on: the progress dialog's stop and a close of the window stop it, the
    /// balance label counts down, a notice is shown.
    BatchReport runBatch(BatchProgress &progress,
                         const std::function<void(BatchRunner &, const BatchSetup &)> &start);
    /// After the send button's batch: the list loses the rows sent, the row in doubt is
    /// unticked, and the result is shown.
    void showSendResult(const BatchReport &report, const std::vector<int> &messageRows,
                        const QHash<int, QList<int>> &repeatsOf, const std::vector<int> &sent,
                        bool isScheduled);
    /// Unticks a row in doubt and the rows it stood for; its number and name, to be named.
    QString untickInDoubt(int row, const QHash<int, QList<int>> &repeatsOf);
    /// Why a batch stopped, or what the outbox could not record: the lines that go first.
    QStringList batchProblems(const BatchReport &report) const;
    void showBusyNotice(bool busy);

    /// Runs finishLoad once the first paint is through (or soon after the show, when no paint
    /// comes, as for a window that opens covered).
    void finishLoadAfterPaint();

    // Exchange files.
    /// Opens the outbox journal of every batch, unless it is open already, and the batch runner
    /// that writes to it. An unusable one moved aside is told in a message box (where it went and
    /// what it held), and so is one that cannot be opened at all: batches then go unjournalled.
    void openOutbox();
    /// Batches left unfinished by a crash: one question with the counts and the messages in
    /// doubt; send the pending ones, keep them for later or discard them. A batch that another
    /// process is sending is left out, and stays out of reach (locked) while the question is up.
    void offerUnfinished();
    /// Sends the pending messages of the batches offered, under one progress window.
    void resumeUnfinished(UnfinishedOffer &offer);
    /// Takes the user file (USER.TXT) of the exchange folder: the user's name, address, mobile.
    void CBR1YX();
    /// Takes a batch file of the exchange folder and sends it (FLE.TXT by blanks, FLE_EXCEL.TXT
    /// by tabs).
    void readBatch(const QString &suffix, QChar separator);
    /// Takes the recipients file (RUN.TXT) into the list.
    void CBTXT();
    /// Takes the message file (SB.TXT) into the message box.
    void CBTXTS();
    /// SMS: the batch of a file, with its progress and its report; false when rows it did not
    /// send could not be kept anywhere.
    bool SMS(const exchange::BatchFile &rows, const QString &suffix, QString *copy);
    /// What the batch of a file did, when it did not simply send every row: why it stopped,
    /// the rows sent, and where the rest went.
    QStringList fileBatchReport(const BatchReport &report) const;
    /// A text of the send section of the language file.
    QString sendText(int key) const { return m_send.value(key); }

    /// While a request runs: the busy guard, and a close of the window (the window manager's,
    /// or SIGTERM) waits until the action is done.
    class Busy {
    public:
        explicit Busy(FormYU *window);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        void allow(QWidget *widget) { m_guard.allow(widget); }

    private:
        FormYU *m_window;
        BusyGuard m_guard;
    };
    /// Carries out a close that came while a request ran; true when the window is closing (the
    /// caller then shows nothing more).
    bool closeIfPending();

    QString t(int key) const { return m_t.value(key); }
    QString h(int key) const { return m_h.value(key); }

    SkinSet m_skins;
    QHash<int, SkinButton *> m_images;
    QHash<QObject *, QString> m_hints;
    QStringList m_t;    ///< texts of section "5UA"
    QStringList m_h;    ///< texts of section "RGGA"
    QStringList m_send; ///< texts of section "SEND": send results, stops and kept rows
    static constexpr int failureKeys = 11;
    QStringList m_fail; ///< texts of section "FAIL": what a failed request means

    MessageEdit *Text2 = nullptr;    ///< the message
    RecipientGrid *Grid1 = nullptr;  ///< the recipient list
    QPushButton *Command1 = nullptr; ///< ticks every row
    QPushButton *Command2 = nullptr; ///< unticks every row
    QPushButton *Command3 = nullptr; ///< opens the phrase window
    QPushButton *Command4 = nullptr; ///< removes the ticked rows
    QPushButton *Command5 = nullptr; ///< reverses the ticks
    QComboBox *Combo1 = nullptr;     ///< the signature chosen
    QFrame *Frame1 = nullptr;        ///< the character-set options
    QRadioButton *Option1 = nullptr; ///< character set: auto
    QRadioButton *Option2 = nullptr; ///< character set: the edition's script
    QRadioButton *Option3 = nullptr; ///< character set: the other script
    QDateEdit *DTPicker1 = nullptr;  ///< date of a scheduled send
    QTimeEdit *DTPicker2 = nullptr;  ///< time of a scheduled send
    QHash<int, QLabel *> m_labels;   ///< Label1 ... Label19 by number
    QTimer Timer1;                   ///< ends a hint in the notice strip
    QTimer Timer2;                   ///< scrolls the notice
    HttpChannel Inet1;               ///< requests of the send and the buttons
    HttpChannel Inet2;               ///< the network choice at load
    NetworkChoice m_network;
    MainAccount m_account{Inet1}; ///< the balance, the version and the service buttons' requests
    QPointer<r2yx> m_profile;
    std::unique_ptr<Outbox> m_outbox; ///< the journal of every batch; open once loaded
    /// Runs every batch on its worker thread, with a connection of its own to m_outbox's file.
    std::unique_ptr<BatchRunner> m_runner;

    bool m_busy = false;
    bool m_signatureOn = false; ///< the signature switch (Image14) is on
    qint64 m_needed = 0;        ///< parts the send needs (Label15)
    QString m_effectiveText;    ///< the message with the first name in its placeholder (Label17)
    QString m_notice;           ///< the notice line as it scrolls (Label6)
    bool m_overOneMessage = false;
    int m_recipientCount = 0;
    bool m_recountPending = false; ///< a count of the ticked numbers is due after this burst
    bool m_loaded = false;
    bool m_painted = false;         ///< painted at least once
    bool m_finishScheduled = false; ///< finishLoad waits for the first paint
    bool m_finishStarted = false;
    bool m_loadFinished = false;
    bool m_unfinishedOffered = false; ///< the question about unfinished batches came
    bool m_askProfile = false;        ///< the basic data window opens as the load ends
    bool m_noticeStarted = false;
    int m_running = 0;           ///< actions with a request running (Busy)
    bool m_closePending = false; ///< a close came while a request ran
    bool m_closing = false;      ///< the close was carried out: no new batch starts
};
