#include "Browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace browser {
namespace {
std::function<bool(const QString &)> &opener() {
    static std::function<bool(const QString &)> o;
    return o;
}
} // namespace

bool open(const QString &address) {
    if (opener())
        return opener()(address);
    const bool web = address.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
    const QUrl url = web ? QUrl::fromEncoded(address.toLatin1(), QUrl::TolerantMode)
                         : QUrl::fromLocalFile(address);
    return QDesktopServices::openUrl(url);
}

void setOpener(std::function<bool(const QString &)> o) {
    opener() = std::move(o);
}

} // namespace browser
