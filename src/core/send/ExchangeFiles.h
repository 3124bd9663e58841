#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// Files that another program leaves in the exchange folder for the client: recipients, a message,
// the user's own data, or a batch of complete messages. Each is named program name + suffix,
// written in the edition's code page, taken once (moved out of the folder before it is read, so
// it is never read twice) and deleted. A reader that cannot use a file gives up quietly, except
// the batch readers, which tell the user why nothing was sent.
namespace exchange {

/// One message of a batch file: name, number, date, time, text.
struct FileRow {
    QString name;
    QString number;
    QString date;
    QString time;
    QString message;
    /// The line as it stood in the file (its code page, without the line end): a row kept for
    /// later is written back exactly as it came.
    QByteArray raw;
};

/// The user's own data from the user file.
struct UserData {
    QString name;
    QString address;
    QString mobile;
};

/// A number read from a file regains the leading "0" a spreadsheet took away: when its value is
/// not 0 and it starts with "9".
QString withLeadingZero(const QString &number);

/// Splits text into fields by commas and line ends; a field in double quotes keeps its commas;
/// blanks around a field are dropped.
QStringList commaFields(const QString &text);

/// Recipients of a RUN.TXT text: (name, number) per field; a field without a blank is a number
/// without a name.
QList<QPair<QString, QString>> parseRecipients(const QString &text);

/// The message of an SB.TXT text: its first field, or nothing when that is empty.
std::optional<QString> parseMessage(const QString &text);

/// The user data of a USER.TXT text: the last line with name, address and number all present.
std::optional<UserData> parseUser(const QString &text);

/// The messages of a batch text; fields split by separator (a blank or a tab), the fifth field
/// being the rest of the line. Lines without a number or a text are left out.
std::vector<FileRow> parseBatch(const QString &text, QChar separator);

/// The messages of a batch file's bytes in the edition's code page, each row with its line's
/// original bytes.
std::vector<FileRow> parseBatch(const QByteArray &bytes, const QString &edition, QChar separator);

/// The messages of a batch file kept compact: the file's bytes once, and where each message's
/// line lies in them. A row's text is decoded only when it is asked for, so a batch of hundreds
/// of thousands of rows holds little more than its file.
class BatchFile {
public:
    BatchFile() = default;
    /// The rows of bytes in the edition's code page, fields split by separator (a blank or a
    /// tab); lines without a number or a text are left out, as parseBatch() does.
    BatchFile(const QByteArray &bytes, const QString &edition, QChar separator);

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    /// Row i decoded from its line (raw holds the line's bytes).
    FileRow row(std::size_t i) const;
    /// The bytes of row i's line, without its line end.
    QByteArrayView line(std::size_t i) const;
    /// The file's bytes from the start of row i's line to its end: what follows that row, lines
    /// and line ends exactly as they stand.
    QByteArrayView from(std::size_t i) const;

private:
    struct Line {
        quint32 start;
        quint32 length;
    };
    QByteArray m_bytes;
    QString m_edition;
    QChar m_separator;
    std::vector<Line> m_rows;
};

/// A batch in the FLE.TXT form (blank-separated).
QString formatBatch(const std::vector<FileRow> &rows);

/// Why a file of the exchange folder was not taken.
enum class TakeError {
    None,
    Missing,      ///< there is no such file
    TooLarge,     ///< over maxFileBytes; it stays where it is
    Unreadable,   ///< it cannot be opened or read
    CouldNotTake, ///< it cannot be moved out of the exchange folder, so it would be read again
};

/// A file taken from the exchange folder: its bytes, or why there are none.
struct Taken {
    TakeError error = TakeError::None;
    QByteArray bytes;
    QString detail; ///< the system's reason, when there is one
    QString copy;   ///< where the taken file waits in VOKA_HOME until release()
    bool ok() const { return error == TakeError::None; }
};

inline constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

/// What readFile() read: the bytes, or why there are none (Missing, TooLarge or Unreadable).
struct Read {
    TakeError error = TakeError::None;
    QByteArray bytes;
    QString detail; ///< the system's reason, when there is one
    bool ok() const { return error == TakeError::None; }
};

/// Reads a file of at most maxSize bytes. No more than maxSize + 1 bytes are ever read, so a file
/// that grows meanwhile, or a device without an end, is TooLarge rather than read on.
Read readFile(const QString &path, qint64 maxSize);

/// Takes a file of the exchange folder: it is moved into a private folder of VOKA_HOME first
/// (so a file that cannot be removed from the exchange folder is never read, and so never used
/// twice), then read with readFile(). The moved copy (readable by its owner only) stays until
/// release(), the last place its rows are kept. A file that grew past maxFileBytes after it was
/// looked at is put back where it was when nothing took its place meanwhile.
Taken take(const QString &path);

/// Deletes the copy of a taken file once what it held is done with.
void release(const Taken &taken);

/// take() and the text in the edition's code page; nothing when the file was not taken.
std::optional<QString> takeFile(const QString &path, const QString &edition);

/// Adds lines (code-page bytes without line ends) to the end of a file safely: the whole new
/// file is written beside it and takes its place only when complete, so a failed write leaves
/// the old one as it was. False with error set when the file could not be read or written.
bool appendLines(const QString &path, const QList<QByteArray> &lines, QString *error);

/// Adds text (code-page bytes, pieces written one after another) to the end of a file as
/// safely as appendLines(), copying the old file a block at a time rather than holding it. A
/// file that does not end with a line end gets one before the new text.
bool appendBytes(const QString &path, const QList<QByteArrayView> &pieces, QString *error);

/// The path of an exchange file: exchange folder + program name + suffix.
QString pathOf(const QString &suffix);

} // namespace exchange
