#pragma once

#include <QPointer>

#include "ContactStore.h"
#include "GridModels.h"
#include "SkinnedWindow.h"

#include <QStringList>

class QTimer;

#include <memory>

class DatePicker;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

/// The address book window: groups with their member counts on the left, the contacts of the
/// chosen group on the right, and frames to enter a contact, make a group and edit a group's
/// name and members. Every change is stored when its save button is pressed; the window closes
/// on Escape, on its close label and when it stops being the active window, and deletes itself.
class BVYX final : public SkinnedWindow {
    Q_OBJECT
public:
    /// Shows the one address book window of parent (made on first use) and brings it to the
    /// front. When the book cannot be opened the user is told why and no window is shown.
    static BVYX *showFor(QWidget *parent);

    /// Opens the book at path (the default one when empty); check store() for the outcome.
    explicit BVYX(QWidget *parent = nullptr, const QString &path = QString());

    ContactStore &store() { return *m_store; }
    /// The message to show when the store did not open read-write (empty when it did).
    QString openProblemText() const;

    /// xgfy1: rebuilds the group list with the pseudo-groups and member counts, and the
    /// contact total.
    void xgfy1();

    /// The group counts and the total read again when another program changed the book (it
    /// is looked at every second while the window is open). True when they were.
    bool refreshIfChangedElsewhere();

private:
    void buildControls();
    void buildContactFrame();
    void buildNewGroupFrame();
    void buildGroupFrame();
    /// uvag: the window's language texts onto its controls.
    void uvag();
    void showFrame(QFrame *frame);
    void setActionButtons(bool enabled);
    void showFailure(const contacts::Change &change);
    bool readOnly() const;

    // 格子1, 格子2, 格子3_1, 格子2_2: the grids' columns, headers and widths.
    void 格子1();
    void 格子2();
    void 格子3_1();
    void 格子2_2();
    /// xgfy3: every group, unmarked, in the contact frame's group choice.
    void xgfy3();
    /// XGDC: every contact in Grid2.
    void XGDC();
    /// TTM: the members of CurrentGroupKey in Grid2.
    void TTM();
    /// TJZY: the contacts in no group in Grid2.
    void TJZY();
    /// The contact list of CurrentGroupKey (XGDC, TTM or TJZY).
    void listCurrentGroup();
    /// XGGR2: the two member lists of the group editing frame.
    void XGGR2();

    void Grid1_Click(int row);
    void Grid2_Click(int row);
    void Grid3_1_Click(int row);
    void Grid2_1_Click(int row);
    void Grid2_2_Click(int row);
    void Command9_Click();  // new contact
    void Command10_Click(); // new group
    void Command8_Click();  // edit
    void Command1_Click();  // delete
    void Command4_Click();  // save contact
    void Command5_Click();  // cancel contact
    void Command11_Click(); // save new group
    void Command12_Click(); // cancel new group
    void Command6_Click();  // add to group
    void Command7_Click();  // remove from group
    void Command2_Click();  // save group
    void Command3_Click();  // cancel group editing
    /// tdcyx: the contact CurrentContactKey into the entry frame.
    void tdcyx();
    contacts::Contact entered() const;
    void Label1_Click();

    std::unique_ptr<ContactStore> m_store;
    QTimer *m_changeWatch = nullptr; // looks for another program's changes to the book
    ContactStore::OpenResult m_opened = ContactStore::OpenResult::Unavailable;
    QStringList m_text; // BVYX texts, index = key

    qint64 m_currentGroupKey = 0;    // CurrentGroupKey: group listed in Grid2 (0 all, -1 none)
    int m_selectedGroupRow = 1;      // SelectedGroupRow: its Grid1 row, from 1
    QPointer<QWidget> m_beforeFrame; // where the keyboard was when the open frame opened
    int m_selectionKind = 0;         // SelectionKind: 1 group list, 2 contact list, 0 none yet
    qint64 m_currentContactKey = 0;  // CurrentContactKey
    int m_entryMode = 1;             // EntryMode: 1 new contact, 0 editing
    QString m_selectedGroupName;     // name of the clicked group, restores Text7

    grid::GroupGridModel m_groups{grid::GroupGridModel::Layout::List};
    grid::ContactGridModel m_contacts{grid::ContactGridModel::Layout::Full};
    grid::GroupGridModel m_choice{grid::GroupGridModel::Layout::Choice};
    grid::ContactGridModel m_outside{grid::ContactGridModel::Layout::Short};
    grid::ContactGridModel m_inside{grid::ContactGridModel::Layout::Short};

    QTableView *Grid1 = nullptr; // groups
    QTableView *Grid2 = nullptr; // contacts of the chosen group
    QLabel *Label3 = nullptr;    // "現有成員數："
    QLabel *Label4 = nullptr;    // contact total
    QPushButton *Command9 = nullptr;
    QPushButton *Command10 = nullptr;
    QPushButton *Command8 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label1 = nullptr; // close
    QList<QFrame *> Line1;    // decoration while no frame is open
    QLabel *m_readOnlyNote = nullptr;

    QFrame *Frame2 = nullptr; // contact entry
    QLineEdit *Text1 = nullptr;
    QLineEdit *Text2 = nullptr;
    DatePicker *DTPicker1 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLineEdit *Text3 = nullptr;
    QTableView *Grid3_1 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QList<QLabel *> m_frame2Labels; // name, mobile, birthday, address, e-mail, remarks, groups

    QFrame *Frame3 = nullptr; // new group
    QLabel *m_newGroupLabel = nullptr;
    QLineEdit *Text6 = nullptr;
    QPushButton *Command11 = nullptr;
    QPushButton *Command12 = nullptr;

    QFrame *Frame1 = nullptr;       // group editing
    QList<QLabel *> m_frame1Labels; // group name, not in the group, in the group
    QLineEdit *Text7 = nullptr;
    QTableView *Grid2_1 = nullptr;
    QTableView *Grid2_2 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command7 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
};
