/*
 * Talks to the service's server through an HttpChannel and decodes each reply body with the shared
 * edition's code page. 註冊 makes three GETs in a fixed order (version, notice, registration) and
 * stops at the first request that fails, returning that reply as the outcome's failure. Version
 * and notice answers that carry their prefix are saved under profileKeyWord as GR and WE.
 * 註冊FromStartup sends one registration request and returns the raw reply.
 */
#include "Account.h"

#include "CodePage.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "Replies.h"
#include "Requests.h"
#include "SharedValues.h"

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
        // Set whenever the reply parsed, even if the saved text equals what was stored before.
        outcome.noticeChanged = true;
    }

    reply = channel.get(requests::registration(host, dc2a, platform::GetAdapterAddress()));
    if (!reply.ok) {
        outcome.failure = reply;
        return outcome;
    }
    // Reached only when all three requests succeeded, so ok is never true with a failure set.
    outcome.balance = replies::balance(replyText(reply));
    outcome.ok = true;
    return outcome;
}

HttpReply 註冊FromStartup(HttpChannel &channel) {
    return channel.get(
        requests::registrationFromStartup(shared().gServerAddr, platform::GetAdapterAddress()));
}
