/*
 * Fetches public phrase lists over HTTP through an HttpChannel. It builds request URLs for the
 * edition and host, decodes each reply body with the edition's code page, and splits it into
 * items. The free functions are separate from PublicPhrases and can be used without a channel.
 * Each PublicPhrases request returns a PublicReply carrying either the parsed list or text, or the
 * failed HttpReply.
 */
#include "PublicPhrases.h"

#include "CodePage.h"
#include "Text.h"
#include "Url.h"

using namespace Qt::StringLiterals;

namespace phrases {

QStringList splitReply(const QString &reply) {
    static const QString close = u"</P>"_s;
    // Characters from the start of a closing tag to its item: the closing and the opening tag.
    constexpr qsizetype tags = 7;
    QStringList items;
    // Text before the first closing tag is skipped; with no closing tag at all the list is empty.
    qsizetype previous = reply.indexOf(close);
    if (previous < 0)
        return items;
    for (;;) {
        // For "</P><P>a</P><P>b</P>" the first tag is at 0 and the next at 8. From 7, "a" is
        // taken; then from 15, "b".
        const qsizetype next = reply.indexOf(close, previous + 2);
        if (next < 0)
            break;
        // A gap shorter than the two tags ("</P></P>") holds no item text.
        const qsizetype from = previous + tags;
        // An empty gap still adds an empty item, so item positions follow the tags.
        items.append(next > from ? text::trimBlanks(reply.mid(from, next - from)) : QString());
        previous = next;
    }
    return items;
}

QStringList splitReply(const QByteArray &body, const QString &edition) {
    return splitReply(codepage::decode(body, edition));
}

bool serverAddressUsable(const QString &address) {
    // Only an address whose first character is a digit from 1 to 9 is accepted; an empty one or
    // one starting with 0 or a letter is not.
    return !address.isEmpty() && address.at(0) >= u'1' && address.at(0) <= u'9';
}

QByteArray categoriesUrl(const QString &host, const QString &edition) {
    url::Query query(edition);
    query.add("sms_mv", edition);
    return url::build(host, "/uig/wevv_1.asp", &query);
}

QByteArray defaultCategoryUrl(const QString &host, const QString &edition) {
    url::Query query(edition);
    query.add("sms_mv", edition);
    return url::build(host, "/uig/wevv_3.asp", &query);
}

QByteArray phrasesUrl(const QString &host, const QString &edition, const QString &category) {
    url::Query query(edition);
    // The category is trimmed the same way the split items are, so a name taken from a category
    // list can be sent back as it stands.
    query.add("sms_mv", edition).add("ewx1", text::trimBlanks(category));
    return url::build(host, "/uig/wevv_2.asp", &query);
}

int defaultIndex(const QStringList &categories, const QString &suggested) {
    if (categories.isEmpty())
        return -1;
    // A suggestion not in the list falls back to the first entry. For example ["a","b"] with "c"
    // gives 0, and an empty list gives -1.
    const qsizetype at = categories.indexOf(suggested);
    return at < 0 ? 0 : int(at);
}

PublicPhrases::PublicPhrases(HttpChannel &channel, QString host, QString edition)
    : m_channel(channel)
    , m_host(std::move(host))
    , m_edition(std::move(edition)) {}

HttpReply PublicPhrases::get(const QByteArray &url) {
    return m_channel.get(url);
}

PublicReply PublicPhrases::categories() {
    HttpReply reply = get(categoriesUrl(m_host, m_edition));
    // On failure the whole HttpReply is returned so the caller can report what went wrong.
    if (!reply.ok)
        return {false, {}, {}, reply};
    return {true, splitReply(reply.body, m_edition), {}, {}};
}

PublicReply PublicPhrases::defaultCategory() {
    HttpReply reply = get(defaultCategoryUrl(m_host, m_edition));
    if (!reply.ok)
        return {false, {}, {}, reply};
    return {true, {}, text::trimBlanks(codepage::decode(reply.body, m_edition)), {}};
}

PublicReply PublicPhrases::phrases(const QString &category) {
    HttpReply reply = get(phrasesUrl(m_host, m_edition, category));
    if (!reply.ok)
        return {false, {}, {}, reply};
    return {true, splitReply(reply.body, m_edition), {}, {}};
}

} // namespace phrases
