#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

/// A client installation for the service tests: its own settings folder (VOKA_HOME), a program
/// named "voka", the Big5 edition and a known set of identifying and profile values.
class ClientFixture {
public:
    /// Makes a fresh settings folder and fills the shared values; false when the folder fails.
    bool setUp();

    /// A loopback HOST:PORT where nothing listens, so a request there is refused at once.
    static QString deadAddress();

    /// Points every endpoint variable at the given addresses.
    static void setEndpoints(const QString &publicHost, const QString &publicHostAlt,
                             const QString &privateHost, const QString &privateSmsHost);

    static constexpr char yhy[] = "ABCDEFGHIJK9";
    static constexpr char adapter[] = "00AABBCCDDEE";

private:
    std::unique_ptr<QTemporaryDir> m_home;
};
