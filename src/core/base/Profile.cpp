/*
 * Loads the installation identifier and the nine profile values from the settings into the shared
 * values. gYHYC is cleared first, so it stays empty when no identifier is stored.
 */
#include "Profile.h"

#include "Codecs.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"

using namespace Qt::StringLiterals;

void LoadProfile() {
    SharedValues &g = shared();
    g.gYHYC.clear();

    const QString older = readSettingsStore(ProgramFacts::current().folder, u"YHYC"_s);
    // An older identifier is copied in coded form only when the settings hold none, so a stored
    // identifier is never replaced.
    if (!older.isEmpty() && GetRegValue(identifierKeyWord(), u"YHYC"_s).isEmpty())
        SaveRegValue(identifierKeyWord(), u"YHYC"_s, EncodeCodes(older));

    const QString code = GetRegValue(identifierKeyWord(), u"YHYC"_s);
    if (!code.isEmpty())
        g.gYHYC = DecodeCodes(code);

    const QString key = profileKeyWord();
    g.gUserName = GetRegValue(key, u"USERNAME"_s);
    g.gUserAdd = GetRegValue(key, u"USERADD"_s);
    g.gUserMot = GetRegValue(key, u"USERMOT"_s);
    g.gUserTel = GetRegValue(key, u"USERTEL"_s);
    g.gUserEml = GetRegValue(key, u"USEREML"_s);
    g.gUserFa = GetRegValue(key, u"USERFA"_s);
    g.gUserPw = GetRegValue(key, u"USERPW"_s);
    g.gUserFa2 = GetRegValue(key, u"USERFA2"_s);
    g.gUserFa3 = GetRegValue(key, u"USERFA3"_s);
}
