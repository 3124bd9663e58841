#include "Account.h"

#include "CodePage.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "Replies.h"
#include "Requests.h"
#include "SharedValues.h"
#include "Text.h"

using namespace Qt::StringLiterals;

QString replyText(const HttpReply &reply) {
    return codepage::decode(reply.body, shared().gEdition);
}

AccountOutcome 註冊(HttpChannel &channel, const QString &dc2a) {
    AccountOutcome outcome;
    const QString host = shared().gServerAddr;

    HttpReply reply = channel.get(requests::version(host));
    if (!reply.ok) {
        outcome.failure = reply;
        return outcome;
    }
    if (const auto version = replies::version(replyText(reply)))
        SaveRegValue(profileKeyWord(), u"GR"_s, *version);

    reply = channel.get(requests::notice(host));
    if (!reply.ok) {
        outcome.failure = reply;
        return outcome;
    }
    if (const auto notice = replies::notice(replyText(reply))) {
        SaveRegValue(profileKeyWord(), u"WE"_s, *notice);
        outcome.noticeChanged = true;
    }

    reply = channel.get(requests::registration(host, dc2a, platform::GetAdapterAddress()));
    if (!reply.ok) {
        outcome.failure = reply;
        return outcome;
    }
    const QString answer = replyText(reply);
    if (answer.trimmed().isEmpty()) {
        // An empty page says nothing about the balance; read as 0 it would stop every send
        // until the next request, and be kept as if the service had said so.
        reply.ok = false;
        reply.errorNumber = HttpChannel::BadReply;
        reply.error = u"The server's answer to the balance request was empty."_s;
        outcome.failure = reply;
        return outcome;
    }
    outcome.balance = replies::balance(answer);
    outcome.ok = true;
    // The service's own figure is kept at once: a figure counted down by another program's
    // send, or by a window still open, is replaced by the fresh one here.
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, text::shortestDecimal(outcome.balance));
    return outcome;
}

HttpReply 註冊FromStartup(HttpChannel &channel) {
    return channel.get(
        requests::registrationFromStartup(shared().gServerAddr, platform::GetAdapterAddress()));
}
