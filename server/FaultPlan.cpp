/*
 * Turns textual fault rules into a list and decides, request by request, which fault a page gets.
 * add checks a "PAGE=MODE[@N]" rule and stores the page in the same percent-decoded, lower-cased
 * form that request paths take, so a plain byte comparison finds it. next keeps a per-page request
 * counter that only pages named by some rule ever advance.
 */
#include "FaultPlan.h"

#include "Codec.h"

using namespace Qt::StringLiterals;

bool FaultPlan::add(const QString &rule, QString *error) {
    // Stores the reason only when the caller passed somewhere to put it, and returns false so that
    // each check can end with return fail(...).
    const auto fail = [&](const QString &why) {
        if (error)
            *error = u"bad fault \""_s + rule + u"\": "_s + why;
        return false;
    };

    const qsizetype eq = rule.indexOf(u'=');
    // Rejects both a missing "=" (-1) and an empty page before it (0).
    if (eq <= 0)
        return fail(u"expected PAGE=MODE[@N]"_s);
    const QString page = rule.first(eq).trimmed();
    QString mode = rule.sliced(eq + 1).trimmed();
    if (!page.startsWith(u'/') || page.contains(u'?'))
        return fail(u"the page is a path such as /STANDARD/SMSIP.ASP, without a query"_s);

    Rule parsed;
    // Decoded without turning "+" into a blank, then lower-cased, so "/Standard/%53MSIP.ASP" is
    // stored as "/standard/smsip.asp".
    parsed.page = Codec::asciiLower(Codec::percentDecode(page.toUtf8(), false));
    // Only the text after the last "@" is read as N.
    const qsizetype at = mode.lastIndexOf(u'@');
    if (at >= 0) {
        bool ok = false;
        parsed.from = mode.sliced(at + 1).toLongLong(&ok);
        if (!ok || parsed.from < 1)
            return fail(u"@N needs a whole number from 1 up"_s);
        mode.truncate(at);
    }
    mode = mode.toLower();
    if (mode == u"refuse") {
        parsed.fault.mode = Mode::Refuse;
    } else if (mode == u"close") {
        parsed.fault.mode = Mode::Close;
    } else if (mode == u"500") {
        parsed.fault.mode = Mode::ServerError;
    } else if (mode == u"empty") {
        parsed.fault.mode = Mode::Empty;
    } else if (mode == u"cut") {
        parsed.fault.mode = Mode::Cut;
    } else if (mode == u"hang") {
        parsed.fault.mode = Mode::Hang;
    } else if (mode == u"garbage") {
        parsed.fault.mode = Mode::Garbage;
    } else if (mode.startsWith(u"delay:") || mode.startsWith(u"trickle:")) {
        const bool delay = mode.startsWith(u"delay:");
        bool ok = false;
        parsed.fault.delayMs = mode.sliced(mode.indexOf(u':') + 1).toInt(&ok);
        // delay:0 is accepted, while trickle needs at least 1 millisecond.
        if (!ok || parsed.fault.delayMs < 0 || (!delay && parsed.fault.delayMs == 0))
            return fail(delay ? u"delay:MS needs a whole number of milliseconds"_s
                              : u"trickle:MS needs a whole number of milliseconds from 1 up"_s);
        parsed.fault.mode = delay ? Mode::Delay : Mode::Trickle;
    } else {
        return fail(u"the mode is one of refuse, close, 500, empty, garbage, delay:MS, cut, "
                    "hang, trickle:MS"_s);
    }
    m_rules.append(parsed);
    return true;
}

FaultPlan::Fault FaultPlan::next(const QByteArray &path) {
    if (m_rules.isEmpty())
        return {};
    const Rule *chosen = nullptr;
    qint64 count = 0;
    for (const Rule &rule : std::as_const(m_rules)) {
        if (rule.page != path)
            continue;
        // The counter advances once per request, on the first matching rule, and not once per
        // rule.
        if (count == 0)
            count = ++m_counts[path];
        // Using >= lets the later of two rules with the same start win. For example, with close@1
        // and 500@3, requests 1 and 2 are closed and request 3 onward gets a 500.
        if (rule.from <= count && (!chosen || rule.from >= chosen->from))
            chosen = &rule;
    }
    return chosen ? chosen->fault : Fault{};
}
