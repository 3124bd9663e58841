#include "InstanceLock.h"

#include "ProgramFacts.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why nothing can be created in folder: the system's own words for the first step that fails.
QString whyNotWritable(const QString &folder) {
    if (!QDir().mkpath(folder)) {
        // mkpath says nothing of the reason; making the last level again gives the error.
        const QByteArray path = QFile::encodeName(folder);
        return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST
                   ? u"the folder cannot be made"_s
                   : systemError(errno);
    }
    const QByteArray probe = QFile::encodeName(folder + u"/.voka-write-test"_s);
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return systemError(errno);
    ::close(fd);
    ::unlink(probe.constData());
    return u"the lock file cannot be made"_s;
}

} // namespace

const InstanceLock &takeInstanceLock() {
    static std::unique_ptr<QLockFile> lock;
    static InstanceLock answer;
    if (lock)
        return answer;
    answer.folder = vokaHome();
    QDir().mkpath(answer.folder);
    lock = std::make_unique<QLockFile>(answer.folder + u'/' + ProgramFacts::current().name +
                                       u".instance.lock"_s);
    lock->setStaleLockTime(0); // held for the whole run; a dead holder is detected by its pid
    if (lock->tryLock(0)) {
        answer.state = InstanceLock::State::Taken;
    } else if (lock->error() == QLockFile::LockFailedError) {
        answer.state = InstanceLock::State::Held;
    } else {
        answer.state = InstanceLock::State::Impossible;
        answer.reason = whyNotWritable(answer.folder);
    }
    return answer;
}

bool previousInstanceRunning() {
    return takeInstanceLock().state != InstanceLock::State::Taken;
}
