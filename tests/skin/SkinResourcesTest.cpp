/*
 * Checks the SVG skin images compiled under ":/skin" against a name and size table built here,
 * apart from the library's own list. Each image must parse with its declared size. Backgrounds
 * must cover exactly the window shapes rebuilt from ellipses and rectangles. Hover looks must be
 * brighter than resting ones, twins and toggle states must differ, and each edition's captions
 * must keep to one word for text messages. initTestCase points VOKA_HOME at a temporary folder and
 * calls initSkinResources before the slots that read the resources. Images are rendered to
 * premultiplied ARGB so that coverage and brightness can be read pixel by pixel.
 */
#include "SkinResources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The image set the windows rely on, written out independently of the library's own list.
struct Family {
    // Names without the look suffix; each one yields a "_D" (resting) and a "_U" (hover) image.
    QStringList bases;
    // The size that every image of the family must report, both as its default size and as its
    // view box.
    QSize size;
    bool withEdition; // has a Simplified twin with the suffix "_GB"
};

// Shared by two families; the other families give their sizes inline.
const QSize sideButton{130, 46};
const QSize serviceButton{64, 38};

QList<Family> families() {
    return {
        {{u"01_0"_s, u"01_1"_s, u"04_0"_s, u"07"_s, u"08"_s, u"09"_s}, sideButton, true},
        {{u"02_0"_s, u"03_0"_s, u"03_1"_s, u"05_0"_s, u"05_1"_s, u"06_0"_s, u"13_0"_s, u"15"_s,
          u"16"_s},
         serviceButton,
         true},
        {{u"10_0"_s, u"10_1"_s, u"11_0"_s, u"11_1"_s}, {64, 26}, true},
        {{u"14_0"_s, u"14_1"_s}, {90, 24}, true},
        {{u"12_0"_s, u"12_1"_s}, {62, 56}, true},
        {{u"18_0"_s, u"18_1"_s, u"19_0"_s, u"19_1"_s}, {96, 30}, true},
        {{u"BT_01_0"_s, u"BT_01_1"_s, u"BT_02_0"_s, u"BT_02_1"_s, u"BT_03_0"_s, u"BT_03_1"_s,
          u"FW_01_0"_s, u"FW_01_1"_s, u"FW_02_0"_s, u"FW_02_1"_s, u"BV_01_0"_s, u"BV_01_1"_s,
          u"BV_02_0"_s, u"BV_02_1"_s, u"BV_03_0"_s, u"BV_03_1"_s, u"BV_04_0"_s, u"BV_04_1"_s},
         {110, 30},
         true},
    };
}

// Each base gives base_D and base_U, plus base_D_GB and base_U_GB when withEdition is set. For
// example, "01_0" gives 01_0_D, 01_0_U, 01_0_D_GB and 01_0_U_GB. Every family here sets
// withEdition, so each button base yields four images. QMap::insert replaces an existing key, so a
// base listed twice collapses into one entry.
QMap<QString, QSize> expectedImages() {
    QMap<QString, QSize> images;
    for (const Family &family : families()) {
        for (const QString &base : family.bases) {
            for (const char *look : {"_D", "_U"}) {
                images.insert(base + QLatin1String(look), family.size);
                if (family.withEdition)
                    images.insert(base + QLatin1String(look) + QLatin1String("_GB"), family.size);
            }
        }
    }
    // Main backgrounds are named by locale number and have no "_D"/"_U" look or "_GB" twin.
    for (const char *name : {"1028", "2052"})
        images.insert(QLatin1String(name), QSize(655, 438));
    // Child and about backgrounds carry the edition name as a suffix instead.
    for (const char *name : {"102_BIG5", "102_GB2", "103_BIG5", "103_GB2"})
        images.insert(QLatin1String(name), QSize(618, 380));
    return images;
}

// The ":" prefix makes Qt read from the compiled resources, not from disk.
QString resourcePath(const QString &name) {
    return QStringLiteral(":/skin/") + name;
}

// The image takes the SVG's default size. It is filled transparent so that unpainted pixels keep
// alpha 0, which the shape test and the brightness weighting both depend on.
QImage render(const QString &name) {
    QSvgRenderer renderer(resourcePath(name));
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// Window regions, built from the same ellipses and rectangles (left, top, right, bottom) as the
// windows build theirs.
QRegion ellipse(int l, int t, int r, int b) {
    // Converts left/top/right/bottom into a width and height: ellipse(0, 0, 160, 180) is a 160×180
    // box at the origin.
    return QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
}

QRegion rect(int l, int t, int r, int b) {
    return QRegion(QRect(l, t, r - l, b - t));
}

// The four corner ellipses do not overlap (x 0–160 against 495–655, y 0–180 against 255–435), so
// xor acts as a union here. Two rectangles then fill the middle, and two strips are cut from the
// left and right edges.
QRegion mainRegion() {
    QRegion region = ellipse(0, 0, 160, 180);
    region = region.xored(ellipse(495, 0, 655, 180));
    region = region.xored(ellipse(495, 255, 655, 435));
    region = region.xored(ellipse(0, 255, 160, 435));
    region = region.united(rect(80, 0, 575, 435)).united(rect(3, 80, 670, 360));
    return region.subtracted(rect(0, 95, 5, 356)).subtracted(rect(652, 96, 670, 305));
}

// Follows the same scheme at child-window size. The tab rectangle (x 580 to tabRight, y 121–237)
// is united last, so the earlier cut of x 580–600 does not remove it.
QRegion childRegion(int tabRight) {
    QRegion region = ellipse(0, 3, 160, 180);
    region = region.xored(ellipse(442, 3, 592, 180));
    region = region.xored(ellipse(442, 197, 592, 378));
    region = region.xored(ellipse(0, 197, 160, 378));
    region = region.united(rect(80, 3, 512, 378)).united(rect(3, 80, 582, 300));
    region = region.subtracted(rect(0, 75, 20, 305)).subtracted(rect(580, 75, 600, 305));
    return region.united(rect(580, 121, tabRight, 237));
}

// The region as a mask image, optionally grown by a few pixels in every direction.
QImage regionMask(const QRegion &region, QSize size, int grow) {
    // Grayscale8 with 0 meaning outside, so a test reads one byte per pixel.
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    // Painting the region shifted by every offset in [-grow, grow] on both axes dilates it by a
    // square. With grow 4 that is 81 fills.
    for (int dy = -grow; dy <= grow; ++dy) {
        for (int dx = -grow; dx <= grow; ++dx) {
            for (const QRect &r : region.translated(dx, dy))
                painter.fillRect(r, Qt::white);
        }
    }
    return mask;
}

// Mean brightness of the painted pixels, weighted by their coverage.
double brightness(const QImage &image) {
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        // This cast relies on render's 32-bit ARGB format, which stores one QRgb per pixel in each
        // scan line.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Unpremultiplying makes colour values independent of coverage; otherwise half-covered
            // edge pixels would read as darker.
            const QRgb pixel = qUnpremultiply(line[x]);
            const double alpha = qAlpha(pixel);
            // Rec. 709 luma weights, multiplied by alpha, so transparent pixels add nothing and
            // partly covered ones count in part.
            sum += alpha * (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel));
            weight += alpha;
        }
    }
    // A fully transparent image returns 0 instead of dividing by zero.
    return weight > 0 ? sum / weight : 0;
}

} // namespace

class SkinResourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namesMatchResources();
    void imageLoads_data();
    void imageLoads();
    void absentVariant_data();
    void absentVariant();
    void backgroundFollowsWindowShape_data();
    void backgroundFollowsWindowShape();
    void hoverIsLighter_data();
    void hoverIsLighter();
    void variantsDiffer_data();
    void variantsDiffer();
    void oneWordForTextMessages_data();
    void oneWordForTextMessages();

private:
    // The folder lives as long as the test object, so VOKA_HOME stays valid for every slot.
    QTemporaryDir m_home;
};

// VOKA_HOME is set before initSkinResources is called, and the check fails at once if the
// temporary folder could not be made.
void SkinResourcesTest::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VOKA_HOME", QFile::encodeName(m_home.path()));
    initSkinResources();
}

void SkinResourcesTest::namesMatchResources() {
    const QStringList &names = allSkinNames();
    const QSet<QString> listed(names.cbegin(), names.cend());
    // A set drops repeats, so equal sizes mean the library lists no name twice.
    QCOMPARE(listed.size(), names.size()); // no name twice

    const QStringList expected = expectedImages().keys();
    QCOMPARE(listed, QSet<QString>(expected.cbegin(), expected.cend()));

    // Nothing missing from the compiled resources, and nothing extra in them.
    const QStringList files = QDir(QStringLiteral(":/skin")).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(files.cbegin(), files.cend()), listed);
}

void SkinResourcesTest::imageLoads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const QMap<QString, QSize> images = expectedImages();
    // One row per expected image, named after the image so a failure names the file.
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        QTest::addRow("%s", qPrintable(it.key())) << it.key() << it.value();
}

void SkinResourcesTest::imageLoads() {
    QFETCH(QString, name);
    QFETCH(QSize, size);

    QSvgRenderer renderer(resourcePath(name));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), size);
    // A view box at the origin with the same size maps SVG units one to one onto pixels, which the
    // shape test relies on when comparing with region coordinates.
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));

    // Windows may load the images as pixmaps by bare name; the format is found from the content.
    QImageReader reader(resourcePath(name));
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.size(), size);
}

// Names that must exist neither as a resource nor in the library's list.
void SkinResourcesTest::absentVariant_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("backgrounds are named by locale") << QStringLiteral("1028_GB");
    QTest::newRow("scheduled query has one state only") << QStringLiteral("02_1_D");
}

void SkinResourcesTest::absentVariant() {
    QFETCH(QString, name);
    QVERIFY(!QFile::exists(resourcePath(name)));
    QVERIFY(!allSkinNames().contains(name));
}

void SkinResourcesTest::backgroundFollowsWindowShape_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRegion>("region");
    QTest::newRow("main, Traditional") << QStringLiteral("1028") << mainRegion();
    QTest::newRow("main, Simplified") << QStringLiteral("2052") << mainRegion();
    // Most child windows run their tab on to x 700; the about box stops it at 614.
    QTest::newRow("child, BIG5") << QStringLiteral("102_BIG5") << childRegion(700);
    QTest::newRow("child, GB2") << QStringLiteral("102_GB2") << childRegion(700);
    QTest::newRow("about, BIG5") << QStringLiteral("103_BIG5") << childRegion(614);
    QTest::newRow("about, GB2") << QStringLiteral("103_GB2") << childRegion(614);
}

void SkinResourcesTest::backgroundFollowsWindowShape() {
    QFETCH(QString, name);
    QFETCH(QRegion, region);

    const QImage image = render(name);
    // A quick sanity check before the full scan: a corner pixel is clear and the centre is opaque.
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);

    // Every pixel the window shows is fully painted (the window is see-through wherever its
    // background is). Qt builds an ellipse region from a polygon that strays a pixel or two from
    // the true curve, so the artwork overlaps the edge a little; further out nothing is painted.
    const QImage inside = regionMask(region, image.size(), 0);
    // The 4-pixel band between the exact and grown masks may hold anything, which absorbs the
    // polygon error of Qt's ellipse regions.
    const QImage near = regionMask(region, image.size(), 4);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *insideLine = inside.constScanLine(y);
        const uchar *nearLine = near.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (insideLine[x] != 0 && alpha != 255)
                QFAIL(qPrintable(
                    QStringLiteral("see-through pixel at %1,%2 inside the window").arg(x).arg(y)));
            if (nearLine[x] == 0 && alpha != 0)
                QFAIL(qPrintable(
                    QStringLiteral("painted pixel at %1,%2 outside the window").arg(x).arg(y)));
        }
    }
}

// Each name containing "_D" is paired with its hover twin: "01_0_D_GB" becomes "01_0_U_GB".
// Backgrounds contain no "_D" and get no row.
void SkinResourcesTest::hoverIsLighter_data() {
    QTest::addColumn<QString>("resting");
    QTest::addColumn<QString>("hover");
    for (const QString &name : expectedImages().keys()) {
        const qsizetype look = name.lastIndexOf(QLatin1String("_D"));
        if (look < 0)
            continue;
        QString hover = name;
        // look + 1 is the index of the "D" right after the underscore.
        hover[look + 1] = QLatin1Char('U');
        QTest::addRow("%s", qPrintable(name)) << name << hover;
    }
}

void SkinResourcesTest::hoverIsLighter() {
    QFETCH(QString, resting);
    QFETCH(QString, hover);
    // Brightness is on a 0–255 scale, so the margin of 15 is about 6% of it.
    const double restingBrightness = brightness(render(resting));
    const double hoverBrightness = brightness(render(hover));
    // Clearly lighter: at least 6% of the full scale.
    QVERIFY2(hoverBrightness >= restingBrightness + 15,
             qPrintable(QStringLiteral("resting %1, hover %2")
                            .arg(restingBrightness, 0, 'f', 1)
                            .arg(hoverBrightness, 0, 'f', 1)));
}

// For toggle states, "_0_" is found and the digit after its underscore is set to 1. "BT_01_0_D"
// finds it at index 5 and becomes "BT_01_1_D", which exists. "02_0_D" would become "02_1_D", which
// is absent, so no row is added.
void SkinResourcesTest::variantsDiffer_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const QStringList names = expectedImages().keys();
    for (const QString &name : names) {
        // Simplified twins carry other captions.
        if (names.contains(name + QLatin1String("_GB")))
            QTest::addRow("%s edition", qPrintable(name)) << name << name + QLatin1String("_GB");
        // The two toggle states of a button look different.
        const qsizetype state = name.indexOf(QLatin1String("_0_"));
        if (state >= 0) {
            QString other = name;
            other[state + 1] = QLatin1Char('1');
            if (names.contains(other))
                QTest::addRow("%s state", qPrintable(name)) << name << other;
        }
    }
    QTest::newRow("main backgrounds") << QStringLiteral("1028") << QStringLiteral("2052");
    QTest::newRow("child backgrounds") << QStringLiteral("102_BIG5") << QStringLiteral("102_GB2");
    QTest::newRow("about backgrounds") << QStringLiteral("103_BIG5") << QStringLiteral("103_GB2");
    QTest::newRow("child and about") << QStringLiteral("102_BIG5") << QStringLiteral("103_BIG5");
}

void SkinResourcesTest::variantsDiffer() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    // QImage equality compares pixels, so a single differing pixel passes.
    QVERIFY(render(first) != render(second));
}

void SkinResourcesTest::oneWordForTextMessages_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("otherWords");
    // The Simplified images say 短信 and the Traditional ones 簡訊, as their language files do.
    const QStringList simplified{QStringLiteral("2052"), QStringLiteral("102_GB2"),
                                 QStringLiteral("103_GB2")};
    // Names ending in "_GB" and the three listed backgrounds count as Simplified; every other name
    // counts as Traditional.
    for (const QString &name : expectedImages().keys()) {
        const bool gb = name.endsWith(QLatin1String("_GB")) || simplified.contains(name);
        QTest::addRow("%s", qPrintable(name))
            << name
            << (gb ? QStringList{QStringLiteral("簡訊"), QStringLiteral("简讯")}
                   : QStringList{QStringLiteral("短信"), QStringLiteral("简讯")});
    }
}

void SkinResourcesTest::oneWordForTextMessages() {
    QFETCH(QString, name);
    QFETCH(QStringList, otherWords);
    QFile file(resourcePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is read as UTF-8 so that the words compare as characters, not as bytes.
    const QString svg = QString::fromUtf8(file.readAll());
    for (const QString &word : otherWords)
        QVERIFY2(!svg.contains(word), qPrintable(word));
}

QTEST_MAIN(SkinResourcesTest)
#include "SkinResourcesTest.moc"
