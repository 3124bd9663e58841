// The baseline of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// which prints "first paint" once it has been painted for the first time and ends there, as the
// program does with VOKA_QUIT_AT_FIRST_PAINT set, with the processor time spent until then (the
// process's and the event loop's thread's, in milliseconds).

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

double cpuMs(clockid_t clock) {
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6 : 0;
}

class Window final : public QWidget {
protected:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first paint %.2f %.2f\n", cpuMs(CLOCK_PROCESS_CPUTIME_ID),
                            cpuMs(CLOCK_THREAD_CPUTIME_ID));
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
