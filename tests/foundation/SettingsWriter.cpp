// A second program writing the settings: saves count values named <prefix>0, <prefix>1, ... under
// the key word "concurrent" in the settings of $VOKA_HOME. Exits 1 when any write did not land.

#include "Registry.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: foundation_settings_writer PREFIX COUNT\n");
        return 2;
    }
    const QString prefix = args.at(1);
    const int count = args.at(2).toInt();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        if (!saveRegValueChecked(u"concurrent"_s, name, u"value of "_s + name)) {
            std::fprintf(stderr, "write of %s failed\n", qPrintable(name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
