// Pictures of the import window (text mode, Excel mode with a preview) and the contacts window
// in both editions, the contacts window also with the keyboard in its list, for
// scripts/screenshots: import_screenshots OUTPUT_FOLDER.

#include "ImportFixtures.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "StartupSequence.h"
#include "fw20.h"
#include "outlookform.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Spins a local event loop for 1.2 seconds before grabbing, so queued updates reach the window
// first; prints the outcome either way and returns whether the PNG was written.
bool save(QWidget &window, const QString &path) {
    // The folder list fills in on a thread of its own.
    QEventLoop wait;
    QTimer::singleShot(1200, &wait, &QEventLoop::quit);
    wait.exec();
    const bool ok = window.grab().save(path);
    std::printf("%s: %s\n", ok ? "screenshot" : "failed", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Exit code 2 marks a usage error, apart from 1 for a failed picture.
    if (argc < 2) {
        std::fputs("usage: import_screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A fresh home folder for VOKA_HOME, so no stored choices carry in; both temporary folders are
    // removed when main returns.
    QTemporaryDir home;
    QTemporaryDir files;
    qputenv("VOKA_HOME", home.path().toUtf8());
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    bool ok = true;
    // One pass per locale; 2052 picks the gb texts below, and each pass saves its pictures under
    // its own edition name.
    for (const int locale : {1028, 2052}) {
        // Shared values and cached language texts are cleared first, so the second pass does not
        // keep the first edition's.
        resetShared();
        language::clearCache();
        StartupSequence::te1(locale);
        shared().gVW2A = u"K"_s;
        const bool gb = locale == 2052;
        const QString edition = shared().gEdition;
        const QString folder = files.filePath(edition);
        QDir().mkpath(folder);
        const QString names[] = {gb ? u"陈大文"_s : u"陳大文"_s, gb ? u"李小明"_s : u"李小明"_s,
                                 gb ? u"王美玲"_s : u"王美玲"_s, gb ? u"张家豪"_s : u"張家豪"_s};
        QString text;
        // Sixteen lines cycling the four names, e.g. i = 1 gives the number 09 + 12346111 =
        // "0912346111".
        for (int i = 0; i < 16; ++i)
            text += names[i % 4] + u" 09%1\r\n"_s.arg(12345000 + i * 1111);
        fixtures::writeFile(folder + u"/customers.txt"_s, text.toUtf8());
        fixtures::writeFile(folder + u"/notes.txt"_s, "x");
        QList<QList<QVariant>> rows{{gb ? u"姓名"_s : u"姓名"_s, gb ? u"手机号码"_s : u"行動電話"_s,
                                     gb ? u"城市"_s : u"城市"_s}};
        // Forty rows under the header row, numbers stored as doubles, e.g. i = 2 gives 912000074.
        for (int i = 0; i < 40; ++i)
            rows.append({names[i % 4], 912000000.0 + i * 37, gb ? u"上海"_s : u"台北"_s});
        fixtures::writeXlsx(folder + u"/customers.xlsx"_s,
                            {{gb ? u"客户"_s : u"客戶"_s, rows}, {u"Sheet2"_s, {{u"x"_s}}}});
        QByteArray cards;
        // Nine cards, each name with its index appended; i = 1 gives the number "09" + 22004321.
        for (int i = 0; i < 9; ++i)
            cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + names[i % 4].toUtf8() +
                     QByteArray::number(i) + "\r\nTEL;TYPE=CELL:09" +
                     QByteArray::number(22000000 + i * 4321) + "\r\nEND:VCARD\r\n";
        fixtures::writeFile(folder + u"/contacts.vcf"_s, cards);

        // One model serves both windows; each window is deleted before the next is made.
        RecipientModel model;
        {
            auto *w = new fw20(&model);
            w->show();
            w->Image1_Click();
            w->showFolder(folder);
            w->chooseFile(u"customers.txt"_s);
            // save runs before the && so every picture is still attempted after an earlier
            // failure.
            ok = save(*w, out + u"/fw20_text_"_s + edition + u".png"_s) && ok;
            w->Image2_Click();
            w->chooseFile(u"customers.xlsx"_s);
            w->chooseSheet(gb ? u"客户"_s : u"客戶"_s);
            w->Command1_Click();
            ok = save(*w, out + u"/fw20_excel_"_s + edition + u".png"_s) && ok;
            delete w;
        }
        {
            auto *w = new outlookform(&model);
            w->show();
            w->FindContactE(folder + u"/contacts.vcf"_s);
            // Toggles the marks of rows 2 and 3, so the picture shows marked and unmarked rows.
            w->Grid1_Click(2);
            w->Grid1_Click(3);
            ok = save(*w, out + u"/outlookform_"_s + edition + u".png"_s) && ok;
            // The keyboard in the list: Tab from the file button, down two rows, Space.
            w->activateWindow();
            w->fileButton()->setFocus();
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                                key == Qt::Key_Space ? u" "_s : QString());
                // Each key goes to whatever widget holds the focus now, so Tab moves the later
                // keys from the file button onward.
                QApplication::sendEvent(QApplication::focusWidget(), &press);
            }
            ok = save(*w, out + u"/outlookform_"_s + edition + u"_keyboard.png"_s) && ok;
            delete w;
        }
    }
    // Returns 0 only if every picture of both passes was saved.
    return ok ? 0 : 1;
}
