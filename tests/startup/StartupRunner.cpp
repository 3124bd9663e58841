// The start-up steps of the real program without its windows, as a process of its own: waits
// until the file named by its argument exists (so that several copies start at the same moment),
// runs the steps with the real instance lock and settings, prints what it decided and which
// installation identifier it goes on with, and holds the lock a moment longer.

#include "InstanceLock.h"
#include "ProgramFacts.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        while (!QFileInfo::exists(args.at(1)))
            QThread::usleep(200);
    }
    // The settings are those of the program "voka".
    ProgramFacts::override({ProgramFacts::current().folder, u"voka"_s});
    StartupSequence::Hooks hooks;
    hooks.instanceLock = [] { return takeInstanceLock(); };
    hooks.showMessage = [](const QString &text) {
        std::printf("message: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    };
    hooks.text = [](int key) { return u"text %1"_s.arg(key); };
    const StartupOutcome outcome = StartupSequence({}, 1028, hooks).run();
    std::printf("outcome: %d\nidentifier: %s\n", int(outcome), qPrintable(shared().gYHYC));
    std::fflush(stdout);
    QThread::msleep(300);
    return 0;
}
