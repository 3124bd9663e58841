/*
 * Builds the read-only table views of the address book: no selection, no editing, no wrapping,
 * fixed 20-pixel rows, a 12-pixel font and left-aligned headers. The view is created as a child of
 * parent.
 */
#include "ListGrid.h"

#include <QHeaderView>
#include <QTableView>

using namespace Qt::StringLiterals;

QTableView *makeListGrid(QWidget *parent, const QString &objectName, QAbstractItemModel *model,
                         const QRect &geometry) {
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setGeometry(geometry);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A minimum of 1 lets a column be narrowed far below the style's usual minimum.
    view->horizontalHeader()->setMinimumSectionSize(1);
    QFont f = view->font();
    f.setPixelSize(12);
    view->setFont(f);
    view->setStyleSheet(u"QTableView { background: white; gridline-color: #c8c8c8; }"_s);
    return view;
}
