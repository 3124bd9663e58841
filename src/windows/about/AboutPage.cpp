/*
 * Builds the page by walking keys from 1, so index 0 never shows; each text that is not empty adds
 * one line, indented unless it starts with 1 to 9.
 */
#include "AboutPage.h"

using namespace Qt::StringLiterals;

namespace about {

QString page(const QStringList &texts) {
    QString out;
    for (qsizetype key = 1; key < texts.size(); ++key) {
        const QString &text = texts.at(key);
        if (text.isEmpty())
            continue;
        const QChar first = text.at(0);
        if (first < u'1' || first > u'9')
            out += u"      "_s;
        out += text + u"\r\n"_s;
    }
    return out;
}

} // namespace about
