// A keyboard tour of every window, for looking at (scripts/screenshots runs it; not a test):
//   focus_tour OUTPUT_FOLDER BIG5|GB2
// Each window is opened from the main window as its button would open it, then driven by the
// keyboard alone. For each window it writes
//   tour_<window>_<edition>.png       the window as it opens, focus where it starts;
//   tour_<window>_<edition>_tab.png   one tile per Tab stop, in order: the focused control with
//                                     a margin round it, so its focus mark shows, and its name;
// and prints the Tab order, whether Shift+Tab walks the same stops back, and whether Escape
// closes the window.

#include "ABOUT_1.h"
#include "BVYX.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "SharedValues.h"
#include "TVBV.h"
#include "ewvv.h"
#include "fw20.h"
#include "outlookform.h"
#include "r2yx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One Tab stop: the focused control's name and its cropped image.
struct Stop {
    QString name;
    QImage tile;
};

// A null widget gives "(none)"; an unnamed one takes its nearest named ancestor's name followed by
// ">" (an unnamed line edit inside "Text1" gives "Text1>"), and falls back to its class name.
QString nameOf(const QWidget *w) {
    if (!w)
        return u"(none)"_s;
    QString name = w->objectName();
    // Editors inside a control (a spin box's line edit, a table's cell editor) by their owner.
    for (const QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        name = p->objectName().isEmpty() ? QString() : p->objectName() + u'>';
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

// The window is grabbed and the control's rectangle grown by 8 pixels a side, clipped to the grab;
// a 400×30 control gives 416×46, scaled to 320×35 to fit 320×200. A missing focus, or focus in
// another window, gives an empty image.
QImage tileOf(QWidget *window, QWidget *focus) {
    const QImage shot = window->grab().toImage();
    if (!focus || focus->window() != window)
        return {};
    const QRect rect(focus->mapTo(window, QPoint(0, 0)), focus->size());
    QImage tile = shot.copy(rect.adjusted(-8, -8, 8, 8).intersected(shot.rect()));
    if (tile.width() > 320 || tile.height() > 200)
        tile = tile.scaled(320, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return tile;
}

// Tiles go left to right in rows 1000 wide, each slot at least 90 wide plus a 10 gap; a slot that
// would cross the edge starts a new row unless it is first in its row. A row is as tall as its
// tallest tile plus the 16-pixel label.
QImage sheetOf(const QList<Stop> &stops) {
    const int width = 1000;
    const int label = 16;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    QList<QPoint> places;
    for (const Stop &stop : stops) {
        const int w = std::max(stop.tile.width(), 90);
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        places << QPoint(x, y);
        x += w + 10;
        rowHeight = std::max(rowHeight, stop.tile.height() + label);
    }
    // The height is at least 1, so an empty list still gives a valid 1000×1 sheet.
    QImage sheet(width, std::max(1, y + rowHeight), QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(11);
    painter.setFont(font);
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QPoint at = places.at(i);
        painter.setPen(Qt::white);
        painter.drawText(at + QPoint(0, 12), u"%1 %2"_s.arg(i + 1).arg(stops.at(i).name));
        painter.drawImage(at + QPoint(0, label), stops.at(i).tile);
    }
    return sheet;
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the focused control, else to the active window, and the 30 ms wait lets the
    // window handle it before focus is read again.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, Qt::Key(key), modifiers);
    QTest::qWait(30);
}

// Tabs round the window from where its focus stands, then back, then presses Escape.
bool tour(QWidget *window, const QString &name, const QString &folder, const QString &edition) {
    if (!window) {
        std::printf("tour %s %s: the window did not open\n", qPrintable(name), qPrintable(edition));
        return false;
    }
    // A key press may delete the window; the QPointer turns null then, and each later step checks
    // it.
    QPointer<QWidget> guard(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        std::printf("tour %s %s: the window is not active\n", qPrintable(name),
                    qPrintable(edition));
    QTest::qWait(150);
    const QString base = folder + u"/tour_"_s + name + u'_' + edition;
    window->grab().save(base + u".png"_s);

    QList<Stop> stops;
    QList<QWidget *> order;
    // The first stop is kept even if nothing has focus; the round ends when focus repeats, leaves
    // the window or is lost, and 80 stops at most.
    for (int i = 0; i < 80; ++i) {
        QWidget *now = QApplication::focusWidget();
        if (i > 0 && (order.contains(now) || !now || now->window() != window))
            break;
        order << now;
        stops.append({nameOf(now), tileOf(window, now)});
        press(Qt::Key_Tab);
        if (!guard)
            break;
    }
    if (guard)
        sheetOf(stops).save(base + u"_tab.png"_s);
    QStringList names;
    for (const Stop &stop : stops)
        names << stop.name;
    std::printf("tour %s %s: Tab: %s\n", qPrintable(name), qPrintable(edition),
                qPrintable(names.join(u' ')));

    // Back from where Tab came round: the stops of the round in the reverse order.
    QWidget *at = QApplication::focusWidget();
    // If Tab came round to the first stop A of A B C, round is A B C and two Shift+Tabs should
    // give C then B, so back reads B C A, as expected does. Focus not in the round gives index -1,
    // which is taken as 0.
    const QStringList round = names.mid(std::max<qsizetype>(0, order.indexOf(at)));
    QStringList back{nameOf(at)};
    for (qsizetype i = 1; guard && i < round.size(); ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(nameOf(QApplication::focusWidget()));
    }
    QStringList expected = round.mid(1);
    if (!round.isEmpty())
        expected << round.first();
    const bool reverse = back == expected;
    std::printf("tour %s %s: Shift+Tab %s%s\n", qPrintable(name), qPrintable(edition),
                reverse ? "walks the same stops back" : "differs: ",
                reverse ? "" : qPrintable(back.join(u' ')));

    press(Qt::Key_Escape);
    QTest::qWait(100);
    // A deleted window counts as closed, as does a hidden one.
    const bool closed = !guard || !guard->isVisible();
    std::printf("tour %s %s: Escape %s\n", qPrintable(name), qPrintable(edition),
                closed ? "closes it" : "leaves it open");
    // The two "screenshot:" lines name the files this tour wrote.
    std::printf("screenshot: %s.png\nscreenshot: %s_tab.png\n", qPrintable(base), qPrintable(base));
    return true;
}

// After 100 ms it takes the first visible top-level window of that type, else a child of the form;
// nullptr makes tour report that the window did not open.
template <class Window> Window *childOf(FormYU *form) {
    QTest::qWait(100);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
            return window;
    }
    return form->findChild<Window *>();
}

} // namespace

int main(int argc, char *argv[]) {
    // The offscreen platform is used unless one is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 || (args[2] != u"BIG5" && args[2] != u"GB2")) {
        std::fprintf(stderr, "usage: focus_tour OUTPUT_FOLDER BIG5|GB2\n");
        return 2;
    }
    const QString folder = args[1];
    const QString edition = args[2];
    QDir().mkpath(folder);

    MainWindowHarness h;
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    setup.cannedBoxes = true;
    if (!h.start(setup)) {
        std::fprintf(stderr, "%s\n", qPrintable(h.error()));
        return 1;
    }
    // Two vCards are written into the harness home, and the chooser below returns that file
    // without any dialog.
    const QString vcf = h.home() + u"/contacts.vcf"_s;
    {
        QFile file(vcf);
        if (file.open(QIODevice::WriteOnly))
            file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Wang\r\nTEL;TYPE=CELL:0912345678\r\n"
                       "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lin\r\n"
                       "TEL;TYPE=CELL:0922333444\r\nEND:VCARD\r\n");
    }
    outlookform::setFileChooser([vcf](QWidget *, const QString &) { return vcf; });

    FormYU *form = h.load();
    form->show();
    // tour returns false only when a window did not open; each call sits left of "&& ok", so every
    // tour runs even after one fails.
    bool ok = tour(form, u"FormYU"_s, folder, edition);
    // Shown again, since the Escape press may have closed the main window.
    form->show();

    auto reopen = [&] {
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form);
    };
    reopen();
    form->clickImage(1);
    ok = tour(form->profileWindow(), u"r2yx"_s, folder, edition) && ok;
    reopen();
    form->clickImage(4);
    ok = tour(childOf<BVYX>(form), u"BVYX"_s, folder, edition) && ok;
    reopen();
    form->clickImage(7);
    ok = tour(childOf<TVBV>(form), u"TVBV"_s, folder, edition) && ok;
    reopen();
    form->clickImage(8);
    ok = tour(childOf<fw20>(form), u"fw20"_s, folder, edition) && ok;
    reopen();
    form->clickImage(9);
    ok = tour(childOf<outlookform>(form), u"outlookform"_s, folder, edition) && ok;
    reopen();
    if (auto *command3 = form->findChild<QPushButton *>(u"Command3"_s))
        command3->click();
    ok = tour(childOf<ewvv>(form), u"ewvv"_s, folder, edition) && ok;
    reopen();
    ok = tour(ABOUT_1::open(form), u"ABOUT_1"_s, folder, edition) && ok;
    // Each message box the run produced is listed by its first 120 characters.
    for (const dialogs::Request &box : std::as_const(h.boxes))
        std::printf("box: %s\n", qPrintable(box.text.left(120)));
    h.dropWindow();
    return ok ? 0 : 1;
}
