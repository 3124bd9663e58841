#include "BatchProgress.h"

#include "BatchRunner.h"

namespace {

// How long the send button's batch runs before its progress window shows.
constexpr int kButtonDelayMs = 700;
// The count on screen changes at most this often.
constexpr qint64 kUpdateMs = 50;

} // namespace

BatchProgress::BatchProgress(QWidget *parent, Hold hold, int total, const QString &labelFormat,
                             const QString &stopText)
    : QProgressDialog(parent)
    , m_format(labelFormat) {
    setWindowModality(hold == Hold::Window ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumDuration(hold == Hold::Window ? kButtonDelayMs : 0);
    setRange(0, total);
    setAutoReset(false);
    setAutoClose(false);
    setCancelButtonText(stopText);
    setLabelText(m_format.arg(0).arg(total));
    m_sinceUpdate.start();
}

void BatchProgress::follow(BatchRunner &runner) {
    if (m_runner == &runner)
        return;
    m_runner = &runner;
    // The button and Escape reach the worker at once; cancel() with the worker's next news.
    connect(this, &QProgressDialog::canceled, &runner, &BatchRunner::stop);
    connect(&runner, &BatchRunner::accountExchanged, this, &BatchProgress::stopIfCanceled);
    connect(&runner, &BatchRunner::progress, this, &BatchProgress::onProgress);
}

void BatchProgress::stopIfCanceled() {
    if (wasCanceled() && m_runner)
        m_runner->stop();
}

void BatchProgress::onProgress(int done, int total) {
    stopIfCanceled();
    if (m_sinceUpdate.elapsed() < kUpdateMs)
        return;
    setValue(done);
    setLabelText(m_format.arg(done).arg(total));
    m_sinceUpdate.restart();
    Q_EMIT updated();
}
