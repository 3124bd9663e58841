#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// The emulator's accounts and messages in one SQLite file, service.db. An installation is
/// keyed by its identifier (YHY) and VW2A. Every change is one transaction; all values are bound.
class Store {
public:
    /// The values an installation registers with.
    struct Registration {
        QString yhy, vw2a, rvg2c, cuvv, jdid, dc2a, at, address, vmove, tel, email;
    };

    struct Installation {
        Registration registration;
        qint64 balance = 0;
        QDateTime created, updated;
    };

    /// One message to store. bf is the schedule: empty for at once.
    struct Outgoing {
        QString yhy, vw2a, rvg2c, dc2a, movetel, name, bf, text, smsAuto, smsMv, smsYu;
        int parts = 1;
    };

    struct SendResult {
        enum class Status { Stored, NoBalance, Failed };
        Status status = Status::Failed;
        qint64 id = 0;      ///< the new message's id when stored
        qint64 balance = 0; ///< the balance after the send, or the short one when refused
        QString error;
    };

    struct Message {
        qint64 id = 0;
        QDateTime created;
        QString movetel, name, bf, text;
        int parts = 0;
    };

    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    /// Opens or creates folder/service.db (folder mode 0700 when created, file 0600). New
    /// installations start with defaultBalance.
    bool open(const QString &folder, qint64 defaultBalance, QString *error);
    QString fileName() const;
    /// The balance a new installation starts with.
    qint64 defaultBalance() const;

    /// Registers the installation or updates every value of a known one; the balance, or
    /// nullopt with the reason in error.
    std::optional<qint64> registerInstallation(const Registration &registration, QString *error);

    /// Takes the message's parts from the balance and stores it, or stores nothing when the
    /// balance does not cover them. An unknown installation is created first.
    SendResult send(const Outgoing &message);

    /// The installation, or nullopt when unknown (or on a read error, then with error set).
    std::optional<Installation> installation(const QString &yhy, const QString &vw2a,
                                             QString *error);

    /// Adds amount to the balance (creating the installation when unknown); the new balance.
    std::optional<qint64> topUp(const QString &yhy, const QString &vw2a, qint64 amount,
                                QString *error);

    /// Scheduled (bf not empty) or immediate messages, newest first.
    QList<Message> messages(const QString &yhy, const QString &vw2a, bool scheduled, int offset,
                            int limit, QString *error);
    qint64 messageCount(const QString &yhy, const QString &vw2a, bool scheduled, QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
