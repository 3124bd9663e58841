#include "FontWarmUp.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether a window can be shown: a display in the environment, or a platform named for Qt.
bool haveDisplay(int argc, char *argv[]) {
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt would abort with a message about plugins; one clear line serves the user better.
    if (!haveDisplay(argc, argv)) {
        std::fputs("voka: no display to show windows on (neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set); start it in a desktop session, or with QT_QPA_PLATFORM=offscreen\n",
                   stderr);
        return 1;
    }
    // The fonts are looked up beside the connection to the display and the start-up.
    fontwarmup::start();
    QApplication app(argc, argv);
    fontwarmup::applicationMade();
    QApplication::setApplicationName(QStringLiteral("voka"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VOKA_VERSION_MAJOR)
                                            .arg(VOKA_VERSION_MINOR)
                                            .arg(VOKA_VERSION_PATCH));
    const int code = Form1::start(app);
    // Done before the application object goes: a start that ended early may have left it busy.
    fontwarmup::wait();
    return code;
}
