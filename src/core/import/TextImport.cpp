#include "TextImport.h"

#include "CodePagePairs.h"
#include "Numbers.h"
#include "TextFile.h"

#include <atomic>
#include <chrono>
#include <ctime>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif
#if defined(Q_OS_LINUX)
#include <sched.h>
#endif
#include <bit>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// whole in a piece of the file are read here: found sixteen bytes at a time, their number widened
// and their name decoded in place. Everything else (a quoted field, a field cut by the end of a
// piece, a very long field, a number with characters above 127, a name the fast decoders do not
// take) goes the way of recipientOfBytes, so the rows are the same either way.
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
        m_end = end;
        m_highBytes = m_file.highBytes(); // decided as the piece was read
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
    /// Rows from now on go to rows.
    void setRows(RecipientRows &rows) { m_rows = &rows; }
    /// Whether a field goes on past what was fed.
    bool inField() const { return m_splitter.inField(); }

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
#if defined(__SSE2__)
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        bool tabs = false;
        const auto tabsIn = [&](__m128i v) {
            return quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
        };
        const auto endsIn = [&](__m128i v) {
            return quint32(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                             _mm_cmpeq_epi8(v, lf))));
        };
        const auto blanksIn = [&](__m128i v) {
            return quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
        };
        const auto highsIn = [](__m128i v) { return quint32(_mm_movemask_epi8(v)); };
        // Thirty-two bytes at a time (most lines fit): a bit per byte for the separators, the
        // blanks and the bytes above 127; only the bits before the first separator count.
        for (; end - p >= 32; p += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const quint32 ends = endsIn(a) | endsIn(b) << 16;
            const quint32 before = (ends - 1) & ~ends; // every bit when there is no separator
            const quint32 blanks = (blanksIn(a) | blanksIn(b) << 16) & before;
            const quint32 highs = (highsIn(a) | highsIn(b) << 16) & before;
            tabs = tabs || ((tabsIn(a) | tabsIn(b) << 16) & before) != 0;
            if (blanks && !blank)
                blank = p + std::countr_zero(blanks);
            if (highs)
                high = p + (31 - std::countl_zero(highs));
            if (ends)
                return {p + std::countr_zero(ends), blank, high, tabs};
        }
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const quint32 ends = endsIn(v);
            const quint32 before = (ends - 1) & ~ends & 0xFFFFu;
            const quint32 blanks = blanksIn(v) & before;
            const quint32 highs = highsIn(v) & before;
            tabs = tabs || (tabsIn(v) & before) != 0;
            if (blanks && !blank)
                blank = p + std::countr_zero(blanks);
            if (highs)
                high = p + (31 - std::countl_zero(highs));
            if (ends)
                return {p + std::countr_zero(ends), blank, high, tabs};
            p += 16;
        }
#else
        bool tabs = false;
#endif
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

    // ASCII bytes [p, e), p before e, as UTF-16 at out; the end of what was written. May write
    // up to 16 units past it (room() is asked for that much more).
    char16_t *widen(const char *p, const char *const e, char16_t *out) const {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
            if (e - p <= 16)
                return out + (e - p);
            p += 16;
            out += 16;
        }
#endif
        for (; p < e; ++p)
            *out++ = char16_t(uchar(*p));
        return out;
    }

    // Bytes [p, e), p before e, copied to out; the end of what was written. May write up to 16
    // bytes past it.
    char *copy(const char *p, const char *const e, char *out) const {
#if defined(__SSE2__)
        while (m_end - p >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
            if (e - p <= 16)
                return out + (e - p);
            p += 16;
            out += 16;
        }
#endif
        for (; p < e; ++p)
            *out++ = *p;
        return out;
    }

    // UTF-8 of ordinary characters written to out; -1 for anything else (an invalid or cut
    // sequence, a surrogate, a noncharacter, a byte-order mark), which is left to Qt's decoder.
    static qsizetype utf8Into(const uchar *p, const uchar *const end, char16_t *out) {
        const char16_t *const start = out;
        const auto follows = [](uchar c) { return (c & 0xC0) == 0x80; };
        while (p < end) {
            const uchar c = *p;
            if (c < 0x80) {
                *out++ = c;
                ++p;
            } else if (end - p >= 3 && (unsigned(c - 0xE1) < 12 || c == 0xEE) &&
                       ((unsigned(p[1]) << 8 | p[2]) & 0xC0C0) == 0x8080) {
                // Three bytes that can only be an ordinary character (most CJK): no range to check.
                *out++ = char16_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                p += 3;
            } else if (c >= 0xC2 && c <= 0xDF) {
                if (end - p < 2 || !follows(p[1]))
                    return -1;
                *out++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            } else if (c >= 0xE0 && c <= 0xEF) {
                if (end - p < 3 || !follows(p[1]) || !follows(p[2]))
                    return -1;
                const char32_t u =
                    char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
                if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xFDD0 && u <= 0xFDEF) ||
                    u == 0xFEFF || u >= 0xFFFE)
                    return -1;
                *out++ = char16_t(u);
                p += 3;
            } else if (c >= 0xF0 && c <= 0xF4) {
                if (end - p < 4 || !follows(p[1]) || !follows(p[2]) || !follows(p[3]))
                    return -1;
                const char32_t u = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                                   char32_t(p[2] & 0x3F) << 6 | char32_t(p[3] & 0x3F);
                if (u < 0x10000 || u > 0x10FFFF || (u & 0xFFFE) == 0xFFFE)
                    return -1;
                *out++ = QChar::highSurrogate(u);
                *out++ = QChar::lowSurrogate(u);
                p += 4;
            } else {
                return -1;
            }
        }
        return out - start;
    }

    // The name's bytes as text at out (room for as many units as bytes): the units written, or
    // -1 when only TextFile::decode can say.
    qsizetype nameInto(const char *p, const char *e, bool ascii, char16_t *out) const {
        if (ascii)
            return widen(p, e, out) - out;
        switch (m_highBytes) {
        case TextFile::HighBytes::Utf8:
            return utf8Into(reinterpret_cast<const uchar *>(p), reinterpret_cast<const uchar *>(e),
                            out);
        case TextFile::HighBytes::Pairs:
            return m_file.pairs()->decodeInto(QByteArrayView(p, e), out);
        default:
            return -1;
        }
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
        // The number's ASCII digits are kept as bytes, the name after them.
        char16_t *const out = m_rows->room(e - p + 32);
        char *const number = reinterpret_cast<char *>(out);
        if (zeroInFront)
            *number = '0'; // a number that lost its leading 0 in a spreadsheet gets it back
        const qsizetype numberSize = copy(digits, e, number + zeroInFront) - number;
        char16_t *const o = out + RecipientRows::latin1Units(numberSize);
        qsizetype nameSize = 0;
        if (blank) {
            const bool ascii = !scan.high; // the digits are ASCII: any high byte is the name's
            nameSize = nameInto(p, blank, ascii, o);
            if (nameSize < 0) {
                const QString name = m_file.decode(QByteArrayView(p, blank));
                m_highBytes = m_file.highBytes(); // decode may have decided it
                const qsizetype numberUnits = RecipientRows::latin1Units(numberSize);
                char16_t *const again = m_rows->room(numberUnits + name.size());
                if (!name.isEmpty())
                    std::memcpy(again + numberUnits, name.utf16(), size_t(name.size()) * 2);
                nameSize = name.size();
            }
        }
        m_rows->commitLatin1(numberSize, nameSize);
        ++m_lines.rows;
    }

    TextFile &m_file;
    RecipientRows *m_rows;
    ByteFieldSplitter m_splitter;
    const char *m_end = nullptr; // of the piece: widen reads ahead no further
    TextFile::HighBytes m_highBytes = TextFile::HighBytes::Undecided;
    LineTally m_lines;
    std::function<bool(QByteArrayView)> m_sink = [this](QByteArrayView field) {
        const auto r = recipientOfBytes(field, m_file);
        if (r)
            m_rows->append(*r); // a field's parts are far shorter than a row can hold
        m_lines.field(!field.isEmpty(), bool(r));
        m_highBytes = m_file.highBytes();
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

// Room for every recipient of so many bytes of a file: a recipient takes more than 8 bytes and no
// more units of text than bytes (up to a bound: a larger file makes more room as it goes).
void reserveFor(RecipientRows &rows, qint64 bytes) {
    rows.reserve(qsizetype(std::min<qint64>(bytes / 8 + 1, 1 << 22)),
                 qsizetype(std::min<qint64>(bytes + 64, 1 << 26)));
}

// A file of this many bytes or more is read by two threads.
constexpr qint64 twoThreadsFrom = 2 * TextFile::chunkSize;

// Two readers share a file by its pieces (TextFile::chunkSize bytes each): the front reader reads
// from the start on, piece after piece, and the back reader takes pieces from the end back, until
// they meet; the faster reads more. The rows of a piece the back reader takes are those of the
// lines that begin in it: from the first line end at or after its start to the first line end at
// or after the next piece's start (or to the end of the file). Such a cut is right unless a
// quoted field goes on across that line end, which the reader of the lines before it sees when
// it gets there: that reader then reads on to the end of the file, and the rows after the cut are
// dropped. The encoding is found by the front reader, which reads from the start as a lone reader
// would; once found it holds for the rest of the file, and the back reader reads with it. Before
// it is found, a piece of the back reader's holding a byte above 127 is given back to the front
// reader, unless the front reader has come to it already: then the back reader reads it again as
// the front reader stood at its start.
struct Sharing {
    qint64 pieces = 0;
    std::mutex mutex;
    std::condition_variable changed;         // for the readers
    std::condition_variable ended;           // for the calling thread: a reader ended
    std::optional<TextFile::Decision> found; // the front reader's finding, once it read a piece
    qint64 frontNext = 1;                    // pieces before this one are the front reader's
    qint64 backFirst = 0;                    // pieces from this one on are the back reader's
    std::optional<TextFile::Decision> met;   // how the front reader stood at piece backFirst
    std::atomic<bool> stop = false;          // the back reader's rows are not needed
    std::atomic<bool> cancel = false;        // the user stopped the read
    bool backEnded = false;
    std::atomic<qint64> frontRead = 0; // bytes each reader has gone through
    std::atomic<qint64> backRead = 0;
    ReadTimes *times = nullptr; // where the time goes, when asked
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();

    void mark(double ReadTimes::*moment) const {
        if (times)
            times->*moment =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                    .count();
    }
    void onProcessor(QByteArray ReadTimes::*on) const {
#if defined(Q_OS_LINUX)
        if (times)
            (times->*on).append(char('0' + sched_getcpu() % 10));
#else
        (void)on;
#endif
    }
    void threadCpu(double ReadTimes::*cpu, double ReadTimes::*faults) const {
        if (!times)
            return;
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        times->*cpu = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#if defined(RUSAGE_THREAD)
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        times->*faults = double(usage.ru_minflt + usage.ru_majflt);
#else
        (void)faults;
#endif
    }
    template <typename Change> void tell(const Change &change) {
        {
            const std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
        ended.notify_all();
    }
    // Waits for what the other reader tells: ready() and then then() under the lock. The wait
    // spins a while first, yielding the processor at each turn: a reader put to sleep can be
    // woken on the processor of the reader that wakes it, and the two then share it until the
    // scheduler moves one (milliseconds), while the wait here lasts a fraction of one.
    template <typename Ready, typename Then> void await(const Ready &ready, const Then &then) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        do {
            {
                const std::lock_guard lock(mutex);
                if (ready()) {
                    then();
                    return;
                }
            }
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < until);
        std::unique_lock lock(mutex);
        changed.wait(lock, ready);
        then();
    }
};

// A piece of the back reader's and its rows.
struct BackPiece {
    qint64 index = 0;
    RecipientRows rows;
    qsizetype withoutNumber = 0; ///< its lines that gave no recipient
};

enum class PieceEnd {
    Cut,       // at the line end after the next piece's start, or at the end of the file
    Alone,     // a quoted field went on across the cut: read on to the end of the file
    GivenBack, // a byte above 127 while the encoding was guessed
    Failed,    // the file could not be read (file.error())
    Stopped,   // the rows are not needed
};

// The lines that begin in piece `index` (see Sharing), to rows, the file read as a lone reader
// standing at the piece's start as `at` says would read it. With `guess`, `at` is a guess that
// holds only while the bytes are ASCII.
PieceEnd readPiece(TextFile &file, Sharing &sharing, qint64 index, const TextFile::Decision &at,
                   bool guess, RecipientRows &rows, qsizetype &withoutNumber) {
    const qint64 from = index * TextFile::chunkSize;
    const qint64 to = from + TextFile::chunkSize; // the next piece's start
    if (!file.seek(from, at))
        return PieceEnd::Failed;
    reserveFor(rows, TextFile::chunkSize + 4096);
    RowFiller filler(file, rows);
    // However the piece ends, its lines so far are counted.
    struct Told {
        RowFiller &filler;
        qsizetype &withoutNumber;
        ~Told() { withoutNumber = filler.lines().withoutNumber; }
    } told{filler, withoutNumber};
    // The piece in hand, and where it lies in the file.
    std::optional<QByteArrayView> piece = file.nextBytes();
    qint64 pieceStart = from;
    const auto next = [&] {
        pieceStart += piece->size();
        // Past the piece, the cut most often lies a few bytes on: read that much first, where
        // the size of a read changes nothing (the encoding decided, or only ASCII is fed).
        const bool small = (at.decided || guess) && pieceStart == to;
        piece = small ? file.nextBytes(4096) : file.nextBytes();
    };
    // The first line end at or after `from`: the rows begin after it.
    qsizetype i = -1;
    while (piece && (i = piece->indexOf('\n')) < 0)
        next();
    if (!piece)
        return file.error() ? PieceEnd::Failed : PieceEnd::Cut; // no line begins here
    if (pieceStart + i >= to)
        return PieceEnd::Cut; // nor here: that line end is the next piece's
    ++i;
    const auto feed = [&](QByteArrayView part) {
        if (guess && !isAscii(part))
            return false;
        filler.feed(part);
        sharing.backRead += part.size();
        return true;
    };
    // Up to the first line end at or after `to`.
    for (;;) {
        if (sharing.stop || sharing.cancel)
            return PieceEnd::Stopped;
        const qint64 pieceEnd = pieceStart + piece->size();
        qsizetype cut = -1;
        if (pieceEnd > to)
            cut = piece->indexOf('\n', std::max<qint64>(i, to - pieceStart));
        const QByteArrayView part = piece->sliced(i, (cut < 0 ? piece->size() : cut + 1) - i);
        if (!feed(part))
            return PieceEnd::GivenBack;
        if (cut >= 0) {
            i = cut + 1;
            break;
        }
        next();
        i = 0;
        if (!piece) {
            if (file.error())
                return PieceEnd::Failed;
            filler.finish();
            return PieceEnd::Cut;
        }
    }
    if (!filler.inField())
        return PieceEnd::Cut;
    // A quoted field goes on: the rest of the file.
    if (!feed(piece->sliced(i)))
        return PieceEnd::GivenBack;
    for (;;) {
        if (sharing.stop || sharing.cancel)
            return PieceEnd::Stopped;
        next();
        if (!piece)
            break;
        if (!feed(*piece))
            return PieceEnd::GivenBack;
    }
    if (file.error())
        return PieceEnd::Failed;
    filler.finish();
    return PieceEnd::Alone;
}

// The back reader: pieces from the end back, each with rows of its own, to `pieces` (from the
// last back); its failure to error.
void readBack(const QString &path, const QString &edition, Sharing &sharing,
              std::vector<BackPiece> &pieces, ImportError &error) {
    sharing.mark(&ReadTimes::secondStart);
    TextFile file(path, edition);
    const auto end = [&] {
        sharing.mark(&ReadTimes::secondEnd);
        sharing.threadCpu(&ReadTimes::secondCpu, &ReadTimes::secondFaults);
        sharing.tell([&] { sharing.backEnded = true; });
    };
    if (!file.open(&error)) {
        end();
        return;
    }
    sharing.await([&] { return sharing.found || sharing.stop || sharing.cancel; }, [] {});
    bool first = true;
    for (;;) {
        qint64 index = -1;
        TextFile::Decision at;
        bool guess = false;
        sharing.tell([&] {
            const qint64 want = sharing.backFirst - 1;
            if (sharing.stop || sharing.cancel || sharing.met || want < sharing.frontNext)
                return;
            index = sharing.backFirst = want;
            guess = !sharing.found->decided;
            if (!guess)
                at = *sharing.found;
        });
        if (index < 0)
            break;
        if (first)
            sharing.mark(&ReadTimes::secondGo);
        first = false;
        BackPiece piece{index, {}};
        PieceEnd end = readPiece(file, sharing, index, at, guess, piece.rows, piece.withoutNumber);
        if (end == PieceEnd::GivenBack) {
            // The front reader takes it, unless it stands at it already.
            std::optional<TextFile::Decision> met;
            sharing.tell([&] {
                met = sharing.met;
                if (!met)
                    sharing.backFirst = index + 1;
            });
            if (!met)
                break;
            piece.rows = RecipientRows();
            end = readPiece(file, sharing, index, *met, false, piece.rows, piece.withoutNumber);
        }
        if (end == PieceEnd::Failed) {
            error = file.error();
            pieces.clear();
            pieces.push_back(std::move(piece)); // where the failure lies
            break;
        }
        if (end == PieceEnd::Stopped)
            break;
        if (end == PieceEnd::Alone)
            pieces.clear(); // its rows go on to the end of the file
        pieces.push_back(std::move(piece));
        if (end == PieceEnd::Alone)
            break;
        sharing.onProcessor(&ReadTimes::secondOn);
    }
    end();
}

// The front reader: from the start of the file, piece after piece, to rows, until it meets the
// back reader; then on to the first line end at or after the back reader's first piece, where
// the back reader's rows begin. Whether they follow these; failures to error (a read the user
// stops ends quietly).
bool readFront(TextFile &file, Sharing &sharing, RecipientRows &rows,
               std::vector<RecipientRows> &more, ImportError &error,
               const std::function<void()> &tick, qsizetype &withoutNumber) {
    const qint64 size = file.size();
    // Room for half the file at once; should this reader read more, the rows go on in a store of
    // their own rather than moving these.
    reserveFor(rows, size / 2 + TextFile::chunkSize);
    RowFiller filler(file, rows);
    struct Told {
        RowFiller &filler;
        qsizetype &withoutNumber;
        ~Told() { withoutNumber = filler.lines().withoutNumber; }
    } told{filler, withoutNumber};
    RecipientRows *current = &rows;
    const auto roomFor = [&](qsizetype bytes) {
        if (current->fits(bytes / 8 + 1, bytes + 64))
            return;
        current = &more.emplace_back();
        reserveFor(*current, 4 * TextFile::chunkSize);
        filler.setRows(*current);
    };
    const auto stopBack = [&] {
        sharing.tell([&] {
            sharing.stop = true;
            if (!sharing.found)
                sharing.found = file.decision();
        });
    };
    const auto failed = [&] {
        if (!file.error())
            return false;
        error = file.error();
        stopBack();
        return true;
    };
    bool foundTold = false;
    const auto tellFound = [&] {
        if (foundTold)
            return;
        const bool decided = file.highBytes() != TextFile::HighBytes::Undecided;
        foundTold = decided;
        sharing.tell([&] { sharing.found = file.decision(); });
        sharing.mark(&ReadTimes::middleTold);
    };
    std::optional<QByteArrayView> piece = file.nextBytes();
    if (!piece) {
        stopBack();
        if (failed())
            return false;
        filler.finish();
        return false;
    }
    tellFound();
    filler.feed(*piece);
    sharing.frontRead = file.position();
    // Whole pieces until the back reader's first.
    for (qint64 k = 1;; ++k) {
        bool mine = false;
        sharing.tell([&] {
            mine = k < sharing.backFirst || sharing.backFirst >= sharing.pieces;
            if (mine)
                sharing.frontNext = k + 1;
            else
                sharing.met = file.decision();
        });
        if (!mine)
            break;
        if (sharing.cancel) {
            stopBack();
            return false;
        }
        piece = file.nextBytes();
        if (!piece) {
            // The end of the file, with no piece left to the back reader.
            stopBack();
            if (failed())
                return false;
            filler.finish();
            return false;
        }
        if (!foundTold)
            tellFound();
        roomFor(piece->size());
        filler.feed(*piece);
        sharing.frontRead = file.position();
        sharing.onProcessor(&ReadTimes::firstOn);
        tick();
    }
    sharing.mark(&ReadTimes::firstAtMiddle);
    // On to the first line end at or after the back reader's first piece.
    for (;;) {
        piece = file.nextBytes();
        if (!piece) {
            // No line begins in the back reader's pieces: the rows end here.
            stopBack();
            if (failed())
                return false;
            filler.finish();
            return false;
        }
        const qsizetype cut = piece->indexOf('\n');
        roomFor(piece->size());
        if (cut < 0) {
            filler.feed(*piece);
            continue;
        }
        filler.feed(piece->first(cut + 1));
        if (!filler.inField())
            return true;
        // A quoted field goes on: the rest of the file is this reader's.
        stopBack();
        filler.feed(piece->sliced(cut + 1));
        break;
    }
    while (!sharing.cancel && (piece = file.nextBytes())) {
        roomFor(piece->size());
        filler.feed(*piece);
        sharing.frontRead = file.position();
        tick();
    }
    if (failed())
        return false;
    filler.finish();
    return false;
}

} // namespace

std::optional<RecipientRows> TextImport::readRows(ImportError *error, const Progress &progress,
                                                  ReadTimes *times,
                                                  qsizetype *withoutNumber) const {
    TextFile file(m_path, m_edition);
    if (!file.open(error))
        return std::nullopt;
    const qint64 size = file.size();
    RecipientRows rows;
    if (file.sixteenBit() || size < twoThreadsFrom) {
        reserveFor(rows, size);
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

    // Two readers sharing the file (see Sharing): this thread is the front reader, and reports
    // progress every 10 ms between its pieces, then while it waits for the back reader.
    Sharing sharing;
    sharing.times = times;
    sharing.pieces = (size + TextFile::chunkSize - 1) / TextFile::chunkSize;
    sharing.backFirst = sharing.pieces;
    sharing.mark(&ReadTimes::opened);
    std::vector<RecipientRows> frontMore;
    std::vector<BackPiece> back;
    ImportError frontError;
    ImportError backError;
    frontError.path = backError.path = m_path;
    bool useBack = false;
    std::thread backReader(readBack, m_path, m_edition, std::ref(sharing), std::ref(back),
                           std::ref(backError));
    const auto reportProgress = [&] {
        const qint64 at = std::min(size, sharing.frontRead + sharing.backRead);
        return !progress || progress(int(at * 1000 / size));
    };
    // The first report comes after the first piece: the window's last turn of its event loop was
    // before the file was opened, and the next comes no later than 10 ms after this one.
    std::chrono::steady_clock::time_point reported{};
    const auto tick = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (!progress || now - reported < std::chrono::milliseconds(10))
            return;
        reported = now;
        if (!sharing.cancel && !reportProgress())
            sharing.tell([&] { sharing.cancel = true; });
    };
    timespec cpuBefore{};
    if (times)
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
    sharing.mark(&ReadTimes::firstStart);
    qsizetype frontWithout = 0;
    useBack = readFront(file, sharing, rows, frontMore, frontError, tick, frontWithout);
    sharing.mark(&ReadTimes::firstEnd);
    if (times) {
        // This thread's time before the read is not the front reader's.
        sharing.threadCpu(&ReadTimes::firstCpu, &ReadTimes::firstFaults);
        times->firstCpu -= double(cpuBefore.tv_sec) * 1e3 + double(cpuBefore.tv_nsec) / 1e6;
        times->firstFaults = 0; // counted for the whole thread: not told apart
    }
    for (;;) {
        std::unique_lock lock(sharing.mutex);
        if (sharing.ended.wait_for(lock, std::chrono::milliseconds(10),
                                   [&] { return sharing.backEnded; }))
            break;
        lock.unlock();
        if (!sharing.cancel && !reportProgress())
            sharing.tell([&] { sharing.cancel = true; });
    }
    backReader.join();
    sharing.mark(&ReadTimes::joined);
    const ImportError cancel{ImportError::Cancelled, m_path, {}};
    const auto fail = [&](const ImportError &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (sharing.cancel)
        return fail(cancel);
    if (frontError)
        return fail(frontError);
    for (RecipientRows &part : frontMore)
        rows.append(std::move(part));
    qsizetype without = frontWithout;
    if (useBack) {
        if (backError)
            return fail(backError);
        std::sort(back.begin(), back.end(),
                  [](const BackPiece &a, const BackPiece &b) { return a.index < b.index; });
        for (BackPiece &piece : back) {
            rows.append(std::move(piece.rows));
            without += piece.withoutNumber;
        }
        sharing.mark(&ReadTimes::appended);
    }
    if (progress && !progress(1000))
        return fail(cancel);
    if (withoutNumber)
        *withoutNumber = without;
    return rows;
}

std::optional<QList<Recipient>> TextImport::readAll(ImportError *error, const Progress &progress,
                                                    qsizetype *withoutNumber) const {
    std::optional<RecipientRows> rows = readRows(error, progress, nullptr, withoutNumber);
    if (!rows)
        return std::nullopt;
    return rows->toList();
}

} // namespace import
