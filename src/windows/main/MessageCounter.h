#pragma once

#include "Message.h"

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

/// The counting behind the main window's message box: the effective text (name placeholder
/// filled for the first recipient), its character count with the signature, the messages one
/// recipient costs, the total the send needs, and the looks that follow from them. No widgets:
/// the main window feeds it the values of its controls and shows the result.
class MessageCounter {
public:
    struct Input {
        QString message;   ///< Text2
        QString firstName; ///< name of recipient row 1
        bool signatureOn = false;
        QString signature;     ///< Combo1
        QString edition;       ///< "BIG5" or "GB2"
        qint64 recipients = 0; ///< Label14
        /// The ticked recipients with a number; asked only when the text names them.
        std::function<std::vector<send::Recipient>()> named;
        double balance = 0;       ///< Label13 as a number
        bool balanceKnown = true; ///< stored or fetched at least once
        QString resSuffix;        ///< bitmap suffix of the edition
        QString toolTipPrefix;    ///< "5UA" text 29
    };

    struct Result {
        QString effectiveText; ///< Label17
        int characters = 0;    ///< Label5
        int messagesPerRecipient = 0;
        qint64 needed = 0;           ///< Label15 (partsNeeded)
        bool overOneMessage = false; ///< the text no longer fits in one message
        QString sendImage;           ///< resting image of the send button
        QString topUpImage;          ///< resting image of the top-up button
        QString toolTip;             ///< preview tool tip of Text2
    };

    /// Label5 while the text fits in one message, and when it does not.
    static constexpr QRgb withinColour = 0xFFE0E0E0;
    static constexpr QRgb overColour = 0xFFFF0000;
    /// Text2 background when the text does not fit in one message.
    static constexpr QRgb overBackground = 0xFFFFC0FF;

    /// Everything at once.
    static Result count(const Input &input);

    /// The message with every "％％％" and "%%%" replaced by the trimmed name.
    static QString effectiveText(const QString &message, const QString &firstName);

    /// RNYG: characters of the effective text without line feeds, plus the trimmed signature's
    /// length and 1 for the separating blank when the signature is on and not empty. A character
    /// is one text character, whatever its size in bytes.
    static int characterCount(const QString &effectiveText, bool signatureOn,
                              const QString &signature);

    /// Characters one message holds in an edition (70 in BIG5, 65 in GB2).
    static int oneMessageLimit(const QString &edition);

    /// 1 up to one message's worth of characters; above that 67 characters per message in BIG5,
    /// 65 in GB2, rounded up.
    static int messagesPerRecipient(int characters, const QString &edition);

    /// Label15: the exact parts a send needs. Each name put in the placeholder counts with its
    /// own length; without a placeholder every message is the same, so one is counted for all. A
    /// ticked recipient that named() does not give counts as one without a name.
    static qint64 partsNeeded(const QString &message, const QString &signature,
                              const QString &edition, qint64 recipients,
                              const std::function<std::vector<send::Recipient>()> &named);

    /// The top-up button lights when the send would use up the balance; nothing due (no text or
    /// nobody to send to), or a balance never fetched, is no reason to top up.
    static bool topUpDue(qint64 needed, const QString &effectiveText, bool balanceKnown,
                         double balance);

    /// TGRSB: the prefix and the first 70 characters of the trimmed effective text, followed by a
    /// blank and the trimmed signature when the signature is on and not empty.
    static QString previewToolTip(const QString &prefix, const QString &effectiveText,
                                  bool signatureOn, const QString &signature);
};
