// The outlines of the skinned windows: which points belong to the window and which are cut away.

#include "WindowRegion.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Turns a data row's shape name into its region. Any name other than "main" or "child 700" falls
// through to childWindow(614), so a misspelt shape name in a row quietly tests the 614 outline
// instead of failing.
QRegion shapeNamed(const QString &shape) {
    if (shape == u"main")
        return region::mainWindow();
    if (shape == u"child 700")
        return region::childWindow(700);
    return region::childWindow(614);
}

} // namespace

// Data-driven test of the window outlines. points checks single pixels against QRegion::contains,
// and extent checks the region's bounding rectangle. Both go through shapeNamed, so both see the
// same regions.
class WindowRegionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void points_data();
    void points();
    void extent_data();
    void extent();
};

void WindowRegionTest::points_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    // Builds each row's tag from the shape, the label and the coordinates, for example "child 700,
    // middle (300,190)". The loop below reuses the same labels for both child shapes, and QTest
    // needs tags that are unique within one data function.
    const auto row = [](const char *name, const QString &shape, QPoint p, bool inside) {
        QTest::addRow("%s, %s (%d,%d)", qPrintable(shape), name, p.x(), p.y())
            << shape << p << inside;
    };

    // Main window over its 655 x 438 background.
    const QString main = u"main"_s;
    row("middle", main, {327, 219}, true);
    row("top edge", main, {300, 0}, true);
    row("bottom row", main, {300, 434}, true);
    // Rows 434 and 435 pin the bottom to one pixel: 434 is the last row inside the region. This
    // agrees with the bottom of 434 expected in extent_data.
    row("below the bottom", main, {300, 435}, false);
    row("top-left corner cut", main, {10, 10}, false);
    row("inside the top-left curve", main, {40, 40}, true);
    row("top-right corner cut", main, {645, 8}, false);
    row("inside the top-right curve", main, {615, 40}, true);
    row("bottom-right corner cut", main, {645, 430}, false);
    row("inside the bottom-right curve", main, {615, 395}, true);
    row("bottom-left corner cut", main, {8, 430}, false);
    row("inside the bottom-left curve", main, {40, 395}, true);
    // The notch rows bracket a cut in the left edge on every side: x 1 and 4 are cut away, x 5 is
    // back inside, and y 90 and 357 lie above and below it at the same x.
    row("left notch", main, {4, 200}, false);
    row("left of the notch", main, {1, 200}, false);
    row("right of the left notch", main, {5, 200}, true);
    row("above the left notch", main, {4, 90}, true);
    row("below the left notch", main, {4, 357}, true);
    row("right notch", main, {660, 200}, false);
    row("left of the right notch", main, {651, 200}, true);
    row("above the right notch", main, {660, 90}, true);
    row("below the right notch", main, {660, 330}, true);
    // The band reaches x 669 although the background is 655 wide. x 669 is inside and x 670 is
    // not, which is the right edge of 669 that extent_data expects.
    row("right edge of the band", main, {669, 340}, true);
    row("beyond the band", main, {670, 340}, false);
    row("below the band on the right", main, {660, 362}, false);

    // Child windows over their 618 x 380 backgrounds, with the tab to 700 or to 614.
    for (const QString &child : {u"child 700"_s, u"child 614"_s}) {
        row("middle", child, {300, 190}, true);
        row("above the top", child, {300, 2}, false);
        row("top edge", child, {300, 3}, true);
        row("bottom row", child, {300, 377}, true);
        row("below the bottom", child, {300, 378}, false);
        row("top-left corner cut", child, {10, 12}, false);
        row("inside the top-left curve", child, {40, 45}, true);
        row("top-right corner cut", child, {585, 12}, false);
        row("bottom-right corner cut", child, {585, 372}, false);
        row("inside the bottom-right curve", child, {550, 340}, true);
        row("bottom-left corner cut", child, {8, 372}, false);
        row("left notch", child, {10, 200}, false);
        row("left notch inside the curve", child, {10, 300}, false);
        row("below the left notch", child, {10, 310}, true);
        row("right of the left notch", child, {20, 200}, true);
        row("right notch above the tab", child, {590, 100}, false);
        row("right notch below the tab", child, {590, 280}, false);
        row("left of the right notch", child, {579, 100}, true);
        row("tab", child, {590, 150}, true);
        row("tab, last row", child, {590, 236}, true);
        row("below the tab", child, {590, 237}, false);
        row("above the tab", child, {590, 120}, false);
    }
    // These rows fix the tab's last column for each width: 699 for the 700 tab and 613 for the 614
    // tab. x 650 lies inside only the long tab.
    row("tab beyond the background", u"child 700"_s, {650, 150}, true);
    row("tab, last column", u"child 700"_s, {699, 150}, true);
    row("beyond the tab", u"child 700"_s, {700, 150}, false);
    row("tab, last column", u"child 614"_s, {613, 150}, true);
    row("beyond the tab", u"child 614"_s, {614, 150}, false);
    row("where the long tab would be", u"child 614"_s, {650, 150}, false);
}

void WindowRegionTest::points() {
    QFETCH(QString, shape);
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(shapeNamed(shape).contains(point), inside);
}

void WindowRegionTest::extent_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");

    QTest::newRow("main") << u"main"_s << 0 << 669 << 434;
    QTest::newRow("child 700") << u"child 700"_s << 3 << 699 << 377;
    QTest::newRow("child 614") << u"child 614"_s << 3 << 613 << 377;
}

void WindowRegionTest::extent() {
    QFETCH(QString, shape);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);

    // QRect::right() is left + width - 1, so a region whose last pixel column is 669 reports 669
    // here, not 670.
    const QRect bounds = shapeNamed(shape).boundingRect();
    QCOMPARE(bounds.top(), top);
    QCOMPARE(bounds.right(), right);
    QCOMPARE(bounds.bottom(), bottom);
    // Only the left edge is allowed a range, 0 to 3, rather than a single value.
    QVERIFY(bounds.left() >= 0 && bounds.left() <= 3);
}

QTEST_MAIN(WindowRegionTest)
#include "WindowRegionTest.moc"
