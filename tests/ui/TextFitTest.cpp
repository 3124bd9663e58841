/*
 * Checks textfit::padPastWidth against oneAtATime, a reference that appends blanks one by one.
 * Each data row is checked at its own width and at every width from eight below to eight above it.
 * The rows cover empty text, text already wider than the width, a width equal to the text's own
 * advance, a length cap reached before the width, text already at or past the cap, and a zero
 * width.
 */
#include "TextFit.h"

#include <QFont>
#include <QTest>

using namespace Qt::StringLiterals;

// Padding a text with blanks past a width gives what adding one blank at a time would.
class TextFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameAsOneBlankAtATime_data();
    void sameAsOneBlankAtATime();
};

namespace {

// Stops once the advance exceeds width or the size reaches maxLength. For example, with width
// equal to the advance of "abc", the <= test passes once and the result is "abc " with one blank
// added.
QString oneAtATime(QString text, const QFontMetrics &metrics, int width, qsizetype maxLength) {
    while (metrics.horizontalAdvance(text) <= width && text.size() < maxLength)
        text += u' ';
    return text;
}

} // namespace

void TextFitTest::sameAsOneBlankAtATime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maxLength");
    const QString notice = u"\u6B61\u8FCE\u4F7F\u7528\u7C21\u8A0A\u767C\u9001\u7CFB\u7D71 voka"_s;
    QTest::newRow("notice in a strip") << notice << 12 << 330 << 2000;
    QTest::newRow("large font") << notice << 23 << 330 << 2000;
    QTest::newRow("tiny font, wide strip") << notice << 6 << 1500 << 2000;
    QTest::newRow("empty text") << QString() << 12 << 330 << 2000;
    QTest::newRow("already wider") << notice << 12 << 40 << 2000;
    QTest::newRow("exactly as wide") << u"abc"_s << 12 << -1 << 2000; // width set from the text
    QTest::newRow("length cap first") << notice << 12 << 5000 << 40;
    QTest::newRow("already at the cap") << notice << 12 << 330 << 12;
    QTest::newRow("over the cap") << notice << 12 << 330 << 3;
    QTest::newRow("no width") << notice << 12 << 0 << 2000;
}

void TextFitTest::sameAsOneBlankAtATime() {
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(int, width);
    QFETCH(int, maxLength);
    QFont font;
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    // The value -1 marks the row whose width is the text's own advance, so oneAtATime's first test
    // lands exactly on its <= edge.
    if (width < 0)
        width = metrics.horizontalAdvance(text);
    const QString expected = oneAtATime(text, metrics, width, maxLength);
    QCOMPARE(textfit::padPastWidth(text, metrics, width, maxLength), expected);
    // Every width around the answer's edge, where rounding decides.
    for (int w = width - 8; w <= width + 8; ++w)
        QCOMPARE(textfit::padPastWidth(text, metrics, w, maxLength),
                 oneAtATime(text, metrics, w, maxLength));
}

QTEST_MAIN(TextFitTest)
#include "TextFitTest.moc"
