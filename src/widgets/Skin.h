#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QString>

class QKeyEvent;

// Skin images by resource name ("12_1_D", "1028", "102_BIG5"), buttons drawn from them, and the
// per-window table of which image each button rests on and which it shows.
namespace skin {

/// The image of a resource name at its own size; a null pixmap (and a warning) when missing.
QPixmap pixmap(const QString &name);

/// Where the drawn image of a resource name is kept between runs, at the screen's pixel ratio:
/// a file in $XDG_CACHE_HOME/voka/skin (else ~/.cache/voka/skin). "" when there is no such image.
QString keptImagePath(const QString &name);

/// Whether a resource of that name exists.
bool exists(const QString &name);

/// The hover image of a resting image name: "_D" becomes "_U", the edition suffix stays
/// ("10_0_D_GB" gives "10_0_U_GB", "07_D" gives "07_U").
QString hoverName(const QString &baseName);

/// Whether a key press presses a drawn button that has the focus, as a click does: Space,
/// Enter or Return without modifiers. A held key presses it once, as holding the mouse does.
bool pressesButton(const QKeyEvent *event);

} // namespace skin

/// A button drawn entirely by its image. It lights up through SkinSet when the mouse is over it.
/// It takes the focus from Tab (a click leaves the focus where the user was typing), shows it
/// with a ring drawn round the image, and Space or Enter press it as a click does.
class SkinButton : public QLabel {
    Q_OBJECT
public:
    explicit SkinButton(QWidget *parent = nullptr);

    /// Shows the image of a resource name (and takes its size).
    void setImage(const QString &name);
    QString image() const { return m_image; }

Q_SIGNALS:
    void clicked();
    void hovered();
    /// The button took the keyboard focus (the window lights it as the mouse would).
    void focused();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_image;
    bool m_pressed = false;
};

/// The two name tables of a window's skin buttons, indexed by button number: the resting image
/// for the button's current state, and the image now shown.
class SkinSet {
public:
    void add(int number, SkinButton *button);

    /// Sets the resting image of a button and shows it.
    void setBase(int number, const QString &baseName);
    QString base(int number) const { return m_base.value(number); }
    QString shown(int number) const { return m_shown.value(number); }

    /// Shows another image on a button without changing its resting image.
    void show(int number, const QString &name);

    /// CIMAG: every button that does not show its resting image goes back to it.
    void CIMAG();

    /// The mouse is over a button: restore the others, then light this one.
    void hover(int number);

private:
    QHash<int, SkinButton *> m_buttons;
    QHash<int, QString> m_base;
    QHash<int, QString> m_shown;
};
