#pragma once

#include <QByteArray>

/// CPU time in seconds, user and system.
struct CpuTime {
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
    CpuTime operator-(const CpuTime &o) const { return {user - o.user, system - o.system}; }
    CpuTime operator+(const CpuTime &o) const { return {user + o.user, system + o.system}; }
    CpuTime operator/(double n) const { return {user / n, system / n}; }
};

/// What one run of wrk over one connection for five seconds (wrk -t1 -c1 -d5s) measured.
struct WrkRun {
    double rate = 0;     ///< requests per second; 0 when wrk could not run
    qint64 requests = 0; ///< requests completed
    CpuTime cpu;         ///< wrk's own CPU time
    CpuTime cpuPerRequest() const { return requests > 0 ? cpu / double(requests) : CpuTime(); }
};

/// Runs wrk on url; error answers and failures are reported on stderr.
WrkRun wrkRun(const QByteArray &url);

/// wrk's requests per second on url (wrkRun(url).rate).
double wrkRate(const QByteArray &url);

/// CPU time the calling process has used so far.
CpuTime processCpu();
