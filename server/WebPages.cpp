/*
 * Renders the toolbox, message-list and top-up pages for one installation from its query
 * parameters. Identity reads the identifying values once and writes them back out, either as a
 * query string for links and redirects or as hidden fields for the top-up form, so each page
 * passes them on to the next. Each handler first checks for YHY (400 page when empty), then
 * queries Store; a Store error becomes a 500 page. Content is built as a QString of HTML and
 * handed to page(), which wraps it and encodes the whole document once in the edition's code page.
 */
#include "WebPages.h"

#include "Codec.h"
#include "Edition.h"
#include "QueryParams.h"
#include "Store.h"

using namespace Qt::StringLiterals;

namespace WebPages {

namespace {

// Rows per list page; for example 120 messages give (120 + 49) / 50 = 3 pages.
constexpr int kPageSize = 50;
// Largest amount one top-up accepts. The error text and the form's max attribute spell out 1000000
// as well, so all three change together.
constexpr qint64 kMaxTopUp = 1000000;

// The identifying values every page carries and hands on to the pages it links.
struct Identity {
    // Only a default; from() always overwrites it with the edition the parameters carry.
    Edition edition = Edition::Big5;
    QString vpn, vw2a, rvg2c, yhy, dc2a, smsMv;

    // The edition is read before the text values because each value is decoded with it.
    static Identity from(const QueryParams &params) {
        Identity id;
        id.edition = params.edition();
        id.vpn = params.text("vpn", id.edition);
        id.vw2a = params.text("vw2a", id.edition);
        id.rvg2c = params.text("rvg2c", id.edition);
        id.yhy = params.text("yhy", id.edition);
        id.dc2a = params.text("dc2a", id.edition);
        id.smsMv = params.text("sms_mv", id.edition);
        return id;
    }

    QString value(QStringView text) const {
        // The text is turned into the edition's bytes and then percent-encoded, which leaves plain
        // ASCII, so reading it back with fromLatin1 loses nothing.
        return QString::fromLatin1(Codec::percentEncode(Editions::encode(text, edition)));
    }

    // The query string, each value percent-encoded in the code page, ready for an href once
    // HTML-escaped.
    QString query() const {
        // Carries the same six parameters, under the same names, as hiddenFields(), so a link and
        // a form submission give the next page the same identity.
        return u"VPN="_s + value(vpn) + u"&VW2A="_s + value(vw2a) + u"&rvg2c="_s + value(rvg2c) +
               u"&YHY="_s + value(yhy) + u"&DC2A="_s + value(dc2a) + u"&sms_mv="_s + value(smsMv);
    }

    // Values are only HTML-escaped here; the browser encodes them itself when it submits the GET
    // form.
    QString hiddenFields() const {
        const auto field = [](QStringView name, QStringView value) -> QString {
            return u"<input type=\"hidden\" name=\""_s + name + u"\" value=\""_s +
                   Codec::htmlEscape(value) + u"\">\n"_s;
        };
        return field(u"VPN", vpn) + field(u"VW2A", vw2a) + field(u"rvg2c", rvg2c) +
               field(u"YHY", yhy) + field(u"DC2A", dc2a) + field(u"sms_mv", smsMv);
    }
};

// Picks the Traditional or the Simplified text.
QString tr(Edition edition, QStringView traditional, QStringView simplified) {
    // Gb selects the simplified text; every other edition gets the traditional one.
    return (edition == Edition::Gb ? simplified : traditional).toString();
}

QString e(const QString &text) {
    return Codec::htmlEscape(text);
}

// The whole href is HTML-escaped in one pass; extra must already be in query form, starting with
// "&".
QString link(const QString &path, const Identity &id, const QString &extra = QString()) {
    return e(path + u'?' + id.query() + extra);
}

// The title is escaped here but content is inserted as it stands, so every caller escapes the
// values it puts into content. The meta charset and the Content-Type header both come from
// Editions::charset, so they match the bytes Editions::encode produces.
HttpReply page(const Identity &id, const QString &title, const QString &content, int status = 200) {
    const Edition edition = id.edition;
    const QString charset = QString::fromLatin1(Editions::charset(edition));
    const QString html =
        u"<!DOCTYPE html>\n<html lang=\""_s + Editions::languageTag(edition) +
        u"\">\n<head>\n<meta charset=\""_s + charset +
        u"\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>"_s +
        e(title) +
        u"</title>\n<style>\n"
        "body { font-family: sans-serif; color: #222; max-width: 72em; margin: 2em auto;"
        " padding: 0 1em; line-height: 1.5; }\n"
        "h1 { font-size: 1.5em; border-bottom: 2px solid #4a7ebb; padding-bottom: .3em; }\n"
        ".list { overflow-x: auto; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { border: 1px solid #ccc; padding: .3em .6em; text-align: left;"
        " vertical-align: top; }\n"
        "th { background: #eef3fa; white-space: nowrap; }\n"
        "tr:nth-child(even) td { background: #f8f8f8; }\n"
        // Numbers, times and names stay on one line; the message takes the rest of the width
        // and wraps between words, breaking a word only when it is longer than the column.
        "td.fixed { white-space: nowrap; }\n"
        "td.number { white-space: nowrap; text-align: right; }\n"
        ".text { white-space: pre-wrap; overflow-wrap: break-word; min-width: 14em;"
        " width: 100%; }\n"
        ".ok { color: #1d6b2f; } .error { color: #b00020; } .note { color: #666;"
        " font-size: .9em; }\n"
        "nav { margin-top: 2em; } nav a { margin-right: 1.5em; }\n"
        "</style>\n</head>\n<body>\n<h1>"_s +
        e(title) + u"</h1>\n"_s + content + u"</body>\n</html>\n"_s;
    return HttpReply::text(status, "text/html; charset=" + Editions::charset(edition),
                           Editions::encode(html, edition));
}

// Links back to the toolbox, carrying the same identity.
QString backLink(const Identity &id) {
    return u"<nav><a href=\""_s + link(u"/11v/INDEX.asp"_s, id) + u"\">"_s +
           tr(id.edition, u"返回工具箱", u"返回工具箱") + u"</a></nav>\n"_s;
}

// Answers with 400, still in the requested edition, when YHY is empty; VW2A is not checked.
HttpReply missingIdentity(const Identity &id) {
    return page(id, tr(id.edition, u"無法開啟頁面", u"无法打开页面"),
                u"<p class=\"error\">"_s +
                    tr(id.edition, u"缺少用戶識別資料，請從簡訊程式開啟這個頁面。",
                       u"缺少用户识别数据，请从短信程序打开这个页面。") +
                    u"</p>\n"_s,
                400);
}

// The detailed error goes only to the log; the page shows generic text with status 500.
HttpReply serverError(const Identity &id, const QString &error) {
    qWarning("web page failed: %s", qUtf8Printable(error));
    return page(id, tr(id.edition, u"服務暫時無法使用", u"服务暂时无法使用"),
                u"<p class=\"error\">"_s +
                    tr(id.edition, u"讀取資料時發生錯誤，請稍後再試。",
                       u"读取数据时发生错误，请稍后再试。") +
                    u"</p>\n"_s,
                500);
}

QString units(Edition edition) {
    return tr(edition, u"則", u"条");
}

} // namespace

// Only YHY is required; an empty VW2A is passed to the store as it is.
HttpReply toolbox(Store &store, const QueryParams &params) {
    const Identity id = Identity::from(params);
    if (id.yhy.isEmpty())
        return missingIdentity(id);
    QString error;
    const std::optional<Store::Installation> found = store.installation(id.yhy, id.vw2a, &error);
    // installation() returns nullopt both for an unknown installation and on a read error, so only
    // a non-empty error distinguishes the two.
    if (!error.isEmpty())
        return serverError(id, error);

    const Edition ed = id.edition;
    QString content;
    if (found) {
        // Falls back to a placeholder when the registration's at value is empty.
        const QString name = found->registration.at.isEmpty() ? tr(ed, u"（未填寫）", u"（未填写）")
                                                              : found->registration.at;
        content += u"<p>"_s + tr(ed, u"用戶：", u"用户：") + e(name) + u"</p>\n<p>"_s +
                   tr(ed, u"剩餘簡訊：", u"剩余短信：") + u"<strong>"_s +
                   QString::number(found->balance) + u"</strong> "_s + units(ed) + u"</p>\n"_s;
    } else {
        content += u"<p class=\"note\">"_s +
                   tr(ed, u"這套程式尚未向服務登記，送出第一則簡訊或查詢餘額後就會登記。",
                      u"这套程序尚未向服务登记，发送第一条短信或查询余额后就会登记。") +
                   u"</p>\n"_s;
    }
    // Only the exact value "E" adds the note.
    if (id.vpn == u"E")
        content += u"<p class=\"note\">"_s + tr(ed, u"目前經由專線連線。", u"目前经由专线连接。") +
                   u"</p>\n"_s;
    content += u"<ul>\n<li><a href=\""_s + link(u"/STANDARD/TVRVRE_C.ASP"_s, id) + u"\">"_s +
               tr(ed, u"預約簡訊查詢", u"定时短信查询") + u"</a>："_s +
               tr(ed, u"查看尚未送出的預約簡訊", u"查看尚未发送的定时短信") +
               u"</li>\n<li><a href=\""_s + link(u"/STANDARD/TVRVRE_A.ASP"_s, id) + u"\">"_s +
               tr(ed, u"發送記錄查詢", u"发送记录查询") + u"</a>："_s +
               tr(ed, u"查看已經送出的簡訊", u"查看已经发送的短信") + u"</li>\n<li><a href=\""_s +
               link(u"/STANDARD/MTMK.asp"_s, id) + u"\">"_s + tr(ed, u"儲值", u"充值") +
               u"</a>："_s + tr(ed, u"增加簡訊餘額", u"增加短信余额") + u"</li>\n</ul>\n"_s;
    // Both identifiers are escaped before they are shown, like every other shown value.
    content += u"<p class=\"note\">"_s + tr(ed, u"識別碼：", u"识别码：") + e(id.yhy) + u"　"_s +
               tr(ed, u"版本代碼：", u"版本代码：") + e(id.vw2a) + u"</p>\n"_s;
    return page(id, tr(ed, u"簡訊工具箱", u"短信工具箱"), content);
}

// scheduled picks both the query and the page: bf not empty for scheduled messages, empty for sent
// ones.
HttpReply messageList(Store &store, const QueryParams &params, bool scheduled) {
    const Identity id = Identity::from(params);
    if (id.yhy.isEmpty())
        return missingIdentity(id);
    const Edition ed = id.edition;

    QString error;
    // A count error is kept and the list query is skipped, so a single check below reports either
    // failure.
    const qint64 total = store.messageCount(id.yhy, id.vw2a, scheduled, &error);
    // At least one page, so an empty list still has page 1 and the clamp range below is never
    // empty; total 0 gives 1 page, total 101 gives 3.
    const qint64 pages = std::max<qint64>(1, (total + kPageSize - 1) / kPageSize);
    const qint64 pageNumber =
        std::clamp<qint64>(QByteArrayView(params.bytes("page")).toLongLong(), 1, pages);
    const QList<Store::Message> messages =
        error.isEmpty() ? store.messages(id.yhy, id.vw2a, scheduled,
                                         int((pageNumber - 1) * kPageSize), kPageSize, &error)
                        : QList<Store::Message>();
    if (!error.isEmpty())
        return serverError(id, error);

    const QString title = scheduled ? tr(ed, u"預約簡訊查詢", u"定时短信查询")
                                    : tr(ed, u"發送記錄查詢", u"发送记录查询");
    QString content;
    if (messages.isEmpty()) {
        content += u"<p>"_s +
                   (scheduled ? tr(ed, u"目前沒有預約簡訊。", u"目前没有定时短信。")
                              : tr(ed, u"目前沒有發送記錄。", u"目前没有发送记录。")) +
                   u"</p>\n"_s;
    } else {
        // The page count is shown only when there is more than one page; the scheduled list adds a
        // column for the schedule.
        content +=
            u"<p>"_s + tr(ed, u"共 ", u"共 ") + QString::number(total) + u' ' + units(ed) +
            (pages > 1 ? u"，"_s + tr(ed, u"第 ", u"第 ") + QString::number(pageNumber) + u" / "_s +
                             QString::number(pages) + tr(ed, u" 頁", u" 页")
                       : QString()) +
            u"</p>\n<div class=\"list\"><table>\n<thead><tr><th>"_s + tr(ed, u"編號", u"编号") +
            u"</th><th>"_s + tr(ed, u"送出時間", u"提交时间") + u"</th>"_s +
            (scheduled ? u"<th>"_s + tr(ed, u"預約時間", u"定时时间") + u"</th>"_s : QString()) +
            u"<th>"_s + tr(ed, u"手機號碼", u"手机号码") + u"</th><th>"_s +
            tr(ed, u"姓名", u"姓名") + u"</th><th>"_s + tr(ed, u"內容", u"内容") + u"</th><th>"_s +
            tr(ed, u"則數", u"条数") + u"</th></tr></thead>\n<tbody>\n"_s;
        // Every stored string is escaped; the schedule cell is added only for scheduled messages,
        // matching the header.
        for (const Store::Message &m : messages) {
            content += u"<tr><td class=\"number\">"_s + QString::number(m.id) +
                       u"</td><td class=\"fixed\">"_s +
                       e(m.created.toString(u"yyyy-MM-dd HH:mm:ss"_s)) + u"</td>"_s +
                       (scheduled ? u"<td class=\"fixed\">"_s + e(m.bf) + u"</td>"_s : QString()) +
                       u"<td class=\"fixed\">"_s + e(m.movetel) + u"</td><td class=\"fixed\">"_s +
                       e(m.name) + u"</td><td class=\"text\">"_s + e(m.text) +
                       u"</td><td class=\"number\">"_s + QString::number(m.parts) +
                       u"</td></tr>\n"_s;
        }
        content += u"</tbody>\n</table></div>\n"_s;
    }

    // The same paths the toolbox links to, so paging stays in the same list.
    const QString path = scheduled ? u"/STANDARD/TVRVRE_C.ASP"_s : u"/STANDARD/TVRVRE_A.ASP"_s;
    QString paging;
    // The list is newest first, so a lower page number holds newer messages.
    if (pageNumber > 1)
        paging += u"<a href=\""_s + link(path, id, u"&page="_s + QString::number(pageNumber - 1)) +
                  u"\">« "_s + tr(ed, u"較新", u"较新") + u"</a>"_s;
    if (pageNumber < pages)
        paging += u"<a href=\""_s + link(path, id, u"&page="_s + QString::number(pageNumber + 1)) +
                  u"\">"_s + tr(ed, u"較舊", u"较旧") + u" »</a>"_s;
    if (!paging.isEmpty())
        content += u"<nav>"_s + paging + u"</nav>\n"_s;
    content += backLink(id);
    return page(id, title, content);
}

// Three cases: a submitted amount is applied and redirected, an added value is only reported, and
// anything else shows the form.
HttpReply topUp(Store &store, const QueryParams &params) {
    const Identity id = Identity::from(params);
    if (id.yhy.isEmpty())
        return missingIdentity(id);
    const Edition ed = id.edition;

    QString message;
    if (params.contains("amount")) {
        bool ok = false;
        // The text is trimmed before parsing, so " 250 " is accepted; "0", "2000000" or "abc" fall
        // through to the error message and the form.
        const qint64 amount = params.text("amount", ed).trimmed().toLongLong(&ok);
        if (ok && amount >= 1 && amount <= kMaxTopUp) {
            QString error;
            if (!store.topUp(id.yhy, id.vw2a, amount, &error))
                return serverError(id, error);
            // Sends the browser on to a page that only reports the top-up, so that reloading
            // it does not add the amount a second time.
            HttpReply reply = HttpReply::text(303, "text/plain; charset=us-ascii"_ba, {});
            // The query is already percent-encoded ASCII, so toLatin1 keeps it intact.
            reply.headers.append({"Location"_ba, (u"/STANDARD/MTMK.asp?"_s + id.query() +
                                                  u"&added="_s + QString::number(amount))
                                                     .toLatin1()});
            return reply;
        }
        message = u"<p class=\"error\">"_s +
                  tr(ed, u"請輸入 1 到 1000000 之間的整數。", u"请输入 1 到 1000000 之间的整数。") +
                  u"</p>\n"_s;
    } else if (params.contains("added")) {
        // added is only displayed and never changes the balance; zero, a negative or an unparsable
        // value shows no message.
        const qint64 added = QByteArrayView(params.bytes("added")).toLongLong();
        if (added > 0)
            message = u"<p class=\"ok\">"_s + tr(ed, u"已儲值 ", u"已充值 ") +
                      QString::number(added) + u' ' + units(ed) + tr(ed, u"。", u"。") +
                      u"</p>\n"_s;
    }

    QString error;
    const std::optional<Store::Installation> found = store.installation(id.yhy, id.vw2a, &error);
    if (!error.isEmpty())
        return serverError(id, error);
    // An installation not yet known is shown the balance it would start with.
    const QString balance = QString::number(found ? found->balance : store.defaultBalance());

    const QString content =
        message + u"<p>"_s + tr(ed, u"目前餘額：", u"当前余额：") + u"<strong>"_s + balance +
        u"</strong> "_s + units(ed) +
        u"</p>\n<form method=\"get\" action=\"/STANDARD/MTMK.asp\">\n"_s + id.hiddenFields() +
        u"<label>"_s + tr(ed, u"儲值則數：", u"充值条数：") +
        u"<input type=\"number\" name=\"amount\" min=\"1\" max=\"1000000\" step=\"1\" "
        "value=\"100\" required></label>\n<button type=\"submit\">"_s +
        tr(ed, u"確定儲值", u"确定充值") + u"</button>\n</form>\n<p class=\"note\">"_s +
        tr(ed, u"這是測試用的模擬服務，儲值不收取任何費用。",
           u"这是测试用的模拟服务，充值不收取任何费用。") +
        u"</p>\n"_s + backLink(id);
    return page(id, tr(ed, u"儲值", u"充值"), content);
}

} // namespace WebPages
