#include "InstanceLock.h"

#include "ProgramFacts.h"
#include "Registry.h"

#include <QDir>
#include <QLockFile>

#include <memory>

using namespace Qt::StringLiterals;

bool previousInstanceRunning() {
    static std::unique_ptr<QLockFile> lock;
    static bool running = false;
    if (lock)
        return running;
    QDir().mkpath(vokaHome());
    lock = std::make_unique<QLockFile>(vokaHome() + u'/' + ProgramFacts::current().name +
                                       u".instance.lock"_s);
    lock->setStaleLockTime(0); // held for the whole run; a dead holder is detected by its pid
    running = !lock->tryLock(0);
    return running;
}
