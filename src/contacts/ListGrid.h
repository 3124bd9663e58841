#pragma once

#include <QRect>
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

/// A list grid of the address book's windows: rows of 20 px without row headers, nothing edited
/// in place, the model's own colours on white with light grid lines.
QTableView *makeListGrid(QWidget *parent, const QString &objectName, QAbstractItemModel *model,
                         const QRect &geometry);
