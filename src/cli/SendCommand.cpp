/*
 * Implements `send`. readRecipients turns a recipients file into valid recipients and one message
 * per bad line. run collects recipients from the positional arguments and then from the file, and
 * rejects malformed --message, --at and --signature values before starting the context. It then
 * builds a SendRequest into a SendPlan and either prints a dry run or steps through plan.next()
 * verdicts until the plan answers Send. Finally it opens the outbox and hands the plan's messages
 * to runBatch.
 */
#include "SendCommand.h"

#include "Account.h"
#include "BatchRun.h"
#include "Command.h"
#include "Context.h"
#include "Outbox.h"
#include "SendPlan.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace cli {

// Returns nullopt only when the file cannot be opened, with *error set. Otherwise every line is
// read, and bad lines are collected rather than stopping the reading. Example: "N,Amy,Li" is split
// at the first comma, so typed is "N" and the name is "Amy,Li"; a line with no comma gets an empty
// name.
std::optional<RecipientsFile> readRecipients(const QString &path, QString *error) {
    // "-" is standard input, as in most programs that read a file.
    const bool standardInput = path == u"-";
    QFile file;
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString shown = standardInput ? say(u"標準輸入"_s, u"标准输入"_s) : path;
    if (!opened) {
        *error =
            shown + (QFileInfo::exists(path) ? say(u"：無法讀取這個檔案"_s, u"：无法读取这个文件"_s)
                                             : say(u"：沒有這個檔案"_s, u"：没有这个文件"_s));
        return std::nullopt;
    }
    RecipientsFile result;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // At most one byte more than 64 KiB is asked for, so an over-long line can be spotted
        // without holding all of it.
        QByteArray raw = file.readLine(64 * 1024 + 1);
        ++lineNumber;
        if (raw.size() > 64 * 1024) {
            result.bad
                << say(u"%1:%2: 這一行太長"_s, u"%1:%2: 这一行太长"_s).arg(shown).arg(lineNumber);
            // Drains the rest of the long line in chunks, so that the next read starts on a new
            // line; the long line is counted once in lineNumber.
            while (!file.atEnd() && !raw.endsWith('\n'))
                raw = file.readLine(64 * 1024);
            continue;
        }
        // A UTF-8 byte order mark is dropped, but only from the first line.
        if (lineNumber == 1 && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        // A fresh decoder for each line means hasError reflects this line alone.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString line = utf8.decode(raw);
        if (utf8.hasError()) {
            result.bad << say(u"%1:%2: 不是 UTF-8 文字"_s, u"%1:%2: 不是 UTF-8 文本"_s)
                              .arg(shown)
                              .arg(lineNumber);
            continue;
        }
        // Strips both LF and CR LF endings.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines are skipped without being reported, but they still advance lineNumber, so
        // later reports keep the file's numbering.
        if (trimBlanks(line).isEmpty())
            continue;
        const qsizetype comma = line.indexOf(u',');
        const QString typed = trimBlanks(comma < 0 ? line : line.left(comma));
        const QString name = comma < 0 ? QString() : trimBlanks(line.mid(comma + 1));
        const std::optional<QString> number = send::numberFromText(typed);
        if (!number) {
            result.bad << say(u"%1:%2: 「%3」不是行動電話號碼"_s, u"%1:%2: “%3”不是手机号码"_s)
                              .arg(shown)
                              .arg(lineNumber)
                              .arg(typed);
            continue;
        }
        result.recipients.push_back({*number, name});
    }
    return result;
}

int SendCommand::run(const QStringList &arguments) {
    const QCommandLineOption message(u"message"_s, say(u"簡訊內容。"_s, u"短信内容。"_s),
                                     u"TEXT"_s);
    const QCommandLineOption at(u"at"_s,
                                say(u"在這個日期與時間預約發送，而不是立即發送。"_s,
                                    u"在这个日期与时间定时发送，而不是立即发送。"_s),
                                u"YYYY-MM-DD HH:MM"_s);
    const QCommandLineOption signature(u"signature"_s,
                                       say(u"附加基本資料中的第 N 組簽名（1 到 3）。"_s,
                                           u"附加基本资料中的第 N 组签名（1 到 3）。"_s),
                                       u"N"_s);
    const QCommandLineOption nightOk(
        u"night-ok"_s, say(u"夜間發送的詢問一律回答「是」。"_s, u"夜间发送的询问一律回答“是”。"_s));
    const QCommandLineOption dryRun(
        u"dry-run"_s,
        say(u"不發送：列出每位收訊人的號碼、姓名、字數與通數，以及總通數與剩餘通數。"_s,
            u"不发送：列出每位收信人的号码、姓名、字数与条数，以及总条数与剩余条数。"_s));
    const QCommandLineOption recipientsFile(
        u"recipients"_s,
        say(u"從 FILE 讀取收訊人（UTF-8，每行「號碼,姓名」）；FILE 為「-」時讀標準輸入。"_s,
            u"从 FILE 读取收信人（UTF-8，每行“号码,姓名”）；FILE 为“-”时读标准输入。"_s),
        u"FILE"_s);
    const QCommandLineOption skipBad(u"skip-bad"_s,
                                     say(u"收訊人檔案有錯誤的行時，仍發送給其他正確的行。"_s,
                                         u"收信人文件有错误的行时，仍发送给其他正确的行。"_s));
    const QCommandLineOption eachRow(
        u"each-row"_s,
        say(u"發送給每位指定的收訊人，同一號碼給了兩次也發兩次；不加時每個號碼只發一次。"_s,
            u"发送给每位指定的收信人，同一号码给了两次也发两次；不加时每个号码只发一次。"_s));
    const Usage usage{
        u"send"_s,
        u"[RECIPIENT...]"_s,
        say(u"以與「發送」按鈕相同的檢查，把簡訊發送給每位收訊人。\n"
            "簡訊中的 %%% 或 ％％％ 代入每位收訊人的姓名。"
            "同一號碼給了不只一次時只發一次，除非加上 --each-row。\n"
            "結束狀態：0 全部送出，1 被檢查拒絕，2 用法錯誤，3 中途停止（其餘留在寄件匣待發送）。"_s,
            u"以与“发送”按钮相同的检查，把短信发送给每位收信人。\n"
            "短信中的 %%% 或 ％％％ 代入每位收信人的姓名。"
            "同一号码给了不止一次时只发一次，除非加上 --each-row。\n"
            "退出状态：0 全部发出，1 被检查拒绝，2 用法错误，3 中途停止（其余留在发件箱待发送）。"_s),
        {message, at, signature, nightOk, dryRun, recipientsFile, skipBad, eachRow},
        {{u"RECIPIENT"_s, say(u"號碼或 號碼:姓名"_s, u"号码或 号码:姓名"_s)}}};
    QCommandLineParser parser;
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    if (!parser.isSet(message))
        return usageError(usage.command,
                          say(u"send 需要 --message TEXT"_s, u"send 需要 --message TEXT"_s));

    std::vector<send::Recipient> recipients;
    // The argument is split at its first colon. A bad number here is a usage error, while a bad
    // number in the file is collected as a bad line.
    for (const QString &argument : parser.positionalArguments()) {
        const qsizetype colon = argument.indexOf(u':');
        const std::optional<QString> number =
            send::numberFromText(colon < 0 ? argument : argument.left(colon));
        if (!number) {
            return usageError(usage.command,
                              say(u"「%1」不是行動電話號碼（收訊人寫成 號碼 或 號碼:姓名）"_s,
                                  u"“%1”不是手机号码（收信人写成 号码 或 号码:姓名）"_s)
                                  .arg(argument));
        }
        recipients.push_back(
            {*number, colon < 0 ? QString() : trimBlanks(argument.mid(colon + 1))});
    }
    if (parser.isSet(recipientsFile)) {
        QString problem;
        const auto file = readRecipients(parser.value(recipientsFile), &problem);
        if (!file)
            return usageError(usage.command, problem);
        // Each bad line is printed. Without --skip-bad nothing is sent; with it, only the good
        // lines are kept.
        for (const QString &bad : file->bad)
            error(bad);
        if (!file->bad.isEmpty() && !parser.isSet(skipBad)) {
            error(say(u"沒有發送：有 %1 行錯誤（加上 --skip-bad 會發送給其他行）"_s,
                      u"没有发送：有 %1 行错误（加上 --skip-bad 会发送给其他行）"_s)
                      .arg(file->bad.size()));
            return Refused;
        }
        // File recipients follow the command-line ones, in file order.
        recipients.insert(recipients.end(), file->recipients.begin(), file->recipients.end());
    }
    // Checked after both sources, so a file of blank lines alone also counts as no recipients.
    if (recipients.empty())
        return usageError(usage.command, say(u"沒有指定收訊人"_s, u"没有指定收信人"_s));
    std::optional<QDateTime> when;
    if (parser.isSet(at)) {
        // The format is strict after trimming; a value that includes seconds, for example, does
        // not parse.
        const QDateTime parsed =
            QDateTime::fromString(trimBlanks(parser.value(at)), u"yyyy-MM-dd HH:mm"_s);
        if (!parsed.isValid())
            return usageError(usage.command, say(u"--at 要寫成「YYYY-MM-DD HH:MM」，不是「%1」"_s,
                                                 u"--at 要写成“YYYY-MM-DD HH:MM”，不是“%1”"_s)
                                                 .arg(parser.value(at)));
        when = parsed;
    }
    int signatureNumber = 0;
    if (parser.isSet(signature)) {
        bool ok = false;
        signatureNumber = parser.value(signature).toInt(&ok);
        if (!ok || signatureNumber < 1 || signatureNumber > 3)
            return usageError(usage.command, say(u"--signature 只能是 1、2 或 3"_s,
                                                 u"--signature 只能是 1、2 或 3"_s));
    }

    // The context starts only after every argument check, so usage errors exit with status 2
    // without starting it.
    Context context;
    if (!context.startUp())
        return Refused;
    const SharedValues &g = shared();
    QString signatureText;
    if (signatureNumber > 0) {
        // 1, 2 and 3 select gUserFa, gUserFa2 and gUserFa3; a signature that is blank after
        // trimming refuses the send.
        signatureText = trimBlanks(signatureNumber == 1   ? g.gUserFa
                                   : signatureNumber == 2 ? g.gUserFa2
                                                          : g.gUserFa3);
        if (signatureText.isEmpty()) {
            note(context.t(53));
            return Refused;
        }
    }
    send::SendRequest request;
    request.profileSet = send::profileSet();
    request.balance = context.storedBalance();
    request.recipients = std::move(recipients);
    request.message = send::windowsLineEnds(parser.value(message));
    request.signature = signatureText;
    if (when)
        request.scheduledAt = send::Schedule{when->date(), when->time()};
    request.characterSet = send::CharacterSet::forOption(1, g.gEdition);
    request.edition = g.gEdition;
    send::SendPlan plan(std::move(request));
    // The same number twice would reach one person twice, and cost twice.
    if (parser.isSet(eachRow)) {
        plan.sendEveryRow();
    } else {
        plan.sendOnceEach();
        // Skipped repeats are only reported, and the send carries on with each number once.
        if (plan.repeats() > 0)
            error(
                say(u"略過 %1 個重複的號碼：每個號碼只發一次（加上 --each-row 則每位收訊人都發送）"_s,
                    u"略过 %1 个重复的号码：每个号码只发一次（加上 --each-row 则每位收信人都发送）"_s)
                    .arg(plan.repeats()));
    }

    // The dry run never asks the service and never sends. It prints number, name, characters and
    // parts for each message, then the total parts and the stored balance, and returns Refused
    // when that balance does not cover the plan.
    if (parser.isSet(dryRun)) {
        // Told from the balance known, without asking the service.
        for (const send::OutgoingMessage &m : plan.messages()) {
            const send::MessageCount c = send::count(m.text, g.gEdition);
            out(field(m.number) + u'\t' + field(m.name) + u'\t' + QString::number(c.characters) +
                u'\t' + QString::number(c.parts));
        }
        const double balance = context.storedBalance();
        out(u"total\t%1\tbalance\t%2"_s.arg(plan.partsNeeded())
                .arg(text::shortestDecimal(balance)));
        if (!plan.coveredBy(balance)) {
            note(context.t(43));
            return Refused;
        }
        return Done;
    }

    bool networkChosen = false;
    // Each verdict either ends the command or changes the plan and asks again; only Send leaves
    // the loop.
    for (bool settled = false; !settled;) {
        const send::Verdict verdict = plan.next();
        switch (verdict.kind) {
        case send::Verdict::Kind::Refused:
            note(verdict.text);
            return Refused;
        case send::Verdict::Kind::AskRepeats: // answered above
            // The repeats choice was already made above, so the question is answered with
            // sendOnceEach.
            plan.sendOnceEach();
            break;
        case send::Verdict::Kind::RefreshBalance: {
            // The balance stored may be old: the service's figure decides, as in the window.
            context.chooseNetwork();
            // Remembered so that the network is not chosen a second time before the batch.
            networkChosen = true;
            const AccountOutcome account = ::註冊(context.channel(), context.dc2a());
            if (!account.ok) {
                error(QString::number(account.failure.errorNumber) + u':' + account.failure.error);
                return Refused;
            }
            // The service's balance is stored for later runs and then handed to the plan for its
            // next verdict.
            context.storeBalance(account.balance);
            plan.balanceRefreshed(account.balance);
            break;
        }
        case send::Verdict::Kind::AskNight:
            if (parser.isSet(nightOk)) {
                plan.acceptNight();
                break;
            }
            note(verdict.text);
            // The message depends on whether the send was scheduled or immediate; either way
            // nothing is sent.
            if (!when)
                error(say(u"夜間時段沒有發送（要發送請加上 --night-ok）"_s,
                          u"夜间时段没有发送（要发送请加上 --night-ok）"_s));
            else
                error(say(u"沒有預約在夜間時段（要預約請加上 --night-ok）"_s,
                          u"没有定时在夜间时段（要定时请加上 --night-ok）"_s));
            return Refused;
        case send::Verdict::Kind::Send:
            settled = true;
            break;
        }
    }
    const std::vector<send::OutgoingMessage> &messages = plan.messages();

    bool setAside = false;
    const std::unique_ptr<Outbox> outbox = openOutbox(&setAside);
    // When openOutbox sets setAside, the command refuses to send. A null outbox without setAside
    // still runs the batch, with a null pointer.
    if (setAside)
        return Refused;
    if (outbox) {
        const auto unfinished = outbox->unfinished();
        // Unfinished earlier batches are only reported; they do not block this send.
        if (!unfinished.isEmpty())
            error(say(u"寄件匣中還有 %1 個先前未完成的批次（請看 voka-cli outbox）"_s,
                      u"发件箱中还有 %1 个之前未完成的批次（请参阅 voka-cli outbox）"_s)
                      .arg(unfinished.size()));
    }
    if (!networkChosen)
        context.chooseNetwork();
    // messages refers into plan, which lives until runBatch returns. The flag tells runBatch
    // whether the send is scheduled.
    return runBatch(context, outbox.get(), when.has_value(),
                    [&](BatchRunner &runner, const BatchSetup &setup) {
                        runner.send(setup, send::Kind::Button, messages, false);
                    });
}

} // namespace cli
