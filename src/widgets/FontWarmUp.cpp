#include "FontWarmUp.h"

#ifdef VOKA_HAVE_FONTCONFIG
#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fontwarmup {

namespace {

class Reader {
public:
    // Joined at the latest when the program ends.
    ~Reader() { join(); }

    void start() {
        if (m_thread.joinable())
            return;
        m_thread = std::thread([this] { run(); });
    }

    void tell(bool fillDatabase) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_told)
                return;
            m_told = true;
            m_fillDatabase = fillDatabase;
        }
        m_wake.notify_one();
    }

    void join() {
        // Without the application object the database cannot be filled: the thread ends.
        tell(false);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run() {
        // FcInit makes the configuration the current one unless another thread made one first; a
        // second reader meanwhile only does the work again, so nothing here races the toolkit.
        FcInit();
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_told; });
        if (!m_fillDatabase)
            return;
        lock.unlock();
        // The font database may be used from any thread; the first use fills it, and a window's
        // first text waits for that under the database's own lock.
        (void)QFontDatabase::families();
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_told = false;
    bool m_fillDatabase = false;
};

Reader &reader() {
    static Reader instance;
    return instance;
}

} // namespace

void start() {
    reader().start();
}

void applicationMade() {
    reader().tell(true);
}

void wait() {
    reader().join();
}

} // namespace fontwarmup

#else

namespace fontwarmup {
void start() {}
void applicationMade() {}
void wait() {}
} // namespace fontwarmup

#endif
