#include "Service.h"
#include "ServiceConfig.h"
#include "ShutdownSignals.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    // SQLite takes and frees a 64 KiB buffer for every send; with the default trim threshold the
    // heap top is given back and faulted in again each time, which costs more than the send.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voka-service"));

    const ServiceConfig::ParseResult parsed = ServiceConfig::fromArguments(app.arguments());
    if (parsed.status == ServiceConfig::Parse::Help) {
        std::fputs(qPrintable(parsed.message), stdout);
        return 0;
    }
    if (parsed.status == ServiceConfig::Parse::Error) {
        std::fprintf(stderr, "voka-service: %s\n", qPrintable(parsed.message));
        return 1;
    }

    Service service(parsed.config);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "voka-service: %s\n", qPrintable(error));
        return 1;
    }
    quitOnShutdownSignals(&app);
    // Whoever started the emulator waits for these lines before it sends a request.
    for (const QString &listener : service.listeners())
        std::printf("listening on %s\n", qPrintable(listener));
    std::fflush(stdout);
    return app.exec();
}
