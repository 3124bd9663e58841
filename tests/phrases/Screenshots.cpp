// Pictures of the phrase window in each mode and of the about box, in both editions, against
// the service emulator: `phrases_screenshots FOLDER` (scripts/screenshots runs it).
#include "ABOUT_1.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "PhraseStore.h"
#include "SharedValues.h"
#include "Skin.h"
#include "ewvv.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Waits 150 ms while events are processed so the window is painted before grabbing; the file name
// is the given name plus the current shared edition, and a failed write is reported and returned,
// not fatal.
bool save(QWidget *window, const QString &dir, const QString &name) {
    QTest::qWait(150);
    const QString path = dir + u'/' + name + u'_' + shared().gEdition + u".png"_s;
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("screenshot: %s\n", qPrintable(path));
    return true;
}

// Starts the main window for one edition, seeds the phrase store, then steps the phrase window
// through its modes and opens the about box, saving a picture of each; returns false if any step
// or picture fails.
bool shoot(const QString &edition, const QString &dir) {
    MainWindowHarness h;
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    if (!h.start(setup)) {
        std::fprintf(stderr, "%s\n", qPrintable(h.error()));
        return false;
    }
    const bool gb = edition == u"GB2";
    {
        phrases::PhraseStore store(edition);
        if (!store.open())
            return false;
        // Each edition gets phrases in its own script: two categories holding three and two
        // phrases.
        const QList<QPair<QString, QStringList>> seed =
            gb ? QList<QPair<QString, QStringList>>{{u"客户通知"_s,
                                                     {u"您的订单已发货，请留意查收。"_s,
                                                      u"本周六门市照常营业，欢迎光临。"_s,
                                                      u"会员积分即将到期，请尽快使用。"_s}},
                                                    {u"家人"_s,
                                                     {u"今晚回家吃饭。"_s,
                                                      u"到了给我打个电话。"_s}}}
               : QList<QPair<QString, QStringList>>{
                     {u"客戶通知"_s,
                      {u"您的訂單已出貨，請留意查收。"_s, u"本週六門市照常營業，歡迎光臨。"_s,
                       u"會員點數即將到期，請盡快使用。"_s}},
                     {u"家人"_s, {u"今晚回家吃飯。"_s, u"到了打個電話給我。"_s}}};
        for (const auto &[name, texts] : seed) {
            for (const QString &t : texts)
                store.addPhraseTo(name, t);
        }
    }
    FormYU *main = h.load();
    main->show();
    main->findChild<QPushButton *>(u"Command3"_s)->click();
    // The last top-level ewvv found after clicking Command3 is taken as the window to photograph.
    ewvv *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<ewvv *>(w))
            window = found;
    }
    if (!window)
        return false;
    const auto button = [window](const char *name) {
        return window->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    // Later saves are written as save(...) && ok so every picture is still attempted after an
    // earlier one fails.
    bool ok = save(window, dir, u"ewvv_custom"_s);
    window->findChild<QListWidget *>(u"List2"_s)->setCurrentRow(1);
    button("Command1")->click();
    auto *grid = window->findChild<QTableWidget *>(u"Grid2"_s);
    // cellClicked is emitted by hand because selectRow does not send it.
    grid->selectRow(0);
    Q_EMIT grid->cellClicked(0, 1);
    ok = save(window, dir, u"ewvv_edit_phrases"_s) && ok;
    button("Command2")->click();
    window->findChild<QListWidget *>(u"List2"_s)->setCurrentRow(0);
    ok = save(window, dir, u"ewvv_edit_categories"_s) && ok;
    QTest::mouseClick(window->findChild<SkinButton *>(u"Image1"_s), Qt::LeftButton);
    // The public lists arrive while the window is in use.
    auto *list1 = window->findChild<QListWidget *>(u"List1"_s);
    auto *grid1 = window->findChild<QTableWidget *>(u"Grid1"_s);
    // Waiting for more than one entry in List1 and then for rows in Grid1 lets the public replies
    // arrive; a timeout marks the run failed but the picture is still saved.
    ok = QTest::qWaitFor([list1] { return list1->count() > 1; }) && ok;
    list1->setCurrentRow(1);
    ok = QTest::qWaitFor([grid1] { return grid1->rowCount() > 0; }) && ok;
    ok = save(window, dir, u"ewvv_public"_s) && ok;
    window->close();

    ABOUT_1 *about = ABOUT_1::open(main);
    ok = save(about, dir, u"ABOUT_1"_s) && ok;
    about->close();
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The folder is the first argument, or "screenshots" when none is given; mkpath creates it
    // with any missing parents.
    const QString dir = app.arguments().value(1, u"screenshots"_s);
    QDir().mkpath(dir);
    bool ok = true;
    for (const QString &edition : {u"BIG5"_s, u"GB2"_s})
        ok = shoot(edition, dir) && ok;
    // Exit status 1 if either edition failed.
    return ok ? 0 : 1;
}
