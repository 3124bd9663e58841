#include "ProfileForm.h"

#include "Password.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Text.h"

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace {

// The USERPW value for the entry; std::nullopt when a new password could not be hashed.
std::optional<QString> passwordValue(const ProfileEntry &entry) {
    if (!entry.password && !entry.passwordAgain) {
        const QString stored = trimBlanks(shared().gUserPw);
        if (stored.isEmpty())
            return QString();
        if (password::isHash(stored))
            return stored;
        const QString hashed = password::hash(stored);
        return hashed.isEmpty() ? std::nullopt : std::optional<QString>(hashed);
    }
    const QString typed = trimBlanks(entry.password.value_or(QString()));
    if (typed.isEmpty())
        return QString();
    const QString hashed = password::hash(typed);
    return hashed.isEmpty() ? std::nullopt : std::optional<QString>(hashed);
}

} // namespace

ProfileEntry ProfileForm::fromShared() {
    const SharedValues &g = shared();
    ProfileEntry e{g.gUserName, g.gUserAdd, g.gUserMot, g.gUserTel, g.gUserEml,
                   g.gUserFa,   g.gUserFa2, g.gUserFa3, QString(),  QString()};
    if (hasPassword()) {
        e.password.reset();
        e.passwordAgain.reset();
    }
    return e;
}

bool ProfileForm::hasPassword() {
    return !trimBlanks(shared().gUserPw).isEmpty();
}

QString ProfileForm::signatureOf(const QString &name, const QString &mobile) {
    return trimBlanks(name) + u' ' + trimBlanks(mobile);
}

int ProfileForm::blockingMessage(const ProfileEntry &entry) {
    if (trimBlanks(entry.name).isEmpty())
        return 15;
    if (trimBlanks(entry.address).isEmpty())
        return 16;
    if (trimBlanks(entry.mobile).isEmpty())
        return 17;
    // A box still standing for the stored password differs from any typed text.
    if (entry.password.has_value() != entry.passwordAgain.has_value())
        return 18;
    if (entry.password && trimBlanks(*entry.password) != trimBlanks(*entry.passwordAgain))
        return 18;
    return 0;
}

bool ProfileForm::lacksSignature(const ProfileEntry &entry) {
    return trimBlanks(entry.signature1).isEmpty() && trimBlanks(entry.signature2).isEmpty() &&
           trimBlanks(entry.signature3).isEmpty();
}

ProfileForm::Result ProfileForm::save(const ProfileEntry &entry) {
    // Worked out first: a password that cannot be hashed must not leave half a profile behind.
    const std::optional<QString> storedPassword = passwordValue(entry);
    if (!storedPassword)
        return {false, u"the password could not be hashed"_s};

    SharedValues &g = shared();
    const struct {
        QString SharedValues::*value;
        const char16_t *name;
        const QString &typed;
    } fields[] = {
        {&SharedValues::gUserName, u"USERNAME", entry.name},
        {&SharedValues::gUserAdd, u"USERADD", entry.address},
        {&SharedValues::gUserMot, u"USERMOT", entry.mobile},
        {&SharedValues::gUserTel, u"USERTEL", entry.telephone},
        {&SharedValues::gUserEml, u"USEREML", entry.email},
        {&SharedValues::gUserFa, u"USERFA", entry.signature1},
        {&SharedValues::gUserFa2, u"USERFA2", entry.signature2},
        {&SharedValues::gUserFa3, u"USERFA3", entry.signature3},
    };

    const QString key = profileKeyWord();
    QStringList failed;
    for (const auto &field : fields) {
        g.*field.value = trimBlanks(field.typed);
        const QString name = QString::fromUtf16(field.name);
        if (!saveRegValueChecked(key, name, g.*field.value))
            failed << name;
    }
    // A password the user sets or removes ends any temporary one still waiting from a
    // forgotten-password request whose answer was lost; both are written in one save. Turning
    // an older clear value into its hash is no change of password.
    const QString previous = trimBlanks(g.gUserPw);
    const bool changed =
        *storedPassword != previous && (previous.isEmpty() || password::isHash(previous));
    g.gUserPw = *storedPassword;
    const bool passwordSaved =
        changed ? saveRegValues({{key, u"USERPW"_s, g.gUserPw}, {key, u"USERPWT"_s, {}}})
                : saveRegValueChecked(key, u"USERPW"_s, g.gUserPw);
    if (!passwordSaved)
        failed << u"USERPW"_s;

    if (!failed.isEmpty())
        return {false,
                u"%1 could not be written to %2"_s.arg(failed.join(u", "_s), registryPath())};
    return {};
}
