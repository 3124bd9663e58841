#pragma once

#include "ImportError.h"
#include "Recipient.h"
#include "RecipientRows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <type_traits>

// Recipients from a text file. The file is a list of fields: a field ends at a comma or a line
// end, blanks before it are skipped, and a field in double quotes keeps its commas. Each field
// gives at most one recipient (see recipientOfField). Numbers keep their digits as written, so a
// land-line number keeps its leading 0.
namespace import {

/// Splits text into fields as it arrives in pieces. An empty line holds no field; a field longer
/// than the limit is passed on empty (it cannot hold a recipient, and memory stays bounded however
/// long a line is). View is QStringView for decoded text, or QByteArrayView for the bytes of an
/// 8-bit file: every character the splitter looks for is ASCII, and no byte of a multi-byte
/// character in UTF-8, Big5 or GBK is one of them, so the bytes split where their text would.
/// The sink takes a View and returns false to stop the splitting.
template <typename View, typename Buffer> class BasicFieldSplitter {
public:
    /// The longest field passed on, in the units of View.
    explicit BasicFieldSplitter(qsizetype limit = 4096)
        : m_limit(limit) {}

    /// Feeds the next piece; false when the sink stopped it.
    template <typename Sink> bool feed(View text, const Sink &sink) {
        return run(text, sink, false) >= 0;
    }
    /// Feeds text only until one field has gone to the sink: the field under way, or else the
    /// first that text holds. How much of text that took (all of it when the field goes on past
    /// it), or -1 when the sink stopped the splitting.
    template <typename Sink> qsizetype feedField(View text, const Sink &sink) {
        return run(text, sink, true);
    }
    /// Whether a field begun in the text fed so far has not ended yet.
    bool inField() const { return m_state != State::Start; }
    /// Called at the end of each line (after the sink had the line's last field, if any): a
    /// line break outside quotes, or the end of the text after a field.
    void setOnLineEnd(std::function<void()> onLineEnd) { m_onLineEnd = std::move(onLineEnd); }
    /// The field the text ended in, if any.
    template <typename Sink> bool finish(const Sink &sink) {
        return m_state == State::Start || emit(true, sink);
    }

private:
    enum class State { Start, Plain, Quoted, AfterQuote };
    using Char = std::conditional_t<std::is_same_v<View, QStringView>, char16_t, char>;
    static constexpr Char C(char c) { return Char(c); }
    static bool isEnd(auto c) { return c == C(',') || c == C('\n') || c == C('\r'); }
    static View trimmed(View s) {
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && s[begin] == C(' '))
            ++begin;
        while (end > begin && s[end - 1] == C(' '))
            --end;
        return s.sliced(begin, end - begin);
    }
    // Where the field from i on ends: its comma or line end, or the end of the text.
    static qsizetype endOfField(View text, qsizetype i) {
        const qsizetype n = text.size();
        while (i < n && !isEnd(text[i]))
            ++i;
        return i;
    }
    template <typename Sink> qsizetype run(View text, const Sink &sink, bool oneField);
    template <typename Sink> bool emit(bool lineEnd, const Sink &sink);
    template <typename Sink> bool emitView(View field, bool lineEnd, bool quoted, const Sink &sink);
    void add(View part);

    qsizetype m_limit;
    State m_state = State::Start;
    Buffer m_field;
    bool m_tooLong = false;
    bool m_quoted = false;
    std::function<void()> m_onLineEnd;
};

/// Fields of decoded text; fields of an 8-bit file's bytes.
using FieldSplitter = BasicFieldSplitter<QStringView, QString>;
using ByteFieldSplitter = BasicFieldSplitter<QByteArrayView, QByteArray>;

/// The recipient of one field: the tail after the first blank (or the whole field) is the number
/// when its value is not 0, with a "0" put in front when it begins with "9"; it must be longer
/// than 8 characters. The name is the part before the first blank. A tab counts as a blank (a
/// spreadsheet saved as text puts tabs between its columns).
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
    /// The same, each recipient handed over to be kept; withoutNumber (when given) gets the
    /// number of lines that hold text but gave no recipient.
    bool take(const std::function<void(Recipient &&)> &sink, const Progress &progress,
              ImportError *error, qsizetype *withoutNumber = nullptr) const;

    /// Every recipient of the file, kept compactly (nothing when the file cannot be read whole).
    /// The same rows as take() gives, in about half its time: a plain field of an 8-bit file
    /// that lies whole in a piece is read in place, its number kept as bytes and its name written
    /// after it, without a string of its own. Progress after each piece. withoutNumber (when given)
    /// gets the number of lines that hold text but gave no recipient.
    std::optional<RecipientRows> readRows(ImportError *error, const Progress &progress = {},
                                          qsizetype *withoutNumber = nullptr) const;
    /// The same as a list.
    std::optional<QList<Recipient>> readAll(ImportError *error, const Progress &progress = {},
                                            qsizetype *withoutNumber = nullptr) const;

private:
    QString m_path;
    QString m_edition;
};

template <typename View, typename Buffer> void BasicFieldSplitter<View, Buffer>::add(View part) {
    if (m_tooLong)
        return;
    if (part.size() > m_limit - m_field.size()) {
        m_tooLong = true;
        m_field.clear();
        return;
    }
    m_field.append(part);
}

template <typename View, typename Buffer>
template <typename Sink>
bool BasicFieldSplitter<View, Buffer>::emitView(View field, bool lineEnd, bool quoted,
                                                const Sink &sink) {
    m_state = State::Start;
    const View t = trimmed(field);
    // A line that ends without anything in its last field adds no field.
    const bool going = (lineEnd && !quoted && t.isEmpty()) || sink(t);
    if (lineEnd && m_onLineEnd)
        m_onLineEnd();
    return going;
}

template <typename View, typename Buffer>
template <typename Sink>
bool BasicFieldSplitter<View, Buffer>::emit(bool lineEnd, const Sink &sink) {
    const bool quoted = m_quoted;
    const bool tooLong = m_tooLong;
    m_tooLong = false;
    m_quoted = false;
    bool going;
    if (tooLong) {
        m_state = State::Start;
        going = sink(View());
        if (lineEnd && m_onLineEnd)
            m_onLineEnd();
    } else {
        going = emitView(View(m_field), lineEnd, quoted, sink);
    }
    m_field.clear();
    return going;
}

template <typename View, typename Buffer>
template <typename Sink>
qsizetype BasicFieldSplitter<View, Buffer>::run(View text, const Sink &sink, bool oneField) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        switch (m_state) {
        case State::Start: {
            const auto c = text[i];
            if (c == C(' ') || c == C('\t')) {
                ++i;
            } else if (c == C('"')) {
                m_quoted = true;
                m_state = State::Quoted;
                ++i;
            } else if (isEnd(c)) {
                ++i;
                if (!emit(c != C(','), sink))
                    return -1;
                if (oneField)
                    return i;
            } else {
                m_state = State::Plain;
            }
            break;
        }
        case State::Plain: {
            const qsizetype j = endOfField(text, i);
            if (j == n) {
                add(text.sliced(i, j - i));
                return n;
            }
            const bool lineEnd = text[j] != C(',');
            bool going;
            if (m_field.isEmpty() && !m_tooLong && j - i <= m_limit) {
                // The whole field lies in this piece: no copy.
                going = emitView(text.sliced(i, j - i), lineEnd, false, sink);
            } else {
                add(text.sliced(i, j - i));
                going = emit(lineEnd, sink);
            }
            i = j + 1;
            if (!going)
                return -1;
            // The LF of a CR LF would end an empty field, which adds nothing.
            if (text[j] == C('\r') && i < n && text[i] == C('\n'))
                ++i;
            if (oneField)
                return i;
            break;
        }
        case State::Quoted: {
            const qsizetype close = text.indexOf(C('"'), i);
            if (close < 0) {
                add(text.sliced(i));
                return n;
            }
            add(text.sliced(i, close - i));
            i = close + 1;
            m_state = State::AfterQuote;
            break;
        }
        case State::AfterQuote: {
            // Whatever stands between the closing quote and the separator is dropped.
            const auto c = text[i++];
            if (isEnd(c)) {
                if (!emit(c != C(','), sink))
                    return -1;
                if (oneField)
                    return i;
            }
            break;
        }
        }
    }
    return n;
}

} // namespace import
