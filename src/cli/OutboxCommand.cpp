/*
 * Implements the outbox and balance commands. run maps the words to list, show ID, resume [ID] or
 * discard ID. Each of these opens the outbox through openForReading and stops if that reports
 * trouble. discard and resume take the batch's lock file before touching a batch, so a batch
 * another process holds is left alone. Only resume and balance run the full Context start-up.
 * resume checks the resumption send plan once, chooses the network, then hands each batch with
 * pending messages to runBatch.
 */
#include "OutboxCommand.h"

#include "Account.h"
#include "BatchRun.h"
#include "Command.h"
#include "Context.h"
#include "Outbox.h"
#include "SendPlan.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Only positive integers are accepted: "0", "-3" and "abc" all print a usage line and make the
// caller return BadUsage. Because of this, the resume-everything value 0 cannot be typed as an ID.
bool parseId(const QString &text, qint64 *id) {
    bool ok = false;
    *id = text.toLongLong(&ok);
    if (!ok || *id <= 0) {
        usageError(u"outbox"_s, say(u"「%1」不是批次編號"_s, u"“%1”不是批次编号"_s).arg(text));
        return false;
    }
    return true;
}

// The outbox, or null after a line on stderr: when there is none, or when an unusable one was
// just moved aside (the command stops there, so the user sees what was found first).
std::unique_ptr<Outbox> openForReading() {
    auto outbox = std::make_unique<Outbox>();
    const bool ok = outbox->open();
    // The outbox's notice is printed even when opening succeeds.
    if (!outbox->notice().isEmpty())
        error(outbox->notice());
    if (!ok) {
        error(outbox->error());
        return nullptr;
    }
    if (outbox->setAside())
        return nullptr;
    return outbox;
}

void heldElsewhere(qint64 id) {
    error(say(u"批次 %1 正由另一個程式發送中"_s, u"批次 %1 正由另一个程序发送中"_s).arg(id));
}

} // namespace

int OutboxCommand::run(const QStringList &arguments) {
    const QCommandLineOption nightOk(u"night-ok"_s, say(u"resume：夜間發送的詢問一律回答「是」。"_s,
                                                        u"resume：夜间发送的询问一律回答“是”。"_s));
    const Usage usage{
        u"outbox"_s,
        u"[show ID | resume [ID] | discard ID]"_s,
        say(u"未完成的批次：待發送（還沒試過）或無法確定（程式停止時正在發送，服務可能送出了，"
            "也可能沒有）的簡訊。沒有命令就不會再發送。\n"
            "  voka-cli outbox               每個批次一行：編號、建立時間、待發送、無法確定\n"
            "  voka-cli outbox show ID       每則簡訊一行：狀態、號碼、姓名\n"
            "  voka-cli outbox resume [ID]   發送待發送的簡訊（沒有 ID 時為每個批次）\n"
            "  voka-cli outbox discard ID    放棄這個批次，其餘的簡訊不再發送"_s,
            u"未完成的批次：待发送（还没试过）或无法确定（程序停止时正在发送，服务可能发出了，"
            "也可能没有）的短信。没有命令就不会再发送。\n"
            "  voka-cli outbox               每个批次一行：编号、创建时间、待发送、无法确定\n"
            "  voka-cli outbox show ID       每条短信一行：状态、号码、姓名\n"
            "  voka-cli outbox resume [ID]   发送待发送的短信（没有 ID 时为每个批次）\n"
            "  voka-cli outbox discard ID    放弃这个批次，其余的短信不再发送"_s),
        {nightOk}};
    QCommandLineParser parser;
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    qint64 id = 0;
    // No words lists the batches, and "resume" alone resumes every unfinished batch. show, resume
    // and discard with exactly one more word act on that batch. Anything else, such as "show" with
    // no ID or "list 4", is a usage error that echoes the words.
    if (command.isEmpty())
        return list();
    if (command == u"resume" && words.size() == 1)
        return resume(0, parser.isSet(nightOk));
    if ((command == u"show" || command == u"resume" || command == u"discard") &&
        words.size() == 2) {
        if (!parseId(words.at(1), &id))
            return BadUsage;
        if (command == u"show")
            return show(id);
        if (command == u"resume")
            return resume(id, parser.isSet(nightOk));
        return discard(id);
    }
    return usageError(usage.command,
                      say(u"outbox 不接受「%1」"_s, u"outbox 不接受“%1”"_s).arg(words.join(u' ')));
}

int OutboxCommand::list() {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    const auto batches = outbox->unfinished();
    // An empty outbox is not a failure: it ends with Done.
    if (batches.isEmpty()) {
        // Said on stderr, so that standard output holds batches only.
        error(say(u"寄件匣中沒有未完成的批次。"_s, u"发件箱中没有未完成的批次。"_s));
        return Done;
    }
    // One tab-separated line per batch: ID, creation time, pending count and in-doubt count.
    for (const Outbox::BatchSummary &b : batches)
        out(u"%1\t%2\t%3\t%4"_s.arg(b.id)
                .arg(b.created.toString(u"yyyy-MM-dd HH:mm:ss"_s))
                .arg(b.pending)
                .arg(b.inDoubt));
    return Done;
}

int OutboxCommand::show(qint64 id) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    const auto entries = outbox->entries(id);
    // A null result means the batch does not exist, whether finished or not.
    if (!entries) {
        error(say(u"寄件匣中沒有批次 %1"_s, u"发件箱中没有批次 %1"_s).arg(id));
        return Refused;
    }
    for (const Outbox::Entry &e : *entries)
        out(Outbox::stateName(e.state) + u'\t' + field(e.message.number) + u'\t' +
            field(e.message.name));
    return Done;
}

int OutboxCommand::discard(qint64 id) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    // Held until the batch is closed, so that no other process starts sending it meanwhile.
    const std::unique_ptr<QLockFile> lock = outbox->lockBatch(id);
    if (!lock) {
        heldElsewhere(id);
        return Refused;
    }
    // A false result means no unfinished batch with this ID. The lock is released as the function
    // returns, on every path.
    if (!outbox->discard(id)) {
        error(say(u"寄件匣中沒有未完成的批次 %1"_s, u"发件箱中没有未完成的批次 %1"_s).arg(id));
        return Refused;
    }
    return Done;
}

int OutboxCommand::resume(qint64 id, bool nightOk) {
    const auto outbox = openForReading();
    if (!outbox)
        return Refused;
    QList<Outbox::BatchSummary> batches;
    // An explicit ID must exist and still be unfinished. Like the list for "resume" alone, this is
    // checked before start-up, so a wrong ID fails without a password question.
    if (id > 0) {
        const auto summary = outbox->summary(id);
        if (!summary || !outbox->isUnfinished(id)) {
            error(say(u"寄件匣中沒有未完成的批次 %1"_s, u"发件箱中没有未完成的批次 %1"_s).arg(id));
            return Refused;
        }
        batches << *summary;
    } else {
        batches = outbox->unfinished();
    }

    Context context;
    if (!context.startUp())
        return Refused;
    // The send plan's checks that still mean something for messages already made.
    send::SendPlan plan = send::SendPlan::resumption(send::profileSet());
    if (nightOk)
        plan.acceptNight();
    // The plan is checked once for all batches, and any verdict other than Send refuses the whole
    // command. --night-ok works by calling acceptNight before this check.
    const send::Verdict verdict = plan.next();
    if (verdict.kind != send::Verdict::Kind::Send) {
        note(verdict.text);
        if (verdict.kind == send::Verdict::Kind::AskNight)
            error(say(u"夜間時段沒有發送（要發送請加上 --night-ok）"_s,
                      u"夜间时段没有发送（要发送请加上 --night-ok）"_s));
        return Refused;
    }

    context.chooseNetwork();
    int status = Done;
    for (const Outbox::BatchSummary &b : batches) {
        // In-doubt messages are reported for every batch, including those with nothing pending.
        if (b.inDoubt > 0)
            error(say(u"批次 %1：%2 則無法確定是否送達的簡訊不會重送（voka-cli outbox show %1）"_s,
                      u"批次 %1：%2 条无法确定是否送达的短信不会重发（voka-cli outbox show %1）"_s)
                      .arg(b.id)
                      .arg(b.inDoubt));
        // A batch with nothing pending is skipped and the status is left unchanged.
        if (b.pending == 0)
            continue;
        // A batch another process is sending is its own: left to it, and said.
        std::unique_ptr<QLockFile> lock = outbox->lockBatch(b.id);
        // A locked batch sets Refused but does not stop the loop, so later batches are still
        // tried.
        if (!lock) {
            heldElsewhere(b.id);
            status = Refused;
            continue;
        }
        // True when at least one entry has a schedule that is not blank after trimming. It is
        // passed to runBatch.
        bool scheduled = false;
        if (const auto entries = outbox->entries(b.id)) {
            for (const Outbox::Entry &e : *entries)
                scheduled = scheduled || !text::trimBlanks(e.message.schedule).isEmpty();
        }
        const int result = runBatch(context, outbox.get(), scheduled,
                                    [&](BatchRunner &runner, const BatchSetup &setup) {
                                        // The lock is moved into the runner's resume call, so it
                                        // stays held for the resumed run.
                                        runner.resume(setup, b.id, std::move(lock));
                                    });
        // The first result other than Done stops the loop and becomes the exit status, even if it
        // replaces an earlier Refused; later batches are left untouched.
        if (result != Done) {
            status = result;
            break;
        }
    }
    return status;
}

int BalanceCommand::run(const QStringList &arguments) {
    const Usage usage{u"balance"_s,
                      QString(),
                      say(u"向簡訊服務查詢剩餘通數，印出並保存，供發送時檢查。"_s,
                          u"向短信服务查询剩余条数，打印并保存，供发送时检查。"_s),
                      {}};
    QCommandLineParser parser;
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    if (!parser.positionalArguments().isEmpty())
        return usageError(usage.command, say(u"balance 不接受參數"_s, u"balance 不接受参数"_s));
    Context context;
    if (!context.startUp())
        return Refused;
    context.chooseNetwork();
    // On failure, the error number and text are printed as "number:text" on stderr and no balance
    // is stored.
    const AccountOutcome outcome = ::註冊(context.channel(), context.dc2a());
    if (!outcome.ok) {
        error(QString::number(outcome.failure.errorNumber) + u':' + outcome.failure.error);
        return Refused;
    }
    // Stored before printing, so storedBalance returns this value afterwards.
    context.storeBalance(outcome.balance);
    out(text::shortestDecimal(outcome.balance));
    return Done;
}

} // namespace cli
