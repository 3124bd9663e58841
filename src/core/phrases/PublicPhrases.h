#pragma once

#include "HttpChannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The public phrases the service publishes: its category list, the category it suggests first
// and the phrases of a category. They are fetched each time they are shown, never kept.
namespace phrases {

/// The items of a reply: paragraphs closed by "</P>", each after the first opened by the
/// service's three-character "<P>" directly after the previous "</P>". The first paragraph is
/// not an item; every further one is, trimmed of blanks. An item is taken from seven characters
/// after the previous "</P>", so whatever stands between a "</P>" and the next "<P>" shifts
/// into the item.
QStringList splitReply(const QString &reply);

/// The reply bytes decoded in the edition's code page, then split.
QStringList splitReply(const QByteArray &body, const QString &edition);

/// Whether the server address can be asked at all: it begins with a digit 1 to 9.
bool serverAddressUsable(const QString &address);

/// The request URLs; every value percent-encoded in the edition's code page.
QByteArray categoriesUrl(const QString &host, const QString &edition);
QByteArray defaultCategoryUrl(const QString &host, const QString &edition);
QByteArray phrasesUrl(const QString &host, const QString &edition, const QString &category);

/// The index of the first category equal to the suggested one; the first category when none
/// is (or -1 when there are none).
int defaultIndex(const QStringList &categories, const QString &suggested);

/// What one request brought: items, or the suggested category's name, or the failure.
struct PublicReply {
    bool ok = false;
    QStringList items; ///< categories or phrases
    QString text;      ///< the suggested category, trimmed
    HttpReply failure; ///< when not ok
};

/// The three requests of the public tab over a request channel the caller owns.
class PublicPhrases {
public:
    PublicPhrases(HttpChannel &channel, QString host, QString edition);

    PublicReply categories();
    PublicReply defaultCategory();
    /// The phrases of a category; the name is sent trimmed of blanks.
    PublicReply phrases(const QString &category);

private:
    HttpReply get(const QByteArray &url);

    HttpChannel &m_channel;
    QString m_host;
    QString m_edition;
};

} // namespace phrases
