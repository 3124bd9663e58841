#pragma once

#include "Recipient.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace import {

/// Many recipients kept compactly: every number and name back to back in one UTF-16 buffer, and
/// one small record per row saying where its two parts lie. A list of a million recipients built
/// this way costs two allocations instead of two million strings.
class RecipientRows {
public:
    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    QStringView number(qsizetype i) const {
        const Row &r = m_rows[size_t(i)];
        return QStringView(m_text.constData() + r.start, r.numberSize);
    }
    QStringView name(qsizetype i) const {
        const Row &r = m_rows[size_t(i)];
        return QStringView(m_text.constData() + r.start + r.numberSize, r.nameSize);
    }
    Recipient at(qsizetype i) const { return {number(i).toString(), name(i).toString()}; }

    void append(QStringView number, QStringView name);
    void append(const Recipient &r) { append(r.number, r.name); }

    /// Rows from `from` on, at most `count` of them, as recipients of their own.
    QList<Recipient> recipients(qsizetype from, qsizetype count) const;
    QList<Recipient> toList() const { return recipients(0, size()); }

    /// Room for so many rows holding so many UTF-16 units in all, made at once.
    void reserve(qsizetype rows, qsizetype units);
    void clear();

    /// For readers that write a row in place: room for at least `units` more units, to be filled
    /// with the number and then the name, and made a row by commit(). Valid until the next call
    /// that changes the rows.
    char16_t *room(qsizetype units);
    void commit(qsizetype numberSize, qsizetype nameSize) {
        m_rows.push_back({m_used, qint32(numberSize), qint32(nameSize)});
        m_used += numberSize + nameSize;
    }

    friend bool operator==(const RecipientRows &a, const RecipientRows &b);

private:
    struct Row {
        qint64 start;
        qint32 numberSize;
        qint32 nameSize;
    };

    QString m_text; // its size is the room made; m_used units of it hold rows
    qsizetype m_used = 0;
    std::vector<Row> m_rows;
};

} // namespace import
