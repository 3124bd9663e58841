// The focus marks of a skinned window's controls: a push button with the focus shows the skin's
// amber edge and a dotted rectangle inside it, never the base style's blue outline; a check
// box's caption and a list's current cell show the same dotted rectangle; a text box, a
// drop-down and a date box show the amber edge; nothing shows without the focus.

#include "SkinStyle.h"
#include "SkinnedWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

const QColor ink(0x23, 0x38, 0x4D);
const QColor amber(0xF4, 0xA7, 0x3B);

// The longest run, on any row, of pixels that go ink, not ink, ink, ... one pixel each: a dotted
// line drawn across the picture.
int longestDottedRun(const QImage &image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x + 1 < image.width(); ++x) {
            const bool here = near(image.pixelColor(x, y), ink, 24);
            const bool next = near(image.pixelColor(x + 1, y), ink, 24);
            run = here != next ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// Whether any pixel is the blue of a focus outline (far more blue than red); with an edge
// width, only the pixels that near the picture's edge count (a box's selected text is blue).
bool hasBlue(const QImage &image, int edge = 0) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (edge > 0 && x >= edge && y >= edge && x < image.width() - edge &&
                y < image.height() - edge)
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 60 && c.blue() > 120)
                return true;
        }
    }
    return false;
}

} // namespace

class SkinStyleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void focusMarks_data();
    void focusMarks();
    void installedOnce();
};

void SkinStyleTest::focusMarks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("focused");
    for (const QString &control :
         {u"button"_s, u"default button"_s, u"check box"_s, u"list"_s, u"text box"_s,
          u"drop-down"_s, u"editable drop-down"_s, u"date box"_s, u"file list"_s, u"text page"_s}) {
        QTest::newRow(qPrintable(control + u" with the focus"_s)) << control << true;
        QTest::newRow(qPrintable(control + u" without it"_s)) << control << false;
    }
}

void SkinStyleTest::focusMarks() {
    QFETCH(QString, control);
    QFETCH(bool, focused);
    SkinnedWindow window;
    window.resize(320, 200);
    auto *other = new QPushButton(u"other"_s, &window);
    other->setGeometry(10, 160, 80, 26);
    QWidget *target = nullptr;
    if (control.endsWith(u"button")) {
        auto *button = new QPushButton(u"全部選取"_s, &window);
        button->setGeometry(10, 10, 125, 26);
        button->setDefault(control.startsWith(u"default"));
        target = button;
    } else if (control == u"check box") {
        target = new QCheckBox(u"附加簽名"_s, &window);
        target->setGeometry(10, 10, 125, 26);
    } else if (control == u"text box") {
        target = new QLineEdit(u"王小明"_s, &window);
        target->setGeometry(10, 10, 160, 24);
    } else if (control.endsWith(u"drop-down")) {
        auto *combo = new QComboBox(&window);
        combo->setEditable(control.startsWith(u"editable"));
        combo->addItems({u"手機"_s, u"姓名"_s});
        combo->setGeometry(10, 10, 160, 24);
        target = combo;
    } else if (control == u"file list") {
        auto *list = new QListWidget(&window);
        list->addItems({u"customers.txt"_s, u"notes.txt"_s});
        list->setGeometry(10, 10, 200, 100);
        target = list;
    } else if (control == u"text page") {
        auto *page = new QPlainTextEdit(u"1. 關於 voka"_s, &window);
        page->setReadOnly(true);
        page->setGeometry(10, 10, 200, 100);
        target = page;
    } else if (control == u"date box") {
        auto *date = new QDateEdit(QDate(2026, 12, 20), &window);
        date->setCalendarPopup(true);
        date->setGeometry(10, 10, 160, 24);
        target = date;
    } else {
        auto *list = new QTableWidget(3, 2, &window);
        list->setGeometry(10, 10, 240, 120);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        for (int row = 0; row < 3; ++row)
            list->setItem(row, 0, new QTableWidgetItem(u"0912345678"_s));
        list->setCurrentCell(1, 0);
        target = list;
    }
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus(Qt::TabFocusReason);
    if (focused)
        QTest::keyClick(other, Qt::Key_Tab); // the target comes next in the Tab order
    QCOMPARE(target->hasFocus(), focused);

    const QImage image = target->grab().toImage();
    const bool boxed = qobject_cast<QLineEdit *>(target) || qobject_cast<QComboBox *>(target) ||
                       qobject_cast<QDateEdit *>(target) || qobject_cast<QListWidget *>(target) ||
                       qobject_cast<QPlainTextEdit *>(target);
    // A box's selected text may reach its inner edge; its outer pixel is the frame's own.
    QVERIFY(!hasBlue(image, boxed ? 1 : 0));
    if (!boxed) {
        const int dots = longestDottedRun(image);
        if (focused)
            QVERIFY2(dots >= 20, qPrintable(u"the longest dotted run is %1 pixels"_s.arg(dots)));
        else
            QVERIFY2(dots < 8, qPrintable(u"a dotted run of %1 pixels"_s.arg(dots)));
    }
    if (boxed || control.endsWith(u"button")) {
        // The skin's amber along the top edge (a box's left edge, clear of its text), only with
        // the focus.
        // A list's or page's frame is one pixel wide; its inside is the list's own.
        const int x = qobject_cast<QAbstractScrollArea *>(target) ? 0 : 1;
        const QColor edge = boxed ? image.pixelColor(x, image.height() / 2)
                                  : image.pixelColor(image.width() / 2, 1);
        QVERIFY2(near(edge, amber, 60) == focused, qPrintable(edge.name()));
    }
}

void SkinStyleTest::installedOnce() {
    SkinnedWindow first;
    QStyle *style = QApplication::style();
    QVERIFY(qobject_cast<SkinStyle *>(style));
    SkinnedWindow second;
    QCOMPARE(QApplication::style(), style);
}

QTEST_MAIN(SkinStyleTest)
#include "SkinStyleTest.moc"
