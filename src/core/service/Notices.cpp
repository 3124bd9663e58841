#include "Notices.h"

#include "ProgramFacts.h"
#include "Registry.h"
#include "Text.h"

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace notices {
namespace {

// The version label carries "(VPN)" on the private network; the program's version is the text
// before it.
QString labelVersion(const QString &versionLabel) {
    QString version = trimBlanks(versionLabel);
    if (version.endsWith(u"(VPN)"))
        version = trimBlanks(version.chopped(5));
    return version;
}

} // namespace

QString 通告處理(const QString &defaultNotice) {
    QString label = trimBlanks(defaultNotice);
    const QString stored = trimBlanks(GetRegValue(profileKeyWord(), u"WE"_s));
    if (!stored.isEmpty())
        label = stored;
    if (trimBlanks(label).isEmpty())
        label = trimBlanks(defaultNotice);
    return label;
}

bool 升級處理(const QString &versionLabel) {
    // Before the service has named a newest version nothing is known to be due.
    const QString newest = trimBlanks(GetRegValue(profileKeyWord(), u"GR"_s));
    return !newest.isEmpty() && newest != labelVersion(versionLabel);
}

bool upToDate(const QString &versionLabel) {
    return labelVersion(versionLabel) == trimBlanks(GetRegValue(profileKeyWord(), u"GR"_s));
}

QString balanceMessage(const QString &prefix, const QString &balance) {
    return trimBlanks(prefix) + balance;
}

} // namespace notices
