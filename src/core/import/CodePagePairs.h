#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace import {

/// The two-byte characters of a code page (Big5 or GBK), looked up by their bytes: a short name
/// costs far less through the table than through the converter. Built once per code page, at its
/// first use, by decoding every pair through the converter, so both read alike; a pair that is
/// not exactly one character there (unassigned, invalid, or two characters) is not in the table.
class CodePagePairs {
public:
    explicit CodePagePairs(const char *codePage);

    /// The table of "Big5" or "GBK".
    static const CodePagePairs &of(const char *codePage);

    bool isValid() const { return !m_units.empty(); }
    /// The character of a lead and a trail byte, or 0 when the table does not hold the pair.
    char16_t unit(uchar lead, uchar trail) const { return m_units[size_t(lead) << 8 | trail]; }

    /// The text of bytes made of ASCII and pairs of the table; nothing for any other byte.
    std::optional<QString> decode(QByteArrayView bytes) const;
    /// The same written to out (room for bytes.size() units); the units written, or -1 (out then
    /// holds garbage) when a byte is neither ASCII nor part of a pair of the table.
    qsizetype decodeInto(QByteArrayView bytes, char16_t *out) const {
        const char16_t *const units = m_units.data();
        if (!units)
            return -1;
        const char16_t *const start = out;
        const auto *p = reinterpret_cast<const uchar *>(bytes.data());
        const auto *const end = p + bytes.size();
        while (p < end) {
            if (*p < 0x80) {
                *out++ = *p++;
                continue;
            }
            if (end - p < 2)
                return -1;
            const char16_t unit = units[size_t(*p) << 8 | p[1]];
            if (!unit)
                return -1;
            *out++ = unit;
            p += 2;
        }
        return out - start;
    }

private:
    std::vector<char16_t> m_units;
};

} // namespace import
