#include "BatchProgress.h"

namespace {

// How long the send button's batch runs before its progress window shows.
constexpr int kButtonDelayMs = 700;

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
}

void BatchProgress::showDone(int done, int total) {
    setValue(done);
    setLabelText(m_format.arg(done).arg(total));
}
