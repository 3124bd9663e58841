#include "FileBatch.h"

#include "Outbox.h"
#include "ProgramFacts.h"
#include "Registry.h"

#include <QLockFile>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// The message of a row of a batch file. Every row of a BatchFile has a number, so every row
// gives one: message i of the batch is row i of the file.
send::OutgoingMessage messageOf(const FileRow &row) {
    send::OutgoingMessage m;
    send::fileRowMessage({row.name, row.number, row.date, row.time, row.message}, &m);
    return m;
}

} // namespace

QString keepBytes(const QString &suffix, const QString &kind, const QList<QByteArrayView> &pieces,
                  QString *error) {
    // FLE.TXT gives FLE_UNSENT.TXT, FLE_EXCEL.TXT gives FLE_EXCEL_UNSENT.TXT: the same form.
    QString name = suffix;
    name.insert(name.lastIndexOf(u'.'), u'_' + kind);
    const QString path = pathOf(name);
    if (appendBytes(path, pieces, error))
        return path;
    // The exchange folder cannot take them: the program's own folder keeps them instead.
    const QString fallback = vokaHome() + u'/' + ProgramFacts::current().name + name;
    QString second;
    if (appendBytes(fallback, pieces, &second)) {
        *error = path + u": "_s + *error;
        return fallback;
    }
    *error = path + u": "_s + *error + u"; "_s + fallback + u": "_s + second;
    return {};
}

FileBatchResult sendFileBatch(SendBatch &batch, Outbox *outbox, const BatchFile &file,
                              const QString &suffix, QString *copy) {
    const SendBatch::MessageSource source{
        file.size(), [&file](std::size_t i) { return messageOf(file.row(i)); }};
    // The batch is in the outbox before anything is sent, so a crash leaves it there.
    std::optional<qint64> journalId;
    std::unique_ptr<QLockFile> lock;
    FileBatchResult result;
    if (outbox) {
        if (outbox->isOpen())
            journalId = outbox->addBatch(send::Kind::FileRow, source.count, source.at, &lock);
        if (!journalId) {
            // Not journalled, so not sent: a crash would leave no trace of what went out. Every
            // row goes to the unsent file below.
            result.outcome.status = BatchOutcome::Status::Unrecorded;
            result.outcome.total = int(source.count);
            result.outcome.journalError = outbox->error();
        } else if (copy && !copy->isEmpty()) {
            // The taken file goes with its batch once that is finished, here or by a resume.
            *copy = outbox->keepCopy(*journalId, *copy);
        }
    }
    // A batch goes in order and stops at its first failure: the rows sent are the first ones.
    std::size_t sentRows = 0;
    if (result.outcome.status != BatchOutcome::Status::Unrecorded) {
        const QMetaObject::Connection counting =
            QObject::connect(&batch, &SendBatch::messageSent, &batch, [&](int index) {
                sentRows = std::max(sentRows, std::size_t(index) + 1);
            });
        result.outcome =
            batch.sendEach(send::Kind::FileRow, source, journalId.value_or(-1), std::move(lock));
        QObject::disconnect(counting);
    }
    const BatchOutcome &outcome = result.outcome;
    if (outcome.status == BatchOutcome::Status::Sent)
        return result;

    std::size_t firstUnsent = sentRows;
    if (outcome.inDoubt && outcome.failedIndex >= 0) {
        const std::size_t doubt = std::size_t(outcome.failedIndex);
        const FileRow row = file.row(doubt);
        Kept kept;
        kept.rows = 1;
        kept.number = row.number;
        kept.path = keepBytes(suffix, u"INDOUBT"_s, {file.line(doubt), "\r\n"}, &kept.error);
        result.allKept = result.allKept && !kept.path.isEmpty();
        if (journalId && !kept.path.isEmpty())
            outbox->setState(*journalId, outcome.failedIndex, Outbox::State::HandedBack);
        result.inDoubt = kept;
        firstUnsent = std::max(firstUnsent, doubt + 1);
    }
    if (firstUnsent < file.size()) {
        // Everything from the first row not tried on, copied as it stands in the file: the
        // rows keep their form exactly, and nothing is held twice.
        const QByteArrayView tail = file.from(firstUnsent);
        const bool ended = tail.endsWith('\n') || tail.endsWith('\r');
        Kept kept;
        kept.rows = int(file.size() - firstUnsent);
        kept.path =
            keepBytes(suffix, u"UNSENT"_s,
                      {tail, ended ? QByteArrayView() : QByteArrayView("\r\n")}, &kept.error);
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
