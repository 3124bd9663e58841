#include "SkinResources.h"

#include <QString>

// Q_INIT_RESOURCE declares the resource's init function, so it must stand outside any namespace.
void initSkinResources() {
    Q_INIT_RESOURCE(skin);
}

namespace {

// Appends the resting ("_D") and hover ("_U") names of one image, with their Simplified edition
// twins ("_GB"), which carry the captions in that edition's words.
void addPair(QStringList &names, const QString &base) {
    for (const QLatin1String look : {QLatin1String("_D"), QLatin1String("_U")})
        names << base + look << base + look + QLatin1String("_GB");
}

QStringList buildNames() {
    QStringList names;
    // Main window buttons: number and toggle state, or the number alone for single-look buttons.
    for (const char *base : {"01_0", "01_1", "02_0", "03_0", "03_1", "04_0", "05_0", "05_1",
                             "06_0", "10_0", "10_1", "11_0", "11_1", "12_0", "12_1", "13_0",
                             "14_0", "14_1", "07",   "08",   "09",   "15",   "16"})
        addPair(names, QLatin1String(base));
    // Tabs of the phrase, picker, import and address book windows, chosen and not chosen.
    for (const char *tab : {"18", "19", "BT_01", "BT_02", "BT_03", "FW_01", "FW_02", "BV_01",
                            "BV_02", "BV_03", "BV_04"}) {
        for (const char *state : {"_0", "_1"})
            addPair(names, QLatin1String(tab) + QLatin1String(state));
    }
    names << QStringLiteral("1028") << QStringLiteral("2052") << QStringLiteral("102_BIG5")
          << QStringLiteral("102_GB2") << QStringLiteral("103_BIG5") << QStringLiteral("103_GB2");
    return names;
}

} // namespace

const QStringList &allSkinNames() {
    static const QStringList names = buildNames();
    return names;
}
