/*
 * Maps each lead and trail byte pair of a two-byte code page to one UTF-16 unit, then decodes
 * ASCII and pair bytes through that table. of() builds and keeps one table per code page.
 */
#include "CodePagePairs.h"

#include <QStringDecoder>

#include <cstring>

namespace import {

CodePagePairs::CodePagePairs(const char *codePage) {
    QStringDecoder decoder(codePage, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return;
    // Indexed by lead << 8 | trail, with 0 for an absent pair; an invalid converter leaves the
    // table empty, so isValid() is false.
    m_units.assign(1 << 16, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            const QString text = decoder.decode(QByteArrayView(pair, 2));
            if (text.size() == 1 && text[0] != QChar::ReplacementCharacter)
                m_units[size_t(lead) << 8 | size_t(trail)] = text[0].unicode();
        }
    }
}

const CodePagePairs &CodePagePairs::of(const char *codePage) {
    // Each table is built when first asked for, once.
    if (std::strcmp(codePage, "GBK") == 0) {
        static const CodePagePairs gbk("GBK");
        return gbk;
    }
    // Any name other than "GBK" gets the Big5 table.
    static const CodePagePairs big5("Big5");
    return big5;
}

std::optional<QString> CodePagePairs::decode(QByteArrayView bytes) const {
    // Each byte gives at most one unit, so bytes.size() units are enough; truncate() drops the
    // unused rest.
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype n = decodeInto(bytes, reinterpret_cast<char16_t *>(text.data()));
    if (n < 0)
        return std::nullopt;
    text.truncate(n);
    return text;
}

} // namespace import
