/*
 * Works out what the main window's message box costs, without widgets. count chains the helpers.
 * The name placeholder is filled for the first recipient, and characters are counted with the
 * signature. From that count come the messages per recipient and the over-one-message flag. The
 * total parts come from send::buttonMessages and send::partsNeeded. The button images and preview
 * tool tip follow from those results. The helpers keep no state between calls, so the window can
 * call one alone, as it does with effectiveText, topUpDue and previewToolTip.
 */
#include "MessageCounter.h"

#include "Text.h"

using namespace Qt::StringLiterals;

namespace {

// Characters as the user sees them: a character outside the basic plane is one, not two.
int characters(const QString &s) {
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A low surrogate right after a high one is skipped, so "a😀" (three UTF-16 units) counts
        // 2; a lone surrogate counts one.
        if (!(s.at(i).isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

QString leftCharacters(const QString &s, int count) {
    qsizetype end = 0;
    // Steps over whole characters, two units for a surrogate pair; a count past the end returns
    // the whole string, zero returns an empty one.
    for (int n = 0; end < s.size() && n < count; ++n) {
        end += (s.at(end).isHighSurrogate() && end + 1 < s.size() && s.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
    }
    return s.left(end);
}

bool isGb(const QString &edition) {
    return edition == u"GB2"_s;
}

} // namespace

MessageCounter::Result MessageCounter::count(const Input &input) {
    Result r;
    r.effectiveText = effectiveText(input.message, input.firstName);
    r.characters = characterCount(r.effectiveText, input.signatureOn, input.signature);
    r.messagesPerRecipient = messagesPerRecipient(r.characters, input.edition);
    // partsNeeded gets the raw message, not the effective text, because it fills each recipient's
    // own name; the signature goes in only when it is on.
    r.needed = partsNeeded(input.message, input.signatureOn ? input.signature : QString(),
                           input.edition, input.recipients, input.named);
    r.overOneMessage = r.characters > oneMessageLimit(input.edition);
    r.sendImage = (r.effectiveText.isEmpty() ? u"12_0_D"_s : u"12_1_D"_s) + input.resSuffix;
    const bool low = topUpDue(r.needed, r.effectiveText, input.balanceKnown, input.balance);
    r.topUpImage = (low ? u"03_1_D"_s : u"03_0_D"_s) + input.resSuffix;
    r.toolTip =
        previewToolTip(input.toolTipPrefix, r.effectiveText, input.signatureOn, input.signature);
    return r;
}

QString MessageCounter::effectiveText(const QString &message, const QString &firstName) {
    static const QString fullWidth = u"％％％"_s;
    static const QString ascii = u"%%%"_s;
    // Without either placeholder the message is returned as it is.
    if (!message.contains(fullWidth) && !message.contains(ascii))
        return message;
    const QString name = text::trimBlanks(firstName);
    QString effective = message;
    effective.replace(fullWidth, name);
    // A blank first name removes both placeholder forms.
    effective.replace(ascii, name);
    return effective;
}

int MessageCounter::characterCount(const QString &effectiveText, bool signatureOn,
                                   const QString &signature) {
    const QString trimmedSignature = text::trimBlanks(signature);
    const int signatureLength =
        signatureOn && !trimmedSignature.isEmpty() ? characters(trimmedSignature) + 1 : 0;
    // Line feeds cost nothing: "ab\ncd" with signature "XY" on gives 5 - 1 + 3 = 7.
    return characters(effectiveText) - int(effectiveText.count(u'\n')) + signatureLength;
}

int MessageCounter::oneMessageLimit(const QString &edition) {
    return isGb(edition) ? 65 : 70;
}

int MessageCounter::messagesPerRecipient(int characters, const QString &edition) {
    if (characters <= oneMessageLimit(edition))
        return 1;
    // Once over the limit, BIG5 packs 67 per message, not 70. So 71 BIG5 characters give (71 + 66)
    // / 67 = 2, and 66 GB2 characters give (66 + 64) / 65 = 2.
    const int perMessage = isGb(edition) ? 65 : 67;
    return (characters + perMessage - 1) / perMessage;
}

qint64 MessageCounter::partsNeeded(const QString &message, const QString &signature,
                                   const QString &edition, qint64 recipients,
                                   const std::function<std::vector<send::Recipient>()> &named) {
    // One recipient with number "0" and no name gives the parts a nameless recipient costs.
    const auto nameless = send::buttonMessages({{u"0"_s, {}}}, message, signature, {}, {});
    const qint64 namelessParts = send::partsNeeded(nameless, edition);
    // Without the callback or a placeholder in the raw message, every recipient costs the same.
    if (!named || (!message.contains(u"%%%"_s) && !message.contains(u"％％％"_s)))
        return recipients * namelessParts;
    const std::vector<send::OutgoingMessage> messages =
        send::buttonMessages(named(), message, signature, {}, {});
    return send::partsNeeded(messages, edition) +
           std::max<qint64>(0, recipients - qint64(messages.size())) * namelessParts;
}

bool MessageCounter::topUpDue(qint64 needed, const QString &effectiveText, bool balanceKnown,
                              double balance) {
    const bool due = needed > 0 && !effectiveText.isEmpty();
    // Needing exactly the balance already lights it: needed 10 against balance 10 is due.
    return balanceKnown && due && double(needed) >= balance;
}

QString MessageCounter::previewToolTip(const QString &prefix, const QString &effectiveText,
                                       bool signatureOn, const QString &signature) {
    QString preview = text::trimBlanks(effectiveText);
    const QString trimmedSignature = text::trimBlanks(signature);
    if (signatureOn && !trimmedSignature.isEmpty())
        preview += u' ' + trimmedSignature;
    // The 70-character cut applies to the preview only, not the prefix, and keeps surrogate pairs
    // whole.
    return prefix + leftCharacters(preview, 70);
}
