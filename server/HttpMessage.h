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
    enum class Action {
        Answer,  ///< the whole answer
        Reset,   ///< a TCP reset, no answer
        Close,   ///< a clean close, no answer
        Garbage, ///< bytes that are not HTTP; the connection stays open
        Cut,     ///< the head and half the body, then a clean close
        Hang,    ///< the head only; the body never comes and the connection stays open
    };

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
    int trickleMs = 0;                            ///< write the answer one byte at a time
};
