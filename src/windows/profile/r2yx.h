#pragma once

#include "ProfileForm.h"
#include "SkinnedWindow.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

/// The basic data window: the subscriber's name, address, mobile number, telephone, e-mail,
/// three signatures and the start-up password. It saves into the shared values and the settings
/// when Command1 is pressed, and closes without saving on Escape, on Label1 or when it stops
/// being the active window. It deletes itself when it closes.
class r2yx final : public SkinnedWindow {
    Q_OBJECT
public:
    explicit r2yx(QWidget *parent = nullptr);

    /// The text of the password boxes while they stand for the stored password: private-use
    /// characters that no keyboard types, never the password itself.
    static QString storedPasswordMask();

Q_SIGNALS:
    /// The profile was saved (the main window shows the new values).
    void saved();

private:
    void buildControls();
    /// The basic data: name, address, mobile, telephone, e-mail and the privacy note.
    void buildLeftColumn();
    /// The signatures and the start-up password with its notes.
    void buildRightColumn();
    void uvag();
    void fillFromShared();
    /// Signature 1 follows the name and the mobile number.
    void nameOrMobileChanged();
    /// A password box standing for the stored password starts afresh with the first edit.
    void passwordEdited(QLineEdit *box);
    ProfileEntry entry() const;
    void Command1_Click();
    void Label1_Click();
    void showText(int key);

    QStringList m_text; // R2YX texts, index = key

    QLineEdit *Text1 = nullptr;      // name
    QLineEdit *Text2 = nullptr;      // address
    QLineEdit *Text3 = nullptr;      // mobile number
    QLineEdit *Text4 = nullptr;      // telephone
    QLineEdit *Text5 = nullptr;      // e-mail
    QLineEdit *Text6 = nullptr;      // signature 1
    QLineEdit *Text7 = nullptr;      // password
    QLineEdit *Text8 = nullptr;      // password again
    QLineEdit *Text9 = nullptr;      // signature 2
    QLineEdit *Text10 = nullptr;     // signature 3
    QPushButton *Command1 = nullptr; // save
    QLabel *Label1 = nullptr;        // close without saving
    QLabel *Label3 = nullptr;        // privacy note

    QLabel *m_nameLabel = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_mobileLabel = nullptr;
    QLabel *m_telephoneLabel = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLabel *m_required[3] = {};
    QLabel *m_signatureLabels[3] = {};
    QLabel *m_passwordNote = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLabel *m_passwordAgainLabel = nullptr;
    QLabel *m_passwordSetNote = nullptr;
    QLabel *m_forgottenNote = nullptr;
};
