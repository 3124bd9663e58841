// A batch of 10,000 marked recipients sent through the real main window to the service
// emulator on loopback: messages per second, against what `wrk` gets from the same send page
// over one connection in the same run, and the longest pause of the event loop during the batch
// (a 5 ms timer notes the gaps between its ticks; the window must keep painting). The window
// journals the batch in the outbox as it does for the user.

#include "FormYU.h"
#include "MainWindowHarness.h"
#include "RecipientModel.h"
#include "SharedValues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "Wrk.h"
#include <algorithm>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 10000;

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MainWindowHarness harness;
    MainWindowHarness::Setup setup;
    // Both the batch and wrk's run are stored and paid for; with a balance that ran out, wrk
    // would time only the emulator's cheap refusal and the ratio would mean nothing.
    setup.balance = 2000000000;
    if (!harness.start(setup)) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(harness.error()));
        return 1;
    }
    FormYU *window = harness.load();
    QList<QPair<QString, QString>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append({u"09%1"_s.arg(i, 8, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    window->recipients()->appendMany(rows);
    shared().gListHandOver = 1;
    window->Form_Activate();
    window->setMessageText(u"親愛的％％％您好，本週末全館八折。"_s);

    qint64 longestPauseMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &app,
                     [&] { longestPauseMs = std::max(longestPauseMs, sinceTick.restart()); });

    const qsizetype before = harness.requestCount();
    int sent = 0;
    QObject::connect(window, &FormYU::batchFinished, &app, [&](int count) { sent = count; });
    QElapsedTimer clock;
    sinceTick.start();
    ticker.start();
    clock.start();
    window->Image12_Click();
    const qint64 elapsedMs = std::max<qint64>(1, clock.elapsed());
    ticker.stop();

    const QList<QByteArray> sends = harness.targetsSince(before, "/STANDARD/SMS.ASP");
    if (sent != kRows || sends.size() != kRows) {
        std::fprintf(stderr, "the batch sent %d (%lld reached the service) of %d\n", sent,
                     qint64(sends.size()), kRows);
        return 1;
    }
    const double clientRate = 1000.0 * kRows / double(elapsedMs);
    std::printf("batch: %d messages in %lld ms: %.0f messages/s\n", kRows, elapsedMs, clientRate);
    std::printf("longest event-loop pause during the batch: %lld ms\n", longestPauseMs);
    // The window journals every batch in the outbox, as a user's send does.
    std::printf("outbox journal: %s\n",
                QFile::exists(harness.home() + u"/outbox.db"_s) ? "on" : "off");
    std::fflush(stdout);

    const QByteArray url = "http://" + harness.sendHost().toLatin1() + sends.last();
    const double baseline = wrkRate(url);
    if (baseline <= 0)
        return 1;
    std::printf("wrk -t1 -c1 -d5s on the same send page: %.0f requests/s\n", baseline);
    std::printf("ratio client / wrk: %.2f\n", clientRate / baseline);
    return 0;
}
