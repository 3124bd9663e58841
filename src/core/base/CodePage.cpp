#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace codepage {

const char *nameFor(const QString &edition) {
    return edition == u"GB2" ? "GBK" : "Big5";
}

namespace {

// Opening a converter costs far more than converting a short value, and a send batch converts a
// dozen values per message; one stateless converter per code page serves every call.
QStringEncoder &encoderFor(const QString &edition) {
    static QStringEncoder big5("Big5", QStringConverter::Flag::Stateless);
    static QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    QStringEncoder &encoder = edition == u"GB2" ? gbk : big5;
    encoder.resetState();
    return encoder;
}

QStringDecoder &decoderFor(const QString &edition) {
    static QStringDecoder big5("Big5", QStringConverter::Flag::Stateless);
    static QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    QStringDecoder &decoder = edition == u"GB2" ? gbk : big5;
    decoder.resetState();
    return decoder;
}

} // namespace

QByteArray encode(const QString &text, const QString &edition) {
    // Both code pages carry ASCII as itself; most values of a request are ASCII, and so skip the
    // converter.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    QStringEncoder &encoder = encoderFor(edition);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes, const QString &edition) {
    QStringDecoder &decoder = decoderFor(edition);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool canEncode(const QString &text, const QString &edition) {
    QStringEncoder encoder(nameFor(edition), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && decode(bytes, edition) == text;
}

} // namespace codepage
