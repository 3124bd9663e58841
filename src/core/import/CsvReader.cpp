/*
 * Reads a CSV file record by record as it streams in. readCsv opens the file through TextFile,
 * picks the separator from the first piece with csvSeparator, and feeds every piece to one
 * CsvSplitter. The splitter keeps its half-read field and record between pieces, so a quoted field
 * or a CR LF may straddle two pieces. Each finished record goes to the sink, and a false from the
 * sink or an over-long field stops the feed. CsvWorkbook presents the file as a one-sheet
 * workbook, and openCsv reads a first piece before building one, so a file TextFile cannot read
 * fails at open time.
 */
#include "CsvReader.h"

#include "TextFile.h"
#include "WorkbookFormats.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace import {

// The count is checked before the append, so a record holds at most maxFields fields. Clearing the
// quote flags lets the next field open with a quote.
bool CsvSplitter::endField() {
    if (m_record.size() >= maxFields) {
        m_tooLong = true;
        return false;
    }
    m_record.append(m_field);
    m_field.clear();
    m_quoted = m_quoteSeen = m_fieldBegun = false;
    return true;
}

// Only a record in which something was read reaches the sink, so a line break straight after
// another gives no record.
bool CsvSplitter::endRecord(const Sink &sink) {
    if (!m_recordBegun)
        return true; // an empty line
    if (!endField())
        return false;
    m_recordBegun = false;
    // The list is moved out and cleared, so the splitter starts the next record empty.
    const QStringList record = std::move(m_record);
    m_record.clear();
    return sink(record);
}

// Example with ',': `a,"b""c"` then CR LF gives the record {a, b"c} at the CR. The LF is skipped,
// and a following `x` waits for the next line break or for finish().
bool CsvSplitter::feed(QStringView text, const Sink &sink) {
    for (const QChar c : text) {
        // m_afterCR outlives the call, so a CR ending one piece and an LF starting the next count
        // as one line break.
        if (m_afterCR) {
            m_afterCR = false;
            if (c == u'\n')
                continue; // the LF of a CR LF
        }
        if (m_quoted) {
            // The character after a quote inside quotes decides: a second quote is a literal
            // quote, and anything else closes the quotes and falls through. A separator there ends
            // the field, and text such as `"ab"cd` is joined as "abcd".
            if (m_quoteSeen) {
                m_quoteSeen = false;
                if (c == u'"') {
                    m_field += c; // a doubled quote stands for one
                    continue;
                }
                m_quoted = false; // the closing quote; c is handled below as unquoted
            } else {
                // Separators and line breaks inside quotes belong to the field.
                if (c == u'"')
                    m_quoteSeen = true;
                else
                    m_field += c;
                // A field is cut off as soon as it passes maxField characters, inside quotes or
                // not, which stops the whole read.
                if (m_field.size() > maxField) {
                    m_tooLong = true;
                    return false;
                }
                continue;
            }
        }
        if (c == m_separator) {
            // With `,` then LF, this yields two empty fields instead of an empty line.
            m_recordBegun = true; // the next field exists, even when empty
            if (!endField())
                return false;
        } else if (c == u'\n' || c == u'\r') {
            m_afterCR = c == u'\r';
            if (!endRecord(sink))
                return false;
        } else if (c == u'"' && !m_fieldBegun) {
            m_quoted = true;
            m_fieldBegun = m_recordBegun = true;
        } else {
            m_field += c;
            m_fieldBegun = m_recordBegun = true;
            if (m_field.size() > maxField) {
                m_tooLong = true;
                return false;
            }
        }
    }
    return true;
}

bool CsvSplitter::finish(const Sink &sink) {
    return endRecord(sink);
}

// The count covers only the given text up to its first line break outside quotes, and a doubled
// quote toggles twice. For `a;b,c;d` there are 2 semicolons against 1 comma, which gives ';'.
// Ties, including none of either, give ','.
QChar csvSeparator(QStringView text) {
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? u';' : u',';
}

bool readCsv(const QString &path, const QString &edition, const CsvSplitter::Sink &sink,
             const Progress &progress, ImportError *error) {
    TextFile file(path, edition);
    if (!file.open(error))
        return false;
    std::optional<CsvSplitter> splitter;
    // Clamped to 1 so an empty file cannot divide by zero. Progress is position per mille of size,
    // so 500 of 2000 bytes reports 250.
    const qint64 size = std::max<qint64>(1, file.size());
    bool stopped = false;
    while (const std::optional<QString> piece = file.next()) {
        // The splitter is built from the first piece only, so a file giving no piece sends no
        // record and still succeeds.
        if (!splitter)
            splitter.emplace(csvSeparator(*piece));
        if (!splitter->feed(*piece, sink)) {
            stopped = true;
            break;
        }
        if (progress && !progress(int(file.position() * 1000 / size))) {
            if (error)
                *error = {ImportError::Cancelled, path, {}};
            return false;
        }
    }
    // A read error is reported before the length check, and both come before finish(). A sink that
    // stopped the feed gets no final record, but readCsv still returns true.
    if (file.error()) {
        if (error)
            *error = file.error();
        return false;
    }
    if (splitter && splitter->tooLong()) {
        if (error)
            *error = {ImportError::CellTooLong, path, {}};
        return false;
    }
    // A last record without a trailing line break reaches the sink only here.
    if (!stopped && splitter)
        splitter->finish(sink);
    return true;
}

namespace {

// One sheet named by the file name without its last suffix ("people.v2.csv" gives "people.v2").
// Its rows are numbered from 0 in the order the records are read.
class CsvWorkbook final : public Workbook {
public:
    CsvWorkbook(const QString &path, const QString &edition)
        : Workbook(path)
        , m_edition(edition)
        , m_sheet(QFileInfo(path).completeBaseName()) {}

    QStringList sheetNames() const override { return {m_sheet}; }

    bool rows(const QString &sheet, const RowSink &sink, const Progress &progress,
              ImportError *error) override {
        if (sheet != m_sheet) {
            if (error)
                *error = {ImportError::NoSuchSheet, m_path, sheet};
            return false;
        }
        qint64 row = 0;
        return readCsv(
            m_path, m_edition, [&](const QStringList &record) { return sink(row++, record); },
            progress, error);
    }

private:
    QString m_edition;
    QString m_sheet;
};

} // namespace

std::unique_ptr<Workbook> openCsv(const QString &path, const QString &edition, ImportError *error) {
    if (!QFileInfo(path).isReadable()) {
        if (error)
            *error = {ImportError::Missing, path, {}};
        return nullptr;
    }
    // The first piece tells a binary file from text before any sheet is listed.
    TextFile probe(path, edition);
    if (!probe.open(error))
        return nullptr;
    probe.next();
    if (probe.error()) {
        if (error)
            *error = probe.error();
        return nullptr;
    }
    return std::make_unique<CsvWorkbook>(path, edition);
}

} // namespace import
