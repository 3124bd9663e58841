/*
 * Ties the emulator's parts together. start loads the fault rules, opens the store and the
 * optional log, creates an HTTP server whose handler forwards to Private::handle, and starts every
 * listener. Only after that does it build Pages, because the send host it answers may depend on
 * the ports the listeners actually got. Each request is first logged, then the fault plan for its
 * path decides between a substitute reply (the page not run) and the page's own reply with its
 * delivery altered.
 */
#include "Service.h"

#include "FaultPlan.h"
#include "HttpServer.h"
#include "Pages.h"
#include "RequestLog.h"
#include "Store.h"

using namespace Qt::StringLiterals;

struct Service::Private {
    ServiceConfig config;
    Store store;
    FaultPlan faults;
    RequestLog log;
    std::unique_ptr<Pages> pages;
    HttpServer *server = nullptr;

    HttpReply handle(const HttpRequest &request) {
        // Logged before the fault decision, so requests that are refused or closed are still
        // recorded.
        log.write(request.listener, request.method, request.target);
        // Called exactly once for each request, whatever mode it returns.
        const FaultPlan::Fault fault = faults.next(request.path);
        switch (fault.mode) {
        case FaultPlan::Mode::None:
            break;
        // Refuse, Close, ServerError, Empty and Garbage return without running the page, so
        // nothing is stored for them.
        case FaultPlan::Mode::Refuse: {
            HttpReply reply;
            reply.action = HttpReply::Action::Reset;
            return reply;
        }
        case FaultPlan::Mode::Close: {
            HttpReply reply;
            reply.action = HttpReply::Action::Close;
            return reply;
        }
        case FaultPlan::Mode::ServerError:
            return HttpReply::text(500, "text/plain; charset=us-ascii"_ba,
                                   "internal server error\n"_ba);
        case FaultPlan::Mode::Empty:
            return HttpReply::text(200, "text/plain; charset=us-ascii"_ba, {});
        case FaultPlan::Mode::Garbage: {
            HttpReply reply;
            reply.action = HttpReply::Action::Garbage;
            return reply;
        }
        case FaultPlan::Mode::Delay: {
            HttpReply reply = pages->handle(request);
            reply.delayMs = fault.delayMs;
            return reply;
        }
        case FaultPlan::Mode::Cut:
        case FaultPlan::Mode::Hang: {
            // The page has done its work (a message is stored) before its answer goes wrong.
            HttpReply reply = pages->handle(request);
            // Only a normal Answer is turned into Cut or Hang; a reply the page already marked
            // with another action keeps it.
            if (reply.action == HttpReply::Action::Answer)
                reply.action = fault.mode == FaultPlan::Mode::Cut ? HttpReply::Action::Cut
                                                                  : HttpReply::Action::Hang;
            return reply;
        }
        case FaultPlan::Mode::Trickle: {
            HttpReply reply = pages->handle(request);
            reply.trickleMs = fault.delayMs;
            return reply;
        }
        }
        // Reached only for Mode::None.
        return pages->handle(request);
    }

    // Port 0 in the send host stands for the real port of the listener on that host.
    QString resolveSendHost() const {
        // Relies on listeners() having the same order as config.listen, which start keeps by
        // listening in configuration order.
        const QStringList real = server->listeners();
        if (config.sendHost.isEmpty())
            return real.value(0);
        ListenAddress wanted;
        if (!ServiceConfig::parseListen(config.sendHost, &wanted, nullptr) || wanted.port != 0)
            return config.sendHost;
        for (qsizetype i = 0; i < config.listen.size() && i < real.size(); ++i) {
            const ListenAddress &listen = config.listen.at(i);
            if (listen.port == 0 && listen.address == wanted.address)
                return wanted.host + real.at(i).sliced(real.at(i).lastIndexOf(u':'));
        }
        return config.sendHost;
    }
};

Service::Service(ServiceConfig config, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->config = std::move(config);
}

Service::~Service() = default;

// Stops at the first failing step and leaves the steps before it open.
bool Service::start(QString *error) {
    for (const QString &rule : std::as_const(d->config.faults)) {
        if (!d->faults.add(rule, error))
            return false;
    }
    if (!d->store.open(d->config.dataDir, d->config.balance, error))
        return false;
    if (!d->config.logFile.isEmpty() && !d->log.open(d->config.logFile, error))
        return false;

    d->server =
        new HttpServer([this](const HttpRequest &request) { return d->handle(request); }, this);
    // ServiceConfig limits the timeout to 1–3600 seconds, so the millisecond value fits in an int.
    d->server->setIdleTimeout(d->config.idleTimeoutSeconds * 1000);
    for (const ListenAddress &listen : std::as_const(d->config.listen)) {
        if (!d->server->listen(listen.address, listen.port, error))
            return false;
    }
    d->pages = std::make_unique<Pages>(
        d->store, Pages::Settings{d->resolveSendHost(), d->config.version, d->config.notice});
    return true;
}

QStringList Service::listeners() const {
    // Empty before start has created the server.
    return d->server ? d->server->listeners() : QStringList();
}
