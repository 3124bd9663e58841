/*
 * Works out which edition an installation uses and converts text between Unicode and that
 * edition's code page. It also supplies the edition's charset label, its language tag and how many
 * message parts a text costs. Decoding takes a shortcut when every byte is ASCII. Otherwise one
 * shared converter of each kind does the work and is reset after every call.
 */
#include "Edition.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace Editions {

namespace {

// The converters are stateless so that a text cut in the middle of a double-byte character
// cannot leak its half into the next value. The emulator is single-threaded, so one converter
// of each kind serves every request.
QStringDecoder &decoder(Edition edition) {
    static QStringDecoder big5("windows-950", QStringConverter::Flag::Stateless);
    static QStringDecoder gbk("windows-936", QStringConverter::Flag::Stateless);
    return edition == Edition::Gb ? gbk : big5;
}

QStringEncoder &encoder(Edition edition) {
    static QStringEncoder big5("windows-950", QStringConverter::Flag::Stateless);
    static QStringEncoder gbk("windows-936", QStringConverter::Flag::Stateless);
    return edition == Edition::Gb ? gbk : big5;
}

} // namespace

// Either signal alone makes the installation GB. Anything else, empty views included, falls back
// to Big5.
Edition of(QByteArrayView vw2a, QByteArrayView smsMv) {
    if (vw2a.endsWith("-CH") || smsMv == "GB2")
        return Edition::Gb;
    return Edition::Big5;
}

QString decode(QByteArrayView bytes, Edition edition) {
    // Bytes below 0x80 mean the same in Latin-1 and in both code pages, so pure ASCII skips the
    // converter.
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder &d = decoder(edition);
    QString text = d.decode(bytes);
    // The converter is shared by every later call, so its state is cleared before it is used
    // again.
    d.resetState();
    return text;
}

QByteArray encode(QStringView text, Edition edition) {
    QStringEncoder &e = encoder(edition);
    QByteArray bytes = e.encode(text);
    e.resetState();
    return bytes;
}

QByteArray charset(Edition edition) {
    return edition == Edition::Gb ? "GBK"_ba : "Big5"_ba;
}

QString languageTag(Edition edition) {
    return edition == Edition::Gb ? u"zh-Hans"_s : u"zh-Hant"_s;
}

// Counts characters rather than UTF-16 units: a surrogate pair adds one, because only its high
// half is counted.
int messageParts(QStringView text, Edition edition) {
    qsizetype characters = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++characters;
    }
    // Big5 fits 70 characters in a single part but only 67 in each part of a longer text. For
    // example, 140 characters give (140 + 66) / 67 = 3 parts, while GB with 66 characters gives
    // (66 + 64) / 65 = 2.
    const qsizetype single = edition == Edition::Gb ? 65 : 70;
    const qsizetype perPart = edition == Edition::Gb ? 65 : 67;
    if (characters <= single)
        return 1;
    return int((characters + perPart - 1) / perPart);
}

} // namespace Editions
