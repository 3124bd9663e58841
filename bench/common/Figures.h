#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <ctime>

// What every benchmark prints beside its figures.
namespace bench {

/// The machine's load average over 1, 5 and 15 minutes ("?" when it cannot be read): timing
/// figures mean little without it.
inline QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

/// The middle value of a few measurements (the upper one of an even count); 0 when there are none.
template <typename Values> double median(Values values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : double(values[values.size() / 2]);
}

/// Processor time of a clock (the process's by default, CLOCK_THREAD_CPUTIME_ID for the calling
/// thread's) in milliseconds; 0 when it cannot be read.
inline double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6 : 0;
}

} // namespace bench
