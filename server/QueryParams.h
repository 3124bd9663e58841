#pragma once

#include "Edition.h"

#include <QByteArray>
#include <QList>
#include <QPair>

/// The parameters of a query string. Names match case-insensitively (the client writes the same
/// name in different cases on different pages); values are percent-decoded to bytes and "+" is a
/// blank, then decoded in the installation's code page when read as text. The first of repeated
/// names wins.
class QueryParams {
public:
    static QueryParams parse(QByteArrayView query);

    bool contains(QByteArrayView name) const;
    /// The decoded bytes of a value; empty when the name is absent.
    QByteArray bytes(QByteArrayView name) const;
    /// The value decoded in the code page.
    QString text(QByteArrayView name, Edition edition) const;
    /// The edition the request speaks: from its VW2A and sms_mv values.
    Edition edition() const;

private:
    const QByteArray *find(QByteArrayView name) const;

    QList<QPair<QByteArray, QByteArray>> m_items; // lower-case name, decoded value bytes
};
