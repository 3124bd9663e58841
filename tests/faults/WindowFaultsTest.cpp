// The service failing in every way the emulator can fail, on every page the main window asks,
// at the page's first request and at a later one: the send button, the batch of an exchange
// file, the balance, update and page buttons and the phrase window. The real window runs
// offscreen and its real message boxes are pressed through Qt Test. For each case the client
// says what failed, keeps every message it did not send, never shows as sent what the service's
// store does not hold, and takes input again once its own request time-out has run out.

#include "Browser.h"
#include "BusyGuard.h"
#include "FaultCases.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "ewvv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray hostPath = "/STANDARD/SMSIP.ASP";
const QByteArray sendPath = "/STANDARD/SMS.ASP";
const QByteArray categoriesPath = "/uig/wevv_1.asp";
const QByteArray phrasesPath = "/uig/wevv_2.asp";
const QByteArray suggestedPath = "/uig/wevv_3.asp";

bool isAccountPage(const QByteArray &path) {
    return path == faultcases::version.path || path == faultcases::notice.path ||
           path == faultcases::account.path;
}

using faultcases::actionBoundMs;
using faultcases::namesTheFailure;

} // namespace

class WindowFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("VOKA_REQUEST_TIMEOUT_MS", QByteArray::number(faultcases::requestTimeoutMs));
    }
    void cleanup() {
        if (QPointer<ewvv> phrases = openPhrases())
            delete phrases.data();
        const QStringList stuck = m_h ? m_h->stuckBoxes() : QStringList();
        m_h.reset();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(u" | ")));
    }

    void sendButton_data();
    void sendButton();
    void fileBatch_data();
    void fileBatch();
    void accountButtons_data();
    void accountButtons();
    void phraseWindow_data();
    void phraseWindow();

private:
    static void columns() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("at");
    }
    bool begin(const QString &fault);
    /// How many times the emulator's store holds a message to each number.
    QHash<QString, int> stored() const;
    /// Every number the store holds once at most: nothing was sent twice.
    void noneTwice() const;
    /// The window takes input: no busy state, no wait cursor, every box pressed.
    void takesInput() const;
    static ewvv *openPhrases();

    std::unique_ptr<MainWindowHarness> m_h;
};

bool WindowFaultsTest::begin(const QString &fault) {
    m_h = std::make_unique<MainWindowHarness>();
    MainWindowHarness::Setup setup;
    setup.faults = {fault};
    setup.balance = 1000;
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    return true;
}

QHash<QString, int> WindowFaultsTest::stored() const {
    return faultcases::storedPerNumber(m_h->service().dataDir());
}

void WindowFaultsTest::noneTwice() const {
    QString twice;
    QVERIFY2(faultcases::noneTwice(stored(), &twice), qPrintable(twice + u" sent twice"_s));
}

void WindowFaultsTest::takesInput() const {
    QVERIFY(!BusyGuard::active());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(m_h->stuckBoxes().isEmpty(), qPrintable(m_h->stuckBoxes().join(u" | ")));
}

ewvv *WindowFaultsTest::openPhrases() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *phrases = qobject_cast<ewvv *>(w))
            return phrases;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void WindowFaultsTest::sendButton_data() {
    columns();
    using namespace faultcases;
    // Twelve messages a press: the send host is asked after the account exchange, before the
    // first message and before the eleventh; an account page fails later at the second press.
    addRows("send button",
            {version, notice, account, {"send host", hostPath, 3}, {"send", sendPath, 6}});
}

void WindowFaultsTest::sendButton() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, at);
    QVERIFY(begin(fault));
    FormYU *window = m_h->load();
    const int presses = isAccountPage(path) ? at : 1;

    for (int press = 1; press <= presses; ++press) {
        QList<QPair<QString, QString>> rows;
        QStringList handed;
        for (int i = 1; i <= 12; ++i) {
            rows.append({u"09%1%2"_s.arg(press).arg(i, 7, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
            handed << rows.last().first;
        }
        window->recipients()->appendMany(rows);
        shared().gListHandOver = 1;
        window->Form_Activate();
        window->setMessageText(u"通知 ％％％"_s);

        const qsizetype shown = m_h->messages().size();
        const faultcases::ActionWatch clock;
        window->Image12_Click();
        QVERIFY2(clock.elapsed() < actionBoundMs, "the send did not end by its own time-outs");
        QVERIFY2(clock.eventsFlowed(), "the window stopped handling events while it waited");
        takesInput();
        const QStringList told = m_h->messages().mid(shown);
        QCOMPARE(told.size(), 1);
        const bool last = press == presses;
        if (last && fails)
            QVERIFY2(namesTheFailure(told.first()), qPrintable(told.first()));

        // Each number this press was given is sent (and gone from the list) or still listed;
        // one the service holds but the list keeps is in doubt: unticked and named.
        const QHash<QString, int> inStore = stored();
        const RecipientModel *model = window->recipients();
        QHash<QString, bool> listed; // number, ticked
        for (int row = 0; row <= model->lastRow(); ++row)
            listed.insert(model->text(row, RecipientModel::ColNumber),
                          model->text(row, RecipientModel::ColMark) == u"V");
        int leftTicked = 0;
        for (const QString &number : std::as_const(handed)) {
            if (!listed.contains(number)) {
                QVERIFY2(inStore.contains(number), qPrintable(number + u" shown sent, not sent"_s));
                continue;
            }
            const bool ticked = listed.value(number);
            leftTicked += ticked ? 1 : 0;
            if (inStore.contains(number))
                QVERIFY2(!ticked, qPrintable(number + u" sent, yet ticked to go again"_s));
            if (!ticked)
                QVERIFY2(told.first().contains(number), qPrintable(told.first()));
        }
        if (!last || !fails)
            QCOMPARE(leftTicked, 0);
        else
            QVERIFY2(leftTicked + (listed.size() - 1) > 0, "a failed batch left nothing to send");
        noneTwice();
        // The list's rows not sent go again at the next press; clear them for the next.
        if (!last)
            QCOMPARE(model->lastRow(), 0);
    }
}

// ---------------------------------------------------------------------------------------------

void WindowFaultsTest::fileBatch_data() {
    columns();
    using namespace faultcases;
    // Two files, each its own batch with its own account exchange: an account page fails later
    // at the second file. The send host is asked before every message of a file.
    addRows("file batch",
            {version, notice, account, {"send host", hostPath, 3}, {"send", sendPath, 3}});
}

void WindowFaultsTest::fileBatch() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, at);
    Q_UNUSED(path);
    Q_UNUSED(at);
    QVERIFY(begin(fault));
    struct File {
        QString suffix;
        QStringList lines;
    };
    QList<File> files{{u"FLE.TXT"_s, {}}, {u"FLE_EXCEL.TXT"_s, {}}};
    for (int i = 1; i <= 4; ++i)
        files[0].lines << u"客戶%1 09120000%2 2026/12/24 09:30:00 第%1則"_s.arg(i).arg(i, 2, 10,
                                                                                       QChar(u'0'));
    for (int i = 1; i <= 2; ++i)
        files[1].lines << u"客戶%1\t09330000%2\t\t\t你好 %1"_s.arg(i).arg(i, 2, 10, QChar(u'0'));
    for (const File &file : std::as_const(files))
        QVERIFY(m_h->writeExchangeFile(file.suffix, file.lines.join(u"\r\n"_s) + u"\r\n"_s));

    // Building the window takes a while of its own: the batch's requests are watched for the
    // send button, which runs them the same way.
    QElapsedTimer clock;
    clock.start();
    FormYU *window = m_h->load();
    QVERIFY2(clock.elapsed() < 2 * actionBoundMs, "the batches did not end by their time-outs");
    QVERIFY(window);
    takesInput();
    const QStringList told = m_h->messages();
    if (fails) {
        QVERIFY(!told.isEmpty());
        for (const QString &text : told)
            QVERIFY2(namesTheFailure(text), qPrintable(text));
    } else {
        QCOMPARE(told, QStringList());
    }

    // Every line is in the store, or kept beside its file: unsent to go again, or in doubt.
    auto linesOf = [this](const QString &name) {
        QFile file(m_h->exchangeDir() + name);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString(QStringDecoder("Big5").decode(file.readAll()))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    const QHash<QString, int> inStore = stored();
    int kept = 0;
    for (const File &file : std::as_const(files)) {
        const QString base = u"voka"_s + file.suffix.section(u'.', 0, 0);
        const QStringList unsent = linesOf(base + u"_UNSENT.TXT"_s);
        const QStringList doubt = linesOf(base + u"_INDOUBT.TXT"_s);
        QVERIFY(doubt.size() <= 1);
        for (const QString &line : file.lines) {
            const QString number = line.section(QRegularExpression(u"[ \\t]"_s), 1, 1);
            if (inStore.contains(number))
                QVERIFY2(!unsent.contains(line), qPrintable(line + u" sent, kept to go again"_s));
            else
                QVERIFY2(unsent.contains(line) || doubt.contains(line),
                         qPrintable(line + u" neither sent nor kept"_s));
            kept += unsent.contains(line) || doubt.contains(line) ? 1 : 0;
        }
        for (const QString &line : doubt)
            QVERIFY2(told.join(u'\n').contains(line.section(QRegularExpression(u"[ \\t]"_s), 1, 1)),
                     qPrintable(line + u" in doubt, not told"_s));
    }
    QCOMPARE(kept > 0, fails);
    noneTwice();
}

// ---------------------------------------------------------------------------------------------

void WindowFaultsTest::accountButtons_data() {
    QTest::addColumn<int>("button");
    columns();
    using namespace faultcases;
    const struct {
        const char *name;
        int number;
    } buttons[] = {{"balance button", 16}, {"update button", 5}, {"page button", 2}};
    for (const auto &b : buttons) {
        for (const Page &page : {version, notice, account}) {
            for (const Mode &mode : modes()) {
                const QString rule = QString::fromLatin1(mode.rule);
                for (const bool later : {false, true}) {
                    const int n = later ? page.later : 1;
                    QTest::addRow("%s: %s, %s, %s", b.name, page.name, mode.name,
                                  later ? "later" : "first")
                        << b.number << page.path
                        << QString::fromLatin1(page.path) + u'=' + rule + u'@' + QString::number(n)
                        << failsFor(rule, page.path) << n;
                }
            }
        }
    }
}

// The balance, update and page buttons each run the account exchange first; a later request
// fails at the button's second press.
void WindowFaultsTest::accountButtons() {
    QFETCH(int, button);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, at);
    QVERIFY(begin(fault));
    QStringList opened;
    browser::setOpener([&opened](const QString &address) {
        opened << address;
        return true;
    });
    FormYU *window = m_h->load();
    for (int press = 1; press <= at; ++press) {
        const bool last = press == at;
        const qsizetype shown = m_h->messages().size();
        const qsizetype openedBefore = opened.size();
        const QString balanceBefore = window->labelText(13);
        const faultcases::ActionWatch clock;
        window->clickImage(button);
        QVERIFY2(clock.elapsed() < actionBoundMs, "the button did not end by its own time-outs");
        QVERIFY2(clock.eventsFlowed(), "the window stopped handling events while it waited");
        takesInput();
        const QStringList told = m_h->messages().mid(shown);
        if (last && fails) {
            QCOMPARE(told.size(), 1);
            QVERIFY2(namesTheFailure(told.first()), qPrintable(told.first()));
            // Nothing goes on after a failure: no page opened, the balance shown is kept.
            QCOMPARE(opened.size(), openedBefore);
            QCOMPARE(window->labelText(13), balanceBefore);
        } else {
            for (const QString &text : told)
                QVERIFY2(!namesTheFailure(text), qPrintable(text));
        }
    }
}

// ---------------------------------------------------------------------------------------------

void WindowFaultsTest::phraseWindow_data() {
    columns();
    using namespace faultcases;
    // The categories and the suggested one are asked each time the window opens; the phrases
    // each time a category is chosen (first the suggested one as the window opens).
    addRows("phrase window", {{"categories", categoriesPath, 2},
                              {"suggested category", suggestedPath, 2},
                              {"phrases", phrasesPath, 2}});
}

void WindowFaultsTest::phraseWindow() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, at);
    QVERIFY(begin(fault));
    FormYU *main = m_h->load();
    main->show();
    const bool reopen = path != phrasesPath;
    const int steps = at;

    for (int step = 1; step <= steps; ++step) {
        const bool last = step == steps;
        const qsizetype shown = m_h->messages().size();
        const faultcases::ActionWatch clock;
        if (step == 1 || reopen) {
            QPointer<ewvv> phrases = ewvv::open(main);
            QVERIFY(phrases);
        } else {
            // Another category than the one shown.
            ewvv *phrases = openPhrases();
            QVERIFY(phrases);
            auto *list = phrases->findChild<QListWidget *>(u"List1"_s);
            QVERIFY(list && list->count() > 1);
            list->setCurrentRow(list->currentRow() == 0 ? 1 : 0);
        }
        // The public lists arrive while the window is in use: the action ends with them.
        QVERIFY(
            QTest::qWaitFor([] { return !openPhrases()->loadingPublic(); }, int(actionBoundMs)));
        QVERIFY2(clock.elapsed() < actionBoundMs, "the window did not end by its own time-outs");
        QVERIFY2(clock.eventsFlowed(), "the window stopped handling events while it waited");
        takesInput();
        const QStringList told = m_h->messages().mid(shown);
        if (last && fails) {
            QCOMPARE(told.size(), 1);
            QVERIFY2(namesTheFailure(told.first()), qPrintable(told.first()));
        } else {
            QCOMPARE(told, QStringList());
        }
        QVERIFY(openPhrases());
        if (reopen && !last)
            delete openPhrases();
    }
    // The window is still there and closes as always.
    QPointer<ewvv> phrases = openPhrases();
    QVERIFY(phrases->close());
}

QTEST_MAIN(WindowFaultsTest)
#include "WindowFaultsTest.moc"
