#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// Files that another program leaves in the exchange folder for the client: recipients, a message,
// the user's own data, or a batch of complete messages. Each is named program name + suffix,
// written in the edition's code page, read once and deleted after reading. A reader that cannot
// use a file gives up quietly.
namespace exchange {

/// One message of a batch file: name, number, date, time, text.
struct FileRow {
    QString name;
    QString number;
    QString date;
    QString time;
    QString message;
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

/// A batch in the FLE.TXT form, for the file that keeps messages a failed batch did not send.
QString formatBatch(const std::vector<FileRow> &rows);

/// Reads a file of the exchange folder in the edition's code page and deletes it. Nothing when
/// the file is missing or cannot be read. Files over 64 MiB are not read (and stay).
std::optional<QString> takeFile(const QString &path, const QString &edition);

/// The path of an exchange file: exchange folder + program name + suffix.
QString pathOf(const QString &suffix);

} // namespace exchange
