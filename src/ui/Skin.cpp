#include "Skin.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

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

QPixmap pixmap(const QString &name) {
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "voka: skin image %s is missing\n", qPrintable(name));
        return {};
    }
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize size = renderer.defaultSize();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    cache.insert(name, image);
    return image;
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
