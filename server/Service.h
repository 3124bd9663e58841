#pragma once

#include "ServiceConfig.h"

#include <QObject>
#include <QStringList>

#include <memory>

/// The whole emulator: its store, pages, faults, request log and HTTP listeners.
class Service : public QObject {
    Q_OBJECT

public:
    explicit Service(ServiceConfig config, QObject *parent = nullptr);
    ~Service() override;

    /// Opens the store and the log and starts every listener. False with the reason in error.
    bool start(QString *error);

    /// HOST:PORT of every listener with its real port, in the order of the configuration.
    QStringList listeners() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
