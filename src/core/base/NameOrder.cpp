/*
 * Builds database sort keys for names through an ICU collator chosen by edition: "GB2" opens zh_CN
 * pinyin collation, any other edition zh_TW stroke collation. The constructor also sets an id from
 * locale, strength and collator version. key() turns a name into bytes, or into case-folded UTF-8
 * when no collator opened.
 */
#include "NameOrder.h"

#include <unicode/ucol.h>

using namespace Qt::StringLiterals;

NameOrder::NameOrder(const QString &edition) {
    const char *locale = edition == u"GB2" ? "zh_CN@collation=pinyin" : "zh_TW@collation=stroke";
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale, &status);
    // On failure any collator ICU returned is closed, and the object falls back with the id
    // "casefold".
    if (U_FAILURE(status)) {
        if (m_collator)
            ucol_close(m_collator);
        m_collator = nullptr;
        m_id = u"casefold"_s;
        return;
    }
    // Secondary strength: "abc" and "ABC" have the same key; accents still count.
    ucol_setStrength(m_collator, UCOL_SECONDARY);
    UVersionInfo version;
    ucol_getVersion(m_collator, version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    m_id = QString::fromLatin1(locale) + u";secondary;"_s + QString::fromLatin1(text);
}

NameOrder::~NameOrder() {
    if (m_collator)
        ucol_close(m_collator);
}

QByteArray NameOrder::key(const QString &name) const {
    if (!m_collator)
        return name.toCaseFolded().toUtf8();
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto *chars = reinterpret_cast<const UChar *>(name.utf16());
    const auto length = int32_t(name.size());
    // First guess at the buffer is the larger of 32 and three bytes per character plus 16 (40 for
    // 8 characters). When ucol_getSortKey reports it needs more, the buffer is resized and the key
    // is made again.
    QByteArray key(qMax<qsizetype>(32, name.size() * 3 + 16), Qt::Uninitialized);
    int32_t needed = ucol_getSortKey(m_collator, chars, length,
                                     reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(m_collator, chars, length, reinterpret_cast<uint8_t *>(key.data()),
                                 int32_t(key.size()));
    }
    // The key ends with a NUL byte that the comparison does not need.
    key.resize(qMax(0, needed - 1));
    return key;
}
