/*
 * Opens addresses with the desktop's handler, unless setOpener has installed another opener, which
 * then gets every address instead. Web addresses are handed over from their Latin-1 bytes in
 * tolerant mode; anything else is taken as a local file path, with an optional '#' part.
 * openOrShow falls back to a modal dialog that shows the address selected in a read-only field, so
 * the user can copy it.
 */
#include "Browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace browser {
namespace {
std::function<bool(const QString &)> &opener() {
    // Empty until setOpener is called; assigning an empty function restores the desktop handler.
    static std::function<bool(const QString &)> o;
    return o;
}
} // namespace

bool open(const QString &address) {
    if (opener())
        return opener()(address);
    const bool web = address.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
    if (web)
        return QDesktopServices::openUrl(QUrl::fromEncoded(address.toLatin1(), QUrl::TolerantMode));
    // A local page may name a part of itself after "#" (the help page's part of an edition).
    QString path = address;
    QString part;
    const qsizetype hash = address.lastIndexOf(u'#');
    // The '#' is split off only when the whole string is no existing file but the part before it
    // is: with help.htm present, "help.htm#part" opens help.htm with the fragment "part". A
    // leading '#' (hash 0) never splits.
    if (hash > 0 && !QFileInfo::exists(address) && QFileInfo::exists(address.left(hash))) {
        path = address.left(hash);
        part = address.mid(hash + 1);
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!part.isEmpty())
        url.setFragment(part);
    return QDesktopServices::openUrl(url);
}

bool openOrShow(QWidget *parent, const QString &address, const QString &explanation) {
    if (open(address))
        return true;
    QDialog box(parent);
    box.setObjectName(QStringLiteral("addressBox"));
    box.setWindowTitle(QApplication::applicationDisplayName());
    auto *layout = new QVBoxLayout(&box);
    if (!explanation.isEmpty()) {
        auto *label = new QLabel(explanation, &box);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *field = new QLineEdit(address, &box);
    field->setObjectName(QStringLiteral("address"));
    field->setReadOnly(true);
    field->setMinimumWidth(460);
    field->selectAll();
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    field->setFocus();
    box.exec();
    // False even after the dialog closes, so callers know no browser or program was opened.
    return false;
}

void setOpener(std::function<bool(const QString &)> o) {
    opener() = std::move(o);
}

} // namespace browser
