#pragma once

#include "Edition.h"

#include <QList>
#include <QString>
#include <QStringList>

/// The public phrases the service publishes: a sample library in Traditional text for Big5
/// installations and in Simplified text for GB ones.
namespace PhraseLibrary {

struct Category {
    QString name;
    QStringList phrases;
};

/// The categories in the order the service lists them.
const QList<Category> &categories(Edition edition);

/// The category the phrase window selects first.
QString defaultCategory(Edition edition);

/// The heading paragraph that opens the category list.
QString heading(Edition edition);

} // namespace PhraseLibrary
