#include "Replies.h"

#include "Text.h"

namespace replies {
namespace {

// A reply may end in a line break (a page written with a trailing newline); blanks, carriage
// returns and line feeds around the text are not part of it.
QString trimReply(const QString &reply) {
    const auto outside = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0;
    qsizetype end = reply.size();
    while (begin < end && outside(reply.at(begin)))
        ++begin;
    while (end > begin && outside(reply.at(end - 1)))
        --end;
    return reply.mid(begin, end - begin);
}

std::optional<QString> afterPrefix(const QString &reply, QStringView prefix) {
    const QString t = trimReply(reply);
    if (!t.startsWith(prefix))
        return std::nullopt;
    return t.mid(prefix.size());
}

} // namespace

QString sendHost(const QString &reply) {
    return trimReply(reply);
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
