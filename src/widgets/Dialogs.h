#pragma once

#include <QString>

#include <functional>

class QWidget;

// Message boxes of every window go through here, so tests can see what the user would be told
// and give the answer a user would.
namespace dialogs {

enum class Kind { Message, Question };

/// What a replacement handler is given; its return value answers a question (true = Yes).
struct Request {
    Kind kind;
    QString text;
    QString title;
};
using Handler = std::function<bool(const Request &)>;

/// A message box with an OK button.
void message(QWidget *parent, const QString &text, const QString &title = {});

/// A Yes/No question with the question icon; No is the default button. True for Yes.
bool askYesNo(QWidget *parent, const QString &text, const QString &title);

/// Replaces the real boxes (tests); an empty handler brings them back.
void setHandler(Handler handler);

/// The program is ending (SIGTERM): every dialog that is open is closed as its Escape would
/// close it, so the event loop each one runs returns, and so is every dialog shown from now on;
/// message() returns at once and askYesNo() answers No. Code that waits in a box's event loop
/// thus unwinds, and the windows under it can be closed once it has.
void endAll();

/// Whether endAll() was called.
bool ending();

} // namespace dialogs
