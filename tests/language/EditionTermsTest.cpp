// The Simplified edition speaks with the mainland's words everywhere: every text of its language
// file, every caption, hint and tool tip of its main window and basic data window as they show,
// the captions drawn in its artwork (the tabs of the child windows included, as those windows
// show them), its part of the help pages, the messages built into the program (its Simplified
// string literals) and the service emulator's pages in its edition. Each is read against the
// term table in resources/lang/TERMS.md; the captions are also written in simplified characters
// only. Beside Chinese text the punctuation is full-width: no half-width bracket or hyphen.

#include "Browser.h"
#include "Dialogs.h"
#include "FormYU.h"
#include "HttpChannel.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Skin.h"
#include "StartupSequence.h"
#include "TVBV.h"
#include "ewvv.h"
#include "fw20.h"
#include "r2yx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Term {
    QString simplified; ///< the Simplified edition's word
    QString never;      ///< the Taiwan wording in simplified characters
    QStringList except; ///< longer words holding `never` that the mainland says too
};

// The rows of the table in TERMS.md that name a word never to be used.
QList<Term> readTerms() {
    QList<Term> terms;
    QFile file(QStringLiteral(VOKA_SOURCE_DIR "/resources/lang/TERMS.md"));
    if (!file.open(QIODevice::ReadOnly))
        return terms;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        if (!line.startsWith(u'|'))
            continue;
        const QStringList cells = line.split(u'|');
        if (cells.size() < 5)
            continue;
        const QString never = cells.at(3).trimmed();
        if (never.isEmpty() || never.startsWith(u'-') || never.startsWith(u"never"))
            continue;
        // A cell may name several words, as "预约" or "依群组、依姓名", each with the longer words
        // that may hold it: "资料（除 基本资料）".
        static const QRegularExpression word(u"([^、（]+)(?:（除([^）]*)）)?"_s);
        for (auto it = word.globalMatch(never); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QStringList except;
            for (const QString &e : m.captured(2).split(u'、', Qt::SkipEmptyParts))
                except << e.trimmed();
            terms.append({cells.at(2).trimmed(), m.captured(1).trimmed(), except});
        }
    }
    return terms;
}

// (where, text) pairs.
using Texts = QList<QPair<QString, QString>>;

QString readUtf8(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString plainOfHtml(QString html) {
    static const QRegularExpression tags(u"<[^>]*>"_s);
    html.remove(tags);
    return html.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s);
}

// Each line of text on its own, so a finding names the line it is in.
void addLines(Texts &texts, const QString &where, const QString &text) {
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            texts.append({where, line.trimmed()});
    }
}

QStringList findings(const QList<Term> &terms, const Texts &texts) {
    QStringList found;
    for (const auto &[where, text] : texts) {
        for (const Term &term : terms) {
            QString rest = text;
            for (const QString &allowed : term.except)
                rest.replace(allowed, u"\u3000"_s);
            if (rest.contains(term.never))
                found << u"%1: \"%2\" (say %3): %4"_s.arg(where, term.never, term.simplified,
                                                          text.left(80));
        }
    }
    return found;
}

// Half-width brackets and hyphens beside Chinese characters (a blank between counts as beside):
// Chinese text takes "（）" and a dash "——". "voka-cli" or "(Ctrl+N)" after Latin text are fine,
// and so are the square brackets of a command line's usage ("[选项]").
QStringList halfWidthSlips(const Texts &texts) {
    static const QRegularExpression slip(
        u"\\p{Han} ?[()]|[()] ?\\p{Han}|\\p{Han} ?- |\\p{Han}-\\p{Han}| - ?\\p{Han}"_s);
    QStringList found;
    for (const auto &[where, text] : texts) {
        if (slip.match(text).hasMatch())
            found << u"%1: %2"_s.arg(where, text.left(80));
    }
    return found;
}

// The characters of a text that GB2312, the mainland's set of simplified characters, does not
// hold: a Traditional form (訊, 組, 檔) where the Simplified edition writes its own. A character
// counts as held only when it comes back unchanged from the set, so that no stand-in mapping
// lets a Traditional form through.
QString outsideGb2312(const QString &text) {
    QString found;
    const QList<uint> characters = text.toUcs4();
    for (const uint c : characters) {
        if (c < 0x2E80)
            continue; // Latin letters, digits, punctuation
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        QStringEncoder encoder("GB2312");
        const QByteArray bytes = encoder.encode(one);
        QStringDecoder decoder("GB2312");
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back != one)
            found += one;
    }
    return found;
}

// The captions drawn in one skin image of the compiled resources.
QStringList svgCaptions(const QString &svg) {
    static const QRegularExpression caption(u"<text[^>]*>([^<]*)</text>"_s);
    QStringList captions;
    for (auto match = caption.globalMatch(svg); match.hasNext();)
        captions << plainOfHtml(match.next().captured(1));
    return captions;
}

// The string literals of a C++ source that hold Chinese written in simplified characters only
// (the Simplified edition's messages built into the program), with their line numbers. A literal
// with a Traditional character belongs to the Traditional edition.
Texts simplifiedLiterals(const QString &path, const QString &source) {
    static const QRegularExpression literal(u"\"((?:[^\"\\\\\\n]|\\\\.)*)\""_s);
    static const QRegularExpression han(u"\\p{Han}"_s);
    Texts texts;
    for (auto it = literal.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString text = m.captured(1);
        if (!text.contains(han) || !outsideGb2312(text).isEmpty())
            continue;
        const qsizetype line = source.left(m.capturedStart()).count(u'\n') + 1;
        texts.append({u"%1:%2"_s.arg(path).arg(line), text});
    }
    return texts;
}

// Every image a window's skin buttons show as it opens and, with clicks, after each button is
// clicked in turn (a tab shows its chosen look once clicked).
QStringList shownImages(QWidget *window, bool clicks) {
    QStringList images;
    const auto buttons = window->findChildren<SkinButton *>();
    auto note = [&] {
        for (const SkinButton *button : buttons) {
            if (!images.contains(button->image()))
                images << button->image();
        }
    };
    note();
    for (SkinButton *button : buttons) {
        if (!clicks)
            break;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        note();
    }
    return images;
}

// What a window shows: titles, captions, tool tips, list headers, combo box items.
void collectWidgetTexts(Texts &texts, QWidget *window, const QString &name) {
    texts.append({name + u" title"_s, window->windowTitle()});
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString where = name + u'/' + w->objectName();
        addLines(texts, where + u" tool tip"_s, w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            addLines(texts, where, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            addLines(texts, where, button->text());
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                texts.append({where, combo->itemText(i)});
        }
    }
}

} // namespace

class EditionTermsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void termTableIsRead();
    void languageFile();
    void artwork();
    void helpPages();
    void messagesInTheCode();
    void windows();
    void childWindowTabs();
    void emulatorPages();

private:
    void check(const Texts &texts);
    /// No half-width bracket or hyphen beside Chinese text.
    void checkPunctuation(const Texts &texts);
    /// No Traditional character in the texts.
    void checkCharacters(const Texts &texts);

    QList<Term> m_terms;
    std::unique_ptr<QTemporaryDir> m_home;
};

void EditionTermsTest::initTestCase() {
    m_terms = readTerms();
}

void EditionTermsTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("VOKA_HOME", m_home->path().toUtf8());
    qputenv("VOKA_PUBLIC_HOST", "127.0.0.1:1");
    qputenv("VOKA_PRIVATE_HOST", "127.0.0.3:1");
    resetShared();
    language::clearCache();
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    SharedValues &g = shared();
    StartupSequence::te1(2052);
    g.gResSuffix = u"_GB"_s;
    g.gVW2A = u"NILO-CH"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    g.gUserName = u"王小明"_s;
    g.gUserAdd = u"北京市"_s;
    g.gUserFa = u"小明"_s;
    g.gExchangeDir = m_home->path() + u"/exchange/"_s;
    dialogs::setHandler([](const dialogs::Request &) { return false; });
}

void EditionTermsTest::cleanup() {
    dialogs::setHandler({});
    m_home.reset();
}

void EditionTermsTest::check(const Texts &texts) {
    QVERIFY(!texts.isEmpty());
    const QStringList found = findings(m_terms, texts);
    QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
}

void EditionTermsTest::checkPunctuation(const Texts &texts) {
    const QStringList found = halfWidthSlips(texts);
    QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
}

void EditionTermsTest::checkCharacters(const Texts &texts) {
    QStringList found;
    for (const auto &[where, text] : texts) {
        const QString traditional = outsideGb2312(text);
        if (!traditional.isEmpty())
            found << u"%1: %2 in \"%3\""_s.arg(where, traditional, text.left(80));
    }
    QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
}

void EditionTermsTest::termTableIsRead() {
    // The table names the words of the issue that started it, at least.
    QStringList never;
    for (const Term &term : m_terms)
        never << term.never;
    for (const QString &word : {u"简讯"_s, u"设定"_s, u"联络人"_s, u"汇入"_s, u"档案"_s, u"预约"_s,
                                u"离开本系统"_s, u"储存"_s, u"这笔资料"_s, u"重新整理"_s, u"建立"_s,
                                u"开启"_s, u"回应"_s, u"栏位"_s, u"画面"_s, u"资料"_s})
        QVERIFY2(never.contains(word), qPrintable(word));
    // A word with exceptions is still found outside them.
    const Texts sample{{u"a"_s, u"基本资料已保存"_s}, {u"b"_s, u"其他资料已保存"_s}};
    const QStringList found = findings(m_terms, sample);
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().startsWith(u"b:"_s), qPrintable(found.first()));
    QCOMPARE(halfWidthSlips({{u"ok"_s, u"新增收信人（Ctrl+N）"_s},
                             {u"ok"_s, u"voka-cli send (Ctrl+Enter)"_s},
                             {u"bracket"_s, u"新增收信人 (Ctrl+N)"_s},
                             {u"hyphen"_s, u"voka 短信 - 用户密码"_s}})
                 .size(),
             2);
}

void EditionTermsTest::languageFile() {
    // The file as the program reads it, every section and key.
    QFile file(QStringLiteral(VOKA_PROGRAM_DIR "/voka_font_2052.INI"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(file.readAll());
    Texts texts;
    QString section;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'['))
            section = trimmed;
        else if (!trimmed.startsWith(u';') && trimmed.contains(u'='))
            texts.append({section + u' ' + trimmed.section(u'=', 0, 0), trimmed.section(u'=', 1)});
    }
    check(texts);
    checkPunctuation(texts);
}

void EditionTermsTest::artwork() {
    // Every image of the Simplified edition: the buttons with the "_GB" suffix and the
    // backgrounds by locale and by edition key.
    QDir folder(QStringLiteral(VOKA_SOURCE_DIR "/resources/skin/svg"));
    const QStringList names = folder.entryList(
        {u"*_GB.svg"_s, u"2052.svg"_s, u"102_GB2.svg"_s, u"103_GB2.svg"_s}, QDir::Files);
    QVERIFY(names.size() > 20);
    Texts texts;
    for (const QString &name : names) {
        const QStringList captions = svgCaptions(readUtf8(folder.filePath(name)));
        for (const QString &caption : captions)
            texts.append({name, caption});
    }
    check(texts);
    checkCharacters(texts);

    // Every Traditional image with a caption has its Simplified twin, so no window of the
    // Simplified edition is left with the Traditional words.
    const QStringList all = folder.entryList({u"*.svg"_s}, QDir::Files);
    for (const QString &name : all) {
        if (name.endsWith(u"_GB.svg"_s) || !name.contains(u"_D"_s) ||
            svgCaptions(readUtf8(folder.filePath(name))).isEmpty())
            continue;
        const QString twin = name.chopped(4) + u"_GB.svg"_s;
        QVERIFY2(all.contains(twin), qPrintable(name + u" has no "_s + twin));
    }
}

void EditionTermsTest::helpPages() {
    Texts texts;
    Texts prose; // without the program's own words quoted as code
    static const QRegularExpression code(u"<code>[^<]*</code>"_s);
    for (const char *page : {"HELP.htm", "TOOL.htm"}) {
        const QString name = QString::fromLatin1(page);
        const QString html = readUtf8(QStringLiteral(VOKA_PROGRAM_DIR "/help/") + name);
        // The Simplified part is marked as such, and the page as a whole not as Traditional.
        const qsizetype start = html.indexOf(u"<article id=\"zh-Hans\" lang=\"zh-Hans\""_s);
        QVERIFY2(start >= 0, page);
        QVERIFY2(!html.contains(u"<html lang=\"zh-Hant\""_s), page);
        const qsizetype end = html.indexOf(u"</article>"_s, start);
        const QString part = html.mid(start, end - start);
        addLines(texts, name, plainOfHtml(part));
        addLines(prose, name, plainOfHtml(QString(part).remove(code)));
        // The Traditional interpunct is not the mainland's separator.
        QVERIFY2(!part.contains(u'\u2027'), qPrintable(name + u": \u2027"_s));
    }
    check(texts);
    checkPunctuation(prose);
}

void EditionTermsTest::messagesInTheCode() {
    // Every message built into the program, in every source folder of src/.
    Texts texts;
    const QString root = QStringLiteral(VOKA_SOURCE_DIR "/src");
    QDirIterator it(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        texts += simplifiedLiterals(QDir(root).relativeFilePath(path), readUtf8(path));
        ++files;
    }
    QVERIFY(files > 50);
    // The address book's and the import's own messages are among them.
    const auto has = [&texts](const QString &where) {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&where](const auto &t) { return t.first.startsWith(where); });
    };
    QVERIFY(has(u"windows/contacts/BVYX.cpp:"_s));
    QVERIFY(has(u"core/import/ImportError.cpp:"_s));
    check(texts);
    checkPunctuation(texts);
}

void EditionTermsTest::windows() {
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    Texts texts;
    collectWidgetTexts(texts, form.get(), u"FormYU"_s);
    const RecipientModel *model = form->recipients();
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append({u"Grid1 header"_s, model->headerData(column, Qt::Horizontal).toString()});
    // The hint line shows each control's hint when the mouse is over it.
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        texts.append({u"hint of "_s + w->objectName(), form->labelText(12)});
    }
    // The help pages open at the Simplified part.
    QStringList opened;
    browser::setOpener([&opened](const QString &address) {
        opened << address;
        return true;
    });
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    form->clickImage(15);
    browser::setOpener({});
    QCOMPARE(opened.size(), 2);
    QVERIFY2(opened.at(0).endsWith(u"/help/HELP.htm#zh-Hans"_s), qPrintable(opened.at(0)));
    QVERIFY2(opened.at(1).endsWith(u"/help/TOOL.htm#zh-Hans"_s), qPrintable(opened.at(1)));

    form->clickImage(1);
    QVERIFY(form->profileWindow());
    collectWidgetTexts(texts, form->profileWindow(), u"r2yx"_s);
    check(texts);
    checkPunctuation(texts);

    // No English word stands alone as a caption on the Chinese window.
    static const QRegularExpression latinOnly(u"^[A-Za-z][A-Za-z ]+$"_s);
    for (const char *name : {"Label8", "Label9", "Label11"}) {
        const QString caption = form->findChild<QLabel *>(QString::fromLatin1(name))->text();
        QVERIFY2(!caption.isEmpty() && !latinOnly.match(caption).hasMatch(),
                 qPrintable(QString::fromLatin1(name) + u": "_s + caption));
    }
}

void EditionTermsTest::childWindowTabs() {
    // The windows with tabs, opened in the Simplified edition, show the tab images of that
    // edition on either tab, and every caption drawn on them is in its words and characters.
    // The main window's buttons are read as they stand (their clicks open other windows).
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    QStringList images = shownImages(form.get(), false);
    {
        auto phrases = std::make_unique<ewvv>();
        phrases->Form_Load();
        images << shownImages(phrases.get(), true);
    }
    {
        auto picker = std::make_unique<TVBV>(form->recipients());
        images << shownImages(picker.get(), true);
    }
    {
        auto import = std::make_unique<fw20>(form->recipients());
        images << shownImages(import.get(), true);
    }
    Texts texts;
    for (const QString &name : std::as_const(images)) {
        QVERIFY2(name.endsWith(u"_GB"_s), qPrintable(name));
        QVERIFY2(skin::exists(name), qPrintable(name));
        QFile file(u":/skin/"_s + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList captions = svgCaptions(QString::fromUtf8(file.readAll()));
        for (const QString &caption : captions)
            texts.append({name, caption});
    }
    for (const char *tab :
         {"18_0", "18_1", "19_0", "19_1", "BT_01_0", "BT_01_1", "BT_02_0", "BT_02_1", "BT_03_0",
          "BT_03_1", "FW_01_0", "FW_01_1", "FW_02_0", "FW_02_1"}) {
        const bool seen = std::any_of(images.cbegin(), images.cend(), [tab](const QString &name) {
            return name.startsWith(QLatin1String(tab) + u'_');
        });
        QVERIFY2(seen, tab);
    }
    check(texts);
    checkCharacters(texts);
}

void EditionTermsTest::emulatorPages() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    HttpChannel channel;
    const QByteArray base = "http://" + service.address().toLatin1();
    const QByteArray identity = "VPN=&VW2A=NILO-CH&rvg2c=1&YHY=TERMS0000001&DC2A=1&sms_mv=GB2";
    // A message sent first, so the sent and scheduled lists have rows to show.
    const HttpReply sent = channel.get(base + "/STANDARD/SMS.ASP?VW2A=NILO-CH&rvg2c=1&YHY="
                                              "TERMS0000001&DC2A=1&MOVETEL=0912345678&NAME=A&"
                                              "BF=&SB=Hello&sms_mv=GB2");
    Q_UNUSED(sent);
    Texts texts;
    QStringDecoder gbk("GBK");
    for (const char *path : {"/11v/INDEX.asp?", "/STANDARD/TVRVRE_C.ASP?",
                             "/STANDARD/TVRVRE_A.ASP?", "/STANDARD/MTMK.asp?"}) {
        const HttpReply reply = channel.get(base + path + identity);
        QVERIFY2(reply.ok, qPrintable(QString::fromLatin1(path) + u": "_s + reply.error));
        addLines(texts, QString::fromLatin1(path), plainOfHtml(gbk.decode(reply.body)));
    }
    check(texts);
}

QTEST_MAIN(EditionTermsTest)
#include "EditionTermsTest.moc"
