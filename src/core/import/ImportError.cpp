/*
 * Builds the one message a user sees for an import error, with the file's path in the platform's
 * own separators on a line of its own. The text is Simplified Chinese for the "GB2" edition and
 * Traditional Chinese for any other edition.
 */
#include "ImportError.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace import {

QString ImportError::message(const QString &edition) const {
    const bool gb = edition == u"GB2";
    const QString file = QDir::toNativeSeparators(path);
    // Every listed kind returns from its own case, and the final return only covers a kind value
    // outside the enum; None gives an empty text.
    switch (kind) {
    case None:
        return {};
    case Missing:
        return (gb ? u"无法打开文件：\n%1"_s : u"無法開啟檔案：\n%1"_s).arg(file);
    case Unreadable:
        return (gb ? u"读取文件时发生错误：\n%1"_s : u"讀取檔案時發生錯誤：\n%1"_s).arg(file);
    case NotText:
        return (gb ? u"这不是文本文件：\n%1"_s : u"這不是文字檔案：\n%1"_s).arg(file);
    case NotWorkbook:
        return (gb ? u"文件内容与其类型不符，无法读取：\n%1"_s
                   : u"檔案內容與其類型不符，無法讀取：\n%1"_s)
            .arg(file);
    case Encrypted:
        return (gb ? u"文件已加密或设有密码，请先在原程序中取消密码：\n%1"_s
                   : u"檔案已加密或設有密碼，請先在原程式中取消密碼：\n%1"_s)
            .arg(file);
    case Damaged:
        return (gb ? u"文件已损坏或不完整：\n%1"_s : u"檔案已損毀或不完整：\n%1"_s).arg(file);
    case TooLarge:
        return (gb ? u"文件过大，无法读取：\n%1"_s : u"檔案過大，無法讀取：\n%1"_s).arg(file);
    case CellTooLong:
        // The 32767 here is the same limit as CsvSplitter::maxField, whose overrun readCsv reports
        // as CellTooLong.
        return (gb ? u"文件中有超过 32767 个字符的单元格，无法读取：\n%1"_s
                   : u"檔案中有超過 32767 個字元的儲存格，無法讀取：\n%1"_s)
            .arg(file);
    case NoSuchSheet:
        // arg(file, detail) fills %1 with the path and %2 with the name, although the sheet name
        // comes first in the text.
        return (gb ? u"文件中没有工作表“%2”：\n%1"_s : u"檔案中沒有工作表「%2」：\n%1"_s)
            .arg(file, detail);
    case NoSuchColumn:
        // An empty detail comes from the automatic choice finding no number column; otherwise the
        // text names the column that was asked for.
        if (detail.isEmpty())
            return (gb ? u"工作表中找不到手机号码列：\n%1"_s
                       : u"工作表中找不到行動電話欄位：\n%1"_s)
                .arg(file);
        return (gb ? u"工作表中没有字段“%2”：\n%1"_s : u"工作表中沒有欄位「%2」：\n%1"_s)
            .arg(file, detail);
    case Cancelled:
        return (gb ? u"已取消读取：\n%1"_s : u"已取消讀取：\n%1"_s).arg(file);
    }
    return {};
}

} // namespace import
