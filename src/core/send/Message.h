#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// One message of a batch as it goes to the service, and the rules that make it: the name
// placeholder, the signature, the schedule text, the character-set values, the counting of
// characters and message parts, and the characters the edition's code page cannot carry.
namespace send {

/// Which send request carries the message.
enum class Kind {
    Button = 0, ///< the send button: character-set values, blanks escaped as "+"
    FileRow = 1 ///< a row of an exchange file: no character-set values, blanks as %20
};

/// sms_auto, sms_mv and sms_yu of a button send.
struct CharacterSet {
    QString smsAuto;
    QString smsMv;
    QString smsYu;

    /// The values of the window's options: 1 auto, 2 forced to the edition, 3 the other script,
    /// anything else none.
    static CharacterSet forOption(int option, const QString &edition);
    bool operator==(const CharacterSet &) const = default;
};

/// Everything one send request needs besides the installation's values.
struct OutgoingMessage {
    Kind kind = Kind::Button;
    QString number;   ///< movetel
    QString name;     ///< the name parameter (the number when the row had no name)
    QString text;     ///< final text with Windows line ends, before escaping
    QString schedule; ///< bf: "" for at once
    CharacterSet characterSet;
    bool operator==(const OutgoingMessage &) const = default;
};

/// A recipient of a button send as the list holds it.
struct Recipient {
    QString number;
    QString name;
};

/// The characters a mobile number keeps: the digits 0 to 9 and "+". The recipient list drops
/// every other character as a number is typed or pasted.
bool isNumberCharacter(QChar c);

/// A number as the recipient list takes it when typed: its number characters, in order.
QString typedNumber(const QString &typed);

/// A number given as text outside the list (an argument, a line of a file), taken as the list
/// takes a typed one: "(02) 1234-5678" is 0212345678. Nothing when the text holds a letter (or a
/// digit of another script) or no digit: on a line nobody sees the number as it is taken, so a
/// letter is a mistake to report rather than a character to drop.
std::optional<QString> numberFromText(const QString &text);

/// The form of a number that tells repeats apart: its digits and "+" signs, so "0912-345 678"
/// and "0912345678" are one number; a number with neither is taken trimmed of blanks.
QString numberKey(const QString &number);

/// Recipients that share a number (numberKey). first[i] is the index of the first recipient with
/// the number of recipient i (i itself for the first one); repeats counts the others. Found in
/// one pass through a hash set, so a list of 100,000 recipients takes a moment.
struct SameNumbers {
    std::vector<std::size_t> first;
    std::size_t repeats = 0;
    bool isFirst(std::size_t i) const { return first[i] == i; }
};
SameNumbers sameNumbers(std::size_t count, const std::function<QString(std::size_t)> &numberAt);
SameNumbers sameNumbers(const std::vector<Recipient> &recipients);

/// A row of an exchange batch file.
struct FileRow {
    QString name;
    QString number;
    QString date;
    QString time;
    QString message;
};

/// The message of one recipient: every "％％％" and then "%%%" replaced by the trimmed name,
/// then a blank and the signature when the signature is not empty.
QString finalText(const QString &message, const QString &name, const QString &signature);

/// The messages of a button send: one per recipient with a number (trimmed), in order; the name
/// parameter falls back to the number. message and signature are trimmed here.
std::vector<OutgoingMessage> buttonMessages(const std::vector<Recipient> &recipients,
                                            const QString &message, const QString &signature,
                                            const QString &schedule,
                                            const CharacterSet &characterSet);

/// The message of an exchange-file row; rows without a number give none (the caller skips them).
bool fileRowMessage(const FileRow &row, OutgoingMessage *out);

/// bf of a scheduled send: the date in the edition's regional short form, a blank, HH:mm:ss.
QString scheduleText(const QDate &date, const QTime &time, const QString &edition);

/// Text with any line ends turned into Windows line ends, as the message box gives it.
QString windowsLineEnds(const QString &text);

/// What one message costs.
struct MessageCount {
    int characters = 0; ///< characters as the user sees them, line breaks not counted
    int parts = 0;      ///< messages the service takes for it
};

/// Counts a final text: one character per visible character (a character outside the basic
/// plane is one), line breaks not counted; one part up to 70 characters (65 in GB2), above that
/// 67 characters a part (65 in GB2), rounded up.
MessageCount count(const QString &finalText, const QString &edition);

/// Total parts of a batch.
qint64 partsNeeded(const std::vector<OutgoingMessage> &messages, const QString &edition);

/// The distinct characters of text that the edition's code page cannot carry (they would reach
/// the service as "?"), in the order they first appear.
QStringList uncarried(const QString &text, const QString &edition);

/// "😀 (U+1F600)" for each character, joined by ", ".
QString describeCharacters(const QStringList &characters);

} // namespace send
