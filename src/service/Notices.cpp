/*
 * Reads back the notice (WE) and newest version (GR) that the account exchange saved under
 * profileKeyWord and weighs them against the program's own labels, trimming blanks on every value
 * before use.
 */
#include "Notices.h"

#include "ProgramFacts.h"
#include "Registry.h"
#include "Text.h"

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace notices {

QString 通告處理(const QString &defaultNotice) {
    QString label = trimBlanks(defaultNotice);
    const QString stored = trimBlanks(GetRegValue(profileKeyWord(), u"WE"_s));
    // A stored notice wins over the default only when it is not blank.
    if (!stored.isEmpty())
        label = stored;
    if (trimBlanks(label).isEmpty())
        label = trimBlanks(defaultNotice);
    return label;
}

bool 升級處理(const QString &versionLabel) {
    const QString newest = trimBlanks(GetRegValue(profileKeyWord(), u"GR"_s));
    // With no stored version this is true whatever the label is.
    return newest.isEmpty() || newest != trimBlanks(versionLabel);
}

bool upToDate(const QString &versionLabel) {
    return trimBlanks(versionLabel) == trimBlanks(GetRegValue(profileKeyWord(), u"GR"_s));
}

QString balanceMessage(const QString &prefix, const QString &balance) {
    return trimBlanks(prefix) + balance;
}

} // namespace notices
