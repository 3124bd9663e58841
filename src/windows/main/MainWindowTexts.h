#pragma once

#include "LanguageFile.h"
#include "SharedValues.h"
#include "Text.h"

#include <QString>

// Short texts and looks of the main window that its source files share.
namespace mainwindow {

/// A short text in the edition's script, for the few messages the language file has no key for.
inline QString editionText(const QString &traditional, const QString &simplified) {
    return shared().gEdition == u"GB2" ? simplified : traditional;
}

/// Keys of the send section of the language file: send results, stops, kept rows, the outbox's
/// faults and the numbers on more than one row.
constexpr int kSendTexts = 36;

/// The texts of the send section, read afresh (the edition may have changed).
inline QStringList sendTexts() {
    return language::uvag(QStringLiteral("SEND"), kSendTexts);
}

/// The program's name as the edition's users know it: the main window's title and the title of
/// every message box.
inline QString displayName() {
    return editionText(QStringLiteral("voka 簡訊發送系統"), QStringLiteral("voka 短信发送系统"));
}

/// The message box keeps its pink look through its own style sheet: a palette colour set beside
/// a style sheet is overridden by it. The keyboard's focus shows as the skin's amber edge, as on
/// the other boxes.
inline QString messageBoxStyle(bool overOneMessage) {
    return QStringLiteral(
               "QPlainTextEdit { border: 1px solid #9fb7c9; border-radius: 3px; background: %1; }"
               " QPlainTextEdit:focus { border-color: #f4a73b; }")
        .arg(overOneMessage ? QStringLiteral("#ffc0ff") : QStringLiteral("palette(base)"));
}

/// A tool tip followed by the keys that do the same, in full-width brackets after Chinese text.
inline QString withShortcut(const QString &tip, const QString &keys) {
    return text::trimBlanks(tip) + u'\uFF08' + keys + u'\uFF09';
}

/// Each window the main window opens takes its title from the tool tip of what opens it, so the
/// window list and Alt+Tab tell them apart. Returns the window (nullptr stays nullptr).
template <class W> W *titled(W *window, const QString &title) {
    if (window)
        window->setWindowTitle(text::trimBlanks(title));
    return window;
}

} // namespace mainwindow
