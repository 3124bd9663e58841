/*
 * Holds many recipients compactly in parts, each a char16_t text buffer plus one quint64 word per
 * row that locates the row's number and name. The number and the name are written back to back,
 * the number one byte per character when all its characters are below 0x100. m_part takes new
 * rows, and appending another RecipientRows moves its parts over whole into m_earlier. Each part
 * records its first row index, which findEarlier and recipients use to find a row's part.
 */
#include "RecipientRows.h"

#include <algorithm>
#include <cstring>

namespace import {

bool RecipientRows::append(QStringView number, QStringView name) {
    // Parts longer than maxPart are refused before anything is stored.
    if (number.size() > maxPart || name.size() > maxPart)
        return false;
    // "0912345678" takes latin1Units(10) units as bytes, while a number holding a CJK character
    // stays UTF-16. Names are always UTF-16.
    const bool latin1 =
        std::all_of(number.begin(), number.end(), [](QChar c) { return c.unicode() < 0x100; });
    const qsizetype numberUnits = latin1 ? latin1Units(number.size()) : number.size();
    char16_t *out = room(numberUnits + name.size());
    if (latin1) {
        auto *bytes = reinterpret_cast<char *>(out);
        for (const QChar c : number)
            *bytes++ = char(c.unicode());
    } else {
        std::memcpy(out, number.utf16(), size_t(number.size()) * sizeof(char16_t));
    }
    // An empty part may have no data at all.
    if (!name.isEmpty())
        std::memcpy(out + numberUnits, name.utf16(), size_t(name.size()) * sizeof(char16_t));
    // The row is committed only after its units are in place, with latin1Bit set through
    // commitLatin1 for byte-wise numbers.
    if (latin1)
        commitLatin1(number.size(), name.size());
    else
        commit(number.size(), name.size());
    return true;
}

// Parts come over in their order, each with first set to the current size so row indices carry on.
// Empty parts are skipped, and an empty m_part is replaced rather than pushed. m_first advances by
// the rows of each part pushed to m_earlier, and other is cleared at the end.
void RecipientRows::append(RecipientRows &&other) {
    if (other.isEmpty())
        return;
    const auto take = [this](Part &&part) {
        if (part.rows.empty())
            return;
        part.first = size();
        if (m_part.rows.empty()) {
            m_part = std::move(part);
            return;
        }
        m_first += qsizetype(m_part.rows.size());
        m_earlier.push_back(std::move(m_part));
        m_part = std::move(part);
    };
    for (Part &part : other.m_earlier)
        take(std::move(part));
    take(std::move(other.m_part));
    other.clear();
}

// Needs a row index that lies in m_earlier. With parts starting at 0, 100 and 250, i = 120 makes
// upper_bound point at the part at 250, so the part at 100 holds row 20.
std::pair<const RecipientRows::Part *, quint64> RecipientRows::findEarlier(qsizetype i) const {
    const auto after = std::upper_bound(m_earlier.begin(), m_earlier.end(), i,
                                        [](qsizetype i, const Part &p) { return i < p.first; });
    const Part &part = *(after - 1);
    return {&part, part.rows[size_t(i - part.first)]};
}

void RecipientRows::grow(qsizetype units) {
    // By half again at least, so appending row by row stays linear; the new room is not written
    // until rows fill it.
    const qsizetype have = m_part.capacity;
    // Capacity 1000 with 990 used and 20 more units needed gives max(1010, 1564) = 1564.
    resize(std::max(m_part.used + units, have + have / 2 + 64));
}

void RecipientRows::resize(qsizetype capacity) {
    // realloc keeps the contents and may move or free the old block. Releasing before reset keeps
    // the unique_ptr from freeing that block a second time.
    void *grown = std::realloc(m_part.text.get(), size_t(capacity) * sizeof(char16_t));
    Q_CHECK_PTR(grown);
    (void)m_part.text.release();
    m_part.text.reset(static_cast<char16_t *>(grown));
    m_part.capacity = capacity;
}

void RecipientRows::reserve(qsizetype rows, qsizetype units) {
    m_part.rows.reserve(m_part.rows.size() + size_t(rows));
    // Unlike grow(), this sizes the text to exactly what is needed.
    if (m_part.capacity - m_part.used < units)
        resize(m_part.used + units);
}

void RecipientRows::clear() {
    // Fresh objects are assigned so the memory is freed, not just emptied.
    m_earlier = std::vector<Part>();
    m_first = 0;
    m_part = Part();
}

QList<Recipient> RecipientRows::recipients(qsizetype from, qsizetype count) const {
    // count is clamped to the rows left. A from past the end leaves end below from, so nothing is
    // reserved or read.
    const qsizetype end = from + std::min(count, size() - from);
    QList<Recipient> out;
    out.reserve(std::max<qsizetype>(0, end - from));
    // Part by part, rather than looking up each row's part.
    const auto take = [&](const Part &part) {
        const qsizetype partEnd = part.first + qsizetype(part.rows.size());
        for (qsizetype i = std::max(from, part.first); i < std::min(end, partEnd); ++i) {
            const quint64 row = part.rows[size_t(i - part.first)];
            const char16_t *const at = part.text.get() + start(row);
            QString number =
                row & latin1Bit
                    ? QString::fromLatin1(reinterpret_cast<const char *>(at), numberSize(row))
                    : QString(reinterpret_cast<const QChar *>(at), numberSize(row));
            out.append(
                {std::move(number),
                 QString(reinterpret_cast<const QChar *>(at + numberUnits(row)), nameSize(row))});
        }
    };
    for (const Part &part : m_earlier)
        take(part);
    take(m_part);
    return out;
}

// Compares row by row by content, so the same recipients split differently across parts compare
// equal.
bool operator==(const RecipientRows &a, const RecipientRows &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.number(i) != b.number(i) || a.name(i) != b.name(i))
            return false;
    }
    return true;
}

} // namespace import
