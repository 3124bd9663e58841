#include "TextImport.h"

#include "Numbers.h"
#include "TextFile.h"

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

enum class Walk { Done, Stopped, Failed };

// Every field of the file in order: an 8-bit file is split as bytes and onBytes decodes what it
// keeps; a UTF-16 file is decoded first and its fields go to onText. Progress after each piece.
template <typename OnBytes, typename OnText>
Walk walkFields(TextFile &file, const OnBytes &onBytes, const OnText &onText,
                const Progress &progress, ImportError *error) {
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
    ByteFieldSplitter splitter(maxFieldBytes);
    while (const std::optional<QByteArrayView> piece = file.nextBytes()) {
        if (!splitter.feed(*piece, onBytes))
            return Walk::Stopped;
        if (cancelled())
            return Walk::Failed;
    }
    if (failed())
        return Walk::Failed;
    return splitter.finish(onBytes) ? Walk::Done : Walk::Stopped;
}

// Every recipient of the file to keep(Recipient &&).
template <typename Keep>
bool takeRecipients(const QString &path, const QString &edition, const Keep &keep,
                    const Progress &progress, ImportError *error) {
    TextFile file(path, edition);
    if (!file.open(error))
        return false;
    const auto onBytes = [&](QByteArrayView field) {
        if (auto r = recipientOfBytes(field, file))
            keep(std::move(*r));
        return true;
    };
    const auto onText = [&](QStringView field) {
        if (auto r = recipientOfField(field))
            keep(std::move(*r));
        return true;
    };
    return walkFields(file, onBytes, onText, progress, error) != Walk::Failed;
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
    if (walkFields(file, onBytes, onText, {}, error) == Walk::Failed)
        return std::nullopt;
    return preview;
}

bool TextImport::read(const std::function<void(const Recipient &)> &sink, const Progress &progress,
                      ImportError *error) const {
    return takeRecipients(
        m_path, m_edition, [&](Recipient &&r) { sink(r); }, progress, error);
}

bool TextImport::take(const std::function<void(Recipient &&)> &sink, const Progress &progress,
                      ImportError *error) const {
    return takeRecipients(
        m_path, m_edition, [&](Recipient &&r) { sink(std::move(r)); }, progress, error);
}

std::optional<QList<Recipient>> TextImport::readAll(ImportError *error,
                                                    const Progress &progress) const {
    QList<Recipient> rows;
    const auto keep = [&rows](Recipient &&r) { rows.emplace_back(std::move(r)); };
    // Once the first piece is read, room for as many rows again in the rest of the file (and a
    // tenth more), so a long list is not copied as it grows.
    bool reserved = false;
    const Progress reserving = [&](int permille) {
        if (!reserved && permille > 0) {
            reserved = true;
            rows.reserve(qsizetype(rows.size() * 1100 / permille) + 1);
        }
        return !progress || progress(permille);
    };
    if (!takeRecipients(m_path, m_edition, keep, reserving, error))
        return std::nullopt;
    return rows;
}

} // namespace import
