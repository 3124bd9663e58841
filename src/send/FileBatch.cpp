#include "FileBatch.h"

#include "CodePage.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "Registry.h"

using namespace Qt::StringLiterals;

namespace exchange {

QString keepRows(const QString &suffix, const QString &kind, const std::vector<FileRow> &rows,
                 const QString &edition, QString *error) {
    QList<QByteArray> lines;
    for (const FileRow &row : rows)
        lines << (row.raw.isEmpty() ? codepage::encode(formatBatch({row}).chopped(2), edition)
                                    : row.raw);
    // FLE.TXT gives FLE_UNSENT.TXT, FLE_EXCEL.TXT gives FLE_EXCEL_UNSENT.TXT: the same form.
    QString name = suffix;
    name.insert(name.lastIndexOf(u'.'), u'_' + kind);
    const QString path = pathOf(name);
    if (appendLines(path, lines, error))
        return path;
    // The exchange folder cannot take them: the program's own folder keeps them instead.
    const QString fallback = vokaHome() + u'/' + ProgramFacts::current().name + name;
    QString second;
    if (appendLines(fallback, lines, &second)) {
        *error = path + u": "_s + *error;
        return fallback;
    }
    *error = path + u": "_s + *error + u"; "_s + fallback + u": "_s + second;
    return {};
}

FileBatchResult sendFileBatch(SendBatch &batch, Outbox *outbox, const std::vector<FileRow> &rows,
                              const QString &suffix, const QString &edition) {
    // One message a row with a number; messageRows[i] is the row of message i.
    std::vector<send::OutgoingMessage> messages;
    std::vector<std::size_t> messageRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileRow &row = rows[i];
        send::OutgoingMessage m;
        if (!send::fileRowMessage({row.name, row.number, row.date, row.time, row.message}, &m))
            continue;
        messages.push_back(std::move(m));
        messageRows.push_back(i);
    }
    if (outbox && !outbox->isOpen())
        outbox = nullptr;
    // The batch is in the outbox before anything is sent, so a crash leaves it there.
    std::optional<qint64> journalId;
    if (outbox)
        journalId = outbox->addBatch(send::Kind::FileRow, messages);
    std::vector<bool> sent(messages.size(), false);
    const QMetaObject::Connection counting =
        QObject::connect(&batch, &SendBatch::messageSent, &batch,
                         [&](int index) { sent[std::size_t(index)] = true; });
    FileBatchResult result;
    result.outcome =
        journalId ? batch.resume(*journalId) : batch.send(send::Kind::FileRow, messages);
    QObject::disconnect(counting);
    const BatchOutcome &outcome = result.outcome;
    if (outcome.status == BatchOutcome::Status::Sent)
        return result;

    const int doubtIndex = outcome.inDoubt ? outcome.failedIndex : -1;
    std::vector<FileRow> unsent;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!sent[i] && int(i) != doubtIndex)
            unsent.push_back(rows[messageRows[i]]);
    }
    if (doubtIndex >= 0) {
        const FileRow &row = rows[messageRows[std::size_t(doubtIndex)]];
        Kept kept;
        kept.rows = 1;
        kept.number = row.number;
        kept.path = keepRows(suffix, u"INDOUBT"_s, {row}, edition, &kept.error);
        result.allKept = result.allKept && !kept.path.isEmpty();
        if (journalId && !kept.path.isEmpty())
            outbox->setState(*journalId, doubtIndex, Outbox::State::HandedBack);
        result.inDoubt = kept;
    }
    if (!unsent.empty()) {
        Kept kept;
        kept.rows = int(unsent.size());
        kept.path = keepRows(suffix, u"UNSENT"_s, unsent, edition, &kept.error);
        result.allKept = result.allKept && !kept.path.isEmpty();
        // Rows in the unsent file belong to the program that made the batch: it decides whether
        // they go again. Rows that could not be written stay pending here.
        if (journalId && !kept.path.isEmpty())
            outbox->handBackPending(*journalId);
        result.unsent = kept;
    }
    if (journalId)
        outbox->finishIfDone(*journalId);
    return result;
}

} // namespace exchange
