#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The two editions of the client: Traditional Chinese in Big5 and Simplified Chinese in GBK.
/// Every text an installation sends or receives is in its edition's code page.
enum class Edition { Big5, Gb };

namespace Editions {

/// An installation is GB when its VW2A ends in "-CH" or the request says sms_mv=GB2.
Edition of(QByteArrayView vw2a, QByteArrayView smsMv);

/// Decodes code-page bytes; a broken byte sequence becomes a replacement character.
QString decode(QByteArrayView bytes, Edition edition);

/// Encodes text in the code page; characters the code page lacks become a substitute.
QByteArray encode(QStringView text, Edition edition);

/// The charset label for Content-Type and <meta charset>.
QByteArray charset(Edition edition);

/// The HTML language tag of the edition's pages.
QString languageTag(Edition edition);

/// Message parts one text costs: Big5 pays 1 up to 70 characters, else one per 67 started;
/// GB pays 1 up to 65 characters, else one per 65 started.
int messageParts(QStringView text, Edition edition);

} // namespace Editions
