#pragma once

#include "ImportError.h"
#include "Recipient.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace import {

/// Splits CSV text (RFC 4180) into records as it arrives in pieces: fields separated by the
/// separator, quoted fields with doubled quotes and line breaks inside, records ending at CR LF,
/// LF or CR. Empty lines hold no record.
class CsvSplitter {
public:
    using Sink = std::function<bool(const QStringList &record)>; ///< false stops the splitting

    explicit CsvSplitter(QChar separator)
        : m_separator(separator) {}

    /// Feeds the next piece; false when the sink stopped or a field or record grew too long
    /// (see tooLong()).
    bool feed(QStringView text, const Sink &sink);
    bool finish(const Sink &sink);
    bool tooLong() const { return m_tooLong; }

    static constexpr qsizetype maxField = 32767;
    static constexpr qsizetype maxFields = 16384;

private:
    bool endField();
    bool endRecord(const Sink &sink);

    QChar m_separator;
    QString m_field;
    QStringList m_record;
    bool m_quoted = false;      // inside quotes
    bool m_quoteSeen = false;   // a quote just ended inside a quoted field
    bool m_fieldBegun = false;  // a character of this field was read: a quote is no longer its
                                // opening quote
    bool m_recordBegun = false; // a character of this record was read: it is no empty line
    bool m_afterCR = false;
    bool m_tooLong = false;
};

/// The separator of a CSV file from its first line: ";" when it holds more semicolons than
/// commas outside quotes, else ",".
QChar csvSeparator(QStringView firstText);

/// Reads a CSV file record by record (the file's encoding found as TextFile does).
bool readCsv(const QString &path, const QString &edition, const CsvSplitter::Sink &sink,
             const Progress &progress, ImportError *error);

} // namespace import
