#include "Browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace browser {
namespace {

std::function<bool(const QString &)> &opener() {
    static std::function<bool(const QString &)> o;
    return o;
}

bool isWeb(const QString &address) {
    return address.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

// The address as the desktop takes it: a web address byte for byte, a local file as a file URL.
QUrl urlOf(const QString &address) {
    if (isWeb(address))
        return QUrl::fromEncoded(address.toLatin1(), QUrl::TolerantMode);
    // A local page may name a part of itself after "#" (the help page's part of an edition).
    QString path = address;
    QString part;
    const qsizetype hash = address.lastIndexOf(u'#');
    if (hash > 0 && !QFileInfo::exists(address) && QFileInfo::exists(address.left(hash))) {
        path = address.left(hash);
        part = address.mid(hash + 1);
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!part.isEmpty())
        url.setFragment(part);
    return url;
}

// Hands the address to the desktop. False when nothing could be started; onFailure runs later
// when what was started says it could not open the address (xdg-open runs, the browser it
// chose refuses or is missing). The desktop's own call says nothing of that, so xdg-open is
// run here where there is one, and its exit status is heard.
bool launch(const QString &address, const std::function<void()> &onFailure) {
    const QUrl url = urlOf(address);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        // No parent: a browser that xdg-open keeps in the foreground outlives this program, and
        // a QProcess deleted at the end would kill it. It is deleted once it has ended.
        auto *process = new QProcess();
        process->setProgram(xdgOpen);
        process->setArguments(
            {isWeb(address) ? address : QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded))});
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, qApp,
                         [process, onFailure](int code, QProcess::ExitStatus status) {
                             process->deleteLater();
                             if ((status != QProcess::NormalExit || code != 0) && onFailure)
                                 onFailure();
                         });
        process->start();
        if (process->waitForStarted())
            return true;
        delete process;
        return false;
    }
#else
    Q_UNUSED(onFailure)
#endif
    return QDesktopServices::openUrl(url);
}

void showAddress(QWidget *parent, const QString &address, const QString &explanation) {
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
}

} // namespace

bool open(const QString &address) {
    if (opener())
        return opener()(address);
    return launch(address, {});
}

bool openOrShow(QWidget *parent, const QString &address, const QString &explanation) {
    if (opener()) {
        if (opener()(address))
            return true;
        showAddress(parent, address, explanation);
        return false;
    }
    const QPointer<QWidget> window = parent;
    const bool started = launch(address, [window, address, explanation] {
        // The window that asked may have closed meanwhile; the address is shown all the same.
        showAddress(window, address, explanation);
    });
    if (started)
        return true;
    showAddress(parent, address, explanation);
    return false;
}

void setOpener(std::function<bool(const QString &)> o) {
    opener() = std::move(o);
}

} // namespace browser
