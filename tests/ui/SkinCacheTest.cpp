#include "Skin.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Drawn skin images are kept in the cache folder and read back by the next run. Each case uses
// images of its own, because a run keeps every image it loaded in memory as well.
class SkinCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drawnImageIsKept();
    void keptImageIsUsed();
    void damagedKeptImageIsDrawnAgain_data();
    void damagedKeptImageIsDrawnAgain();
    void unwritableCacheStillDraws();
    void changedDrawingGetsAFileOfItsOwn();
    void otherFontsGetAFileOfTheirOwn();
    void staleFilesAreRemoved();

private:
    QTemporaryDir m_cache;
};

namespace {

// The image as the SVG renderer draws it, without the cache.
QImage render(const QString &name) {
    QSvgRenderer renderer(u":/skin/"_s + name);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize())));
    return image;
}

QImage imageOf(const QPixmap &pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A kept image file: "VOKASKIN", width and height as 32-bit numbers, then the pixels.
QByteArray keptFile(const QImage &image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes("VOKASKIN");
    const quint32 size[2] = {quint32(pixels.width()), quint32(pixels.height())};
    bytes.append(reinterpret_cast<const char *>(size), sizeof size);
    bytes.append(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes());
    return bytes;
}

bool setModified(const QString &path, qint64 seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void SkinCacheTest::initTestCase() {
    QVERIFY(m_cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

void SkinCacheTest::drawnImageIsKept() {
    const QString name = u"01_0_D"_s;
    const QString kept = skin::keptImagePath(name);
    QVERIFY(kept.startsWith(m_cache.path() + u"/voka/skin/"_s));
    QVERIFY(!QFileInfo::exists(kept));
    const QImage shown = imageOf(skin::pixmap(name));
    QCOMPARE(shown, render(name));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), keptFile(shown));
}

void SkinCacheTest::keptImageIsUsed() {
    const QString name = u"02_0_D"_s;
    QImage marked(render(name).size(), QImage::Format_ARGB32_Premultiplied);
    marked.fill(QColor(200, 30, 40));
    QVERIFY(QDir().mkpath(QFileInfo(skin::keptImagePath(name)).path()));
    QVERIFY(writeFile(skin::keptImagePath(name), keptFile(marked)));
    QCOMPARE(imageOf(skin::pixmap(name)), marked);
}

void SkinCacheTest::damagedKeptImageIsDrawnAgain_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("damage");
    // 0: cut short, 1: another file's header, 2: a size that does not match the bytes, 3: empty,
    // 4: a width of 0.
    QTest::newRow("cut short") << u"03_0_D"_s << 0;
    QTest::newRow("not a kept image") << u"04_0_D"_s << 1;
    QTest::newRow("size does not match") << u"05_0_D"_s << 2;
    QTest::newRow("empty") << u"06_0_D"_s << 3;
    QTest::newRow("no width") << u"07_D"_s << 4;
}

void SkinCacheTest::damagedKeptImageIsDrawnAgain() {
    QFETCH(QString, name);
    QFETCH(int, damage);
    const QImage expected = render(name);
    QByteArray bytes = keptFile(expected);
    switch (damage) {
    case 0:
        bytes.chop(5);
        break;
    case 1:
        bytes.replace(0, 8, "\x89PNG\r\n\x1a\n");
        break;
    case 2: {
        const quint32 height = quint32(expected.height() + 1);
        std::memcpy(bytes.data() + 12, &height, sizeof height);
        break;
    }
    case 3:
        bytes.clear();
        break;
    case 4:
        std::memset(bytes.data() + 8, 0, 4);
        break;
    }
    const QString kept = skin::keptImagePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
    QVERIFY(writeFile(kept, bytes));
    QCOMPARE(imageOf(skin::pixmap(name)), expected);
    // The damaged file is replaced by a good one.
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), keptFile(expected));
}

void SkinCacheTest::unwritableCacheStillDraws() {
    // The cache folder's place is taken by a file, so nothing can be kept.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(writeFile(other.filePath(u"voka"_s), "not a folder"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(other.path()));
    const QString name = u"08_D"_s;
    const QImage shown = imageOf(skin::pixmap(name));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    QCOMPARE(shown, render(name));
}

void SkinCacheTest::changedDrawingGetsAFileOfItsOwn() {
    // Two drawings never share a kept file, even where only the caption differs.
    QCOMPARE_NE(skin::keptImagePath(u"01_0_D"_s), skin::keptImagePath(u"01_0_D_GB"_s));
    QCOMPARE_NE(skin::keptImagePath(u"01_0_D"_s), skin::keptImagePath(u"01_0_U"_s));
    QCOMPARE(skin::keptImagePath(u"no such image"_s), QString());
}

void SkinCacheTest::otherFontsGetAFileOfTheirOwn() {
    // A font installed for the user shows in the time of the user's fontconfig cache folder;
    // captions laid out with the old fonts are not shown again.
    const QString fontCache = m_cache.path() + u"/fontconfig"_s;
    QVERIFY(QDir().mkpath(fontCache));
    QVERIFY(setModified(fontCache, 1'600'000'000));
    const QString before = skin::keptImagePath(u"09_D"_s);
    QCOMPARE(skin::keptImagePath(u"09_D"_s), before);
    QVERIFY(setModified(fontCache, 1'600'000'001));
    const QString after = skin::keptImagePath(u"09_D"_s);
    QCOMPARE_NE(after, before);
    QVERIFY(QDir(fontCache).removeRecursively());
    QCOMPARE_NE(skin::keptImagePath(u"09_D"_s), after);
}

void SkinCacheTest::staleFilesAreRemoved() {
    // A file kept for other fonts or another drawing at the same pixel ratio goes when the image
    // is drawn again; another ratio's file and another image's file stay.
    const QString name = u"10_0_D"_s;
    const QString kept = skin::keptImagePath(name);
    const QString prefix = kept.left(kept.lastIndexOf(u'-') + 1);
    const QString stale = prefix + u"0000000000000000.raw"_s;
    const QString otherRatio = QString(kept).replace(u"@1-"_s, u"@2-"_s);
    const QString otherImage = QString(kept).replace(name + u'@', u"10_0_D_GB@"_s);
    QVERIFY(kept.contains(u"@1-"_s));
    QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
    for (const QString &file : {stale, otherRatio, otherImage})
        QVERIFY(writeFile(file, "old"));
    QCOMPARE(imageOf(skin::pixmap(name)), render(name));
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(otherRatio));
    QVERIFY(QFileInfo::exists(otherImage));
}

QTEST_MAIN(SkinCacheTest)
#include "SkinCacheTest.moc"
