#pragma once

#include <QObject>
#include <QString>

class QContextMenuEvent;
class QDropEvent;
class QKeyEvent;
class QLineEdit;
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

    // A line edit's text and selection when its context menu opened.
    struct EditPoint {
        QString text;
        int start = 0;
        int selected = 0;
    };

    bool retypeKey(QObject *watched, QKeyEvent *event);
    void insert(const QString &text);
    void pasteFrom(int clipboardMode);
    bool showContextMenu(QContextMenuEvent *event);
    void convertPaste(QLineEdit *line, const EditPoint &before);
    bool drop(QObject *watched, QDropEvent *event);
    bool readOnly() const;

    QWidget *m_editor;
};
