// A batch of 10,000 marked recipients sent through the real main window to the service emulator
// on loopback, three rounds: messages per second from the press of the send button until the
// result box is on screen, against what `wrk` gets from the same send page over one connection
// right before (from the second round on) and right after each round (their mean: the machine's
// load drifts), and the longest pause of the event loop over that whole time (a 5 ms timer notes
// the gaps between its ticks; the window must keep painting). The checks before the send, the
// outbox journal of the batch, the rows leaving the list and the result box are all inside what
// is timed. Medians of the rounds are printed last, with the load average.

#include "Figures.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "RecipientModel.h"
#include "SharedValues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "Wrk.h"
#include <algorithm>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using bench::loadAverage;
using bench::median;

constexpr int kRows = 10000;
constexpr int kRounds = 3;

/// Notes when the first message box of a round is shown.
class BoxShown : public QObject {
public:
    qint64 atMs = -1;
    const QElapsedTimer *clock = nullptr;
    std::function<void()> onShown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && atMs < 0 && qobject_cast<QMessageBox *>(watched)) {
            atMs = clock->elapsed();
            if (onShown)
                onShown();
        }
        return false;
    }
};

struct Round {
    bool ok = false;
    double rate = 0;
    qint64 elapsedMs = 0;
    qint64 longestPauseMs = 0;
    qint64 longestPauseEndMs = 0; ///< when the longest pause ended, from the press
    double wrkRate = 0;
};

Round sendRound(QApplication &app, MainWindowHarness &harness, int round, QByteArray *lastUrl) {
    Round r;
    FormYU *window = harness.window();
    QList<QPair<QString, QString>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append({u"09%1"_s.arg(round * kRows + i, 8, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    window->recipients()->appendMany(rows);
    shared().gListHandOver = 1;
    window->Form_Activate();
    window->setMessageText(u"親愛的％％％您好，本週末全館八折。"_s);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    bool measuring = true;
    auto notePause = [&] {
        if (!measuring)
            return;
        const qint64 gap = sinceTick.restart();
        if (gap > r.longestPauseMs) {
            r.longestPauseMs = gap;
            r.longestPauseEndMs = clock.elapsed();
        }
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &app, notePause);
    // The gap up to the result box's showing counts too; what comes after it does not.
    BoxShown box;
    box.clock = &clock;
    box.onShown = [&] {
        notePause();
        measuring = false;
    };
    app.installEventFilter(&box);

    // Before the round, wrk asks for the last page of the round before (none before the first).
    const double wrkBefore = lastUrl->isEmpty() ? 0 : wrkRate(*lastUrl);
    const qsizetype before = harness.requestCount();
    int sent = 0;
    QMetaObject::Connection finished =
        QObject::connect(window, &FormYU::batchFinished, &app, [&](int count) { sent = count; });
    clock.start();
    sinceTick.start();
    ticker.start();
    window->Image12_Click();
    ticker.stop();
    app.removeEventFilter(&box);
    QObject::disconnect(finished);

    const QList<QByteArray> sends = harness.targetsSince(before, "/STANDARD/SMS.ASP");
    if (sent != kRows || sends.size() != kRows || box.atMs < 0) {
        std::fprintf(stderr, "round %d: the batch sent %d (%lld reached the service) of %d%s\n",
                     round + 1, sent, qint64(sends.size()), kRows,
                     box.atMs < 0 ? ", and no result box came" : "");
        return r;
    }
    r.elapsedMs = std::max<qint64>(1, box.atMs);
    r.rate = 1000.0 * kRows / double(r.elapsedMs);
    const QByteArray url = "http://" + harness.sendHost().toLatin1() + sends.last();
    const double wrkAfter = wrkRate(url);
    r.wrkRate = lastUrl->isEmpty() ? wrkAfter : (wrkBefore + wrkAfter) / 2;
    r.ok = wrkAfter > 0 && (lastUrl->isEmpty() || wrkBefore > 0);
    *lastUrl = url;
    return r;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MainWindowHarness harness;
    MainWindowHarness::Setup setup;
    // Both the batches and wrk's runs are stored and paid for; with a balance that ran out, wrk
    // would time only the emulator's cheap refusal and the ratio would mean nothing.
    setup.balance = 2000000000;
    if (!harness.start(setup)) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(harness.error()));
        return 1;
    }
    harness.load();
    std::printf("load average before: %s\n", loadAverage().constData());
    QList<double> rates, wrkRates, ratios, pauses;
    QByteArray lastUrl;
    for (int round = 0; round < kRounds; ++round) {
        const Round r = sendRound(app, harness, round, &lastUrl);
        if (!r.ok)
            return 1;
        std::printf("round %d: %d messages in %lld ms (press to result box): %.0f messages/s; "
                    "wrk -t1 -c1 -d5s on the same send page, before and after: %.0f requests/s; "
                    "ratio %.2f; "
                    "longest event-loop pause %lld ms (ended %lld ms after the press)\n",
                    round + 1, kRows, r.elapsedMs, r.rate, r.wrkRate, r.rate / r.wrkRate,
                    r.longestPauseMs, r.longestPauseEndMs);
        std::fflush(stdout);
        rates << r.rate;
        wrkRates << r.wrkRate;
        ratios << r.rate / r.wrkRate;
        pauses << double(r.longestPauseMs);
    }
    // The window journals every batch in the outbox, as a user's send does.
    std::printf("outbox journal: %s\n",
                QFile::exists(harness.home() + u"/outbox.db"_s) ? "on" : "off");
    std::printf("medians of %d: %.0f messages/s, wrk %.0f requests/s, ratio client / wrk %.2f, "
                "longest event-loop pause %.0f ms (worst %.0f ms)\n",
                kRounds, median(rates), median(wrkRates), median(ratios), median(pauses),
                *std::max_element(pauses.begin(), pauses.end()));
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
