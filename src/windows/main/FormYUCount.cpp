// The main window's message side: counting the message and the parts a send needs, the
// signature switch and the phrase picked in the phrase window.

#include "FormYU.h"

#include "Dialogs.h"
#include "MainWindowTexts.h"
#include "MessageEdit.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "SharedValues.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>

using namespace Qt::StringLiterals;
using mainwindow::messageBoxStyle;

void FormYU::onRecipientCount(int) {
    // Only ticked rows with a number are sent to, so only they are counted: the ticked input row
    // at the end of the list is no recipient (two numbers need two messages, not three).
    m_recipientCount = int(Grid1->model()->markedRowsWithNumber().size());
    m_labels[14]->setText(QString::number(m_recipientCount));
    RNYG();
}

void FormYU::recountSoon() {
    // Typing, pasting and appending change the rows in bursts; one count after the burst does.
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, [this] {
        m_recountPending = false;
        onRecipientCount(0);
    });
}

MessageCounter::Input FormYU::counterInput() const {
    MessageCounter::Input in;
    in.message = Text2->windowsText();
    in.firstName = Grid1->model()->text(0, RecipientModel::ColName);
    in.signatureOn = m_signatureOn;
    in.signature = Combo1->currentText();
    in.edition = shared().gEdition;
    in.recipients = m_recipientCount;
    in.named = [this] { return tickedRecipients(); };
    in.balance = balance();
    in.balanceKnown = m_account.balanceKnown();
    in.resSuffix = shared().gResSuffix;
    in.toolTipPrefix = t(29);
    return in;
}

std::vector<send::Recipient> FormYU::tickedRecipients() const {
    const RecipientModel *model = Grid1->model();
    std::vector<send::Recipient> ticked;
    for (const int row : model->markedRowsWithNumber())
        ticked.push_back({model->text(row, RecipientModel::ColNumber),
                          model->text(row, RecipientModel::ColName)});
    return ticked;
}

void FormYU::RNYG() {
    const MessageCounter::Result counter = MessageCounter::count(counterInput());
    m_effectiveText = counter.effectiveText;
    m_labels[17]->setText(counter.effectiveText);
    m_skins.setBase(12, counter.sendImage);
    setLabel5(counter.characters);
    const bool over = counter.overOneMessage;
    m_labels[5]->setStyleSheet(over ? u"color: #ff0000; font-weight: bold;"_s
                                    : u"color: #8a96a3; font-weight: bold;"_s);
    if (over != m_overOneMessage) {
        m_overOneMessage = over;
        Text2->setStyleSheet(messageBoxStyle(over));
    }
    m_needed = counter.needed;
    m_labels[15]->setText(QString::number(counter.needed));
    m_skins.setBase(3, counter.topUpImage);
}

void FormYU::TGRSB() {
    const QString effective = MessageCounter::effectiveText(
        Text2->windowsText(), Grid1->model()->text(0, RecipientModel::ColName));
    Text2->setToolTip(
        MessageCounter::previewToolTip(t(29), effective, m_signatureOn, Combo1->currentText()) +
        u"\n(Ctrl+M)"_s);
}

void FormYU::setLabel5(int count) {
    m_labels[5]->setText(QString::number(count));
}

void FormYU::updateTopUp() {
    const bool low =
        MessageCounter::topUpDue(m_needed, m_effectiveText, m_account.balanceKnown(), balance());
    m_skins.setBase(3, (low ? u"03_1_D"_s : u"03_0_D"_s) + shared().gResSuffix);
}

void FormYU::rebuildSignatures() {
    const SharedValues &g = shared();
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    QString last;
    for (const QString &signature : {g.gUserFa3, g.gUserFa2, g.gUserFa}) {
        if (signature.isEmpty())
            continue;
        Combo1->addItem(signature);
        last = signature;
    }
    const bool any = !last.isEmpty();
    Combo1->setEnabled(any);
    Combo1->setEditText(last);
    m_signatureOn = any;
    m_skins.setBase(14, (any ? u"14_1_D"_s : u"14_0_D"_s) + g.gResSuffix);
    RNYG();
}

void FormYU::Image14_Click() {
    const SharedValues &g = shared();
    if (!m_signatureOn) {
        if (g.gUserFa.isEmpty() && g.gUserFa2.isEmpty() && g.gUserFa3.isEmpty()) {
            dialogs::message(this, t(53));
        } else {
            m_signatureOn = true;
            m_skins.setBase(14, u"14_1_D"_s + g.gResSuffix);
            m_skins.show(14, u"14_1_U"_s + g.gResSuffix);
            Combo1->setEnabled(true);
        }
    } else {
        m_signatureOn = false;
        m_skins.setBase(14, u"14_0_D"_s + g.gResSuffix);
        m_skins.show(14, u"14_0_U"_s + g.gResSuffix);
        Combo1->setEnabled(false);
    }
    RNYG();
    TGRSB();
}

bool FormYU::pastePickedPhrase() {
    SharedValues &g = shared();
    if (g.gPickedPhrase.isEmpty())
        return false;
    // The picked phrase is pasted at the caret, as Ctrl+V would, so the box's length limit and
    // any selected text are treated the same way as for a phrase the user pastes.
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard->text() != g.gPickedPhrase)
        clipboard->setText(g.gPickedPhrase);
    auto *focused = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    if (!focused) {
        Text2->setFocus();
        focused = Text2;
    }
    focused->paste();
    g.gPickedPhrase.clear();
    clipboard->clear();
    return true;
}
