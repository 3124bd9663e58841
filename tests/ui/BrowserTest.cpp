// Pages handed to the desktop through xdg-open: a "#part" after an existing file's path reaches
// the browser as the address's fragment, while a file whose own name holds "#" is opened whole;
// and when the browser cannot be started, or xdg-open says it could not open the page, a box
// gives the address to copy. A small xdg-open of the test's own, first on PATH, writes down what
// it was given and ends with the status the case asks for.

#include "Browser.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

class BrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void localPagePart_data();
    void localPagePart();
    void addressShownWhenNothingOpens_data();
    void addressShownWhenNothingOpens();

private:
    // An xdg-open that writes its argument to the file "given" beside it and exits with status.
    void fakeXdgOpen(int status);

    QTemporaryDir m_bin;
    QByteArray m_path;
};

void BrowserTest::initTestCase() {
    QVERIFY(m_bin.isValid());
    m_path = qgetenv("PATH");
}

void BrowserTest::cleanup() {
    qputenv("PATH", m_path);
    QFile::remove(m_bin.filePath(u"given"_s));
}

void BrowserTest::fakeXdgOpen(int status) {
    QFile script(m_bin.filePath(u"xdg-open"_s));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part'\nmv '%1.part' '%1'\n"
                                "exit %2\n")
                     .arg(m_bin.filePath(u"given"_s))
                     .arg(status)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
}

void BrowserTest::localPagePart_data() {
    QTest::addColumn<QString>("file");    // made in a temporary folder
    QTest::addColumn<QString>("address"); // relative to it
    QTest::addColumn<QString>("path");    // what the browser gets, relative to it
    QTest::addColumn<QString>("fragment");

    QTest::newRow("page") << u"HELP.htm"_s << u"HELP.htm"_s << u"HELP.htm"_s << QString();
    QTest::newRow("page at a part")
        << u"HELP.htm"_s << u"HELP.htm#zh-Hans"_s << u"HELP.htm"_s << u"zh-Hans"_s;
    QTest::newRow("a file named with #")
        << u"notes#1.htm"_s << u"notes#1.htm"_s << u"notes#1.htm"_s << QString();
}

void BrowserTest::localPagePart() {
    QFETCH(QString, file);
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, fragment);
    fakeXdgOpen(0);
    QTemporaryDir dir;
    QFile page(dir.filePath(file));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QVERIFY(browser::open(dir.filePath(address)));
    QFile given(m_bin.filePath(u"given"_s));
    QTRY_VERIFY(given.exists());
    QVERIFY(given.open(QIODevice::ReadOnly));
    const QUrl url(QString::fromUtf8(given.readAll()), QUrl::StrictMode);
    QCOMPARE(url.toLocalFile(), dir.filePath(path));
    QCOMPARE(url.fragment(), fragment);
}

void BrowserTest::addressShownWhenNothingOpens_data() {
    QTest::addColumn<int>("status"); // of xdg-open; -1: there is none
    QTest::newRow("the browser refuses") << 4;
    QTest::newRow("no browser found") << 3;
    QTest::newRow("no xdg-open") << -1;
}

void BrowserTest::addressShownWhenNothingOpens() {
    QFETCH(int, status);
    if (status < 0)
        qputenv("PATH", QFile::encodeName(m_bin.path() + u"/none"_s));
    else
        fakeXdgOpen(status);
    const QString address = u"http://127.0.0.1:18080/STANDARD/MTMK.asp?VPN=&VW2A=K"_s;
    QWidget window;
    window.show();
    QString shown;
    QTimer presser;
    connect(&presser, &QTimer::timeout, &window, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != u"addressBox"_s)
            return;
        shown = box->findChild<QLineEdit *>(u"address"_s)->text();
        QTest::mouseClick(box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    presser.start(10);
    browser::openOrShow(&window, address, u"copy it"_s);
    QTRY_COMPARE(shown, address);
    if (status >= 0)
        QCOMPARE(QFile(m_bin.filePath(u"given"_s)).exists(), true);
}

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
