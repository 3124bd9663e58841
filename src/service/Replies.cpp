/*
 * Parses the server's plain-text answers: a version or notice reply counts only when, after
 * trimming blanks, it starts with its prefix, and then the text after the prefix is returned; any
 * other reply gives no value.
 */
#include "Replies.h"

#include "Text.h"

namespace replies {
namespace {

std::optional<QString> afterPrefix(const QString &reply, QStringView prefix) {
    const QString t = text::trimBlanks(reply);
    if (!t.startsWith(prefix))
        return std::nullopt;
    return t.mid(prefix.size());
}

} // namespace

QString sendHost(const QString &reply) {
    return text::trimBlanks(reply);
}

double balance(const QString &reply) {
    return text::leadingNumber(reply);
}

std::optional<QString> version(const QString &reply) {
    return afterPrefix(reply, u"VW11:");
}

std::optional<QString> notice(const QString &reply) {
    return afterPrefix(reply, u"PASS:");
}

} // namespace replies
