/*
 * Holds the 3-digit code form of the installation identifier and the making and checking of
 * identifiers. EncodeCodes and DecodeCodes go through the edition's code page and read gEdition;
 * EncodeCodes also leaves its result in gCodeText.
 */
#include "Codecs.h"

#include "CodePage.h"
#include "SharedValues.h"

#include <QRandomGenerator>

#include <string_view>

QString EncodeCodes(const QString &text) {
    QString out;
    const QString &edition = shared().gEdition;
    for (const QChar c : text) {
        const QByteArray bytes = codepage::encode(QString(c), edition);
        qint16 code = 0;
        // One byte keeps its value (0 to 255). Two bytes form a big-endian 16-bit signed number,
        // so 0xA4 0x40 gives 42048 − 65536 = −23488, written as "-23488". An empty encoding gives
        // "000".
        if (bytes.size() == 1)
            code = qint16(uchar(bytes[0]));
        else if (bytes.size() >= 2)
            code = qint16(quint16((uchar(bytes[0]) << 8) | uchar(bytes[1])));
        const QString digits = QString::number(qAbs(int(code))).rightJustified(3, u'0');
        out += code < 0 ? u'-' + digits : digits;
    }
    shared().gCodeText = out;
    return out;
}

QString DecodeCodes(const QString &codeText) {
    // Group count is rounded: 7 characters give 2 groups, 8 give 3 groups, the last one two
    // characters long.
    const qsizetype n = qRound(double(codeText.size()) / 3.0);
    QString out;
    const QString &edition = shared().gEdition;
    for (qsizetype i = 0; i < n; ++i) {
        const QString group = codeText.mid(3 * i, 3);
        int code = 0;
        bool any = false;
        int sign = 1;
        for (qsizetype k = 0; k < group.size(); ++k) {
            const QChar c = group.at(k);
            if (k == 0 && c == u'-') {
                sign = -1;
                continue;
            }
            if (c < u'0' || c > u'9')
                break;
            code = code * 10 + (c.unicode() - u'0');
            any = true;
        }
        // A group with no digits reads as 0, which adds the character U+0000. For example, "065"
        // gives 'A', and "200" is passed to the code page as the single byte 0xC8.
        code = any ? sign * code : 0;
        if (code >= 0 && code < 128) {
            out += QChar(code);
        } else {
            // A code above 127 is a byte (or, negative or above 255, a byte pair) of the code
            // page; what the code page cannot read becomes U+FFFD.
            const quint16 value = quint16(code);
            QByteArray bytes;
            if (value > 255)
                bytes.append(char(value >> 8));
            bytes.append(char(value & 0xFF));
            out += codepage::decode(bytes, edition);
        }
    }
    return out;
}

namespace identifier {

RandomSource systemRandom() {
    return [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

void TXG(QString &scratch, const RandomSource &random) {
    // sizeof includes the terminating NUL, hence the −1; random therefore returns an index from 0
    // to 33.
    constexpr quint32 symbols = sizeof(alphabet) - 1;
    for (int i = 0; i < 11; ++i)
        scratch += QLatin1Char(alphabet[random(symbols)]);
}

QChar checkDigit(const QString &body) {
    int sum = 0;
    for (const QChar c : body)
        sum += c.unicode();
    const int d = sum % 10;
    // The digit is never '0': a code sum of 713 gives '3', and a sum of 700 gives '9'.
    return QChar(u'0' + (d == 0 ? 9 : d));
}

bool isValid(const QString &id) {
    if (id.size() != 12)
        return false;
    const QString body = id.left(11);
    for (const QChar c : body) {
        // Characters above 127 are rejected before the narrowing to char, so a wide character
        // cannot pass as an alphabet symbol.
        if (c.unicode() > 127 ||
            std::string_view(alphabet).find(char(c.unicode())) == std::string_view::npos)
            return false;
    }
    return id.at(11) == checkDigit(body);
}

} // namespace identifier
