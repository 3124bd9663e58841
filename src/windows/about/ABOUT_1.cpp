/*
 * Shows at most one about box. open() hands childwindow::open the live window and a factory that
 * makes and loads a new one; the constructor lays out the read-only page and the close mark, and
 * Form_Load fills the page and sets the background. The window deletes itself on close, so the
 * pointer single() keeps becomes null and the next open makes a new box.
 */
#include "ABOUT_1.h"

#include "AboutPage.h"
#include "ChildWindow.h"
#include "CloseMark.h"
#include "LanguageFile.h"
#include "SharedValues.h"
#include "WindowRegion.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Over the 618 x 380 background: the close mark in the header band, the page on the pane.
constexpr QRect kLabel1{518, 12, 24, 24};
constexpr QRect kText1{40, 66, 522, 270};
constexpr int kLastText = 48;

// The window pointer is a function-local static QPointer, which Qt clears when the window is
// destroyed.
QPointer<ABOUT_1> &single() {
    static QPointer<ABOUT_1> window;
    return window;
}

} // namespace

ABOUT_1::ABOUT_1(QWidget *parent)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"ABOUT_1"_s);
    // The font family follows the edition: GB2 takes the SC face, and every other edition the TC
    // face.
    QFont base(shared().gEdition == u"GB2" ? u"Noto Sans CJK SC"_s : u"Noto Sans CJK TC"_s);
    base.setPixelSize(13);
    setFont(base);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Text1->setGeometry(kText1);
    Text1->setReadOnly(true);
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setStyleSheet(u"QPlainTextEdit { background: rgba(255, 255, 255, 190); color: #1d3b48;"
                         " border-radius: 6px; }"_s);
    // With this filter in place, eventFilter sees Escape pressed inside the page box.
    Text1->installEventFilter(this);

    auto *mark = new CloseMark(this);
    mark->setGeometry(kLabel1);
    connect(mark, &CloseMark::clicked, this, &QWidget::close);
    mark->placeLastInTabOrder();
    Label1 = mark;
}

ABOUT_1 *ABOUT_1::open(QWidget *mainWindow) {
    QPointer<ABOUT_1> &window = single();
    window = childwindow::open(window.data(), [mainWindow] {
        auto *made = new ABOUT_1(mainWindow);
        made->Form_Load();
        return made;
    });
    return window;
}

void ABOUT_1::Form_Load() {
    // The page keeps its CR LF line ends; the box shows each as one line break.
    const QString page = about::page(language::uvag(u"ABOUT"_s, kLastText));
    Text1->setPlainText(QString(page).remove(u'\r'));
    FE(region::childWindow(614));
    setBackground(u"103_"_s + shared().gEdition);
}

bool ABOUT_1::eventFilter(QObject *watched, QEvent *event) {
    // Escape is taken from the box and closes the window; returning true keeps the box from
    // handling it.
    if (watched == Text1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}
