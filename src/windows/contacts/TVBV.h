#pragma once

#include "ContactStore.h"
#include "PickerModels.h"
#include "Skin.h"
#include "SkinnedWindow.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecipientModel;

/// The group and birthday picker: finds contacts of the address book by group, by a part of
/// the name or by a birthday range (one tab each), lists them marked, and appends the marked
/// ones to the main window's recipient list. It only reads the book. It closes after the
/// hand-over, on its close label, on Escape and when it stops being the active window.
class TVBV final : public SkinnedWindow {
    Q_OBJECT
public:
    /// Shows the one picker of parent (made on first use) over the recipient list recipients.
    /// When the book cannot be opened the user is told why and no window is shown.
    static TVBV *showFor(QWidget *parent, RecipientModel *recipients);

    /// Opens the book at path (the default one when empty) for reading.
    explicit TVBV(RecipientModel *recipients, QWidget *parent = nullptr,
                  const QString &path = QString());

    ContactStore &store() { return *m_store; }
    bool opened() const { return m_opened != ContactStore::OpenResult::Unavailable; }
    QString openProblemText() const;

    // The tabs, clicks and buttons, as the user presses them (tests and screenshots drive them).
    void Image1_Click();       ///< group tab
    void Image2_Click();       ///< name tab
    void Image3_Click();       ///< birthday tab
    void Grid1_Click(int row); ///< a group row, from 1
    void Grid2_Click(int row); ///< a contact row, from 1
    void Command4_Click();     ///< search by name or birthday
    void Command3_Click();     ///< mark all
    void Command2_Click();     ///< mark none
    void Command5_Click();     ///< invert the marks
    void Command1_Click();     ///< hand the marked contacts over

    QTableView *groupGrid() const { return Grid1; }
    QTableView *memberGrid() const { return Grid2; }
    const grid::PickGroupModel &groups() const { return m_groups; }
    const grid::PickListModel &members() const { return m_members; }
    QLineEdit *nameBox() const { return Text1; }
    QDateEdit *startPicker() const { return DTPicker1; }
    QDateEdit *endPicker() const { return DTPicker2; }
    QPushButton *searchButton() const { return Command4; }
    QPushButton *handOverButton() const { return Command1; }
    QString totalText() const;
    const SkinSet &skins() const { return m_skins; }

private:
    void buildControls();
    /// uvag: the window's language texts onto its controls.
    void uvag();
    /// 格子1: both grids' columns, headers and widths.
    void 格子1();
    /// xgfy1: the group list with the two pseudo-groups and the member counts.
    void xgfy1();
    /// Chooses a tab: its image lit in state 1, the others resting in state 0.
    void chooseTab(int tab);
    void emptyList();
    void showList(QList<contacts::Contact> list, bool numbered);
    void onStartChanged();
    void onEndChanged();
    void Label1_Click();

    RecipientModel *m_recipients;
    std::unique_ptr<ContactStore> m_store;
    ContactStore::OpenResult m_opened = ContactStore::OpenResult::Unavailable;
    QStringList m_text; // TVBV texts, index = key

    SkinSet m_skins;
    grid::PickGroupModel m_groups;
    grid::PickListModel m_members;

    SkinButton *Image1 = nullptr; // groups
    SkinButton *Image2 = nullptr; // name
    SkinButton *Image3 = nullptr; // birthdays
    QLabel *Label2[2] = {};       // captions above the two lists
    QTableView *Grid1 = nullptr;  // groups with marks
    QTableView *Grid2 = nullptr;  // found contacts with marks
    QLineEdit *Text1 = nullptr;   // part of a name
    QDateEdit *DTPicker1 = nullptr;
    QDateEdit *DTPicker2 = nullptr;
    QLabel *Label5 = nullptr; // caption on the birthday tab
    QPushButton *Command4 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label3 = nullptr; // "現有成員數："
    QLabel *Label4 = nullptr; // contact total
    QLabel *Label1 = nullptr; // close
};
