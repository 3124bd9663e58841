/*
 * Handles `phrases`, which lists the custom phrases of the local store, adds one, or lists the
 * service's public phrases or categories. run checks that the arguments take one of three shapes,
 * starts the context, loads the section's texts into m_text, and only then passes control to list,
 * add or publicPhrases, whose error messages all index m_text. Each output line is a category and
 * a text, both passed through field and joined by a tab.
 */
#include "PhrasesCommand.h"

#include "Command.h"
#include "Context.h"
#include "LanguageFile.h"
#include "PhraseStore.h"
#include "PublicPhrases.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Texts of section "ewvv" beyond the window's captions.
constexpr int kLastText = 30;
// Keys of m_text used by the error paths below; keys 16 to 19 and 22 are used as plain numbers,
// and kPublicFailed equals kLastText.
constexpr int kNotInCodePage = 27;
constexpr int kDatabaseUnusable = 28;
constexpr int kDatabaseFailed = 29;
constexpr int kPublicFailed = 30;

} // namespace

// Escapes the backslash itself as well as tab, CR and LF, so the output can be read back without
// ambiguity: a real tab becomes \t, while a backslash followed by the letter t becomes \\t. Every
// other character is copied unchanged. The send dry run uses it too.
QString field(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += u"\\\\"_s;
            break;
        case '\t':
            out += u"\\t"_s;
            break;
        case '\r':
            out += u"\\r"_s;
            break;
        case '\n':
            out += u"\\n"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

int PhrasesCommand::run(const QStringList &arguments) {
    const QCommandLineOption category(u"category"_s, say(u"類別。"_s, u"类别。"_s), u"NAME"_s);
    const QCommandLineOption categories(u"categories"_s, say(u"public：列出類別，而不是訊息。"_s,
                                                             u"public：列出类别，而不是短信。"_s));
    const Usage usage{
        u"phrases"_s,
        u"[add TEXT | public]"_s,
        say(u"罐頭訊息：每則一行，類別<TAB>訊息；文字中的反斜線、定位字元與換行寫成 \\\\、\\t、"
            "\\r 與 \\n。\n"
            "  voka-cli phrases [--category NAME]          自訂訊息（某一類別的）\n"
            "  voka-cli phrases add --category NAME TEXT   新增自訂訊息；沒有這個類別時會建立。"
            "標點會像罐頭訊息視窗一樣換成全形。\n"
            "  voka-cli phrases public [--category NAME]   簡訊服務某一類別的公用訊息，"
            "或服務建議的類別的\n"
            "  voka-cli phrases public --categories        簡訊服務的公用類別"_s,
            u"常用短信：每条一行，类别<TAB>短信；文字中的反斜杠、制表符与换行写成 \\\\、\\t、"
            "\\r 与 \\n。\n"
            "  voka-cli phrases [--category NAME]          自定义短信（某一类别的）\n"
            "  voka-cli phrases add --category NAME TEXT   新增自定义短信；没有这个类别时会创建。"
            "标点会像常用短信窗口一样换成全角。\n"
            "  voka-cli phrases public [--category NAME]   短信服务某一类别的公用短信，"
            "或服务推荐的类别的\n"
            "  voka-cli phrases public --categories        短信服务的公用类别"_s),
        {category, categories}};
    QCommandLineParser parser;
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    // Three shapes are accepted: no subcommand, with an optional --category but without
    // --categories; add, with exactly one TEXT and --category but without --categories; public,
    // with no further words and not both options. For example, "phrases add hi" without --category
    // is refused.
    const bool wellFormed = (command.isEmpty() && !parser.isSet(categories)) ||
                            (command == u"add" && words.size() == 2 && parser.isSet(category) &&
                             !parser.isSet(categories)) ||
                            (command == u"public" && words.size() == 1 &&
                             !(parser.isSet(category) && parser.isSet(categories)));
    if (!wellFormed)
        return usageError(usage.command,
                          say(u"phrases 不接受這些參數"_s, u"phrases 不接受这些参数"_s));

    Context context;
    if (!context.startUp())
        return Refused;
    // Loaded before dispatch, because every subcommand reports its failures through these texts.
    m_text = language::uvag(u"ewvv"_s, kLastText);
    if (command == u"add")
        return add(parser.value(category), words.at(1));
    if (command == u"public") {
        // Only the public branch needs the network; list and add only open the local store.
        context.chooseNetwork();
        return publicPhrases(parser.value(category), parser.isSet(categories));
    }
    // Without --category a null string is passed, and list takes that to mean every category.
    return list(parser.isSet(category) ? parser.value(category) : QString());
}

// Opens the edition's store and reads all categories. When a name is given, it is first resolved
// to a key, and the category record is then picked from the full list by that key, so the printed
// name is the stored one. A failed phrase read stops with Refused, possibly after earlier lines
// have already been printed.
int PhrasesCommand::list(const QString &category) {
    phrases::PhraseStore store(shared().gEdition);
    if (!store.open()) {
        error(m_text.value(kDatabaseUnusable).arg(store.path(), store.error()));
        return Refused;
    }
    const auto all = store.categories();
    if (!all) {
        error(m_text.value(kDatabaseFailed).arg(store.error()));
        return Refused;
    }
    QList<phrases::Category> wanted;
    if (category.isNull()) {
        wanted = *all;
    } else {
        const std::optional<qint64> key = store.findCategory(category);
        if (!key) {
            error(say(u"沒有「%1」這個自訂類別"_s, u"没有“%1”这个自定义类别"_s).arg(category));
            return Refused;
        }
        for (const phrases::Category &c : *all) {
            if (c.key == *key)
                wanted.append(c);
        }
    }
    for (const phrases::Category &c : wanted) {
        const auto texts = store.phrasesOf(c.key);
        if (!texts) {
            error(m_text.value(kDatabaseFailed).arg(store.error()));
            return Refused;
        }
        // Each phrase gets its own line, with the category name repeated in front of it.
        for (const phrases::Phrase &p : *texts)
            out(field(c.name) + u'\t' + field(p.text));
    }
    return Done;
}

int PhrasesCommand::add(const QString &category, const QString &text) {
    phrases::PhraseStore store(shared().gEdition);
    if (!store.open()) {
        error(m_text.value(kDatabaseUnusable).arg(store.path(), store.error()));
        return Refused;
    }
    // Every refusal other than None ends in Refused. Only NotInCodePage and the three
    // database-like cases carry outcome.detail into the message.
    const phrases::Outcome outcome = store.addTypedPhraseTo(category, text);
    using phrases::Refusal;
    switch (outcome.refusal) {
    case Refusal::None:
        return Done;
    case Refusal::EmptyName:
        error(m_text.value(16));
        break;
    case Refusal::NameExists:
        error(m_text.value(17));
        break;
    case Refusal::EmptyPhrase:
        error(m_text.value(18));
        break;
    case Refusal::PhraseExists:
        error(m_text.value(19));
        break;
    case Refusal::NotInCodePage:
        error(m_text.value(kNotInCodePage).arg(outcome.detail));
        break;
    case Refusal::NoSuchCategory:
    case Refusal::NoSuchPhrase:
    case Refusal::Database:
        error(m_text.value(kDatabaseFailed).arg(outcome.detail));
        break;
    }
    return Refused;
}

int PhrasesCommand::publicPhrases(const QString &category, bool categoriesOnly) {
    const SharedValues &g = shared();
    // The address is checked before any request is made, so an unusable setting fails without
    // touching the network.
    if (!phrases::serverAddressUsable(g.gServerAddr)) {
        error(m_text.value(22));
        return Refused;
    }
    HttpChannel channel;
    phrases::PublicPhrases service(channel, g.gServerAddr, g.gEdition);
    // Formats a failed reply as "errorNumber:error" inside the service-failure text.
    const auto failed = [this](const HttpReply &failure) {
        error(m_text.value(kPublicFailed)
                  .arg(QString::number(failure.errorNumber) + u':' + failure.error));
        return Refused;
    };
    QString name = category;
    // The category list is also fetched when no category was named, because the suggested category
    // must be matched against that list to get a name.
    if (categoriesOnly || category.isEmpty()) {
        const phrases::PublicReply list = service.categories();
        if (!list.ok)
            return failed(list.failure);
        if (categoriesOnly) {
            for (const QString &c : list.items)
                out(field(c));
            return Done;
        }
        const phrases::PublicReply suggested = service.defaultCategory();
        if (!suggested.ok)
            return failed(suggested.failure);
        // A negative index produces no lines at all and still returns Done.
        const int index = phrases::defaultIndex(list.items, suggested.text);
        if (index < 0)
            return Done; // the service lists no category
        name = list.items.at(index);
    }
    const phrases::PublicReply phrases = service.phrases(name);
    if (!phrases.ok)
        return failed(phrases.failure);
    for (const QString &p : phrases.items)
        out(field(text::trimBlanks(name)) + u'\t' + field(p));
    return Done;
}

} // namespace cli
