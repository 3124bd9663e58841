#include "FontWarmUp.h"

#ifdef VOKA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>

namespace fontwarmup {

namespace {

// Joined at the latest when the program ends.
struct Reader {
    ~Reader() { join(); }
    void join() {
        if (thread.joinable())
            thread.join();
    }
    std::thread thread;
};

Reader &reader() {
    static Reader instance;
    return instance;
}

} // namespace

void start() {
    Reader &r = reader();
    if (r.thread.joinable())
        return;
    // FcInit makes the configuration the current one unless another thread made one first; a
    // second reader meanwhile only does the work again, so nothing here can race with the toolkit.
    r.thread = std::thread([] { FcInit(); });
}

void wait() {
    reader().join();
}

} // namespace fontwarmup

#else

namespace fontwarmup {
void start() {}
void wait() {}
} // namespace fontwarmup

#endif
