#include "TextImport.h"

#include "Numbers.h"
#include "TextFile.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace import {

namespace {

template <typename View> View trimmedBlanks(View s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == decltype(s[0])(u' '))
        ++begin;
    while (end > begin && s[end - 1] == decltype(s[0])(u' '))
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace

std::optional<Recipient> recipientOfField(QStringView field) {
    if (field.contains(u'\t')) {
        QString blanks = field.toString();
        blanks.replace(u'\t', u' ');
        return recipientOfField(blanks);
    }
    const QStringView trimmed = trimmedBlanks(field);
    const qsizetype blank = trimmed.indexOf(u' ');
    const QStringView tail = blank < 0 ? trimmed : trimmed.sliced(blank + 1);
    if (!hasNonZeroValue(tail))
        return std::nullopt;
    const QStringView digits = trimmedBlanks(tail);
    const bool zeroInFront = digits.front() == u'9';
    if (digits.size() + (zeroInFront ? 1 : 0) <= 8)
        return std::nullopt;
    QString number;
    number.reserve(digits.size() + 1);
    if (zeroInFront)
        number += u'0'; // a number that lost its leading 0 in a spreadsheet gets it back
    number += digits;
    return Recipient{std::move(number), blank < 0 ? QString() : trimmed.first(blank).toString()};
}

namespace {

// A field of more bytes than this holds more characters than the splitter of decoded text passes
// on, in every 8-bit encoding the reader knows.
constexpr qsizetype maxFieldBytes = 4 * 4096;

bool isAscii(QByteArrayView bytes) {
    uchar any = 0;
    for (const char c : bytes)
        any |= uchar(c);
    return any < 0x80;
}

// The recipient of a field of an 8-bit file by the rule of recipientOfField, decoding only the
// name: the number is ASCII digits, widened as they are.
std::optional<Recipient> recipientOfBytes(QByteArrayView field, TextFile &file) {
    if (field.contains('\t')) {
        QByteArray blanks = field.toByteArray();
        blanks.replace('\t', ' ');
        return recipientOfBytes(blanks, file);
    }
    const QByteArrayView trimmed = trimmedBlanks(field);
    if (trimmed.size() > 4096) {
        // Too long as text unless its characters are fewer than its bytes.
        if (isAscii(trimmed))
            return std::nullopt;
        const QString text = file.decode(trimmed);
        return text.size() > 4096 ? std::nullopt : recipientOfField(text);
    }
    const qsizetype blank = trimmed.indexOf(' ');
    const QByteArrayView tail = blank < 0 ? trimmed : trimmed.sliced(blank + 1);
    if (!hasNonZeroValue(tail))
        return std::nullopt;
    const QByteArrayView digits = trimmedBlanks(tail);
    if (!isAscii(digits)) // its length in characters decides
        return recipientOfField(file.decode(trimmed));
    const qsizetype zeroInFront = digits.front() == '9' ? 1 : 0;
    if (digits.size() + zeroInFront <= 8)
        return std::nullopt;
    QString number(digits.size() + zeroInFront, Qt::Uninitialized);
    QChar *out = number.data();
    if (zeroInFront)
        *out++ = u'0'; // a number that lost its leading 0 in a spreadsheet gets it back
    for (const char c : digits)
        *out++ = QChar(char16_t(c));
    return Recipient{std::move(number), blank < 0 ? QString() : file.decode(trimmed.first(blank))};
}

// The lines of a file that hold text but gave no recipient, counted as the fields go by: a line
// ends at a line break outside quotes or at the end of the file.
struct LineTally {
    qsizetype rows = 0;
    qsizetype rowsAtLine = 0;
    qsizetype withoutNumber = 0;
    bool text = false;

    void field(bool nonEmpty, bool row) {
        text = text || nonEmpty;
        rows += row ? 1 : 0;
    }
    void end() {
        if (text && rows == rowsAtLine)
            ++withoutNumber;
        text = false;
        rowsAtLine = rows;
    }
};

// The recipients of an 8-bit file's bytes straight into a RecipientRows. Plain fields that lie
// whole in a piece of the file are read here in one pass, their number's digits kept as bytes and
// their name written in place, so that a row costs no string of its own. Everything else (a
// quoted field, a field cut by the end of a piece, a very long field, a number with characters
// above 127) goes the way of recipientOfBytes, so the rows are the same either way.
class RowFiller {
public:
    RowFiller(TextFile &file, RecipientRows &rows)
        : m_file(file)
        , m_rows(&rows)
        , m_splitter(maxFieldBytes) {
        m_splitter.setOnLineEnd([this] { m_lines.end(); });
    }
    RowFiller(const RowFiller &) = delete;
    RowFiller &operator=(const RowFiller &) = delete;

    /// The fields of the next piece; false when stopped.
    bool feed(QByteArrayView piece) {
        const char *p = piece.data();
        const char *const end = p + piece.size();
        if (m_splitter.inField()) {
            const qsizetype used = m_splitter.feedField(piece, m_sink);
            if (used < 0)
                return false;
            p += used;
        }
        while (p < end) {
            const char c = *p;
            if (c == ' ' || c == '\t' || c == ',') {
                ++p; // blanks before a field, or the end of an empty one (no recipient)
                continue;
            }
            if (c == '\r' || c == '\n') {
                m_lines.end();
                ++p;
                continue;
            }
            const Scan scan = c == '"' ? Scan{end, nullptr, nullptr} : scanField(p, end);
            if (scan.end == end) {
                // A quoted field, or one that goes on in the next piece: the splitter's.
                const qsizetype used = m_splitter.feedField(QByteArrayView(p, end), m_sink);
                if (used < 0)
                    return false;
                p += used;
                continue;
            }
            plainField(p, scan);
            if (*scan.end != ',')
                m_lines.end();
            p = scan.end + 1;
            if (*scan.end == '\r' && p < end && *p == '\n')
                ++p; // the LF of a CR LF ends an empty field
        }
        return true;
    }

    bool finish() {
        const bool going = m_splitter.finish(m_sink);
        m_lines.end();
        return going;
    }
    /// The lines read so far; the 16-bit reading of the same file counts into it too.
    LineTally &lines() { return m_lines; }

private:
    // What the scan of a plain field found: its separator (or the end of the piece), its first
    // blank, and the last byte above 127 before the separator (null when there is none).
    struct Scan {
        const char *end;
        const char *blank;
        const char *high;
        bool tab = false; // a tab before the separator: the field goes the plain way
    };

    static Scan scanField(const char *p, const char *const end) {
        const char *blank = nullptr;
        const char *high = nullptr;
        bool tabs = false;
        for (; p < end; ++p) {
            const char c = *p;
            if (c == ',' || c == '\r' || c == '\n')
                break;
            if (c == ' ' && !blank)
                blank = p;
            if (c == '\t')
                tabs = true;
            if (uchar(c) >= 0x80)
                high = p;
        }
        return {p, blank, high, tabs};
    }

    void plainField(const char *p, const Scan &scan) {
        // A field longer than the splitter passes on holds no recipient.
        if (scan.end - p > maxFieldBytes)
            return;
        if (scan.tab) { // rare: the way of recipientOfBytes reads a tab as a blank
            m_sink(QByteArrayView(p, scan.end));
            return;
        }
        m_lines.text = true;
        const char *e = scan.end;
        while (e[-1] == ' ') // p is no blank, so this stops at it
            --e;
        if (e - p > 4096) {
            m_sink(QByteArrayView(p, scan.end));
            return;
        }
        const char *const blank = scan.blank && scan.blank < e ? scan.blank : nullptr;
        const char *digits = blank ? blank + 1 : p;
        // The number rule of recipientOfBytes: a value that is not 0, digits of ASCII, more than
        // 8 characters with the 0 put in front of a 9.
        const char *firstDigit = digits; // the common case first: zeros, then another digit
        while (firstDigit < e && *firstDigit == '0')
            ++firstDigit;
        if (!(firstDigit < e && *firstDigit >= '1' && *firstDigit <= '9') &&
            !hasNonZeroValue(QByteArrayView(digits, e)))
            return;
        while (*digits == ' ') // a digit other than 0 follows
            ++digits;
        if (scan.high >= digits) { // the number holds characters above 127
            m_sink(QByteArrayView(p, scan.end));
            return;
        }
        const qsizetype zeroInFront = *digits == '9' ? 1 : 0;
        if (e - digits + zeroInFront <= 8)
            return;
        // The number's ASCII digits are kept as bytes, the name after them: an ASCII name as it
        // is, any other decoded.
        const qsizetype numberSize = (e - digits) + zeroInFront;
        const qsizetype numberUnits = RecipientRows::latin1Units(numberSize);
        const QString name =
            blank && scan.high ? m_file.decode(QByteArrayView(p, blank)) : QString();
        const qsizetype nameSize = !blank ? 0 : scan.high ? name.size() : blank - p;
        char16_t *const out = m_rows->room(numberUnits + nameSize);
        char *const number = reinterpret_cast<char *>(out);
        if (zeroInFront)
            *number = '0'; // a number that lost its leading 0 in a spreadsheet gets it back
        std::memcpy(number + zeroInFront, digits, size_t(e - digits));
        if (blank && scan.high) {
            std::memcpy(out + numberUnits, name.utf16(), size_t(nameSize) * sizeof(char16_t));
        } else if (blank) {
            for (qsizetype i = 0; i < nameSize; ++i)
                out[numberUnits + i] = char16_t(uchar(p[i]));
        }
        m_rows->commitLatin1(numberSize, nameSize);
        ++m_lines.rows;
    }

    TextFile &m_file;
    RecipientRows *m_rows;
    ByteFieldSplitter m_splitter;
    LineTally m_lines;
    std::function<bool(QByteArrayView)> m_sink = [this](QByteArrayView field) {
        const auto r = recipientOfBytes(field, m_file);
        if (r)
            m_rows->append(*r); // a field's parts are far shorter than a row can hold
        m_lines.field(!field.isEmpty(), bool(r));
        return true;
    };
};

enum class Walk { Done, Stopped, Failed };

// The fields of an 8-bit file's bytes, split by the splitter, to onBytes.
template <typename OnBytes> class SplitBytes {
public:
    explicit SplitBytes(const OnBytes &onBytes, LineTally *lines = nullptr)
        : m_onBytes(onBytes)
        , m_splitter(maxFieldBytes) {
        if (lines)
            m_splitter.setOnLineEnd([lines] { lines->end(); });
    }
    bool feed(QByteArrayView piece) { return m_splitter.feed(piece, m_onBytes); }
    bool finish() { return m_splitter.finish(m_onBytes); }

private:
    const OnBytes &m_onBytes;
    ByteFieldSplitter m_splitter;
};

// Every field of the file in order: an 8-bit file's bytes go to bytes (feed and finish), which
// splits them and decodes what it keeps; a UTF-16 file is decoded first and its fields go to
// onText, its line ends to lines. Progress after each piece.
template <typename Bytes, typename OnText>
Walk walkFields(TextFile &file, Bytes &bytes, const OnText &onText, const Progress &progress,
                ImportError *error, LineTally *lines = nullptr) {
    const qint64 size = std::max<qint64>(1, file.size());
    const auto cancelled = [&] {
        if (progress && !progress(int(file.position() * 1000 / size))) {
            if (error)
                *error = {ImportError::Cancelled, file.error().path, {}};
            return true;
        }
        return false;
    };
    const auto failed = [&] {
        if (!file.error())
            return false;
        if (error)
            *error = file.error();
        return true;
    };
    if (file.sixteenBit()) {
        FieldSplitter splitter;
        if (lines)
            splitter.setOnLineEnd([lines] { lines->end(); });
        while (const std::optional<QString> piece = file.next()) {
            if (!splitter.feed(*piece, onText))
                return Walk::Stopped;
            if (cancelled())
                return Walk::Failed;
        }
        if (failed())
            return Walk::Failed;
        return splitter.finish(onText) ? Walk::Done : Walk::Stopped;
    }
    while (const std::optional<QByteArrayView> piece = file.nextBytes()) {
        if (!bytes.feed(*piece))
            return Walk::Stopped;
        if (cancelled())
            return Walk::Failed;
    }
    if (failed())
        return Walk::Failed;
    return bytes.finish() ? Walk::Done : Walk::Stopped;
}

// Every recipient of the file to keep(Recipient &&).
template <typename Keep>
bool takeRecipients(const QString &path, const QString &edition, const Keep &keep,
                    const Progress &progress, ImportError *error, qsizetype *withoutNumber) {
    TextFile file(path, edition);
    if (!file.open(error))
        return false;
    LineTally lines;
    const auto onBytes = [&](QByteArrayView field) {
        auto r = recipientOfBytes(field, file);
        lines.field(!field.isEmpty(), bool(r));
        if (r)
            keep(std::move(*r));
        return true;
    };
    const auto onText = [&](QStringView field) {
        auto r = recipientOfField(field);
        lines.field(!field.isEmpty(), bool(r));
        if (r)
            keep(std::move(*r));
        return true;
    };
    SplitBytes bytes(onBytes, &lines);
    if (walkFields(file, bytes, onText, progress, error, &lines) == Walk::Failed)
        return false;
    lines.end();
    if (withoutNumber)
        *withoutNumber = lines.withoutNumber;
    return true;
}

} // namespace

std::optional<TextPreview> TextImport::preview(ImportError *error) const {
    TextFile file(m_path, m_edition);
    if (!file.open(error))
        return std::nullopt;
    TextPreview preview;
    int count = 0;
    const auto counted = [&] {
        if (++count <= previewFields)
            return true;
        preview.more = true;
        return false;
    };
    const auto onBytes = [&](QByteArrayView field) {
        if (!counted())
            return false;
        if (const auto r = recipientOfBytes(field, file))
            preview.rows.append(*r);
        return true;
    };
    const auto onText = [&](QStringView field) {
        if (!counted())
            return false;
        if (const auto r = recipientOfField(field))
            preview.rows.append(*r);
        return true;
    };
    SplitBytes bytes(onBytes);
    if (walkFields(file, bytes, onText, {}, error) == Walk::Failed)
        return std::nullopt;
    return preview;
}

bool TextImport::read(const std::function<void(const Recipient &)> &sink, const Progress &progress,
                      ImportError *error) const {
    return takeRecipients(
        m_path, m_edition, [&](Recipient &&r) { sink(r); }, progress, error, nullptr);
}

bool TextImport::take(const std::function<void(Recipient &&)> &sink, const Progress &progress,
                      ImportError *error, qsizetype *withoutNumber) const {
    return takeRecipients(
        m_path, m_edition, [&](Recipient &&r) { sink(std::move(r)); }, progress, error,
        withoutNumber);
}

namespace {

// Room for every recipient of a file of so many bytes: a recipient takes more than 8 bytes and no
// more units of text than bytes (up to a bound: a larger file makes more room as it goes).
void reserveFor(RecipientRows &rows, qint64 bytes) {
    rows.reserve(qsizetype(std::min<qint64>(bytes / 8 + 1, 1 << 22)),
                 qsizetype(std::min<qint64>(bytes + 64, 1 << 26)));
}

} // namespace

std::optional<RecipientRows> TextImport::readRows(ImportError *error, const Progress &progress,
                                                  qsizetype *withoutNumber) const {
    TextFile file(m_path, m_edition);
    if (!file.open(error))
        return std::nullopt;
    RecipientRows rows;
    reserveFor(rows, file.size());
    RowFiller filler(file, rows);
    const auto onText = [&](QStringView field) {
        const auto r = recipientOfField(field);
        if (r)
            rows.append(*r); // a field's parts are far shorter than a row can hold
        filler.lines().field(!field.isEmpty(), bool(r));
        return true;
    };
    if (walkFields(file, filler, onText, progress, error, &filler.lines()) == Walk::Failed)
        return std::nullopt;
    filler.lines().end();
    if (withoutNumber)
        *withoutNumber = filler.lines().withoutNumber;
    return rows;
}

std::optional<QList<Recipient>> TextImport::readAll(ImportError *error, const Progress &progress,
                                                    qsizetype *withoutNumber) const {
    std::optional<RecipientRows> rows = readRows(error, progress, withoutNumber);
    if (!rows)
        return std::nullopt;
    return rows->toList();
}

} // namespace import
