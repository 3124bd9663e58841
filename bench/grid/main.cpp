// Times the recipient list's operations at 100,000 rows, model and view together, against the
// same work done on a plain std::vector of rows (the floor no list can beat), and reports the
// resident memory with the rows loaded.

#include "Figures.h"
#include "RecipientGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::median;

constexpr int kRows = 100000;
constexpr int kRuns = 5;
constexpr double kBudgetMs = 100.0;

// The floor: the same rows and rules without a model or a view.
struct PlainRow {
    QString number;
    QString name;
    int no = 0;
    bool marked = false;
    quint8 colour = 0;
};
using PlainList = std::vector<PlainRow>;

int plainRecount(PlainList &rows) {
    int count = 0;
    for (PlainRow &row : rows) {
        row.colour = row.marked ? 1 : 2;
        count += row.marked ? 1 : 0;
    }
    return count;
}

void plainDelete(PlainList &rows) {
    std::erase_if(rows, [](const PlainRow &row) { return row.marked; });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].no = int(i) + 1;
    if (rows.empty() || !rows.back().number.isEmpty())
        rows.push_back({{}, {}, int(rows.size()) + 1, true, 1});
}

QList<QPair<QString, QString>> makeRecipients() {
    QList<QPair<QString, QString>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append({u"09%1"_s.arg(i, 8, 10, QChar(u'0')), u"Name %1"_s.arg(i)});
    return rows;
}

PlainList makePlain(const QList<QPair<QString, QString>> &recipients) {
    PlainList rows;
    rows.reserve(size_t(recipients.size()) + 1);
    for (const auto &r : recipients)
        rows.push_back({r.first, r.second, int(rows.size()) + 1, true, 0});
    rows.push_back({{}, {}, int(rows.size()) + 1, true, 0});
    return rows;
}

// The view catches up with the model: delayed layouts run and the visible rows are painted.
void settle(RecipientGrid &grid) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    grid.view()->viewport()->repaint();
}

std::unique_ptr<RecipientGrid> makeGrid() {
    auto grid = std::make_unique<RecipientGrid>();
    grid->resize(220, 202);
    grid->show();
    settle(*grid);
    return grid;
}

// Runs set-up (untimed) then the operation (timed), kRuns times; the median in ms.
double measure(const std::function<void()> &setUp, const std::function<void()> &operation) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        setUp();
        QElapsedTimer timer;
        timer.start();
        operation();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// One line per operation; calls > 1 means the time covers that many calls of the operation,
// and the budget holds for each call.
void report(const char *name, double gridMs, double plainMs, int calls = 1) {
    const double ratio = plainMs > 0 ? gridMs / plainMs : 0;
    const double perCall = gridMs / calls;
    std::printf("%-44s %10.2f %10.2f %8.1f  %s\n", name, gridMs, plainMs, ratio,
                perCall <= kBudgetMs ? "ok" : "OVER 100 ms");
    if (calls > 1)
        std::printf("%-44s %10.4f\n", "  per call", perCall);
}

long residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Memory first, while nothing else holds rows: the texts belong to the model alone.
    const long startKb = residentKb();
    long loadedKb = 0;
    {
        auto grid = makeGrid();
        grid->model()->appendMany(makeRecipients());
        grid->recount();
        settle(*grid);
        loadedKb = residentKb();
    }

    const auto recipients = makeRecipients();
    const PlainList filled = makePlain(recipients);

    std::printf("recipient list, %d rows, median of %d runs (model and view vs plain vector)\n",
                kRows, kRuns);
    std::printf("%-44s %10s %10s %8s\n", "operation", "grid ms", "vector ms", "ratio");

    std::unique_ptr<RecipientGrid> grid;
    PlainList plain;

    // Appending: the picker, the imports and the exchange file all append.
    const double gridBatch = measure([&] { grid = makeGrid(); },
                                     [&] {
                                         grid->model()->appendMany(recipients);
                                         settle(*grid);
                                     });
    const double plainBatch =
        measure([&] { plain.clear(); }, [&] { plain = makePlain(recipients); });
    report("append 100,000 (one batch)", gridBatch, plainBatch);

    const double gridSingle = measure([&] { grid = makeGrid(); },
                                      [&] {
                                          RecipientModel *model = grid->model();
                                          for (const auto &r : recipients)
                                              model->append(r.first, r.second);
                                          settle(*grid);
                                      });
    const double plainSingle =
        measure([&] { plain = PlainList(1); },
                [&] {
                    for (const auto &r : recipients) {
                        plain.back() = {r.first, r.second, int(plain.size()), true, 0};
                        plain.push_back({{}, {}, int(plain.size()) + 1, true, 0});
                    }
                });
    report("append 100,000 (row by row, 100,000 calls)", gridSingle, plainSingle, kRows);

    // From here on the grid holds the rows; each operation starts from the same marks.
    grid = makeGrid();
    grid->model()->appendMany(recipients);
    settle(*grid);
    auto allMarked = [&] {
        grid->model()->selectAll();
        plain = filled;
    };

    report("recount",
           measure(allMarked,
                   [&] {
                       grid->recount();
                       settle(*grid);
                   }),
           measure(allMarked, [&] { plainRecount(plain); }));

    auto noneMarked = [&] {
        grid->model()->selectNone();
        plain = filled;
        for (PlainRow &row : plain)
            row.marked = false;
    };
    report("select all (with recount)",
           measure(noneMarked,
                   [&] {
                       grid->selectAll();
                       settle(*grid);
                   }),
           measure(noneMarked, [&] {
               for (PlainRow &row : plain)
                   row.marked = true;
               plainRecount(plain);
           }));

    report("invert selection (with recount)",
           measure(allMarked,
                   [&] {
                       grid->reverseSelection();
                       settle(*grid);
                   }),
           measure(allMarked, [&] {
               for (PlainRow &row : plain)
                   row.marked = !row.marked;
               plainRecount(plain);
           }));

    // Delete with every other row ticked: half the list goes.
    auto halfMarked = [&] {
        grid->model()->格子();
        grid->model()->appendMany(recipients);
        std::vector<int> odd;
        for (int row = 1; row < kRows; row += 2)
            odd.push_back(row);
        grid->model()->selectNone();
        for (const int row : odd)
            grid->model()->toggleMark(row);
        settle(*grid);
        plain = filled;
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i].marked = i % 2 == 1;
    };
    report("delete selected (half the rows, with recount)",
           measure(halfMarked,
                   [&] {
                       grid->deleteSelected();
                       settle(*grid);
                   }),
           measure(halfMarked, [&] {
               plainDelete(plain);
               plainRecount(plain);
           }));

    // One Enter on the input row: duplicate check over every row, a new input row, recount.
    auto typedOnInputRow = [&] {
        grid->model()->格子();
        grid->model()->appendMany(recipients);
        grid->focusInputRow();
        QTest::keyClicks(grid->editor(), u"0987654321"_s);
        settle(*grid);
        plain = filled;
        plain.back().number = u"0987654321"_s;
    };
    report("Enter on the input row (repeat check)",
           measure(typedOnInputRow,
                   [&] {
                       QTest::keyClick(grid->editor(), Qt::Key_Return);
                       settle(*grid);
                   }),
           measure(typedOnInputRow, [&] {
               const QString typed = plain.back().number;
               const bool repeat =
                   std::any_of(plain.begin(), plain.end() - 1,
                               [&](const PlainRow &row) { return row.number == typed; });
               if (!repeat)
                   plain.push_back({{}, {}, int(plain.size()) + 1, true, 1});
               plainRecount(plain);
           }));

    // Scrolling from the top to the bottom and painting the last page.
    const double scroll = measure(
        [&] {
            grid->view()->scrollToTop();
            settle(*grid);
        },
        [&] {
            grid->view()->scrollToBottom();
            settle(*grid);
        });
    std::printf("%-44s %10.2f %10s %8s  %s\n", "scroll top to bottom and paint", scroll, "-", "-",
                scroll <= kBudgetMs ? "ok" : "OVER 100 ms");

    std::printf("\nVmRSS before the rows %.1f MB; with %d rows in model and view %.1f MB\n",
                double(startKb) / 1024, kRows + 1, double(loadedKb) / 1024);
    return 0;
}
