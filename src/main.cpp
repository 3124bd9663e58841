#include "Form1.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("voka"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VOKA_VERSION_MAJOR)
                                            .arg(VOKA_VERSION_MINOR)
                                            .arg(VOKA_VERSION_PATCH));
    return Form1::start(app);
}
