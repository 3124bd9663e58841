/*
 * Entry point of voka-cli. It takes the second argument as the command, rewrites "help COMMAND"
 * into "COMMAND --help", and passes the rest, with the command's name first, to that command's
 * run, returning its status. Top-level help and the version are printed here. Anything else
 * becomes a usage error naming what was not understood.
 */
#include "Cli.h"

#include "Command.h"
#include "ContactsCommand.h"
#include "Context.h"
#include "ImportCommand.h"
#include "OutboxCommand.h"
#include "PhrasesCommand.h"
#include "SendCommand.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The top-level help in both editions; say picks one from the locale.
QString usage() {
    return say(u"用法：voka-cli 命令 [選項]\n"
               "不開視窗的 voka 簡訊程式，使用同一資料夾中 voka 的設定、基本資料與資料庫。\n"
               "\n"
               "命令：\n"
               "  send      發送簡訊給收訊人（voka-cli send --help）\n"
               "  outbox    未完成的批次：列出、show、resume、discard（voka-cli outbox --help）\n"
               "  balance   向簡訊服務查詢剩餘通數\n"
               "  phrases   自訂與公用罐頭訊息：列出、add、public（voka-cli phrases --help）\n"
               "  contacts  通訊錄的聯絡人：add、list、delete、pick、import、export"
               "（voka-cli contacts --help）\n"
               "  groups    通訊錄的群組：列出、add、rename、delete（voka-cli groups --help）\n"
               "  import    列出文字檔、Excel 或通訊錄檔案中的收訊人（voka-cli import --help）\n"
               "  help      一個命令的說明（voka-cli help send）\n"
               "\n"
               "選項：\n"
               "  -h, --help     顯示這份說明。\n"
               "  -v, --version  顯示版本。\n"
               "\n"
               "結束狀態：0 完成，1 被檢查拒絕，2 用法錯誤，3 中途停止。\n"_s,
               u"用法：voka-cli 命令 [选项]\n"
               "不打开窗口的 voka 短信程序，使用同一文件夹中 voka 的设置、基本资料与数据库。\n"
               "\n"
               "命令：\n"
               "  send      给收信人发送短信（voka-cli send --help）\n"
               "  outbox    未完成的批次：列出、show、resume、discard（voka-cli outbox --help）\n"
               "  balance   向短信服务查询剩余条数\n"
               "  phrases   自定义与公用常用短信：列出、add、public（voka-cli phrases --help）\n"
               "  contacts  通讯录的联系人：add、list、delete、pick、import、export"
               "（voka-cli contacts --help）\n"
               "  groups    通讯录的群组：列出、add、rename、delete（voka-cli groups --help）\n"
               "  import    列出文本文件、Excel 或通讯录文件中的收信人（voka-cli import --help）\n"
               "  help      一个命令的说明（voka-cli help send）\n"
               "\n"
               "选项：\n"
               "  -h, --help     显示本说明。\n"
               "  -v, --version  显示版本。\n"
               "\n"
               "退出状态：0 完成，1 被检查拒绝，2 用法错误，3 中途停止。\n"_s);
}

} // namespace

int run(const QStringList &arguments) {
    // value(1) is "" when no command was given, which leads to the "no command" error below.
    QString command = arguments.value(1);
    QStringList rest = arguments.mid(2);
    // "voka-cli help send" is "voka-cli send --help".
    if (command == u"help" && !rest.isEmpty()) {
        command = rest.first();
        rest = {u"--help"_s};
    }
    // A command sees its own name where a program's would stand.
    rest.prepend(command);
    // Each command gets a fresh object, and its parser sees rest, such as ["send", "--help"].
    if (command == u"send")
        return SendCommand().run(rest);
    if (command == u"outbox")
        return OutboxCommand().run(rest);
    if (command == u"import")
        return ImportCommand().run(rest);
    if (command == u"balance")
        return BalanceCommand().run(rest);
    if (command == u"phrases")
        return PhrasesCommand().run(rest);
    if (command == u"contacts")
        return ContactsCommand().run(rest);
    if (command == u"groups")
        return GroupsCommand().run(rest);
    // A plain "help" with nothing after it reaches here, because only "help X" was rewritten
    // above.
    if (command == u"--help" || command == u"-h" || command == u"help") {
        // Written whole to stdout in UTF-8, as parseArguments does for a command's help.
        std::fputs(usage().toUtf8().constData(), stdout);
        return Done;
    }
    if (command == u"--version" || command == u"-v") {
        out(u"voka-cli %1.%2.%3"_s.arg(VOKA_VERSION_MAJOR)
                .arg(VOKA_VERSION_MINOR)
                .arg(VOKA_VERSION_PATCH));
        return Done;
    }
    // An empty command and one starting with '-' get their own wording before the unknown-command
    // message. For example, "voka-cli help bogus" becomes command "bogus" and ends at the last
    // line.
    if (command.isEmpty())
        return usageError({}, say(u"沒有指定命令"_s, u"没有指定命令"_s));
    if (command.startsWith(u'-'))
        return usageError({}, say(u"沒有 %1 這個選項"_s, u"没有 %1 这个选项"_s).arg(command));
    return usageError({}, say(u"沒有「%1」這個命令"_s, u"没有“%1”这个命令"_s).arg(command));
}

} // namespace cli
