#include "Skin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef VOKA_HAVE_SKIN
#include "SkinResources.h"
#endif

using namespace Qt::StringLiterals;

namespace skin {
namespace {

QString resourcePath(const QString &name) {
#ifdef VOKA_HAVE_SKIN
    static const bool loaded = (initSkinResources(), true);
    Q_UNUSED(loaded);
#endif
    return u":/skin/"_s + name;
}

} // namespace

bool exists(const QString &name) {
    return QFile::exists(resourcePath(name));
}

namespace {

// Drawn skin images are kept in the user's cache folder, so that a start draws none of them
// again: drawing one means laying out its captions, and that loads the bold CJK font faces.
// The file name holds the image's name, the pixel ratio, the Qt version and a digest of the
// drawing and of the installed fonts (fontStamp), so a changed drawing, other fonts or another Qt
// get files of their own.
QString cacheFolder() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    return (cache.isEmpty() ? QDir::homePath() + u"/.cache"_s : cache) + u"/voka/skin"_s;
}

QString userFolder(const char *variable, const QString &fallback) {
    const QString folder = qEnvironmentVariable(variable);
    return folder.isEmpty() ? QDir::homePath() + fallback : folder;
}

// The installed fonts and the font settings, as the modification times of fontconfig's settings
// and caches and of the font folders: installing or removing a font, or changing which font is
// chosen, changes one of them (fontconfig itself rebuilds its caches by the same times). A kept
// image's captions were laid out with the fonts of its day, so other fonts get another file.
// A dozen stat calls, no font loaded.
QByteArray fontStamp() {
    const QString paths[] = {
        u"/etc/fonts"_s,
        u"/etc/fonts/conf.d"_s,
        u"/etc/fonts/fonts.conf"_s,
        u"/etc/fonts/local.conf"_s,
        u"/var/cache/fontconfig"_s,
        u"/usr/share/fonts"_s,
        u"/usr/local/share/fonts"_s,
        userFolder("XDG_CACHE_HOME", u"/.cache"_s) + u"/fontconfig"_s,
        userFolder("XDG_CONFIG_HOME", u"/.config"_s) + u"/fontconfig"_s,
        userFolder("XDG_DATA_HOME", u"/.local/share"_s) + u"/fonts"_s,
        QDir::homePath() + u"/.fonts"_s,
        QDir::homePath() + u"/.fonts.conf"_s,
    };
    QByteArray stamp = qgetenv("FONTCONFIG_FILE") + '\n' + qgetenv("FONTCONFIG_PATH");
    for (const QString &path : paths) {
        struct stat info {};
        stamp += '\n';
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            stamp += QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qint64(info.st_mtim.tv_nsec)) + '/' +
                     QByteArray::number(quint64(info.st_ino));
        }
    }
    return stamp;
}

QString cacheName(const QString &name, qreal ratio) {
    return name + u'@' + QString::number(ratio) + u'-';
}

QString cachePath(const QString &name, qreal ratio, const QByteArray &svg) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(svg);
    hash.addData(fontStamp());
    const QByteArray digest = hash.result().toHex();
    return cacheFolder() + u'/' + cacheName(name, ratio) + QString::fromLatin1(qVersion()) + u'-' +
           QString::fromLatin1(digest.left(16)) + u".raw"_s;
}

// Removes the image's files kept for other drawings, fonts or Qt versions at the same ratio:
// they would never be read again.
void removeStale(const QString &name, qreal ratio, const QString &kept) {
    QDir folder(cacheFolder());
    const QStringList stale = folder.entryList({cacheName(name, ratio) + u"*.raw"_s}, QDir::Files);
    for (const QString &file : stale) {
        if (folder.filePath(file) != kept)
            folder.remove(file);
    }
}

// A cached image: "VOKASKIN", width and height (32 bits each, this machine's byte order), then
// the premultiplied ARGB pixels row by row.
constexpr char cacheMagic[8] = {'V', 'O', 'K', 'A', 'S', 'K', 'I', 'N'};
constexpr qsizetype cacheHeader = sizeof cacheMagic + 2 * sizeof(quint32);

QImage readCached(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < cacheHeader)
        return {};
    const QByteArray header = file.read(cacheHeader);
    if (header.size() != cacheHeader || !header.startsWith(QByteArrayView(cacheMagic, 8)))
        return {};
    quint32 width = 0;
    quint32 height = 0;
    std::memcpy(&width, header.constData() + 8, sizeof width);
    std::memcpy(&height, header.constData() + 12, sizeof height);
    if (width == 0 || height == 0 || width > 8192 || height > 8192 ||
        file.size() != cacheHeader + qint64(width) * height * 4)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4)
        return {};
    const qint64 bytes = qint64(width) * height * 4;
    if (file.read(reinterpret_cast<char *>(image.bits()), bytes) != bytes)
        return {};
    return image;
}

// Best effort: an image that cannot be kept is drawn again at the next start.
void writeCached(const QString &path, const QImage &image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied ||
        image.bytesPerLine() != qsizetype(image.width()) * 4)
        return;
    if (!QDir().mkpath(cacheFolder()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const quint32 size[2] = {quint32(image.width()), quint32(image.height())};
    file.write(cacheMagic, sizeof cacheMagic);
    file.write(reinterpret_cast<const char *>(size), sizeof size);
    file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    file.commit();
}

qreal pixelRatio() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QImage draw(const QByteArray &svg) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const qreal ratio = pixelRatio();
    const QSize size = renderer.defaultSize();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

QByteArray drawing(const QString &name) {
    QFile source(resourcePath(name));
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

} // namespace

QString keptImagePath(const QString &name) {
    const QByteArray svg = drawing(name);
    return svg.isEmpty() ? QString() : cachePath(name, pixelRatio(), svg);
}

bool pressesButton(const QKeyEvent *event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    return plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

QPixmap pixmap(const QString &name) {
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QByteArray svg = drawing(name);
    if (svg.isEmpty()) {
        std::fprintf(stderr, "voka: skin image %s is missing\n", qPrintable(name));
        return {};
    }
    const qreal ratio = pixelRatio();
    const QString kept = cachePath(name, ratio, svg);
    QImage image = readCached(kept);
    if (!image.isNull()) {
        image.setDevicePixelRatio(ratio);
    } else {
        image = draw(svg);
        if (image.isNull()) {
            std::fprintf(stderr, "voka: skin image %s is missing\n", qPrintable(name));
            return {};
        }
        writeCached(kept, image);
        removeStale(name, ratio, kept);
    }
    const QPixmap drawn = QPixmap::fromImage(std::move(image));
    cache.insert(name, drawn);
    return drawn;
}

QString hoverName(const QString &baseName) {
    const qsizetype at = baseName.lastIndexOf(u"_D"_s);
    if (at < 0)
        return baseName;
    QString hover = baseName;
    hover[at + 1] = u'U';
    return hover;
}

} // namespace skin

SkinButton::SkinButton(QWidget *parent)
    : QLabel(parent) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SkinButton::setImage(const QString &name) {
    m_image = name;
    const QPixmap image = skin::pixmap(name);
    setPixmap(image);
    if (!image.isNull())
        resize(image.deviceIndependentSize().toSize());
}

void SkinButton::mouseMoveEvent(QMouseEvent *event) {
    Q_EMIT hovered();
    QLabel::mouseMoveEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent *event) {
    if (!skin::pressesButton(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        Q_EMIT clicked();
    event->accept();
}

void SkinButton::focusInEvent(QFocusEvent *event) {
    QLabel::focusInEvent(event);
    update();
    Q_EMIT focused();
}

void SkinButton::focusOutEvent(QFocusEvent *event) {
    QLabel::focusOutEvent(event);
    update();
}

void SkinButton::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The skin's light amber on its dark rim, so the ring shows on dark buttons and light ones.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min(ring.width(), ring.height()) / 4;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x07, 0x25, 0x33), 3.5));
    painter.drawRoundedRect(ring, radius, radius);
    painter.setPen(QPen(QColor(0xFF, 0xD2, 0x7F), 2.0));
    painter.drawRoundedRect(ring, radius, radius);
}

void SkinButton::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void SkinButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && event->button() == Qt::LeftButton && inside) {
        m_pressed = false;
        Q_EMIT clicked();
        return;
    }
    m_pressed = false;
}

void SkinSet::add(int number, SkinButton *button) {
    m_buttons.insert(number, button);
}

void SkinSet::setBase(int number, const QString &baseName) {
    // Counts change many times a second during a send; an image already shown is not reloaded.
    const bool unchanged = m_base.value(number) == baseName && m_shown.value(number) == baseName;
    m_base.insert(number, baseName);
    if (!unchanged)
        show(number, baseName);
}

void SkinSet::show(int number, const QString &name) {
    m_shown.insert(number, name);
    if (SkinButton *button = m_buttons.value(number))
        button->setImage(name);
}

void SkinSet::CIMAG() {
    for (auto it = m_base.cbegin(); it != m_base.cend(); ++it) {
        if (m_shown.value(it.key()) != it.value())
            show(it.key(), it.value());
    }
}

void SkinSet::hover(int number) {
    CIMAG();
    show(number, skin::hoverName(m_base.value(number)));
}
