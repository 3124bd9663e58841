#include "Service.h"
#include "ServiceConfig.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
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
    // Whoever started the emulator waits for these lines before it sends a request.
    for (const QString &listener : service.listeners())
        std::printf("listening on %s\n", qPrintable(listener));
    std::fflush(stdout);
    return app.exec();
}
