#pragma once

#include "Recipient.h"
#include "RecipientRows.h"
#include "Skin.h"
#include "SkinnedWindow.h"
#include "Workbook.h"

#include <QPair>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CloseMark;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeView;
class RecipientModel;

/// The import window: recipients from a text file (text mode) or a worksheet of an Excel or CSV
/// file (Excel mode), previewed, then appended to the main window's list. It remembers the
/// mode, folder, file, sheet and columns in the settings (SGBXRA to SGBXRF) whenever it closes:
/// after a transfer, on Label1, on Escape, from the window manager and when it stops being
/// active.
class fw20 final : public SkinnedWindow {
    Q_OBJECT
public:
    /// recipients: the main window's list, which the transfer appends to.
    explicit fw20(RecipientModel *recipients, QWidget *parent = nullptr);
    ~fw20() override;

    /// The window's stored mode: true in text mode.
    bool textMode() const;

    // What tests and the screenshots drive.
    void Image1_Click(); ///< text mode
    void Image2_Click(); ///< Excel mode
    /// Shows a folder in Dir1 and lists its files (as choosing it in Dir1 does); false when it
    /// is no folder that can be opened. bringIntoView: also make it Dir1's current entry.
    bool showFolder(const QString &path, bool bringIntoView = true);
    /// Chooses a file of File1 by name (as clicking it does); false when it is not listed.
    bool chooseFile(const QString &name);
    /// Chooses a worksheet of List1 by name; false when it is not listed.
    bool chooseSheet(const QString &name);
    void Command1_Click(); ///< preview
    void Command2_Click(); ///< transfer
    void Label1_Click();   ///< close, saving the choices
    /// Stops a running read (the cancel button).
    void cancel() { m_cancelled = true; }

    QTableWidget *grid() const { return Grid1; }
    QPushButton *previewButton() const { return Command1; }
    QPushButton *transferButton() const { return Command2; }
    QPushButton *cancelButton() const { return m_cancel; }
    QListWidget *fileList() const { return File1; }
    QComboBox *placeBox() const { return Drive1; }
    QTreeView *folderTree() const { return Dir1; }
    QString shownPath() const; ///< Label3's full path
    QListWidget *sheetList() const { return List1; }
    QComboBox *numberColumn() const { return Combo1; }
    QComboBox *nameColumn() const { return Combo2; }
    QProgressBar *progressBar() const { return ProgressBar1; }
    QString recordCount() const;
    QString chosenPath() const;
    const SkinSet &skins() const { return m_skins; }

Q_SIGNALS:
    /// Recipients were appended to the main window's list.
    void transferred(int count);
    /// The progress bar moved (tests cancel a long read from here).
    void progressed(int value);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    /// The two tab images and the captions above the lists.
    void buildTabs();
    /// The place list, the folder tree and the file list.
    void buildFolderBrowser();
    /// The worksheet list, the two column choices and the buttons.
    void buildSheetControls();
    /// The preview grid, the progress bar, the hint and the close mark.
    void buildPreview();
    void uvag();
    void IMAWU();
    void 格子();
    void applyMode(bool text);
    void resetPreview();
    void refreshFiles();
    void File1_Click();
    /// Label3: the full path of the chosen file, "" when none is chosen.
    void showChosenPath();
    void List1_Click();
    /// CBTXT: the text preview.
    void CBTXT();
    /// exeyb: the worksheets of the chosen workbook.
    void exeyb();
    /// txybf / exybf: the whole file into recipients; nothing on an error or a cancel.
    std::optional<import::RecipientRows> txybf();
    qsizetype m_linesWithoutNumber = 0; ///< of the last text transfer
    std::optional<QList<import::Recipient>> exybf();
    /// Appends count rows, row(i) giving each, to the main window's list in parts.
    void handOver(qsizetype count, const std::function<QPair<QString, QString>(qsizetype)> &row);
    void colourRows();
    void addPreviewRow(const QString &no, const QString &number, const QString &name);
    void saveChoices();
    void restoreChoices();
    /// The workbook of the chosen file, opened once per file.
    import::Workbook *workbook();
    /// Shows a reader's failure, naming the file.
    void showError(const import::ImportError &error);
    /// Runs a long read with the progress bar and the cancel button; the window keeps painting.
    import::Progress beginProgress();
    void endProgress();
    void showText(int key);

    RecipientModel *m_recipients;
    QStringList m_text; // FW20 texts, index = key
    SkinSet m_skins;
    std::unique_ptr<import::Workbook> m_workbook;
    QString m_workbookPath;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_restoring = false;

    SkinButton *Image1 = nullptr;
    SkinButton *Image2 = nullptr;
    QComboBox *Drive1 = nullptr;
    QTreeView *Dir1 = nullptr;
    QFileSystemModel *m_dirs = nullptr;
    QListWidget *File1 = nullptr;
    QLabel *Label3 = nullptr; // full path of the chosen file
    QListWidget *List1 = nullptr;
    QComboBox *Combo1 = nullptr; // number column
    QComboBox *Combo2 = nullptr; // name column
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *m_cancel = nullptr;
    QTableWidget *Grid1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label5 = nullptr;    // record count
    QLabel *Label4[4] = {};      // Excel-mode captions
    QLabel *Label2[3] = {};      // browser captions
    CloseMark *Label1 = nullptr; // close
    QLabel *m_hint = nullptr;    // text-mode hint
    QString m_dir;               // Dir1 path
};
