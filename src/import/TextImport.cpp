#include "TextImport.h"

#include "Numbers.h"
#include "TextFile.h"

using namespace Qt::StringLiterals;

namespace import {

namespace {

QStringView trimmedBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == u' ')
        ++begin;
    while (end > begin && s[end - 1] == u' ')
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace

void FieldSplitter::add(QStringView part) {
    if (m_tooLong)
        return;
    if (m_field.size() + part.size() > maxField) {
        m_tooLong = true;
        m_field.clear();
        return;
    }
    m_field.append(part);
}

bool FieldSplitter::emitView(QStringView field, bool lineEnd, bool quoted, const Sink &sink) {
    m_state = State::Start;
    const QStringView trimmed = trimmedBlanks(field);
    // A line that ends without anything in its last field adds no field.
    if (lineEnd && !quoted && trimmed.isEmpty())
        return true;
    return sink(trimmed);
}

bool FieldSplitter::emit(bool lineEnd, const Sink &sink) {
    const bool quoted = m_quoted;
    const bool tooLong = m_tooLong;
    m_tooLong = false;
    m_quoted = false;
    bool going;
    if (tooLong) {
        m_state = State::Start;
        going = sink(QStringView());
    } else {
        going = emitView(m_field, lineEnd, quoted, sink);
    }
    m_field.clear();
    return going;
}

bool FieldSplitter::feed(QStringView text, const Sink &sink) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        switch (m_state) {
        case State::Start: {
            const QChar c = text[i];
            if (c == u' ' || c == u'\t') {
                ++i;
            } else if (c == u'"') {
                m_quoted = true;
                m_state = State::Quoted;
                ++i;
            } else if (c == u',' || c == u'\n' || c == u'\r') {
                ++i;
                if (!emit(c != u',', sink))
                    return false;
            } else {
                m_state = State::Plain;
            }
            break;
        }
        case State::Plain: {
            qsizetype j = i;
            while (j < n) {
                const QChar c = text[j];
                if (c == u',' || c == u'\n' || c == u'\r')
                    break;
                ++j;
            }
            if (j == n) {
                add(text.sliced(i, j - i));
                return true;
            }
            const bool lineEnd = text[j] != u',';
            bool going;
            if (m_field.isEmpty() && !m_tooLong && j - i <= maxField) {
                // The whole field lies in this piece: no copy.
                going = emitView(text.sliced(i, j - i), lineEnd, false, sink);
            } else {
                add(text.sliced(i, j - i));
                going = emit(lineEnd, sink);
            }
            i = j + 1;
            if (!going)
                return false;
            break;
        }
        case State::Quoted: {
            const qsizetype close = text.indexOf(u'"', i);
            if (close < 0) {
                add(text.sliced(i));
                return true;
            }
            add(text.sliced(i, close - i));
            i = close + 1;
            m_state = State::AfterQuote;
            break;
        }
        case State::AfterQuote: {
            // Whatever stands between the closing quote and the separator is dropped.
            const QChar c = text[i++];
            if (c == u',' || c == u'\n' || c == u'\r') {
                if (!emit(c != u',', sink))
                    return false;
            }
            break;
        }
        }
    }
    return true;
}

bool FieldSplitter::finish(const Sink &sink) {
    if (m_state == State::Start)
        return true;
    return emit(true, sink);
}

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

std::optional<TextPreview> TextImport::preview(ImportError *error) const {
    TextFile file(m_path, m_edition);
    if (!file.open(error))
        return std::nullopt;
    TextPreview preview;
    int count = 0;
    FieldSplitter splitter;
    const FieldSplitter::Sink sink = [&](QStringView field) {
        if (++count > previewFields) {
            preview.more = true;
            return false;
        }
        if (const auto r = recipientOfField(field))
            preview.rows.append(*r);
        return true;
    };
    bool going = true;
    while (going) {
        const std::optional<QString> piece = file.next();
        if (!piece)
            break;
        going = splitter.feed(*piece, sink);
    }
    if (file.error()) {
        if (error)
            *error = file.error();
        return std::nullopt;
    }
    if (going)
        splitter.finish(sink);
    return preview;
}

bool TextImport::read(const std::function<void(const Recipient &)> &sink, const Progress &progress,
                      ImportError *error) const {
    TextFile file(m_path, m_edition);
    if (!file.open(error))
        return false;
    FieldSplitter splitter;
    const FieldSplitter::Sink onField = [&](QStringView field) {
        if (const auto r = recipientOfField(field))
            sink(*r);
        return true;
    };
    const qint64 size = std::max<qint64>(1, file.size());
    while (const std::optional<QString> piece = file.next()) {
        splitter.feed(*piece, onField);
        if (progress && !progress(int(file.position() * 1000 / size))) {
            if (error)
                *error = {ImportError::Cancelled, m_path, {}};
            return false;
        }
    }
    if (file.error()) {
        if (error)
            *error = file.error();
        return false;
    }
    splitter.finish(onField);
    return true;
}

std::optional<QList<Recipient>> TextImport::readAll(ImportError *error,
                                                    const Progress &progress) const {
    QList<Recipient> rows;
    if (!read([&rows](const Recipient &r) { rows.append(r); }, progress, error))
        return std::nullopt;
    return rows;
}

} // namespace import
