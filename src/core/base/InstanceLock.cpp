#include "InstanceLock.h"

#include "ProgramFacts.h"
#include "Registry.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    static int lockFd = -1;
    static bool tried = false;
    static InstanceLock answer;
    if (tried)
        return answer;
    tried = true;
    answer.folder = vokaHome();
    QDir().mkpath(answer.folder);
    // A lock of the system on an open file: it is held while the descriptor stays open (for the
    // whole run) and ends with the process however it ends, so no dead holder is ever mistaken
    // for a live one. Nothing is written, so taking it waits for no disk. The file is left in
    // place: removing it at exit would let a copy that opened it just before lock a file that no
    // later copy sees.
    const QByteArray path = QFile::encodeName(answer.folder + u'/' + ProgramFacts::current().name +
                                              u".instance.lock"_s);
    lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        answer.state = InstanceLock::State::Impossible;
        answer.reason = whyNotWritable(answer.folder);
    } else if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        answer.state = InstanceLock::State::Taken;
    } else if (errno == EWOULDBLOCK) {
        answer.state = InstanceLock::State::Held;
    } else {
        answer.state = InstanceLock::State::Impossible;
        answer.reason = systemError(errno);
        ::close(lockFd);
        lockFd = -1;
    }
    return answer;
}

bool previousInstanceRunning() {
    return takeInstanceLock().state != InstanceLock::State::Taken;
}
