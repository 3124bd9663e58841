#include "ListGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

const char *const choosesOnMove = "vokaChoosesOnMove";

bool movesRow(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Space, Enter and Return on a list grid act on the current row as a click on it does, so the
// keyboard marks and chooses rows too (the arrow keys move between them).
class RowKeys final : public QObject {
public:
    explicit RowKeys(QTableView *view)
        : QObject(view)
        , m_view(view) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        if (keyEvent->modifiers() != Qt::NoModifier && keyEvent->modifiers() != Qt::KeypadModifier)
            return false;
        if (m_view->property(choosesOnMove).toBool() && movesRow(key)) {
            // The view moves its current row first; a new row is then chosen as a click does.
            const int before = m_view->currentIndex().row();
            static_cast<QObject *>(m_view)->event(event);
            const QModelIndex now = m_view->currentIndex();
            if (now.isValid() && now.row() != before)
                Q_EMIT m_view->clicked(now);
            return true;
        }
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        const QModelIndex index = m_view->currentIndex();
        if (!index.isValid())
            return false;
        Q_EMIT m_view->clicked(index);
        return true;
    }

private:
    QTableView *m_view;
};

} // namespace

QTableView *makeListGrid(QWidget *parent, const QString &objectName, QAbstractItemModel *model,
                         const QRect &geometry) {
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setGeometry(geometry);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Tab leaves the grid for the window's next control; the arrow keys move within it.
    view->setTabKeyNavigation(false);
    view->installEventFilter(new RowKeys(view));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setMinimumSectionSize(1);
    QFont f = view->font();
    f.setPixelSize(12);
    view->setFont(f);
    // The keyboard's focus shows as an amber frame, as on the main window's links and buttons.
    view->setStyleSheet(u"QTableView { background: white; gridline-color: #c8c8c8;"
                        " border: 2px solid #c3d3da; }"
                        " QTableView:focus { border-color: #f4a73b; }"_s);
    return view;
}

void chooseRowOnMove(QTableView *view) {
    view->setProperty(choosesOnMove, true);
}
