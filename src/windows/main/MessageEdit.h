#pragma once

#include <QPlainTextEdit>

/// The message box: multi-line, at most a fixed number of characters (a line break counts as
/// two, carriage return and line feed, as the service receives it). Typing beyond the limit is
/// refused; pasted text and text committed by an input method are cut to what still fits.
class MessageEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maxLength = 335;

    explicit MessageEdit(QWidget *parent = nullptr);

    /// The text with carriage return and line feed at each line break.
    QString windowsText() const;
    /// Sets the text from one with any line ends, cut to the limit. Returns false when the text
    /// had to be cut, so the caller can tell the user.
    bool setWindowsText(const QString &text);
    /// Whether a text with any line ends fits the box whole.
    static bool fits(const QString &text);

    /// The edition whose code page the text must fit: characters it cannot carry are marked
    /// with a wavy red underline as they are typed.
    void setEdition(const QString &edition);

Q_SIGNALS:
    void hovered();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void markUncarried();
    int room() const;
    static int lengthOf(const QString &plain);
    static QString plainOf(const QString &text);

    QString m_edition;
};
