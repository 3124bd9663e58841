/*
 * Converts text to and from the byte encoding of an edition: "GB2" selects GBK and any other
 * edition selects Big5. encode and decode fall back to Latin-1 when Qt has no converter for that
 * encoding.
 */
#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace codepage {

const char *nameFor(const QString &edition) {
    return edition == u"GB2" ? "GBK" : "Big5";
}

QByteArray encode(const QString &text, const QString &edition) {
    QStringEncoder encoder(nameFor(edition), QStringConverter::Flag::Default);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes, const QString &edition) {
    QStringDecoder decoder(nameFor(edition), QStringConverter::Flag::Default);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool canEncode(const QString &text, const QString &edition) {
    QStringEncoder encoder(nameFor(edition), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    // A round trip through decode must give back the same text, so characters the encoding would
    // replace count as not encodable.
    return !encoder.hasError() && decode(bytes, edition) == text;
}

} // namespace codepage
