#pragma once

#include "Recipient.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdlib>
#include <memory>
#include <vector>

namespace import {

/// Many recipients kept compactly: every number and name back to back in one UTF-16 buffer, and
/// one 8-byte record per row saying where its two parts lie. A number of Latin-1 characters (all
/// digits, most often) takes a byte per character, packed into as many units as it needs. A
/// list of a million recipients built this way costs a few allocations instead of two million
/// strings. Rows read in parts are joined without copying: the store then
/// holds one buffer per part.
class RecipientRows {
public:
    /// The longest number or name a row can hold, in UTF-16 units (a text file's field is
    /// shorter).
    static constexpr qsizetype maxPart = (1 << 13) - 1;

    qsizetype size() const { return m_first + qsizetype(m_part.rows.size()); }
    bool isEmpty() const { return size() == 0; }

    RecipientRows() = default;
    RecipientRows(RecipientRows &&) = default;
    RecipientRows &operator=(RecipientRows &&) = default;

    /// Latin-1 or UTF-16, as it was kept.
    QAnyStringView number(qsizetype i) const {
        const auto [part, row] = find(i);
        const char16_t *const at = part->text.get() + start(row);
        if (row & latin1Bit)
            return QLatin1StringView(reinterpret_cast<const char *>(at), numberSize(row));
        return QStringView(at, numberSize(row));
    }
    QStringView name(qsizetype i) const {
        const auto [part, row] = find(i);
        return QStringView(part->text.get() + start(row) + numberUnits(row), nameSize(row));
    }
    Recipient at(qsizetype i) const { return {number(i).toString(), name(i).toString()}; }

    /// The units a number of so many Latin-1 characters takes.
    static constexpr qsizetype latin1Units(qsizetype size) { return (size + 1) >> 1; }

    /// Adds a row; false, and nothing added, when a part is longer than maxPart.
    bool append(QStringView number, QStringView name);
    bool append(const Recipient &r) { return append(r.number, r.name); }
    /// Adds the rows of other after these, taking over its buffers.
    void append(RecipientRows &&other);

    /// Rows from `from` on, at most `count` of them, as recipients of their own.
    QList<Recipient> recipients(qsizetype from, qsizetype count) const;
    QList<Recipient> toList() const { return recipients(0, size()); }

    /// Room for so many more rows holding so many UTF-16 units in all, made at once.
    void reserve(qsizetype rows, qsizetype units);
    /// Whether so many more rows holding so many units in all fit in the room made.
    bool fits(qsizetype rows, qsizetype units) const {
        return m_part.capacity - m_part.used >= units &&
               m_part.rows.capacity() - m_part.rows.size() >= size_t(rows);
    }
    void clear();

    /// For readers that write a row in place: room for at least `units` more units, to be filled
    /// with the number and then the name, and made a row by commit() (each part at most maxPart
    /// units); or with the number as Latin-1 bytes, the name after its latin1Units(), and made a
    /// row by commitLatin1(). Valid until the next call that changes the rows.
    Q_ALWAYS_INLINE char16_t *room(qsizetype units) {
        if (m_part.capacity - m_part.used < units)
            grow(units);
        return m_part.text.get() + m_part.used;
    }
    Q_ALWAYS_INLINE void commit(qsizetype numberSize, qsizetype nameSize) {
        m_part.rows.push_back(quint64(m_part.used) << startShift | quint64(numberSize) << 13 |
                              quint64(nameSize));
        m_part.used += numberSize + nameSize;
    }
    Q_ALWAYS_INLINE void commitLatin1(qsizetype numberSize, qsizetype nameSize) {
        m_part.rows.push_back(quint64(m_part.used) << startShift | latin1Bit |
                              quint64(numberSize) << 13 | quint64(nameSize));
        m_part.used += latin1Units(numberSize) + nameSize;
    }

    friend bool operator==(const RecipientRows &a, const RecipientRows &b);

private:
    // A buffer and its rows; a row is its start in the buffer (37 bits), whether its number is
    // kept as Latin-1, the size of its number in characters and of its name (13 bits each).
    struct Free {
        void operator()(char16_t *p) const { std::free(p); }
    };
    struct Part {
        // Grown by realloc, which can move a large buffer without copying it.
        std::unique_ptr<char16_t[], Free> text;
        qsizetype capacity = 0;
        qsizetype used = 0; // units that hold rows
        std::vector<quint64> rows;
        qsizetype first = 0; // the index of its first row in the store
    };
    static constexpr int startShift = 27;
    static constexpr quint64 latin1Bit = quint64(1) << 26;
    static qsizetype start(quint64 row) { return qsizetype(row >> startShift); }
    static qsizetype numberSize(quint64 row) { return qsizetype(row >> 13 & maxPart); }
    static qsizetype numberUnits(quint64 row) {
        return row & latin1Bit ? latin1Units(numberSize(row)) : numberSize(row);
    }
    static qsizetype nameSize(quint64 row) { return qsizetype(row & maxPart); }

    std::pair<const Part *, quint64> find(qsizetype i) const {
        if (i >= m_first)
            return {&m_part, m_part.rows[size_t(i - m_first)]};
        return findEarlier(i);
    }
    std::pair<const Part *, quint64> findEarlier(qsizetype i) const;
    void grow(qsizetype units);
    void resize(qsizetype capacity);

    std::vector<Part> m_earlier; // parts joined before the one rows are added to
    qsizetype m_first = 0;       // the rows they hold
    Part m_part;
};

} // namespace import
