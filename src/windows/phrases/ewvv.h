#pragma once

#include "HttpChannel.h"
#include "PhraseStore.h"
#include "PublicPhrasesLoader.h"
#include "Skin.h"
#include "SkinnedWindow.h"

#include <QStringList>

#include <memory>

class CloseMark;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

/// The phrase window: the service's public phrases on one tab, the user's own phrases (QM.db)
/// on the other with their editing modes. Picking a phrase puts it into gPickedPhrase and on the
/// clipboard and closes the window; the main window pastes it when it is active again. Closes
/// on Escape, on Label1 and when it stops being the active window; deletes itself then.
class ewvv final : public SkinnedWindow {
    Q_OBJECT
public:
    explicit ewvv(QWidget *parent = nullptr);
    ~ewvv() override;

    /// Shows the single phrase window (made and loaded when there is none) over the main window.
    static ewvv *open(QWidget *mainWindow);

    /// The load handler: texts, database, skin, the custom categories, the public lists.
    void Form_Load();

    /// "EN" browse custom phrases, "QU" edit phrases, "X1" edit categories; empty at first.
    QString editMode() const { return EditMode; }
    /// Whether a public list is being fetched (asked and neither answered nor stopped).
    bool loadingPublic() const { return Inet1 && Inet1->busy(); }
    /// A text of section "ewvv" of the language file, as this window read it.
    QString text(int key) const { return m_text.value(key); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    /// The two tab images and the close mark.
    void buildTabs();
    /// The captions, the category lists and the phrase grids.
    void buildLists();
    /// The edit boxes, the buttons and the public phrases' status line.
    void buildEditing();
    void uvag();
    void 格子();
    void IMAWU(bool publicSelected);
    void showCustomBrowse();
    void setGrid2Editing(bool editing);

    // Custom phrases.
    void 列示X1();
    void 列示QM();
    void List2_Click(int row);
    void Grid2_Click(int row);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    /// Tells the user why a change was refused and puts the focus back in the box.
    void refused(const phrases::Outcome &outcome, QWidget *box);
    qint64 currentPhraseKey() const;
    QString selectedCategory() const;

    // Public phrases: asked of the service on a thread of their own, so the window and its
    // custom tab never wait for it; Command6 stops the waiting.
    void 列示類別();
    void 列示內容();
    void List1_Click(int row);
    void onCategories(const phrases::PublicReply &categories,
                      const phrases::PublicReply &suggested);
    void onPhrases(const QString &category, const phrases::PublicReply &list);
    void Command6_Click();
    /// The public tab's state line (loading, stopped, failed); empty hides it.
    void setPublicStatus(const QString &status, bool loading);
    void showPublicStatus();
    void showFailure(const HttpReply &failure);

    void Image1_Click();
    void Image2_Click();
    /// Hands the phrase of a grid row to the main window and closes.
    void pick(QTableWidget *grid, int row);
    void fillGrid(QTableWidget *grid, const QList<QPair<QString, qint64>> &rows);

    QStringList m_text; // ewvv texts, index = key
    std::unique_ptr<phrases::PhraseStore> m_store;
    phrases::PublicPhrasesLoader *Inet1 = nullptr; // fetches the public lists
    bool m_publicInFront = true;                   // the public tab is the one shown
    QString m_publicStatus;
    bool m_publicLoading = false;
    SkinSet m_skins; // 1: the public tab, 2: the custom tab

    QString EditMode;
    QString CurrentCategory;       // custom category whose phrases Grid2 shows
    qint64 CurrentCategoryKey = 0; // category being renamed or deleted

    SkinButton *Image1 = nullptr;    // tab: public phrases
    SkinButton *Image2 = nullptr;    // tab: custom phrases
    QListWidget *List1 = nullptr;    // public categories
    QTableWidget *Grid1 = nullptr;   // public phrases
    QListWidget *List2 = nullptr;    // custom categories
    QTableWidget *Grid2 = nullptr;   // custom phrases; column 2 the hidden key
    CloseMark *Label1 = nullptr;     // closes the window
    QLabel *Label2 = nullptr;        // caption of the editing box
    QLabel *Label3 = nullptr;        // "existing categories"
    QLabel *Label4 = nullptr;        // the public tab's state: loading, stopped, failed
    QLineEdit *Text2 = nullptr;      // category name being edited
    QPlainTextEdit *Text3 = nullptr; // phrase being edited
    QPushButton *Command1 = nullptr; // phrase editing on and off
    QPushButton *Command2 = nullptr; // category editing on and off
    QPushButton *Command3 = nullptr; // save as new
    QPushButton *Command4 = nullptr; // save changes
    QPushButton *Command5 = nullptr; // delete
    QPushButton *Command6 = nullptr; // stops waiting for the public lists
};
