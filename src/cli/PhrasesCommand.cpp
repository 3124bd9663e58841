#include "PhrasesCommand.h"

#include "Context.h"
#include "LanguageFile.h"
#include "PhraseStore.h"
#include "PublicPhrases.h"
#include "Punctuation.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Texts of section "ewvv" beyond the window's captions.
constexpr int kLastText = 30;
constexpr int kNotInCodePage = 27;
constexpr int kDatabaseUnusable = 28;
constexpr int kDatabaseFailed = 29;
constexpr int kPublicFailed = 30;

} // namespace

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
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The phrase library: one line a phrase, category<TAB>phrase, with backslash, tab and "
        "line breaks inside a text written as \\\\, \\t, \\r and \\n.\n"
        "  voka-cli phrases [--category NAME]          the custom phrases (of one category)\n"
        "  voka-cli phrases add --category NAME TEXT   add a custom phrase; the category is "
        "made when there is none. Punctuation is made full-width as the phrase window does.\n"
        "  voka-cli phrases public [--category NAME]   the service's public phrases of a "
        "category, or of the category it suggests\n"
        "  voka-cli phrases public --categories        the service's public categories"_s);
    parser.addHelpOption();
    const QCommandLineOption category(u"category"_s, u"The category."_s, u"NAME"_s);
    const QCommandLineOption categories(u"categories"_s,
                                        u"public: list the categories instead of phrases."_s);
    parser.addOption(category);
    parser.addOption(categories);
    parser.addPositionalArgument(u"command"_s, u"add or public"_s, u"[add TEXT | public]"_s);
    if (!parser.parse(arguments)) {
        error(parser.errorText());
        return BadUsage;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Done;
    }
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    const bool usage = (command.isEmpty() && !parser.isSet(categories)) ||
                       (command == u"add" && words.size() == 2 && parser.isSet(category) &&
                        !parser.isSet(categories)) ||
                       (command == u"public" && words.size() == 1 &&
                        !(parser.isSet(category) && parser.isSet(categories)));
    if (!usage) {
        error(u"unexpected arguments (see voka-cli phrases --help)"_s);
        return BadUsage;
    }

    Context context;
    if (!context.startUp())
        return Refused;
    m_text = language::uvag(u"ewvv"_s, kLastText);
    if (command == u"add")
        return add(parser.value(category), words.at(1));
    if (command == u"public") {
        context.chooseNetwork();
        return publicPhrases(parser.value(category), parser.isSet(categories));
    }
    return list(parser.isSet(category) ? parser.value(category) : QString());
}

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
            error(u"no custom category \"%1\""_s.arg(category));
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
        for (const phrases::Phrase &p : *texts)
            out(field(c.name) + u'\t' + field(p.text));
    }
    return Done;
}

int PhrasesCommand::add(const QString &category, const QString &text) {
    const QString edition = shared().gEdition;
    phrases::PhraseStore store(edition);
    if (!store.open()) {
        error(m_text.value(kDatabaseUnusable).arg(store.path(), store.error()));
        return Refused;
    }
    const phrases::Outcome outcome =
        store.addPhraseTo(punctuation::apply(category, edition), punctuation::apply(text, edition));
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
    if (!phrases::serverAddressUsable(g.gServerAddr)) {
        error(m_text.value(22));
        return Refused;
    }
    HttpChannel channel;
    phrases::PublicPhrases service(channel, g.gServerAddr, g.gEdition);
    const auto failed = [this](const HttpReply &failure) {
        error(m_text.value(kPublicFailed)
                  .arg(QString::number(failure.errorNumber) + u':' + failure.error));
        return Refused;
    };
    QString name = category;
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
