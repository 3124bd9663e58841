#pragma once

#include <QObject>

class QContextMenuEvent;
class QDropEvent;
class QKeyEvent;
class QWidget;

/// Replaces ASCII punctuation by the edition's full-width character (punctuation::substitute)
/// as it enters a text box: typed keys, input-method text, pasted text (shortcut, context menu,
/// middle button) and text dropped from elsewhere. Text put into the box by the program is left
/// as it is. The edition is read from the shared values at each edit.
class PunctuationFilter final : public QObject {
    Q_OBJECT
public:
    /// Attaches a filter to a QLineEdit, QPlainTextEdit or QTextEdit; the box owns it. Returns
    /// nullptr for any other widget.
    static PunctuationFilter *attach(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PunctuationFilter(QWidget *editor);

    bool retypeKey(QObject *watched, QKeyEvent *event);
    void insert(const QString &text);
    void pasteFrom(int clipboardMode);
    bool showContextMenu(QContextMenuEvent *event);
    bool drop(QObject *watched, QDropEvent *event);
    bool readOnly() const;

    QWidget *m_editor;
};
