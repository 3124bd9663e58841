#pragma once

#include "Contacts.h"
#include "SkinnedWindow.h"

#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class RecipientModel;

/// The contacts window: the contacts of a contacts file (vCard or a mail program's CSV) with
/// their mobile numbers, sorted by name, all marked at first; the marked ones are appended to the
/// main window's list. It remembers the last file and its folder, and closes after a transfer, on
/// Label1, on Escape and when it stops being active.
class outlookform final : public SkinnedWindow {
    Q_OBJECT
public:
    /// Asks the user for a contacts file, starting in a folder; "" when none was chosen.
    using FileChooser = std::function<QString(QWidget *parent, const QString &folder)>;

    explicit outlookform(RecipientModel *recipients, QWidget *parent = nullptr);

    /// Replaces the file dialog (tests); an empty chooser brings the dialog back.
    static void setFileChooser(FileChooser chooser);

    /// FindContactE: lists the contacts of a file; a file that cannot be read is reported and
    /// leaves the list empty. False then.
    bool FindContactE(const QString &path);

    void chooseFile();     ///< the file button
    void Command3_Click(); ///< mark all
    void Command2_Click(); ///< unmark all
    void Command5_Click(); ///< invert the marks
    void Command1_Click(); ///< transfer the marked contacts
    void Grid1_Click(int row);

    QTableWidget *grid() const { return Grid1; }
    QPushButton *button(int number) const;
    QPushButton *fileButton() const { return m_file; }

Q_SIGNALS:
    void transferred(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void uvag();
    void 格子();
    void colourRows();
    void colourRow(int row);
    void setMarks(const std::function<QString(const QString &)> &mark);

    RecipientModel *m_recipients;
    QStringList m_text; // OUTL texts, index = key

    QTableWidget *Grid1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *m_file = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *Label1 = nullptr;
};
