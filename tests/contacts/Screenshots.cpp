// Pictures of the address book window in its three states (the lists, the contact frame, the
// group editing frame) for one edition, on a small book of sample contacts:
//   contacts_screenshots OUTPUT_FOLDER BIG5|GB2
// Writes BVYX_list_<edition>.png, BVYX_contact_<edition>.png and BVYX_group_<edition>.png,
// and the picker on each of its tabs with a search done: TVBV_groups_<edition>.png,
// TVBV_name_<edition>.png and TVBV_birthday_<edition>.png.

#include "BVYX.h"
#include "ContactStore.h"
#include "SharedValues.h"
#include "TVBV.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Clicks the middle of the cell in column 1 of the given row, so the row must already exist and be
// on screen; the grid is found by object name and is assumed to exist.
void clickRow(QWidget *window, const QString &grid, int row) {
    auto *view = window->findChild<QTableView *>(grid);
    const QModelIndex index = view->model()->index(row, 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void press(BVYX *window, const QString &button) {
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
}

// Flushes pending events first so the latest selection and repaint show in the picture. The file
// name starts with the window's object name. Returns false only when the PNG could not be written.
bool save(QWidget *window, const QString &folder, const QString &state, const QString &edition) {
    QCoreApplication::processEvents();
    const QString path =
        folder + u'/' + window->objectName() + u'_' + state + u'_' + edition + u".png"_s;
    if (!window->grab().save(path))
        return false;
    std::printf("screenshot: %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // Falls back to the offscreen platform so the pictures can be made without a display, unless
    // the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exit code 2 marks wrong arguments, and 1 marks a store or picture failure.
    if (args.size() != 3 || (args[2] != u"BIG5" && args[2] != u"GB2")) {
        std::fprintf(stderr, "usage: contacts_screenshots OUTPUT_FOLDER BIG5|GB2\n");
        return 2;
    }
    const QString folder = args[1];
    const QString edition = args[2];
    const bool gb = edition == u"GB2";
    QDir().mkpath(folder);
    // A fresh temporary home for each run, so the store opened below starts empty and holds only
    // the sample contacts.
    QTemporaryDir home;
    qputenv("VOKA_HOME", home.path().toUtf8());
    SharedValues &g = shared();
    g.gEdition = edition;
    g.gLocaleId = gb ? 2052 : 1028;
    g.gResSuffix = gb ? u"_GB"_s : QString();
    g.gIniPath = QStringLiteral(VOKA_PROGRAM_DIR) +
                 (gb ? u"/voka_font_2052.INI"_s : u"/voka_font_1028.INI"_s);

    {
        // The store lives only inside this block, so it is closed before the window opens the same
        // data.
        ContactStore store;
        if (store.open() != ContactStore::OpenResult::ReadWrite)
            return 1;
        const qint64 family = store.addGroup(gb ? u"家人"_s : u"家人"_s).vc;
        const qint64 work = store.addGroup(gb ? u"同事"_s : u"同事"_s).vc;
        const qint64 club = store.addGroup(gb ? u"登山社"_s : u"登山社"_s).vc;
        const QStringList names =
            gb ? QStringList{u"王小明"_s, u"李美玲"_s, u"张志伟"_s,   u"陈淑芬"_s,
                             u"刘俊杰"_s, u"黄雅婷"_s, u"Amy Chen"_s, u"赵文怡"_s}
               : QStringList{u"王小明"_s, u"李美玲"_s, u"張志偉"_s,   u"陳淑芬"_s,
                             u"劉俊傑"_s, u"黃雅婷"_s, u"Amy Chen"_s, u"趙文怡"_s};
        for (int i = 0; i < names.size(); ++i) {
            contacts::Contact c;
            c.name = names[i];
            // Phone numbers step by 1111 from 0912345670: for example i = 2 gives 0912347892.
            c.tel = u"09%1"_s.arg(12345670 + i * 1111);
            // Every third contact (i = 2 and 5) has no birthday. For i = 1 the date is 1974-02-06.
            if (i % 3 != 2)
                c.birthday = QDate(1970 + i * 4, 1 + i, 3 + i * 3);
            c.address = gb ? u"上海市黄浦区南京东路 %1 号"_s.arg(10 + i)
                           : u"台北市中正區重慶南路 %1 號"_s.arg(10 + i);
            QList<qint64> groups;
            // Contacts 0 to 3 are family, the odd ones are work, so 1 and 3 are in both, and only
            // contact 6 is in the club.
            if (i < 4)
                groups << family;
            if (i % 2)
                groups << work;
            if (i == 6)
                groups << club;
            store.addContact(c, groups);
        }
    }

    auto *window = new BVYX(nullptr);
    window->show();
    // Gives the window time to load its lists before rows are clicked.
    QTest::qWait(200);
    clickRow(window, u"Grid1"_s, 3); // a group
    clickRow(window, u"Grid2"_s, 1); // one of its contacts
    bool ok = save(window, folder, u"list"_s, edition);
    press(window, u"Command8"_s); // edit that contact
    // Each later save runs only while every earlier one succeeded, so the first failure stops the
    // remaining pictures.
    ok = ok && save(window, folder, u"contact"_s, edition);
    press(window, u"Command5"_s);
    // Selects the group again before Command8, so that the editor opens on the group rather than
    // on a contact.
    clickRow(window, u"Grid1"_s, 3);
    press(window, u"Command8"_s); // edit the group
    clickRow(window, u"Grid2_1"_s, 0);
    ok = ok && save(window, folder, u"group"_s, edition);
    delete window;

    auto *picker = new TVBV(nullptr, nullptr);
    picker->show();
    QTest::qWait(200);
    clickRow(picker, u"Grid1"_s, 3); // two groups that share a member
    clickRow(picker, u"Grid1"_s, 4);
    clickRow(picker, u"Grid2"_s, 1); // one of them unmarked
    ok = ok && save(picker, folder, u"groups"_s, edition);
    picker->Image2_Click();
    picker->nameBox()->setText(u"美"_s);
    picker->Command4_Click();
    ok = ok && save(picker, folder, u"name"_s, edition);
    picker->Image3_Click();
    // The end date is set before the start date.
    picker->endPicker()->setDate(QDate(2027, 3, 31));
    picker->startPicker()->setDate(QDate(2026, 12, 20));
    picker->Command4_Click();
    ok = ok && save(picker, folder, u"birthday"_s, edition);
    delete picker;
    return ok ? 0 : 1;
}
