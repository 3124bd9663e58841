#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

/// Replaces ASCII punctuation by the edition's full-width character (punctuation::substitute)
/// as the user types it into a text box: typed keys and the text an input method commits.
/// Pasted and dropped text, and text put into the box by the program, are left as they are, so
/// a link, a time or a decimal copied from elsewhere keeps its points, colons and slashes. The
/// edition is read from the shared values at each key.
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
};
