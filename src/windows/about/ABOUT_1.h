#pragma once

#include "SkinnedWindow.h"

class QLabel;
class QPlainTextEdit;

/// The about box: a page of text about the program from section "ABOUT" of the language file,
/// over its own background. Closes on Escape, on its close label and when the user clicks
/// outside it; deletes itself then.
class ABOUT_1 final : public SkinnedWindow {
    Q_OBJECT
public:
    explicit ABOUT_1(QWidget *parent = nullptr);

    /// Shows the single about box (made and loaded when there is none) over the main window.
    static ABOUT_1 *open(QWidget *mainWindow);

    /// The load handler: the page, the window outline, the background.
    void Form_Load();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *Text1 = nullptr; // the page
    QLabel *Label1 = nullptr;        // closes the box
};
