/*
 * Prepares a client installation for each service test. It makes a new temporary settings folder,
 * exports it through VOKA_HOME with a fixed adapter address, resets the shared values and fills
 * them with known identifying and profile fields. It also points the program facts at the folder.
 * Two static helpers are kept apart from that state: one gives a loopback address where a
 * connection is refused, and one sets the four endpoint variables.
 */
#include "ClientFixture.h"

#include "ProgramFacts.h"
#include "SharedValues.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

using namespace Qt::StringLiterals;

bool ClientFixture::setUp() {
    // Replacing the pointer drops the folder of the previous test, so each call starts from an
    // empty settings folder.
    m_home = std::make_unique<QTemporaryDir>();
    if (!m_home->isValid())
        return false;
    qputenv("VOKA_HOME", QFile::encodeName(m_home->path()));
    qputenv("VOKA_ADAPTER_ADDRESS", adapter);
    // Reset comes before the fields below, so nothing set by an earlier test or row carries over.
    resetShared();
    ProgramFacts::override({m_home->path(), u"voka"_s});

    SharedValues &g = shared();
    g.gEdition = u"BIG5"_s;
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = QString::fromLatin1(yhy);
    g.gDriveSerial = u"-12345"_s;
    g.gUserName = u"Wang"_s;
    g.gUserAdd = u"Taipei 1"_s;
    g.gUserMot = u"0912345678"_s;
    g.gUserTel = u"02-1234"_s;
    g.gUserEml = QString(); // an empty value is still sent as a pair
    return true;
}

QString ClientFixture::deadAddress() {
    // A port the system just handed out and that is closed again: nothing accepts there.
    QTcpServer probe;
    // If no port can be had, port 1 on loopback is used, where normally nothing listens either.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return u"127.0.0.1:1"_s;
    const quint16 port = probe.serverPort();
    // Closing frees the port again; the returned address then has no listener behind it.
    probe.close();
    return u"127.0.0.1:"_s + QString::number(port);
}

void ClientFixture::setEndpoints(const QString &publicHost, const QString &publicHostAlt,
                                 const QString &privateHost, const QString &privateSmsHost) {
    qputenv("VOKA_PUBLIC_HOST", publicHost.toUtf8());
    qputenv("VOKA_PUBLIC_HOST_ALT", publicHostAlt.toUtf8());
    qputenv("VOKA_PRIVATE_HOST", privateHost.toUtf8());
    qputenv("VOKA_PRIVATE_SMS_HOST", privateSmsHost.toUtf8());
}
