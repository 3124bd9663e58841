#pragma once

#include <QByteArray>

/// wrk's requests per second on url over one connection for five seconds (wrk -t1 -c1 -d5s);
/// 0 when wrk cannot run or prints no rate. Error answers are reported on stderr.
double wrkRate(const QByteArray &url);
