#pragma once

#include <QRect>
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

/// A list grid of the address book's windows: rows of 20 px without row headers, nothing edited
/// in place, the model's own colours on white with light grid lines. Tab leaves it; the arrow
/// keys move the current row, and Space or Enter acts on it as a click (the view's clicked()).
QTableView *makeListGrid(QWidget *parent, const QString &objectName, QAbstractItemModel *model,
                         const QRect &geometry);

/// A list whose rows are choices (not marks): moving the current row with the arrow keys or
/// Page Up and Page Down chooses the new row at once, as a click on it does.
void chooseRowOnMove(QTableView *view);
