#include "Wrk.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

double wrkRate(const QByteArray &url) {
    QProcess wrk;
    wrk.start(u"wrk"_s, {u"-t1"_s, u"-c1"_s, u"-d5s"_s, QString::fromLatin1(url)});
    if (!wrk.waitForStarted(5000) || !wrk.waitForFinished(30000)) {
        std::fprintf(stderr, "wrk did not run: %s\n", qPrintable(wrk.errorString()));
        return 0;
    }
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(u"Requests/sec:\\s*([0-9.]+)"_s).match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "no rate in wrk's output:\n%s\n", qPrintable(out));
        return 0;
    }
    if (out.contains(u"Non-2xx"_s))
        std::fprintf(stderr, "wrk saw error answers:\n%s\n", qPrintable(out));
    return m.captured(1).toDouble();
}
