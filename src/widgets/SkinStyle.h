#pragma once

#include <QProxyStyle>

/// The program's widget style: the platform's own, with the focus marked in the skin's way, as
/// classic desktop programs mark it. A push button that has the focus gets the skin's amber edge
/// and a dotted rectangle inside, in place of the style's blue outline; an item view's current
/// cell, a check box's caption and every other focus frame get the same dotted rectangle. A text
/// box, a drop-down and a date box with the focus get the amber edge in place of the blue one,
/// and so do a list, a folder tree and a text page with a frame.
/// The marks show whenever the control has the focus, so a window opened from the keyboard shows
/// where its keyboard starts.
class SkinStyle final : public QProxyStyle {
    Q_OBJECT
public:
    /// baseKey: the name of the style to draw everything else (e.g. "fusion").
    explicit SkinStyle(const QString &baseKey);

    /// Makes the application draw with this style (once; later calls change nothing).
    static void install();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};
