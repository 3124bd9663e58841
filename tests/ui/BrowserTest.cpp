// Local pages handed to the desktop: a "#part" after an existing file's path reaches the browser
// as the address's fragment, while a file whose own name holds "#" is opened whole. The desktop's
// handler for file addresses is replaced to see the address it would get.

#include "Browser.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class BrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void localPagePart_data();
    void localPagePart();
};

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
    QTemporaryDir dir;
    QFile page(dir.filePath(file));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    QVERIFY(browser::open(dir.filePath(address)));
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), dir.filePath(path));
    QCOMPARE(catcher.urls.first().fragment(), fragment);
}

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
