/*
 * Supplies the executable's folder and trimmed base name, and the settings key words built from
 * them and gVW2A. A fact set through override() wins over the facts computed once from the
 * application path.
 */
#include "ProgramFacts.h"

#include "SharedValues.h"
#include "Text.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
std::optional<ProgramFacts> g_override;
}

const ProgramFacts &ProgramFacts::current() {
    if (g_override)
        return *g_override;
    static const ProgramFacts facts = [] {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        return ProgramFacts{exe.absolutePath(), text::trimBlanks(exe.completeBaseName())};
    }();
    return facts;
}

void ProgramFacts::override(const ProgramFacts &facts) {
    g_override = facts;
}

QString profileKeyWord() {
    return ProgramFacts::current().name + shared().gVW2A;
}

QString identifierKeyWord() {
    return u"DODEDEVOZU"_s + shared().gVW2A;
}
