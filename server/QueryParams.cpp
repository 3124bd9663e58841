/*
 * Splits a query string at '&' into name/value pairs kept in arrival order, with names lower-cased
 * after percent-decoding. find scans the pairs in order and stops at the first match, so a
 * repeated name resolves to its first occurrence. The bytes, text and edition accessors are all
 * built on find.
 */
#include "QueryParams.h"

#include "Codec.h"

QueryParams QueryParams::parse(QByteArrayView query) {
    QueryParams params;
    qsizetype start = 0;
    // Using "<=" makes the text after the last '&' (or the whole query when there is none) get
    // read. An empty query yields one empty pair, which is skipped.
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArrayView pair = query.sliced(start, end - start);
        if (!pair.isEmpty()) {
            const qsizetype eq = pair.indexOf('=');
            const QByteArrayView name = eq < 0 ? pair : pair.first(eq);
            // A name without '=' gets an empty value: contains() is true for it, but bytes() is
            // empty.
            const QByteArrayView value = eq < 0 ? QByteArrayView() : pair.sliced(eq + 1);
            params.m_items.append(
                {Codec::asciiLower(Codec::percentDecode(name)), Codec::percentDecode(value)});
        }
        start = end + 1;
    }
    return params;
}

const QByteArray *QueryParams::find(QByteArrayView name) const {
    // The lookup name is lower-cased the same way the stored names were, which is what makes
    // matching case-insensitive.
    const QByteArray lower = Codec::asciiLower(name);
    for (const auto &item : m_items) {
        if (item.first == lower)
            return &item.second;
    }
    return nullptr;
}

bool QueryParams::contains(QByteArrayView name) const {
    return find(name) != nullptr;
}

QByteArray QueryParams::bytes(QByteArrayView name) const {
    const QByteArray *value = find(name);
    return value ? *value : QByteArray();
}

QString QueryParams::text(QByteArrayView name, Edition edition) const {
    const QByteArray *value = find(name);
    return value ? Editions::decode(*value, edition) : QString();
}

Edition QueryParams::edition() const {
    return Editions::of(bytes("vw2a"), bytes("sms_mv"));
}
