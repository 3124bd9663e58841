#include "SkinStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace {

// The skin's amber, which marks the keyboard's focus on its buttons, links and lists, and the
// dark blue of its captions, which stands out on light buttons and white lists alike.
const QColor amber(0xF4, 0xA7, 0x3B);
const QColor ink(0x23, 0x38, 0x4D);

// A dotted rectangle just inside r, one pixel of dots and one of gaps at any scale.
void drawDottedRect(QPainter *painter, const QRect &r) {
    if (r.width() < 3 || r.height() < 3)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ink, 1, Qt::CustomDashLine);
    pen.setDashPattern({1, 1});
    pen.setCosmetic(false);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

// The amber edge of a control with the focus, just inside r.
void drawAmberEdge(QPainter *painter, const QRect &r) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(amber, 2));
    painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 2.5, 2.5);
    painter->restore();
}

// Draws a complex control as it looks without the focus (no blue edge), then the amber edge.
template <typename Option>
bool drawWithAmberEdge(const QProxyStyle *style, QStyle::ComplexControl control,
                       const QStyleOptionComplex *option, QPainter *painter,
                       const QWidget *widget) {
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (!typed)
        return false;
    Option plain(*typed);
    plain.state &= ~QStyle::State_HasFocus;
    style->QProxyStyle::drawComplexControl(control, &plain, painter, widget);
    drawAmberEdge(painter, option->rect);
    return true;
}

// Draws a primitive as it looks without the focus. The option is copied as its own type (a
// frame's, a button's) when it is one, so that the base style still finds what it casts to.
template <typename Option>
void drawWithoutFocus(const QProxyStyle *style, QStyle::PrimitiveElement element,
                      const QStyleOption *option, QPainter *painter, const QWidget *widget) {
    const auto plainDraw = [&](auto plain) {
        plain.state &= ~QStyle::State_HasFocus;
        style->QProxyStyle::drawPrimitive(element, &plain, painter, widget);
    };
    if (const auto *typed = qstyleoption_cast<const Option *>(option))
        plainDraw(Option(*typed));
    else
        plainDraw(QStyleOption(*option));
}

} // namespace

SkinStyle::SkinStyle(const QString &baseKey)
    : QProxyStyle(baseKey) {
    setObjectName(u"voka-skin"_s);
}

void SkinStyle::install() {
    if (qobject_cast<SkinStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new SkinStyle(QApplication::style()->name()));
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const {
    if (element == CE_ShapedFrame && (option->state & State_HasFocus) &&
        qobject_cast<const QAbstractScrollArea *>(widget)) {
        // A list, a folder tree or a text page with the focus: its frame, then the amber edge.
        QProxyStyle::drawControl(element, option, painter, widget);
        drawAmberEdge(painter, option->rect);
        return;
    }
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The button as it looks without the focus and without the base style's blue outline of a
    // default button, then the skin's marks over it: a default button has a dark edge, the
    // button with the focus the amber edge and the dotted rectangle.
    QStyleOptionButton plain(*button);
    plain.state &= ~State_HasFocus;
    plain.features &= ~QStyleOptionButton::DefaultButton;
    QProxyStyle::drawControl(element, &plain, painter, widget);
    const bool isDefault =
        (button->features & QStyleOptionButton::DefaultButton) && (button->state & State_Enabled);
    const bool hasFocus = button->state & State_HasFocus;
    if (!isDefault && !hasFocus)
        return;
    if (hasFocus) {
        drawAmberEdge(painter, button->rect);
    } else {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ink, 2));
        painter->drawRoundedRect(QRectF(button->rect).adjusted(1, 1, -1, -1), 2.5, 2.5);
        painter->restore();
    }
    if (hasFocus)
        drawDottedRect(painter, button->rect.adjusted(3, 3, -3, -3));
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                              QPainter *painter, const QWidget *widget) const {
    if (element == PE_FrameFocusRect) {
        drawDottedRect(painter, option->rect);
        return;
    }
    if (element == PE_FrameLineEdit && (option->state & State_HasFocus)) {
        // A text box's edge: the usual one, then the amber one over it.
        drawWithoutFocus<QStyleOptionFrame>(this, element, option, painter, widget);
        drawAmberEdge(painter, option->rect);
        return;
    }
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
        // The box or circle keeps its usual edge; the dotted frame round the caption marks it.
        drawWithoutFocus<QStyleOptionButton>(this, element, option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const {
    if (option->state & State_HasFocus) {
        if (control == CC_ComboBox &&
            drawWithAmberEdge<QStyleOptionComboBox>(this, control, option, painter, widget))
            return;
        if (control == CC_SpinBox &&
            drawWithAmberEdge<QStyleOptionSpinBox>(this, control, option, painter, widget))
            return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
