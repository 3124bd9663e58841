#pragma once

#include "ImportError.h"
#include "Recipient.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Recipients from a text file. The file is a list of fields: a field ends at a comma or a line
// end, blanks before it are skipped, and a field in double quotes keeps its commas. Each field
// gives at most one recipient (see recipientOfField). Numbers keep their digits as written, so a
// land-line number keeps its leading 0.
namespace import {

/// Splits text into fields as it arrives in pieces. An empty line holds no field; a field longer
/// than maxField characters is passed on empty (it cannot hold a recipient, and memory stays
/// bounded however long a line is).
class FieldSplitter {
public:
    using Sink = std::function<bool(QStringView field)>; ///< false stops the splitting

    static constexpr qsizetype maxField = 4096;

    /// Feeds the next piece; false when the sink stopped it.
    bool feed(QStringView text, const Sink &sink);
    /// The field the text ended in, if any.
    bool finish(const Sink &sink);

private:
    enum class State { Start, Plain, Quoted, AfterQuote };
    bool emit(bool lineEnd, const Sink &sink);
    bool emitView(QStringView field, bool lineEnd, bool quoted, const Sink &sink);
    void add(QStringView part);

    State m_state = State::Start;
    QString m_field;
    bool m_tooLong = false;
    bool m_quoted = false;
};

/// The recipient of one field: the tail after the first blank (or the whole field) is the number
/// when its value is not 0, with a "0" put in front when it begins with "9"; it must be longer
/// than 8 characters. The name is the part before the first blank.
std::optional<Recipient> recipientOfField(QStringView field);

/// The preview of a text file: the first 13 fields, their recipients, and whether more follow.
struct TextPreview {
    QList<Recipient> rows;
    bool more = false; ///< the file holds a 14th field
};

class TextImport {
public:
    static constexpr int previewFields = 13;

    TextImport(const QString &path, const QString &edition)
        : m_path(path)
        , m_edition(edition) {}

    /// The first 13 fields.
    std::optional<TextPreview> preview(ImportError *error) const;

    /// Every recipient of the file, in order, to sink; progress as the file is read.
    bool read(const std::function<void(const Recipient &)> &sink, const Progress &progress,
              ImportError *error) const;

    /// Every recipient of the file as a list (nothing when the file cannot be read whole).
    std::optional<QList<Recipient>> readAll(ImportError *error,
                                            const Progress &progress = {}) const;

private:
    QString m_path;
    QString m_edition;
};

} // namespace import
