// The baseline of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// which prints "first paint" once it has been painted for the first time and ends there, as the
// program does with VOKA_QUIT_AT_FIRST_PAINT set.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Window final : public QWidget {
protected:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QWidget::event(event);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Window window;
    window.resize(655, 438);
    window.show();
    return app.exec();
}
