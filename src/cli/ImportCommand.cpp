/*
 * Implements the import command. It checks that exactly one file of a known kind is named and that
 * the sheet and column options come only with a workbook. It then sets the edition without the
 * rest of start-up and hands the file to import::importFile. Recipients go to stdout as CSV lines.
 * Read failures, a code-page warning for text files and the count of rows without a number go to
 * stderr.
 */
#include "ImportCommand.h"

#include "CodePageCheck.h"
#include "Command.h"
#include "Context.h"
#include "FileImport.h"
#include "LanguageFile.h"
#include "SharedValues.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace cli {

int ImportCommand::run(const QStringList &arguments) {
    const QCommandLineOption sheet(
        u"sheet"_s,
        say(u"要讀取的工作表（預設為第一個）。"_s, u"要读取的工作表（默认为第一个）。"_s),
        u"NAME"_s);
    const QCommandLineOption number(u"number-column"_s,
                                    say(u"行動電話號碼的欄（預設依欄名選擇，與匯入視窗相同）。"_s,
                                        u"手机号码的列（默认按列名选择，与导入窗口相同）。"_s),
                                    u"NAME"_s);
    const QCommandLineOption name(
        u"name-column"_s, say(u"姓名的欄（預設依欄名選擇）。"_s, u"姓名的列（默认按列名选择）。"_s),
        u"NAME"_s);
    const Usage usage{
        u"import"_s,
        u"FILE"_s,
        say(u"列出從 FILE 匯入時會加入名單的收訊人，每人一行「號碼,姓名」（CSV，UTF-8）。"
            "FILE 可以是文字檔（.txt）、活頁簿（.xls、.xlsx、.csv）或通訊錄檔案（.vcf）。"
            "文字檔除非是 UTF-8，否則以版本的字碼讀取。\n"
            "結束狀態：0 完成，1 檔案無法讀取，2 用法錯誤。"_s,
            u"列出从 FILE 导入时会加入名单的收信人，每人一行“号码,姓名”（CSV，UTF-8）。"
            "FILE 可以是文本文件（.txt）、工作簿（.xls、.xlsx、.csv）或通讯录文件（.vcf）。"
            "文本文件除非是 UTF-8，否则按版本的编码读取。\n"
            "退出状态：0 完成，1 文件无法读取，2 用法错误。"_s),
        {sheet, number, name},
        {{u"FILE"_s, say(u"要匯入的檔案。"_s, u"要导入的文件。"_s)}}};
    QCommandLineParser parser;
    // A set status means the arguments were already handled, and that status becomes the exit
    // code.
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    const QStringList files = parser.positionalArguments();
    // Both no file and two or more files are usage errors.
    if (files.size() != 1)
        return usageError(usage.command, say(u"import 需要一個 FILE"_s, u"import 需要一个 FILE"_s));
    const QString path = files.first();
    // Files of an unknown kind stop here, before the edition is chosen or anything is read.
    if (import::kindOf(path) == import::FileKind::Unknown)
        return usageError(usage.command,
                          say(u"%1：匯入不讀這種檔案（.txt、.xls、.xlsx、.csv、.vcf）"_s,
                              u"%1：导入不读这种文件（.txt、.xls、.xlsx、.csv、.vcf）"_s)
                              .arg(path));
    // A workbook option given with any other kind of file is refused rather than ignored.
    if (import::kindOf(path) != import::FileKind::Workbook &&
        (parser.isSet(sheet) || parser.isSet(number) || parser.isSet(name)))
        return usageError(usage.command, say(u"--sheet 與欄的選項只用於活頁簿"_s,
                                             u"--sheet 与列的选项只用于工作簿"_s));

    // The edition stored in shared() by this call is what importFile and the code-page check are
    // given.
    Context::chooseEdition();
    const QStringList texts = language::uvag(u"FW20"_s, 22);

    import::ImportError failure;
    qsizetype withoutNumber = 0;
    // Options that were not given pass the parser's empty value. withoutNumber receives the count
    // of rows that had no mobile number.
    const auto rows = import::importFile(
        path, shared().gEdition, {parser.value(sheet), parser.value(number), parser.value(name)},
        texts, &failure, &withoutNumber);
    // A failed import prints the error's message on one stderr line, with newlines turned into
    // spaces, and exits with Refused.
    if (!rows) {
        error(failure.message(shared().gEdition).replace(u'\n', u' '));
        return Refused;
    }
    // A text file in the other edition's code page reads without an error, its names wrong:
    // said on stderr, as the window says it in a message box.
    if (import::kindOf(path) == import::FileKind::Text &&
        import::fileSeemsOtherCodePage(path, shared().gEdition))
        error(import::otherCodePageMessage(path, shared().gEdition).replace(u'\n', u' '));
    // Rows are printed in the order importFile returns them.
    for (const import::Recipient &r : *rows)
        out(import::csvLine(r));
    // The summary goes beside the rows, so they stay plain CSV.
    if (withoutNumber > 0)
        error(say(u"%1：有 %2 行沒有行動電話號碼"_s, u"%1：有 %2 行没有手机号码"_s)
                  .arg(path)
                  .arg(withoutNumber));
    // The command finishes with Done even when no rows were printed or some rows had no number.
    return Done;
}

} // namespace cli
