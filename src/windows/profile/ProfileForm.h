#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// What the boxes of the basic data window hold.
struct ProfileEntry {
    QString name;       ///< Text1
    QString address;    ///< Text2
    QString mobile;     ///< Text3
    QString telephone;  ///< Text4
    QString email;      ///< Text5
    QString signature1; ///< Text6
    QString signature2; ///< Text9
    QString signature3; ///< Text10
    /// Text7 and Text8; std::nullopt while a box still stands for the stored password untouched.
    std::optional<QString> password;
    std::optional<QString> passwordAgain;
};

/// The basic data window's rules without its widgets: the checks before saving, and saving into
/// the shared values and the settings (key word profileKeyWord()).
class ProfileForm {
public:
    /// Outcome of save(); error tells what failed.
    struct Result {
        bool ok = true;
        QString error;
    };

    /// The entry that shows the shared values. When a start-up password is set, both password
    /// boxes stand for it (std::nullopt): the password itself is never shown.
    static ProfileEntry fromShared();

    /// Whether a start-up password is set (gUserPw holds something besides blanks).
    static bool hasPassword();

    /// Signature 1 made from name and mobile number: both trimmed, one blank between.
    static QString signatureOf(const QString &name, const QString &mobile);

    /// The R2YX text key of the first problem that stops saving: 15 name missing, 16 address
    /// missing, 17 mobile number missing, 18 the password boxes differ; 0 when there is none.
    static int blockingMessage(const ProfileEntry &entry);

    /// Whether all three signatures are empty (text 19 tells the user; saving goes on).
    static bool lacksSignature(const ProfileEntry &entry);

    /// Stores an entry that blockingMessage() passed: each shared value becomes the trimmed box
    /// text and is written to the settings, in the order name, address, mobile, telephone,
    /// e-mail, signatures 1 to 3, password. "USERPW" and gUserPw hold the password's hash, ""
    /// for none, or the stored hash when both boxes were left untouched; a password still kept
    /// in the clear from older data is replaced by its hash then.
    static Result save(const ProfileEntry &entry);
};
