#include "RecipientRows.h"

#include <algorithm>
#include <cstring>

namespace import {

void RecipientRows::append(QStringView number, QStringView name) {
    char16_t *out = room(number.size() + name.size());
    std::memcpy(out, number.utf16(), size_t(number.size()) * sizeof(char16_t));
    std::memcpy(out + number.size(), name.utf16(), size_t(name.size()) * sizeof(char16_t));
    commit(number.size(), name.size());
}

char16_t *RecipientRows::room(qsizetype units) {
    if (m_text.size() - m_used < units) {
        // Grows by half again at least, so appending row by row stays linear; the buffer's new
        // part is not written until rows fill it.
        const qsizetype wanted = std::max(m_used + units, m_text.size() + m_text.size() / 2 + 64);
        m_text.resize(wanted);
    }
    return reinterpret_cast<char16_t *>(m_text.data()) + m_used;
}

void RecipientRows::reserve(qsizetype rows, qsizetype units) {
    m_rows.reserve(size_t(rows));
    if (m_text.size() - m_used < units)
        m_text.resize(m_used + units);
}

void RecipientRows::clear() {
    m_text = QString();
    m_used = 0;
    m_rows = {};
}

QList<Recipient> RecipientRows::recipients(qsizetype from, qsizetype count) const {
    const qsizetype end = from + std::min(count, size() - from);
    QList<Recipient> out;
    out.reserve(std::max<qsizetype>(0, end - from));
    for (qsizetype i = from; i < end; ++i)
        out.append(at(i));
    return out;
}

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
