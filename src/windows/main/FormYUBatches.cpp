// The main window's batches that do not start at the send button: the files another program
// leaves in the exchange folder, and the batches a crash left unfinished in the outbox. The
// reading, the sending and the journal are the send core's; this asks and shows.

#include "FormYU.h"

#include "BatchProgress.h"
#include "BatchRunner.h"
#include "Dialogs.h"
#include "ExchangeFiles.h"
#include "FileBatch.h"
#include "MainWindowTexts.h"
#include "MessageEdit.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Text.h"
#include "UnfinishedOffer.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;
using mainwindow::displayName;
using text::trimBlanks;

void FormYU::CBR1YX() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"USER.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    const auto user = exchange::parseUser(*contents);
    if (!user)
        return;
    SharedValues &g = shared();
    SaveRegValue(profileKeyWord(), u"USERNAME"_s, user->name);
    SaveRegValue(profileKeyWord(), u"USERADD"_s, user->address);
    SaveRegValue(profileKeyWord(), u"USERMOT"_s, user->mobile);
    g.gUserName = user->name;
    g.gUserAdd = user->address;
    g.gUserMot = user->mobile;
}

void FormYU::openOutbox() {
    if (m_outbox)
        return;
    m_outbox = std::make_unique<Outbox>();
    const bool open = m_outbox->open();
    // Without a journal sending goes on as before, and the user is told once.
    m_runner = std::make_unique<BatchRunner>(open ? m_outbox->path() : QString());
    if (!m_outbox->notice().isEmpty())
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(m_outbox->notice()));
    if (!open)
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(m_outbox->error()));
    const auto &aside = m_outbox->setAside();
    if (open && !aside)
        return;
    m_send = mainwindow::sendTexts();
    QStringList text;
    // Where the old file is, and what became of the messages it held.
    if (aside) {
        text << sendText(25).arg(QDir::toNativeSeparators(aside->path),
                                 QDir::toNativeSeparators(aside->aside));
        if (!aside->read)
            text << sendText(27).arg(aside->readError);
        else if (aside->pending + aside->inDoubt == 0)
            text << sendText(28);
        else if (aside->restored && open)
            text << sendText(26).arg(aside->pending).arg(aside->inDoubt);
        else
            text << sendText(29).arg(aside->pending).arg(aside->inDoubt);
    }
    if (!open)
        text << sendText(35).arg(QDir::toNativeSeparators(m_outbox->path()), m_outbox->error());
    dialogs::message(this, text.join(u"\n\n"_s));
}

void FormYU::offerUnfinished() {
    // Asked once a run, whichever of the load's paths comes to it first.
    if (m_unfinishedOffered || !m_outbox || !m_outbox->isOpen() || m_closing || m_closePending)
        return;
    m_unfinishedOffered = true;
    // Each batch offered stays locked until the answer has been carried out, so that voka-cli
    // cannot start on it meanwhile.
    UnfinishedOffer offer = UnfinishedOffer::collect(*m_outbox);
    if (offer.empty())
        return;
    m_send = mainwindow::sendTexts();
    QMessageBox box(this);
    box.setObjectName(u"outboxQuestion"_s);
    box.setWindowTitle(displayName());
    box.setIcon(QMessageBox::Question);
    box.setText(sendText(16).arg(offer.pending).arg(offer.inDoubt));
    if (!offer.doubtful.isEmpty())
        box.setInformativeText(sendText(17) + u'\n' + offer.doubtful.join(u'\n'));
    QPushButton *sendButton = nullptr;
    if (offer.pending > 0)
        sendButton = box.addButton(sendText(18), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(sendText(19), QMessageBox::RejectRole);
    QPushButton *discard = box.addButton(sendText(20), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() == discard) {
        for (const Outbox::BatchSummary &batch : offer.batches)
            m_outbox->discard(batch.id);
    } else if (sendButton && box.clickedButton() == sendButton) {
        resumeUnfinished(offer);
    }
    // Kept for later: asked again at the next start.
}

void FormYU::resumeUnfinished(UnfinishedOffer &offer) {
    m_send = mainwindow::sendTexts();
    int sent = 0;
    int left = 0;
    BatchReport last;
    {
        Busy busy(this);
        BatchProgress progress(this, BatchProgress::Hold::Program, offer.pending, sendText(2),
                               sendText(3));
        busy.allow(&progress);
        for (const Outbox::BatchSummary &batch : offer.batches) {
            if (batch.pending == 0)
                continue;
            if (last.outcome.status != BatchOutcome::Status::Sent) {
                left += batch.pending;
                continue;
            }
            last = runBatch(progress, [&](BatchRunner &runner, const BatchSetup &setup) {
                runner.resume(setup, batch.id, std::move(offer.locks[batch.id]));
            });
            sent += last.outcome.sent;
            left += last.outcome.left();
        }
    }
    setBalance(balance());
    if (closeIfPending())
        return;
    // What was not sent stays pending in the outbox for the next start.
    QStringList text = batchProblems(last);
    if (last.outcome.status == BatchOutcome::Status::Sent)
        text.prepend(sendText(1).arg(sent));
    else
        text << sendText(23).arg(sent).arg(left);
    dialogs::message(this, text.join(u"\n\n"_s));
}

void FormYU::readBatch(const QString &suffix, QChar separator) {
    // A close that came meanwhile leaves the file for the next start.
    if (m_closing || m_closePending)
        return;
    m_send = mainwindow::sendTexts();
    const QString path = exchange::pathOf(suffix);
    exchange::Taken taken = exchange::take(path);
    if (taken.error == exchange::TakeError::Missing)
        return;
    if (!taken.ok()) {
        // Read only what could be taken: a file left in the folder would be sent again at the
        // next start.
        const int reason = taken.error == exchange::TakeError::TooLarge     ? 11
                           : taken.error == exchange::TakeError::Unreadable ? 12
                                                                            : 13;
        QString text = sendText(10).arg(path, sendText(reason));
        if (!taken.detail.isEmpty())
            text += u'\n' + taken.detail;
        std::fprintf(stderr, "voka: %s\n", qPrintable(text));
        dialogs::message(this, text);
        return;
    }
    // Each file is its own batch: rows of one file are never sent again with the next. The rows
    // stay in the file's bytes until each is sent.
    const exchange::BatchFile rows(taken.bytes, shared().gEdition, separator);
    // The taken copy goes once every row is sent or kept; otherwise it is the rows' last copy.
    if (rows.empty() || SMS(rows, suffix, &taken.copy))
        exchange::release(taken);
}

bool FormYU::SMS(const exchange::BatchFile &rows, const QString &suffix, QString *copy) {
    BatchReport report;
    {
        Busy busy(this);
        // Nothing else is on screen while a batch from a file goes out.
        BatchProgress progress(this, BatchProgress::Hold::Program, int(rows.size()), sendText(2),
                               sendText(3));
        busy.allow(&progress);
        report = runBatch(progress, [&](BatchRunner &runner, const BatchSetup &setup) {
            runner.sendFile(setup, rows, suffix, *copy);
        });
    }
    *copy = report.copy;
    setBalance(balance());
    if (report.outcome.status == BatchOutcome::Status::Sent && report.journalProblem.isEmpty()) {
        closeIfPending();
        return true;
    }
    const QStringList lines = fileBatchReport(report);
    std::fprintf(stderr, "voka: %s\n", qPrintable(lines.join(u"\nvoka: "_s)));
    if (!closeIfPending())
        dialogs::message(this, lines.join(u"\n\n"_s));
    return report.allKept;
}

QStringList FormYU::fileBatchReport(const BatchReport &report) const {
    QStringList lines = batchProblems(report);
    if (report.outcome.status == BatchOutcome::Status::Sent) {
        lines.prepend(sendText(1).arg(report.outcome.sent));
        return lines;
    }
    // The rows not sent were kept before anything is shown: say where.
    lines << sendText(6).arg(report.outcome.sent);
    for (const auto *kept : {&report.inDoubt, &report.unsent}) {
        if (!*kept)
            continue;
        const exchange::Kept &k = **kept;
        const bool doubt = kept == &report.inDoubt;
        if (k.path.isEmpty())
            lines << sendText(9).arg(k.rows).arg(k.error);
        else
            lines << (doubt ? sendText(8).arg(k.number, k.path)
                            : sendText(7).arg(k.rows).arg(k.path));
        if (!k.error.isEmpty() && !k.path.isEmpty())
            lines << sendText(14).arg(k.error);
    }
    if (!report.allKept)
        lines << sendText(15).arg(report.copy);
    return lines;
}

void FormYU::CBTXT() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"RUN.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    // The file gives (name, number); the list takes (number, name).
    QList<QPair<QString, QString>> rows = exchange::parseRecipients(*contents);
    for (auto &row : rows)
        std::swap(row.first, row.second);
    Grid1->model()->appendMany(rows);
}

void FormYU::CBTXTS() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"SB.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    const auto message = exchange::parseMessage(*contents);
    if (message && !Text2->setWindowsText(*message)) {
        m_send = mainwindow::sendTexts();
        dialogs::message(this, sendText(22).arg(exchange::pathOf(u"SB.TXT"_s)));
    }
}
