/*
 * Chooses between the public and the private server at load and writes the choice to the shared
 * server address. chooseAtLoad picks the private host when the stored "VPN" value holds more than
 * blanks, then runs testvpn once. A failed probe switches hosts without a second probe. smsip
 * reads the resulting m_flag, so it must run afterwards.
 */
#include "NetworkChoice.h"

#include "Account.h"
#include "Endpoints.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "Replies.h"
#include "Requests.h"
#include "SharedValues.h"
#include "Text.h"

using namespace Qt::StringLiterals;

void NetworkChoice::chooseAtLoad(HttpChannel &probeChannel) {
    m_flag = GetRegValue(profileKeyWord(), u"VPN"_s);
    // Copied before testvpn clears and resets m_flag, so the value read at load stays available.
    m_storedAtLoad = m_flag;
    shared().gServerAddr =
        text::trimBlanks(m_flag).isEmpty() ? endpoints::publicHost() : endpoints::privateHost();
    testvpn(probeChannel);
}

void NetworkChoice::testvpn(HttpChannel &probeChannel) {
    SharedValues &g = shared();
    m_flag.clear();
    const HttpReply reply =
        probeChannel.get(requests::testvpn(g.gServerAddr), HttpChannel::probeTimeouts);
    if (reply.ok) {
        m_flag = g.gServerAddr == endpoints::privateHost() ? u"E"_s : QString();
        SaveRegValue(profileKeyWord(), u"VPN"_s, m_flag);
        return;
    }
    if (g.gServerAddr == endpoints::privateHost()) {
        g.gServerAddr = endpoints::publicHost();
        m_flag.clear();
    } else {
        g.gServerAddr = endpoints::privateHost();
        m_flag = u"E"_s;
    }
    SaveRegValue(profileKeyWord(), u"VPN"_s, u"E"_s);
}

HttpReply NetworkChoice::smsip(HttpChannel &channel) {
    if (m_flag == u"E") {
        m_sendHost = endpoints::privateSmsHost();
        HttpReply none;
        none.ok = true;
        // Only ok is set, because no request was made.
        return none;
    }
    const HttpReply reply = channel.get(requests::smsip(endpoints::publicHost()));
    if (reply.ok)
        m_sendHost = replies::sendHost(replyText(reply));
    return reply;
}
