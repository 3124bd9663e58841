/*
 * Gathers the unfinished batches of an outbox for the start-up offer and locks each one; the locks
 * stay in the offer, so they hold for as long as the offer lives.
 */
#include "UnfinishedOffer.h"

using namespace Qt::StringLiterals;

UnfinishedOffer UnfinishedOffer::collect(Outbox &outbox, qsizetype shown) {
    UnfinishedOffer offer;
    for (const Outbox::BatchSummary &batch : outbox.unfinished()) {
        std::unique_ptr<QLockFile> lock = outbox.lockBatch(batch.id);
        // A batch that another process holds is left out, and so are its counts.
        if (!lock)
            continue;
        offer.locks.emplace(batch.id, std::move(lock));
        offer.batches << batch;
        offer.pending += batch.pending;
        offer.inDoubt += batch.inDoubt;
        // Entries are read only for batches that have messages in doubt.
        if (batch.inDoubt == 0)
            continue;
        for (const Outbox::Entry &e : outbox.entries(batch.id).value_or(QList<Outbox::Entry>{})) {
            if (e.state != Outbox::State::InDoubt)
                continue;
            QString text = e.message.text;
            text.replace(u"\r\n"_s, u" "_s);
            // A text over 40 characters keeps 39 of them plus the ellipsis, 40 in all.
            if (text.size() > 40)
                text = text.left(39) + u'…';
            offer.doubtful << e.message.number + u"  "_s + e.message.name + u"  "_s + text;
        }
    }
    // A long list shows its start; the counts say how many there are.
    if (offer.doubtful.size() > shown)
        offer.doubtful = offer.doubtful.mid(0, shown) << u"…"_s;
    return offer;
}
