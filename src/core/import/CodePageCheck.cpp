/*
 * Checks whether a text file's opening bytes look like Big5 when the Simplified edition would read
 * them as GBK, and builds the warning for such a file. seemsOtherCodePage() rules out other
 * editions, byte-order marks and valid UTF-8, then counts the high-byte pairs and those unlikely
 * in Simplified text. fileSeemsOtherCodePage() passes it up to codePageSampleSize bytes from the
 * file.
 */
#include "CodePageCheck.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace import {

namespace {

bool isUtf8(QByteArrayView bytes) {
    // Kept state: a character cut at the sample's end waits for more bytes, and is no error.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes); // decode() only decodes once taken as text
    return !utf8.hasError();
}

} // namespace

bool seemsOtherCodePage(QByteArrayView start, const QString &edition) {
    if (edition != u"GB2" || start.startsWith("\xEF\xBB\xBF") || start.startsWith("\xFF\xFE") ||
        start.startsWith("\xFE\xFF") || isUtf8(start))
        return false;
    qsizetype pairs = 0;
    qsizetype unlikely = 0;
    // An ASCII byte steps one; a byte of 0x80 or more is taken with the next byte as one pair, and
    // a lone high byte at the end is not counted.
    for (qsizetype i = 0; i + 1 < start.size();) {
        const auto lead = uchar(start[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto trail = uchar(start[i + 1]);
        ++pairs;
        if (trail < 0xA1 || (lead >= 0xA4 && lead <= 0xAF))
            ++unlikely;
        i += 2;
    }
    // For example, 10 pairs with 2 unlikely gives true (2 >= 2, 10 >= 10), but 11 pairs with 2
    // unlikely gives false (10 < 11).
    return unlikely >= 2 && unlikely * 5 >= pairs;
}

bool fileSeemsOtherCodePage(const QString &path, const QString &edition) {
    if (edition != u"GB2")
        return false;
    QFile file(path);
    // A file that cannot be opened gives no warning.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return seemsOtherCodePage(file.read(codePageSampleSize), edition);
}

QString otherCodePageMessage(const QString &path, const QString &edition) {
    const QString file = QDir::toNativeSeparators(path);
    if (edition == u"GB2")
        return u"这个文件似乎不是简体中文版使用的 GBK 编码（可能是繁体中文的 Big5 编码），"
               "姓名会显示为乱码。请在文本编辑器中将文件另存为 GBK 或 UTF-8 编码后再选择：\n%1"_s
                   .arg(file);
    return u"這個檔案似乎不是繁體中文版使用的 Big5 編碼，姓名會顯示為亂碼。"
           "請在文字編輯器中將檔案另存為 Big5 或 UTF-8 編碼後再選擇：\n%1"_s.arg(file);
}

} // namespace import
