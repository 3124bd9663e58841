#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class BatchRunner;

/// The progress window of a batch over the main window: "sending done / total" and a stop
/// button. It follows a batch runner: its stop (the button, Escape or cancel()) stops the batch
/// before the next message, and it shows the count a few times a second, as fast as anyone can
/// read it.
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

    /// Shows the progress of the batches of runner (once for every batch it runs), and stops
    /// them when the user asks.
    void follow(BatchRunner &runner);

Q_SIGNALS:
    /// The count on screen was brought up to date.
    void updated();

private:
    void onProgress(int done, int total);
    void stopIfCanceled();

    QString m_format;
    QPointer<BatchRunner> m_runner;
    QElapsedTimer m_sinceUpdate;
};
