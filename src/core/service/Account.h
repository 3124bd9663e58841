#pragma once

#include "HttpChannel.h"

#include <QString>

/// What the main window's account exchange brought back.
struct AccountOutcome {
    bool ok = false;            ///< all three requests were answered
    HttpReply failure;          ///< the failed request, when !ok
    bool noticeChanged = false; ///< a notice arrived and was stored as "WE"
    double balance = 0;         ///< the balance of the registration reply
};

/// 註冊 of the main window: the version query (stored as "GR"), the notice query (stored as
/// "WE"), then the registration that answers the balance (stored as "QWGMK"). Stops at the first
/// failed request; an empty answer to the registration counts as a failed one.
AccountOutcome 註冊(HttpChannel &channel, const QString &dc2a);

/// 註冊 of the start-up window: the registration request alone, its reply not looked at.
HttpReply 註冊FromStartup(HttpChannel &channel);

/// The reply body as text in the edition's code page.
QString replyText(const HttpReply &reply);
