#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// One parsed request head.
struct HttpRequest {
    QByteArray method;
    QByteArray target; ///< the request target exactly as received
    QByteArray path;   ///< percent-decoded path, lower-case, without the query
    QByteArray query;  ///< the raw query after "?"
    int minorVersion = 1;
    bool keepAlive = true;
    QString listener; ///< HOST:PORT of the listener that took the connection
};

/// What the server does with a request: answer it, or drop the connection for a fault.
struct HttpReply {
    enum class Action { Answer, Reset, Close };

    static HttpReply text(int status, QByteArray contentType, QByteArray body) {
        HttpReply reply;
        reply.status = status;
        reply.contentType = std::move(contentType);
        reply.body = std::move(body);
        return reply;
    }

    Action action = Action::Answer;
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; ///< extra header lines
    int delayMs = 0;                              ///< answer only after this many milliseconds
};
