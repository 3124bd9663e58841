/*
 * Routes each request by its path to a page function that builds an HttpReply. Update downloads
 * are matched by prefix before any query parsing; every other path parses the query string once,
 * and the edition read from it picks both the charset named in Content-Type and the encoding of
 * the body. The send and registration pages go through the Store and answer in plain text:
 * "OK:"/"ERR:" lines or a bare number. The phrase pages build paragraph-shaped HTML from
 * PhraseLibrary, and the installation's web pages are left to WebPages. A path that matches
 * nothing gets a US-ASCII 404.
 */
#include "Pages.h"

#include "Edition.h"
#include "PhraseLibrary.h"
#include "QueryParams.h"
#include "Store.h"
#include "WebPages.h"

using namespace Qt::StringLiterals;

namespace {

// The charset comes from the same edition that Editions::encode uses for the body, so the header
// always names the encoding the bytes were written in.
QByteArray plainType(Edition edition) {
    return "text/plain; charset=" + Editions::charset(edition);
}

QByteArray htmlType(Edition edition) {
    return "text/html; charset=" + Editions::charset(edition);
}

// The status defaults to 200, so "ERR:" answers about the request itself still arrive as 200; only
// store failures pass 500.
HttpReply plain(const QString &text, Edition edition, int status = 200) {
    return HttpReply::text(status, plainType(edition), Editions::encode(text, edition));
}

// Does not depend on the edition: the body is plain ASCII and is labelled that way.
HttpReply notFound() {
    return HttpReply::text(404, "text/plain; charset=us-ascii"_ba, "not found\n"_ba);
}

// Only Edition::Gb gets the Simplified greeting; every other edition gets the Traditional one.
QString defaultNotice(Edition edition) {
    return edition == Edition::Gb ? u"欢迎使用短信服务，祝您顺心如意！"_s
                                  : u"歡迎使用簡訊服務，祝您順心如意！"_s;
}

// The reply form the phrase window splits: a heading paragraph, then one paragraph per item
// with nothing between one "</P>" and the next "<P>".
HttpReply paragraphs(const QString &heading, const QStringList &items, Edition edition) {
    // The heading is wrapped the same way as the items, so an empty item list still yields a valid
    // one-paragraph reply.
    QString body = u"<P>"_s + heading + u"</P>"_s;
    // Items are joined with nothing in between, which keeps each "</P>" directly before the next
    // "<P>", as the splitter expects.
    for (const QString &item : items)
        body += u"<P>"_s + item + u"</P>"_s;
    return HttpReply::text(200, htmlType(edition), Editions::encode(body, edition));
}

// Every field is decoded in the request's edition. An absent name gives a null QString, which the
// store writes as an empty string. The answer is the installation's balance as a bare number. A
// first registration has the default balance, for example "100". A repeat registration keeps the
// stored balance, because the upsert does not touch it.
HttpReply registration(Store &store, const QueryParams &params) {
    const Edition edition = params.edition();
    Store::Registration r;
    r.yhy = params.text("yhy", edition);
    r.vw2a = params.text("vw2a", edition);
    r.rvg2c = params.text("rvg2c", edition);
    r.cuvv = params.text("cuvv", edition);
    r.jdid = params.text("jdid", edition);
    r.dc2a = params.text("dc2a", edition);
    r.at = params.text("at", edition);
    r.address = params.text("add", edition);
    r.vmove = params.text("vmove", edition);
    r.tel = params.text("tel", edition);
    r.email = params.text("email", edition);
    QString error;
    const std::optional<qint64> balance = store.registerInstallation(r, &error);
    if (!balance) {
        // The store's reason goes only to the warning log; the client sees just the generic 500
        // text.
        qWarning("registration failed: %s", qUtf8Printable(error));
        return plain(u"ERR:server error"_s, edition, 500);
    }
    return plain(QString::number(*balance), edition);
}

// Builds a Store::Outgoing from the query and maps the store's three outcomes to "OK:<id>", a
// balance error or a 500.
HttpReply send(Store &store, const QueryParams &params) {
    const Edition edition = params.edition();
    Store::Outgoing m;
    m.yhy = params.text("yhy", edition);
    m.vw2a = params.text("vw2a", edition);
    m.rvg2c = params.text("rvg2c", edition);
    m.dc2a = params.text("dc2a", edition);
    // Trimmed so that a recipient made only of blanks counts as missing below.
    m.movetel = params.text("movetel", edition).trimmed();
    m.name = params.text("name", edition);
    // Trimmed because the store files a message as scheduled exactly when bf is non-empty, so a
    // blank-only bf must become empty.
    m.bf = params.text("bf", edition).trimmed();
    m.text = params.text("sb", edition);
    m.smsAuto = params.text("sms_auto", edition);
    m.smsMv = params.text("sms_mv", edition);
    m.smsYu = params.text("sms_yu", edition);
    // The number of parts is worked out here from the text and edition; the store deducts exactly
    // this many from the balance.
    m.parts = Editions::messageParts(m.text, edition);
    // A missing recipient is rejected before the store is touched, so nothing is stored and
    // nothing is charged.
    if (m.movetel.isEmpty())
        return plain(u"ERR:no recipient number"_s, edition);

    const Store::SendResult result = store.send(m);
    switch (result.status) {
    case Store::SendResult::Status::Stored:
        return plain(u"OK:"_s + QString::number(result.id), edition);
    case Store::SendResult::Status::NoBalance:
        // For example, a balance of 2 and a 3-part message give "ERR:balance too low (balance 2,
        // the message needs 3)".
        return plain(u"ERR:balance too low (balance "_s + QString::number(result.balance) +
                         u", the message needs "_s + QString::number(m.parts) + u')',
                     edition);
    // Falls out of the switch to the shared 500 answer below.
    case Store::SendResult::Status::Failed:
        break;
    }
    qWarning("send failed: %s", qUtf8Printable(result.error));
    return plain(u"ERR:server error"_s, edition, 500);
}

HttpReply phrases(const QueryParams &params) {
    const Edition edition = params.edition();
    // Compared exactly with the category names after trimming. An absent or unknown name leaves
    // items empty, so the reply is only the heading paragraph with that name.
    const QString wanted = params.text("ewx1", edition).trimmed();
    QStringList items;
    for (const PhraseLibrary::Category &category : PhraseLibrary::categories(edition)) {
        if (category.name == wanted) {
            items = category.phrases;
            break;
        }
    }
    return paragraphs(wanted, items, edition);
}

// Lists every category name of the edition in library order, under the edition's heading.
HttpReply categories(const QueryParams &params) {
    const Edition edition = params.edition();
    QStringList names;
    for (const PhraseLibrary::Category &category : PhraseLibrary::categories(edition))
        names.append(category.name);
    return paragraphs(PhraseLibrary::heading(edition), names, edition);
}

// "/voka_web/up_exe/<n>/voka.exe" and ".../voka_cn.exe": a small stand-in for the installer.
HttpReply download(const QByteArray &path, const QString &version) {
    static constexpr QByteArrayView prefix = "/voka_web/up_exe/";
    // For "/voka_web/up_exe/7/voka_cn.exe", rest is "7/voka_cn.exe", the slash is at 1 and file is
    // "voka_cn.exe".
    const QByteArrayView rest = QByteArrayView(path).sliced(prefix.size());
    const qsizetype slash = rest.indexOf('/');
    // Rejects a rest with no slash and an empty version segment such as "//voka.exe".
    if (slash <= 0)
        return notFound();
    const QByteArrayView file = rest.sliced(slash + 1);
    // An exact match is needed, so deeper paths like "7/x/voka.exe" get 404. The version segment
    // itself is never checked; the body always names the configured version.
    if (file != "voka.exe" && file != "voka_cn.exe")
        return notFound();
    HttpReply reply = HttpReply::text(200, "application/octet-stream"_ba,
                                      "voka " + version.toUtf8() +
                                          " update placeholder from the service emulator\n");
    // The attachment name echoes the requested file name.
    reply.headers.append(
        {"Content-Disposition"_ba, "attachment; filename=\"" + file.toByteArray() + '"'});
    return reply;
}

} // namespace

Pages::Pages(Store &store, Settings settings)
    : m_store(store)
    , m_settings(std::move(settings)) {}

// Download paths are checked first because they match by prefix and need no query.
HttpReply Pages::handle(const HttpRequest &request) {
    const QByteArray &path = request.path;
    if (path.startsWith("/voka_web/up_exe/"))
        return download(path, m_settings.version);

    const QueryParams params = QueryParams::parse(request.query);
    const Edition edition = params.edition();
    if (path == "/standard/sms.asp")
        return send(m_store, params);
    if (path == "/standard/smsip.asp")
        return plain(m_settings.sendHost, edition);
    if (path == "/standard/sms5h.asp")
        return registration(m_store, params);
    if (path == "/standard/testvpn.asp")
        return plain(u"OK"_s, edition);
    if (path == "/standard/vw11/vw11_new.asp")
        return plain(u"VW11:"_s + m_settings.version, edition);
    // An empty configured notice means the edition's own default greeting.
    if (path == "/standard/we_out.asp") {
        const QString notice =
            m_settings.notice.isEmpty() ? defaultNotice(edition) : m_settings.notice;
        return plain(u"PASS:"_s + notice, edition);
    }
    if (path == "/uig/wevv_1.asp")
        return categories(params);
    if (path == "/uig/wevv_2.asp")
        return phrases(params);
    // Answers the default category name as bare encoded text, with no paragraph markup.
    if (path == "/uig/wevv_3.asp")
        return HttpReply::text(200, htmlType(edition),
                               Editions::encode(PhraseLibrary::defaultCategory(edition), edition));
    if (path == "/11v/index.asp")
        return WebPages::toolbox(m_store, params);
    // The boolean picks scheduled messages (non-empty bf) here and immediate ones on the next
    // page.
    if (path == "/standard/tvrvre_c.asp")
        return WebPages::messageList(m_store, params, true);
    if (path == "/standard/tvrvre_a.asp")
        return WebPages::messageList(m_store, params, false);
    if (path == "/standard/mtmk.asp")
        return WebPages::topUp(m_store, params);
    return notFound();
}
