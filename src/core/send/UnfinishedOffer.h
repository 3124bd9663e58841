#pragma once

#include "Outbox.h"

#include <QLockFile>
#include <QStringList>

#include <map>
#include <memory>

/// The batches a crash left unfinished, as the start-up offers them: each one locked while the
/// offer stands, so that no other process starts on it meanwhile; one that a running process
/// holds is left out.
struct UnfinishedOffer {
    QList<Outbox::BatchSummary> batches;
    std::map<qint64, std::unique_ptr<QLockFile>> locks;
    int pending = 0; ///< messages never tried, in every batch offered
    int inDoubt = 0; ///< messages that may have reached the service
    /// "number  name  text" of each message in doubt, the text on one line and cut at 40
    /// characters; a long list ends with "…" after the first `shown`.
    QStringList doubtful;

    static UnfinishedOffer collect(Outbox &outbox, qsizetype shown = 20);
    bool empty() const { return batches.isEmpty(); }
};
