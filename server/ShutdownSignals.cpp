/*
 * On Unix, turns SIGINT and SIGTERM into a call to QCoreApplication::quit. The handler writes one
 * byte into a socket pair, and a QSocketNotifier on the other end reads it on the event loop.
 * Elsewhere the function does nothing.
 */
#include "ShutdownSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Read end and write end of the socket pair; -1 until setup succeeds.
int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read back on the event loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void quitOnShutdownSignals(QCoreApplication *app) {
    // If the pair cannot be made, the handlers are never installed and the signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        // Disabled after the first byte, so further signals do not queue more quits.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

#else

void quitOnShutdownSignals(QCoreApplication *) {}

#endif
