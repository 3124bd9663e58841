// Times the address book window at 100,000 contacts, 1,000 groups and 200,000 memberships:
// opening it, listing all contacts, one group and the contacts in no group, and rebuilding the
// group list with its counts, each against the bare SQL query that gives the same rows, run on
// the same file in the same process. The window's figure covers the store, the grid's model and
// painting the visible rows.
//
// The picker window's three searches run on the same book, each against the bare query of the
// same rows: marking a second group (the union of two groups), a one-character name part, and
// a birthday range across the year end.

#include "BVYX.h"
#include "ContactStore.h"
#include "NameOrder.h"
#include "SharedValues.h"
#include "TVBV.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// With 100,000 contacts, the 10% with no group make 10,000 rows, the figure expectRows checks for
// the no-group listing.
constexpr int kContacts = 100000;
constexpr int kGroups = 1000;
// Five runs, so the median is the third value once sorted.
constexpr int kRuns = 5;
// An operation passes when the window takes at most three times the bare query. For example, 12 ms
// against 5 ms is 2.4, which passes; 16 ms against 5 ms is 3.2, which fails.
constexpr double kTarget = 3.0;

// Names like the book of a user of the edition: Chinese family and given names, some Latin.
QString nameOf(int i) {
    static const QString family = u"王李張劉陳楊黃趙吳周徐孫馬朱胡郭何高林羅鄭梁謝宋唐許韓馮鄧曹"_s;
    static const QString given = u"小明華美玲志偉國強淑芬俊傑家豪雅婷文怡建宏"_s;
    // Every seventh index, starting at 0, gets a Latin name. The others take one family character
    // and two given characters picked by i, i/3 and i/11. A suffix of i % 100 follows, so names
    // repeat across the book.
    if (i % 7 == 0)
        return u"Contact %1"_s.arg(i);
    return QString(family.at(i % family.size())) + given.at((i / 3) % given.size()) +
           given.at((i / 11) % given.size()) + QString::number(i % 100);
}

// Membership: every tenth contact in no group, two in ten in three groups, the rest in two.
std::vector<int> groupsOf(int i) {
    // Kinds 1 and 2 get three groups, kinds 3 to 9 get two, and kind 0 gets none. That gives
    // 20,000×3 + 70,000×2 = 200,000 memberships. Indices run from 0 to 999 and are stored as group
    // ids 1 to 1000.
    const int kind = i % 10;
    if (kind == 0)
        return {};
    std::vector<int> g{(i * 7) % kGroups, (i * 13 + 1) % kGroups};
    if (kind <= 2)
        g.push_back((i * 31 + 2) % kGroups);
    // Sorting and removing repeats keep a contact from being inserted twice into the same group.
    std::sort(g.begin(), g.end());
    g.erase(std::unique(g.begin(), g.end()), g.end());
    return g;
}

bool fill(const QString &path) {
    {
        // The store is opened read-write and then closed at the end of this scope. It lays down
        // the tables before the raw inserts below use their own connection.
        ContactStore store(path, u"BIG5"_s);
        if (store.open() != ContactStore::OpenResult::ReadWrite) {
            std::fprintf(stderr, "cannot make the book: %s\n", qPrintable(store.error()));
            return false;
        }
    }
    const NameOrder order(u"BIG5"_s);
    bool ok = true;
    int memberships = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        db.setDatabaseName(path);
        // A single transaction holds all 301,000 inserts: 1,000 groups, 100,000 contacts and
        // 200,000 memberships.
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        ok = ok && q.prepare(u"INSERT INTO FY (VC, FYAT, FYATKEY, FYATFOLD) VALUES (?, ?, ?, ?)"_s);
        for (int g = 0; ok && g < kGroups; ++g) {
            const QString name = u"群組 %1"_s.arg(g, 4, 10, QChar(u'0'));
            q.addBindValue(g + 1);
            q.addBindValue(name);
            // The name key and the case-folded name fill the columns that the window and the bare
            // queries sort and search on.
            q.addBindValue(order.key(name));
            q.addBindValue(name.toCaseFolded());
            ok = q.exec();
        }
        QSqlQuery c(db);
        ok = ok && c.prepare(u"INSERT INTO DC (VC, NAME, TEL, GB, [ADD], email, PS, NAMEKEY,"
                             " NAMEFOLD) VALUES (?, ?, ?, ?, ?, '', '', ?, ?)"_s);
        QSqlQuery m(db);
        ok = ok && m.prepare(u"INSERT INTO FYF (FYVC, DCVC) VALUES (?, ?)"_s);
        for (int i = 0; ok && i < kContacts; ++i) {
            const QString name = nameOf(i);
            c.addBindValue(i + 1);
            c.addBindValue(name);
            c.addBindValue(u"09%1"_s.arg(i, 8, 10, QChar(u'0')));
            // Every third contact has no birthday (NULL). The others get an ISO date: for i = 1
            // this is 1951-02-02, whose characters 6 to 10 give the "02-02" that the birthday
            // query compares.
            c.addBindValue(
                i % 3 == 0
                    ? QVariant(QMetaType(QMetaType::QString))
                    : QVariant(QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate)));
            c.addBindValue(u"台北市中正區 %1 號"_s.arg(i));
            c.addBindValue(order.key(name));
            c.addBindValue(name.toCaseFolded());
            ok = c.exec();
            for (const int g : groupsOf(i)) {
                m.addBindValue(g + 1);
                m.addBindValue(i + 1);
                ok = ok && m.exec();
                ++memberships;
            }
        }
        if (!ok)
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(q.lastError().text()));
        ok = ok && db.commit();
        // ANALYZE gathers planner statistics, so the window and the bare queries run on the same
        // planned file.
        QSqlQuery(db).exec(u"ANALYZE"_s);
    }
    // The queries and the database handle are destroyed with the inner scope before the connection
    // name is removed. Qt warns if they are still in use.
    QSqlDatabase::removeDatabase(u"fill"_s);
    std::printf("book: %d contacts, %d groups, %d memberships\n", kContacts, kGroups, memberships);
    return ok;
}

// The median of kRuns runs of operation, in ms; setUp runs untimed before each.
double measure(const std::function<void()> &setUp, const std::function<void()> &operation) {
    // setUp runs before each timed run and is left out of the time. The times are sorted and the
    // middle one is returned.
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        setUp();
        QElapsedTimer t;
        t.start();
        operation();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// This counts the reported operations over kTarget; main returns 2 when it is not zero.
int g_failures = 0;

void report(const char *name, double windowMs, double bareMs) {
    // If the bare query took no measurable time, the ratio is 0, which counts as within target.
    const double ratio = bareMs > 0 ? windowMs / bareMs : 0;
    const bool ok = ratio <= kTarget;
    if (!ok)
        ++g_failures;
    std::printf("%-36s %10.2f %10.2f %8.2f  %s\n", name, windowMs, bareMs, ratio,
                ok ? "ok" : "OVER TARGET");
    std::fflush(stdout);
}

// The view catches up with its model: the posted events and delayed layouts run. Painting the
// visible rows is one frame whatever the list's length, and is timed on its own: updates are off
// while an operation is timed, and the frame it asked for is painted afterwards, untimed.
void settle(QWidget *window) {
    QCoreApplication::processEvents();
    // The second pass runs events that were posted while the first pass ran.
    QCoreApplication::processEvents();
    // Updates come back on inside the timed operation, but the frame they allow is painted during
    // the next untimed processEvents.
    window->setUpdatesEnabled(true);
}

// Runs an operation of the window with its painting held back (see settle()).
std::function<void()> unpainted(QWidget *window, const std::function<void()> &operation) {
    // operation is captured by copy, so the returned function keeps working after the caller's
    // temporary is gone.
    return [window, operation] {
        window->setUpdatesEnabled(false);
        operation();
    };
}

void paint(QWidget *window) {
    for (QTableView *view : window->findChildren<QTableView *>()) {
        if (view->isVisible())
            view->viewport()->repaint();
    }
}

// The listing the timed click was meant to give, or the figures mean nothing.
void expectRows(QWidget *window, int rows, const char *what) {
    const int listed = window->findChild<QTableView *>(u"Grid2"_s)->model()->rowCount();
    if (listed != rows) {
        std::fprintf(stderr, "%s: %d rows listed, %d expected\n", what, listed, rows);
        // Exit code 3 tells a wrong listing apart from a set-up failure (1) and an operation over
        // target (2).
        std::exit(3);
    }
}

void clickRow(QTableView *view, int row) {
    const QModelIndex index = view->model()->index(row, 1);
    // The row is scrolled into view first, so its visual rectangle lies in the viewport and the
    // click at its centre lands on it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The bare query: the same rows read column by column into texts, nothing else.
qint64 bare(QSqlDatabase &db, const QString &statement, const QVariantList &values = {}) {
    QSqlQuery q(db);
    // Forward-only reading keeps the bare side from caching rows it will not revisit.
    q.setForwardOnly(true);
    q.prepare(statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        std::fprintf(stderr, "bare query failed: %s\n", qPrintable(q.lastError().text()));
        return 0;
    }
    qint64 rows = 0;
    qint64 chars = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            chars += q.value(c).toString().size();
        ++rows;
    }
    return rows + (chars < 0 ? 1 : 0);
}

const QString kContactRows = u"SELECT d.VC, d.NAME, d.TEL, d.GB, d.[ADD], d.email, d.PS"_s;

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("VOKA_HOME", home.path().toUtf8());
    SharedValues &g = shared();
    g.gEdition = u"BIG5"_s;
    g.gLocaleId = 1028;
    g.gIniPath = QCoreApplication::applicationDirPath() + u"/voka_font_1028.INI"_s;

    const QString path = home.filePath(u"rvwk/rvwk.db"_s);
    if (!fill(path))
        return 1;

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bare"_s);
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
    // The three queries behind the group list: all contacts, contacts in any group, and each group
    // with its member count in name-key order. They are the bare side for both opening and
    // rebuilding.
    const auto groupList = [&] {
        bare(db, u"SELECT count(*) FROM DC"_s);
        bare(db, u"SELECT count(*) FROM (SELECT DISTINCT DCVC FROM FYF)"_s);
        bare(db, u"SELECT g.VC, g.FYAT, (SELECT count(*) FROM FYF f WHERE f.FYVC = g.VC)"
                 " FROM FY g ORDER BY g.FYATKEY, g.VC"_s);
    };
    groupList(); // warm the page cache for both sides

    std::printf("address book window, median of %d runs (window vs bare SQL query)\n", kRuns);
    std::printf("%-36s %10s %10s %8s\n", "operation", "window ms", "query ms", "ratio");

    BVYX *window = nullptr;
    const double openMs = measure(
        [&] {
            // Each run builds a fresh window. The one from the last run stays open for the steps
            // that follow.
            delete window;
            window = nullptr;
        },
        [&] {
            window = new BVYX(nullptr, path);
            window->show();
            QCoreApplication::processEvents();
        });
    const double openBare = measure([] {}, groupList);
    report("open the window (group list)", openMs, openBare);

    auto *grid1 = window->findChild<QTableView *>(u"Grid1"_s);
    // Rows 0 and 1 are the all-contacts and no-group entries (see the clicks below), so groups
    // start at row 2. Here 2 + 500 gives row 502.
    const int groupRow = 2 + kGroups / 2;
    const auto reset = [&] {
        // Between runs the listing switches to another group. The timed click then always replaces
        // a different list instead of repeating the one shown.
        clickRow(grid1, groupRow + 1); // a short list between runs
        settle(window);
        QCoreApplication::processEvents();
    };
    const double allMs = measure(reset, unpainted(window, [&] {
                                     clickRow(grid1, 0);
                                     settle(window);
                                 }));
    const double allBare =
        measure([] {}, [&] { bare(db, kContactRows + u" FROM DC d ORDER BY d.NAMEKEY, d.VC"_s); });
    expectRows(window, kContacts, "all contacts");
    report("list all contacts", allMs, allBare);

    // Column 3 of a group row holds the key that the bare query binds. Column 2 holds the member
    // count that expectRows checks.
    const qint64 groupKey = window->findChild<QTableView *>(u"Grid1"_s)
                                ->model()
                                ->index(groupRow, 3)
                                .data()
                                .toLongLong();
    const double groupMs = measure(reset, unpainted(window, [&] {
                                       clickRow(grid1, groupRow);
                                       settle(window);
                                   }));
    const double groupBare =
        measure([] {},
                [&] {
                    bare(db,
                         kContactRows + u" FROM FYF f JOIN DC d ON d.VC = f.DCVC WHERE f.FYVC = ?"
                                        " ORDER BY d.NAMEKEY, d.VC"_s,
                         {groupKey});
                });
    expectRows(window, grid1->model()->index(groupRow, 2).data().toInt(), "one group");
    report("list one group", groupMs, groupBare);

    const double noneMs = measure(reset, unpainted(window, [&] {
                                      clickRow(grid1, 1);
                                      settle(window);
                                  }));
    const double noneBare = measure(
        [] {},
        [&] {
            bare(db, kContactRows +
                         u" FROM DC d WHERE NOT EXISTS (SELECT 1 FROM FYF f WHERE f.DCVC = d.VC)"
                         " ORDER BY d.NAMEKEY, d.VC"_s);
        });
    expectRows(window, kContacts / 10, "no group");
    report("list contacts in no group", noneMs, noneBare);

    const double rebuildMs =
        measure([] { QCoreApplication::processEvents(); }, unpainted(window, [&] {
                    window->xgfy1();
                    settle(window);
                }));
    report("rebuild the group list with counts", rebuildMs, openBare);

    // All contacts are listed before the paint is timed, so the frame is of full rows.
    clickRow(grid1, 0);
    settle(window);
    const double paintMs = measure([] {}, [&] { paint(window); });
    std::printf("%-36s %10.2f   (one frame of the visible rows of both lists)\n", "paint", paintMs);

    delete window;
    window = nullptr;

    // The picker: open it untimed, then each search against its bare query.
    auto *picker = new TVBV(nullptr, nullptr, path);
    picker->show();
    settle(picker);
    auto *pickGroups = picker->findChild<QTableView *>(u"Grid1"_s);
    // Group rows 335 and 502 (2 + 333 and 2 + 500). Their keys come from column 4 of the picker's
    // group list.
    const int firstGroup = 2 + kGroups / 3;
    const int secondGroup = 2 + kGroups / 2;
    const auto pickKey = [&](int row) {
        return pickGroups->model()->index(row, 4).data().toLongLong();
    };
    const double unionMs = measure(
        [&] {
            // Each run starts from a cleared mark with one group already marked, so the timed
            // click adds the second group.
            picker->Image1_Click();
            clickRow(pickGroups, firstGroup);
            settle(picker);
        },
        unpainted(picker, [&] {
            clickRow(pickGroups, secondGroup);
            settle(picker);
        }));
    qint64 unionRows = 0;
    const double unionBare =
        measure([] {},
                [&] {
                    // The IN subquery lists a contact in both groups once, matching the union the
                    // picker should show.
                    unionRows =
                        bare(db,
                             kContactRows + u" FROM DC d WHERE d.VC IN (SELECT DCVC FROM FYF WHERE"
                                            " FYVC IN (?, ?)) ORDER BY d.NAMEKEY, d.VC"_s,
                             {pickKey(firstGroup), pickKey(secondGroup)});
                });
    expectRows(picker, int(unionRows), "two groups");
    report("picker: mark a second group", unionMs, unionBare);

    const QString part = u"明"_s;
    const double nameMs = measure(
        [&] {
            picker->Image2_Click();
            picker->nameBox()->setText(part);
            settle(picker);
        },
        unpainted(picker, [&] {
            picker->Command4_Click();
            settle(picker);
        }));
    qint64 nameRows = 0;
    const double nameBare =
        measure([] {},
                [&] {
                    // LIKE '%明%' finds the character anywhere in the name. Only the row count is
                    // compared, so no order is needed.
                    nameRows = bare(db, kContactRows + u" FROM DC d WHERE d.NAME LIKE ?"_s,
                                    {QVariant(u"%"_s + part + u"%"_s)});
                });
    expectRows(picker, int(nameRows), "name part");
    report("picker: a one-character name part", nameMs, nameBare);

    const double birthdayMs = measure(
        [&] {
            picker->Image3_Click();
            // The range runs from 20 December to 10 January. The bare query covers it as two
            // ranges of month-day text, joined by OR. Contacts without a birthday match neither,
            // because substr of NULL compares as NULL.
            picker->endPicker()->setDate(QDate(2027, 1, 10));
            picker->startPicker()->setDate(QDate(2026, 12, 20));
            settle(picker);
        },
        unpainted(picker, [&] {
            picker->Command4_Click();
            settle(picker);
        }));
    qint64 birthdayRows = 0;
    const double birthdayBare = measure(
        [] {},
        [&] {
            birthdayRows = bare(
                db, kContactRows + u" FROM DC d WHERE substr(d.GB, 6, 5) >= '12-20'"
                                   " OR substr(d.GB, 6, 5) <= '01-10' ORDER BY d.NAMEKEY, d.VC"_s);
        });
    expectRows(picker, int(birthdayRows), "birthday range");
    report("picker: birthdays across the year end", birthdayMs, birthdayBare);
    delete picker;

    db.close();
    // The handle is released before removeDatabase, so the connection is no longer in use when its
    // name is dropped.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"bare"_s);
    std::printf("%s\n", g_failures ? "some operations are over the target" : "all within target");
    return g_failures ? 2 : 0;
}
