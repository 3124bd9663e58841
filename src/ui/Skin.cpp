/*
 * Loads skin images from SVG resources as cached pixmaps and builds buttons and button groups on
 * them. pixmap renders each named image once at the screen's pixel ratio and keeps it for the
 * program's life. SkinButton is a label showing one image that emits clicked for left-button
 * clicks and for Space or Enter, and draws a focus ring. SkinSet maps button numbers to a base
 * image name and the name actually shown, so hover can swap one button to its hover image while
 * putting the others back, and setBase skips reloading an image already shown.
 */
#include "Skin.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>

#ifdef VOKA_HAVE_SKIN
#include "SkinResources.h"
#endif

using namespace Qt::StringLiterals;

namespace skin {
namespace {

QString resourcePath(const QString &name) {
#ifdef VOKA_HAVE_SKIN
    // The static initialiser registers the built-in resources once, on first use, before any path
    // under :/skin/ is looked up.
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
    // Keyed by name only: each image is rendered once, at the pixel ratio in effect on its first
    // request.
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QSvgRenderer renderer(resourcePath(name));
    // A missing image returns a null pixmap and is not cached, so each later request tries again
    // and reports again.
    if (!renderer.isValid()) {
        std::fprintf(stderr, "voka: skin image %s is missing\n", qPrintable(name));
        return {};
    }
    // Without an application object the ratio is 1. Example: a 40x20 image at ratio 2 becomes an
    // 80x40 pixmap that still lays out as 40x20.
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
    // Example: "send_D" becomes "send_U"; only the last "_D" changes, and a name without one is
    // its own hover image.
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
    // Mouse tracking delivers move events without a pressed button, which is what hovered reports.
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
    // Keypad counts as no modifier, so the keypad's Enter presses too.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A held key presses the button once, as holding the mouse button does.
        if (!event->isAutoRepeat())
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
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

// The ring is drawn over the label's image. Example: a 40x20 button gives a 37x17 ring with corner
// radius 17 / 4 = 4.25.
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

// Only a left press arms the click; the base class is not called, so the label does no press
// handling of its own.
void SkinButton::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void SkinButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    // A left release inside after a left press is required, so dragging off before releasing
    // cancels the click.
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

// Example: setBase(3, "a_D") shows a_D and a hover shows a_U; a later setBase(3, "a_D") finds the
// base equal but the shown name different, so a_D is restored.
void SkinSet::setBase(int number, const QString &baseName) {
    // Counts change many times a second during a send; an image already shown is not reloaded.
    const bool unchanged = m_base.value(number) == baseName && m_shown.value(number) == baseName;
    m_base.insert(number, baseName);
    if (!unchanged)
        show(number, baseName);
}

// The name is recorded even when no button has this number.
void SkinSet::show(int number, const QString &name) {
    m_shown.insert(number, name);
    if (SkinButton *button = m_buttons.value(number))
        button->setImage(name);
}

// Puts every button back on its base image, skipping those already showing it.
void SkinSet::CIMAG() {
    for (auto it = m_base.cbegin(); it != m_base.cend(); ++it) {
        if (m_shown.value(it.key()) != it.value())
            show(it.key(), it.value());
    }
}

// The other buttons leave their hover images first, so only this button keeps one.
void SkinSet::hover(int number) {
    CIMAG();
    show(number, skin::hoverName(m_base.value(number)));
}
