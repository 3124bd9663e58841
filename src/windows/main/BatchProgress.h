#pragma once

#include <QProgressDialog>

/// The progress window of a batch over the main window: "sending done / total" and a stop
/// button; its stop (the button, Escape or cancel()) is the user's stop of the batch.
class BatchProgress final : public QProgressDialog {
    Q_OBJECT
public:
    enum class Hold {
        /// The send button's batch: shown once it has run a moment, over the main window only.
        Window,
        /// A batch of a file or of the outbox: shown at once, over every window of the program.
        Program,
    };

    /// labelFormat: the text with %1 for the messages answered and %2 for the total.
    BatchProgress(QWidget *parent, Hold hold, int total, const QString &labelFormat,
                  const QString &stopText);

    /// done messages of total answered.
    void showDone(int done, int total);

private:
    QString m_format;
};
