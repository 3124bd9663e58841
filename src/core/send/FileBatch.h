#pragma once

#include "ExchangeFiles.h"
#include "SendBatch.h"

#include <optional>

class Outbox;

// The batch of an exchange file: its rows sent on the send core, and the rows it did not send
// given back beside the file in the form they came in.
namespace exchange {

/// Rows of a batch file kept for later in a file of their own.
struct Kept {
    int rows = 0;
    QString number; ///< the number of the row in doubt (for the in-doubt file)
    QString path;   ///< where they were written; empty when nowhere could take them
    QString error;  ///< why the exchange folder (or both places) refused them; empty when not
};

/// What the batch of a file did.
struct FileBatchResult {
    BatchOutcome outcome;
    std::optional<Kept> inDoubt; ///< the row whose request failed after it was written
    std::optional<Kept> unsent;  ///< the rows never tried
    bool allKept = true;         ///< every row not sent is in a file
};

/// Sends the rows of a batch file on batch, each row's message made when its turn comes. The
/// batch is journalled in the outbox (when one is given and open) before its first request.
/// When it stops part-way, the file's bytes from the first row not tried to its end go to
/// <suffix>_UNSENT and the row in doubt to <suffix>_INDOUBT beside the file, before anything is
/// shown; what was written there leaves the journal as handed back, the rest stays pending.
/// Nothing is sent when the outbox is given but not open or cannot take the batch (Unrecorded);
/// without an outbox the batch goes unjournalled. copy: the
/// taken file's copy (exchange::Taken::copy), tied to the journalled batch so that it is deleted
/// once the batch is finished; it may be renamed for that, and then holds the new path.
FileBatchResult sendFileBatch(SendBatch &batch, Outbox *outbox, const BatchFile &file,
                              const QString &suffix, QString *copy = nullptr);

/// Adds bytes of a batch file to <suffix> with _<kind> before its extension, in the exchange
/// folder, or in VOKA_HOME when that cannot be written. The path written, or empty; error says
/// why the exchange folder (or both) refused them.
QString keepBytes(const QString &suffix, const QString &kind, const QList<QByteArrayView> &pieces,
                  QString *error);

} // namespace exchange
