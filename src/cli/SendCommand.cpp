#include "SendCommand.h"

#include "BatchRun.h"
#include "Clock.h"
#include "Context.h"
#include "Outbox.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace cli {

bool plausibleNumber(const QString &number) {
    const QString n = trimBlanks(number);
    bool digit = false;
    for (const QChar c : n) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'+' && c != u'-' && c != u'(' && c != u')' && c != u' ')
            return false;
    }
    return digit;
}

std::optional<RecipientsFile> readRecipients(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    RecipientsFile result;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine(64 * 1024 + 1);
        ++lineNumber;
        if (raw.size() > 64 * 1024) {
            result.bad << u"%1:%2: line too long"_s.arg(path).arg(lineNumber);
            while (!file.atEnd() && !raw.endsWith('\n'))
                raw = file.readLine(64 * 1024);
            continue;
        }
        if (lineNumber == 1 && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString line = utf8.decode(raw);
        if (utf8.hasError()) {
            result.bad << u"%1:%2: not UTF-8 text"_s.arg(path).arg(lineNumber);
            continue;
        }
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        if (trimBlanks(line).isEmpty())
            continue;
        const qsizetype comma = line.indexOf(u',');
        const QString number = trimBlanks(comma < 0 ? line : line.left(comma));
        const QString name = comma < 0 ? QString() : trimBlanks(line.mid(comma + 1));
        if (!plausibleNumber(number)) {
            result.bad
                << u"%1:%2: \"%3\" is not a mobile number"_s.arg(path).arg(lineNumber).arg(number);
            continue;
        }
        result.recipients.push_back({number, name});
    }
    return result;
}

int SendCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Sends a message to each recipient, with the same checks as the send button.\n"
        "A recipient is NUMBER or NUMBER:NAME. %%% or ％％％ in the message stands for each "
        "recipient's name. A number given more than once gets the message once, unless "
        "--each-row. Exit status: 0 all sent, 1 refused by a check, 2 bad usage, "
        "3 stopped part-way (the rest stays pending in the outbox)."_s);
    parser.addHelpOption();
    const QCommandLineOption message(u"message"_s, u"The message text."_s, u"TEXT"_s);
    const QCommandLineOption at(u"at"_s, u"Send at this local date and time instead of now."_s,
                                u"YYYY-MM-DD HH:MM"_s);
    const QCommandLineOption signature(u"signature"_s,
                                       u"Append signature N (1 to 3) of the basic data."_s, u"N"_s);
    const QCommandLineOption nightOk(u"night-ok"_s, u"Answer yes to the night-hours question."_s);
    const QCommandLineOption dryRun(
        u"dry-run"_s, u"Send nothing: print number, name, characters and messages of each "
                      "recipient, and the total against the balance."_s);
    const QCommandLineOption recipientsFile(
        u"recipients"_s, u"Read recipients from FILE (UTF-8, one number,name a line)."_s,
        u"FILE"_s);
    const QCommandLineOption skipBad(
        u"skip-bad"_s, u"Send to the good lines of a recipients file with bad ones."_s);
    const QCommandLineOption eachRow(
        u"each-row"_s, u"Send to every recipient given, a number given twice included; without "
                       "it each number gets the message once."_s);
    parser.addOptions({message, at, signature, nightOk, dryRun, recipientsFile, skipBad, eachRow});
    parser.addPositionalArgument(u"RECIPIENT"_s, u"NUMBER or NUMBER:NAME"_s, u"[RECIPIENT...]"_s);
    if (!parser.parse(arguments)) {
        error(parser.errorText());
        return BadUsage;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Done;
    }
    if (!parser.isSet(message)) {
        error(u"send needs --message TEXT (see voka-cli send --help)"_s);
        return BadUsage;
    }

    std::vector<send::Recipient> recipients;
    for (const QString &argument : parser.positionalArguments()) {
        const qsizetype colon = argument.indexOf(u':');
        const QString number = trimBlanks(colon < 0 ? argument : argument.left(colon));
        if (!plausibleNumber(number)) {
            error(u"\"%1\" is not a mobile number (a recipient is NUMBER or NUMBER:NAME)"_s.arg(
                argument));
            return BadUsage;
        }
        recipients.push_back({number, colon < 0 ? QString() : trimBlanks(argument.mid(colon + 1))});
    }
    if (parser.isSet(recipientsFile)) {
        QString problem;
        const auto file = readRecipients(parser.value(recipientsFile), &problem);
        if (!file) {
            error(problem);
            return BadUsage;
        }
        for (const QString &bad : file->bad)
            error(bad);
        if (!file->bad.isEmpty() && !parser.isSet(skipBad)) {
            error(u"nothing sent: %1 bad lines (--skip-bad sends to the others)"_s.arg(
                file->bad.size()));
            return Refused;
        }
        recipients.insert(recipients.end(), file->recipients.begin(), file->recipients.end());
    }
    if (recipients.empty()) {
        error(u"no recipient given (see voka-cli send --help)"_s);
        return BadUsage;
    }
    // The same number twice would reach one person twice, and cost twice.
    if (!parser.isSet(eachRow)) {
        const send::SameNumbers same = send::sameNumbers(recipients);
        if (same.repeats > 0) {
            std::vector<send::Recipient> once;
            once.reserve(recipients.size() - same.repeats);
            for (std::size_t i = 0; i < recipients.size(); ++i) {
                if (same.isFirst(i))
                    once.push_back(std::move(recipients[i]));
            }
            recipients = std::move(once);
            error(u"%1 repeated numbers skipped: each number gets the message once (--each-row "
                  "sends to every recipient given)"_s.arg(same.repeats));
        }
    }

    std::optional<QDateTime> when;
    if (parser.isSet(at)) {
        const QDateTime parsed =
            QDateTime::fromString(trimBlanks(parser.value(at)), u"yyyy-MM-dd HH:mm"_s);
        if (!parsed.isValid()) {
            error(u"--at wants \"YYYY-MM-DD HH:MM\", not \"%1\""_s.arg(parser.value(at)));
            return BadUsage;
        }
        when = parsed;
    }
    int signatureNumber = 0;
    if (parser.isSet(signature)) {
        bool ok = false;
        signatureNumber = parser.value(signature).toInt(&ok);
        if (!ok || signatureNumber < 1 || signatureNumber > 3) {
            error(u"--signature wants 1, 2 or 3"_s);
            return BadUsage;
        }
    }

    Context context;
    if (!context.startUp())
        return Refused;
    const SharedValues &g = shared();
    QString signatureText;
    if (signatureNumber > 0) {
        signatureText = trimBlanks(signatureNumber == 1   ? g.gUserFa
                                   : signatureNumber == 2 ? g.gUserFa2
                                                          : g.gUserFa3);
        if (signatureText.isEmpty()) {
            note(context.t(53));
            return Refused;
        }
    }
    const QString text = send::windowsLineEnds(parser.value(message));
    const QString schedule =
        when ? send::scheduleText(when->date(), when->time(), g.gEdition) : QString();
    const std::vector<send::OutgoingMessage> messages = send::buttonMessages(
        recipients, text, signatureText, schedule, send::CharacterSet::forOption(1, g.gEdition));
    const qint64 needed = send::partsNeeded(messages, g.gEdition);
    const double balance = context.storedBalance();

    if (parser.isSet(dryRun)) {
        for (const send::OutgoingMessage &m : messages) {
            const send::MessageCount c = send::count(m.text, g.gEdition);
            out(field(m.number) + u'\t' + field(m.name) + u'\t' + QString::number(c.characters) +
                u'\t' + QString::number(c.parts));
        }
        out(u"total\t%1\tbalance\t%2"_s.arg(needed).arg(text::shortestDecimal(balance)));
        if (double(needed) > balance) {
            note(context.t(43));
            return Refused;
        }
        return Done;
    }

    // The send button's checks, in its order and with its texts.
    if (g.gUserAdd.isEmpty() || g.gUserName.isEmpty()) {
        note(context.t(42));
        return Refused;
    }
    if (double(needed) > balance) {
        note(context.t(43));
        return Refused;
    }
    if (trimBlanks(text).isEmpty()) {
        note(context.t(44));
        return Refused;
    }
    QStringList uncarried;
    for (const send::OutgoingMessage &m : messages) {
        for (const QString &c : send::uncarried(m.text, g.gEdition)) {
            if (!uncarried.contains(c))
                uncarried << c;
        }
        if (!m.text.contains(u'%') && !m.text.contains(u'％'))
            break; // no names in the text: every message is the same
    }
    if (!uncarried.isEmpty()) {
        error(u"the message holds characters the %1 code page cannot carry (they would arrive "
              "as \"?\"): %2"_s.arg(g.gEdition, send::describeCharacters(uncarried)));
        return Refused;
    }
    const QDateTime now = clock_::now();
    if (!when) {
        const int hhmm = now.time().hour() * 100 + now.time().minute();
        if ((hhmm <= 700 || hhmm >= 2100) && !parser.isSet(nightOk)) {
            note(context.t(45) + now.toString(u"hh:mm"_s) + context.t(46));
            error(u"not sent at night without --night-ok"_s);
            return Refused;
        }
    } else {
        auto hhmmss = [](const QTime &time) {
            return time.hour() * 10000 + time.minute() * 100 + time.second();
        };
        if (when->date() < now.date()) {
            note(context.t(48));
            return Refused;
        }
        if (when->date() == now.date() && hhmmss(now.time()) > hhmmss(when->time())) {
            note(context.t(49));
            return Refused;
        }
        const int hhmm = when->time().hour() * 100 + when->time().minute();
        if ((hhmm <= 700 || hhmm >= 2100) && !parser.isSet(nightOk)) {
            note(context.t(50) + when->date().toString(u"yyyy/MM/dd"_s) + u' ' +
                 when->time().toString(u"hh:mm:ss"_s) + context.t(51));
            error(u"not scheduled at night without --night-ok"_s);
            return Refused;
        }
    }

    bool setAside = false;
    const std::unique_ptr<Outbox> outbox = openOutbox(&setAside);
    if (setAside)
        return Refused;
    if (outbox) {
        const auto unfinished = outbox->unfinished();
        if (!unfinished.isEmpty())
            error(u"the outbox holds %1 unfinished batches from before (see voka-cli outbox)"_s.arg(
                unfinished.size()));
    }
    context.chooseNetwork();
    return runBatch(context, outbox.get(), when.has_value(),
                    [&](SendBatch &batch) { return batch.send(send::Kind::Button, messages); });
}

} // namespace cli
