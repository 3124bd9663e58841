/*
 * Builds each request URL of the service as bytes with url::Query and url::build. Every query
 * string starts from query(), so its values are percent-encoded in the current edition's code
 * page. The identifying values are read from shared() at the moment of the call, and values a
 * window holds come in as arguments. Parameter names and order differ from request to request and
 * are kept as written.
 */
#include "Requests.h"

#include "Endpoints.h"
#include "SharedValues.h"
#include "Text.h"
#include "Url.h"

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace requests {
namespace {

// The number as decimal text, which add then percent-encodes like any other value.
QString rvg2c() {
    return QString::number(shared().gRVG2C);
}

url::Query query() {
    return url::Query(shared().gEdition);
}

} // namespace

QByteArray testvpn(const QString &host) {
    return url::build(host, "/standard/testvpn.asp");
}

QByteArray smsip(const QString &publicHost) {
    return url::build(publicHost, "/STANDARD/SMSIP.ASP");
}

// Its one parameter is part of the fixed path, so no Query is built.
QByteArray version(const QString &host) {
    return url::build(host, "/standard/vw11/vw11_NEW.ASP?VW2A=K");
}

QByteArray notice(const QString &host) {
    url::Query q = query();
    q.add("sms_mv", shared().gEdition).add("VW2A", shared().gVW2A);
    return url::build(host, "/standard/WE_OUT.ASP?", &q);
}

// dc2a and the adapter come from the main window. The user details are trimmed of blanks before
// encoding, while VW2A and YHY are sent as stored.
QByteArray registration(const QString &host, const QString &dc2a, const QString &adapter) {
    const SharedValues &g = shared();
    url::Query q = query();
    q.add("RVG2C", rvg2c())
        .add("VW2A", g.gVW2A)
        .add("cuvv", u"1"_s)
        .add("YHY", g.gYHYC)
        .add("JDID", trimBlanks(adapter))
        .add("dc2a", trimBlanks(dc2a))
        .add("at", trimBlanks(g.gUserName))
        .add("add", trimBlanks(g.gUserAdd))
        .add("vmove", trimBlanks(g.gUserMot))
        .add("tel", trimBlanks(g.gUserTel))
        .add("email", trimBlanks(g.gUserEml));
    return url::build(host, "/STANDARD/SMS5H.ASP?", &q);
}

// Sends the drive serial as dc2a instead of taking it from a window, and places JDID after tel.
QByteArray registrationFromStartup(const QString &host, const QString &adapter) {
    const SharedValues &g = shared();
    url::Query q = query();
    q.add("RVG2C", rvg2c())
        .add("VW2A", g.gVW2A)
        .add("cuvv", u"1"_s)
        .add("YHY", g.gYHYC)
        .add("dc2a", trimBlanks(g.gDriveSerial))
        .add("at", trimBlanks(g.gUserName))
        .add("add", trimBlanks(g.gUserAdd))
        .add("tel", trimBlanks(g.gUserTel))
        .add("JDID", trimBlanks(adapter))
        .add("vmove", trimBlanks(g.gUserMot))
        .add("email", trimBlanks(g.gUserEml));
    return url::build(host, "/STANDARD/SMS5H.ASP?", &q);
}

namespace {

// A send request; the interactive send also carries the character-set values of its options.
QByteArray send(const QString &sendHost, const QString &dc2a, const QString &movetel,
                const QString &name, const QString &bf, const QByteArray &sb,
                const CharacterSetValues *characterSet) {
    const SharedValues &g = shared();
    url::Query q = query();
    q.add("rvg2c", rvg2c()).add("vw2a", g.gVW2A);
    // File rows pass nullptr, so sms_auto, sms_mv and sms_yu are left out altogether rather than
    // sent empty.
    if (characterSet)
        q.add("sms_auto", characterSet->smsAuto)
            .add("sms_mv", characterSet->smsMv)
            .add("sms_yu", characterSet->smsYu);
    // SB goes through addEscaped because the caller already escaped sb; add would percent-encode
    // its % signs a second time.
    q.add("sms_end", u"2"_s)
        .add("yhy", g.gYHYC)
        .add("dc2a", trimBlanks(dc2a))
        .add("movetel", trimBlanks(movetel))
        .add("name", trimBlanks(name))
        .add("bf", bf)
        .addEscaped("SB", sb);
    return url::build(sendHost, "/STANDARD/SMS.ASP?", &q);
}

} // namespace

QByteArray sendMessage(const QString &sendHost, const QString &dc2a, const QString &movetel,
                       const QString &name, const QString &bf, const QByteArray &sb,
                       const CharacterSetValues &characterSet) {
    return send(sendHost, dc2a, movetel, name, bf, sb, &characterSet);
}

QByteArray sendFileRow(const QString &sendHost, const QString &dc2a, const QString &movetel,
                       const QString &name, const QString &bf, const QByteArray &sb) {
    return send(sendHost, dc2a, movetel, name, bf, sb, nullptr);
}

// Same SMS.ASP request as a message, but the SB text is built here and goes through add, so it is
// percent-encoded rather than pre-escaped.
QByteArray sendPassword(const QString &host, const QString &temporaryPassword) {
    const SharedValues &g = shared();
    url::Query q = query();
    q.add("rvg2c", rvg2c())
        .add("vw2a", g.gVW2A)
        .add("sms_end", u"2"_s)
        .add("yhy", g.gYHYC)
        .add("dc2a", trimBlanks(g.gDriveSerial))
        .add("movetel", trimBlanks(g.gUserMot))
        .add("name", trimBlanks(g.gUserName))
        .add("SB", u"VOKa password:"_s + trimBlanks(temporaryPassword));
    return url::build(host, "/STANDARD/SMS.ASP?", &q);
}

// VPN always comes first. The Toolbox page lives under /11v/ with its own parameter order, while
// the other pages share one order and differ only in path. Every page uses the shared server
// address.
QByteArray page(Page page, const QString &vpnFlag, const QString &dc2a) {
    const SharedValues &g = shared();
    url::Query q = query();
    q.add("VPN", vpnFlag);
    if (page == Page::Toolbox) {
        q.add("SMS_MV", g.gEdition)
            .add("VW2A", g.gVW2A)
            .add("rvg2c", rvg2c())
            .add("YHY", trimBlanks(g.gYHYC))
            .add("DC2A", trimBlanks(dc2a));
        return url::build(g.gServerAddr, "/11v/INDEX.asp?", &q);
    }
    q.add("VW2A", g.gVW2A)
        .add("rvg2c", rvg2c())
        .add("YHY", trimBlanks(g.gYHYC))
        .add("DC2A", trimBlanks(dc2a))
        .add("sms_mv", g.gEdition);
    // SentResults, and any value other than Scheduled and TopUp, maps to TVRVRE_A.
    const char *path = page == Page::Scheduled ? "/STANDARD/TVRVRE_C.ASP?"
                       : page == Page::TopUp   ? "/STANDARD/MTMK.asp?"
                                               : "/STANDARD/TVRVRE_A.ASP?";
    return url::build(g.gServerAddr, path, &q);
}

// A plain string, not built by url::build. For example, edition "GB2" with gRVG2C 7 gives the base
// address + "7" + "/voka_cn.exe".
QString updateDownload() {
    const SharedValues &g = shared();
    return endpoints::updateBaseUrl() + rvg2c() +
           (g.gEdition == u"GB2" ? u"/voka_cn.exe"_s : u"/voka.exe"_s);
}

} // namespace requests
