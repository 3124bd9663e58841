#include "Cli.h"
#include "Clock.h"

#include <QCoreApplication>
#include <QDateTime>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voka-cli"));
#ifdef VOKA_TEST_HOOKS
    // In test builds, VOKA_NOW="YYYY-MM-DD HH:MM:SS" fixes the clock the checks see (tests of
    // the night hours and of scheduled sends run at any hour).
    const QDateTime fixed = QDateTime::fromString(qEnvironmentVariable("VOKA_NOW"),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (fixed.isValid())
        clock_::set([fixed] { return fixed; });
#endif
    return cli::run(QCoreApplication::arguments());
}
