#pragma once

#include <QByteArray>
#include <QString>

struct UCollator;

/// The order in which a user of the edition expects names: letters without regard to case, and
/// Chinese names by stroke count in the Traditional edition ("BIG5") and by pinyin in the
/// Simplified one ("GB2"), through the ICU collator of the edition's locale. key() gives bytes
/// whose plain byte order is that order, so a key stored beside a name sorts in the database.
///
/// When ICU cannot give the edition's collator, names are ordered by their case-folded
/// characters (code point order), and id() says so.
class NameOrder final {
public:
    explicit NameOrder(const QString &edition);
    ~NameOrder();
    NameOrder(const NameOrder &) = delete;
    NameOrder &operator=(const NameOrder &) = delete;

    /// The sort key of a name.
    QByteArray key(const QString &name) const;

    /// Names the order (locale, strength and collator version): stored keys made under another
    /// id must be made again.
    QString id() const { return m_id; }

    /// Whether the edition's collator is in use (not the fallback).
    bool usesCollator() const { return m_collator != nullptr; }

private:
    UCollator *m_collator = nullptr;
    QString m_id;
};
