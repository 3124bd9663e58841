#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class NameOrder;

// The custom phrase library, $VOKA_HOME/rvwk/QM.db: categories in X1 (VC key, X1AT name) and
// phrases in QM (VC key, X12C category key, QM text). Names and texts are stored trimmed of
// blanks; a category name is unique among categories and a phrase text among all phrases, both
// compared without regard to letter case. No widgets: the phrase window and voka-cli share it.
namespace phrases {

struct Category {
    qint64 key = 0; ///< X1.VC
    QString name;   ///< X1.X1AT
};

struct Phrase {
    qint64 key = 0;      ///< QM.VC
    qint64 category = 0; ///< QM.X12C
    QString text;        ///< QM.QM
};

/// Why a change was not made.
enum class Refusal {
    None,
    EmptyName,      ///< the category name is empty after trimming
    NameExists,     ///< another category has that name
    EmptyPhrase,    ///< the phrase is empty after trimming
    PhraseExists,   ///< a phrase of that text exists (in any category)
    NotInCodePage,  ///< characters the edition's code page cannot hold; see detail
    NoSuchCategory, ///< the category to work on is gone
    NoSuchPhrase,   ///< the phrase to work on is gone
    Database,       ///< the database failed; see detail
};

struct Outcome {
    Refusal refusal = Refusal::None;
    QString detail; ///< the characters refused, or the database's error
    bool ok() const { return refusal == Refusal::None; }
};

/// The characters of a text that the edition's code page cannot hold, each once, in order.
QString unencodable(const QString &text, const QString &edition);

class PhraseStore {
public:
    /// $VOKA_HOME/rvwk/QM.db
    static QString defaultPath();

    /// A store for the texts of an edition ("BIG5" or "GB2"): texts its code page cannot hold
    /// are refused rather than stored as "?".
    explicit PhraseStore(QString edition, QString path = defaultPath());
    ~PhraseStore();
    PhraseStore(const PhraseStore &) = delete;
    PhraseStore &operator=(const PhraseStore &) = delete;

    /// Opens the file, creating it (mode 0600) with its schema when it does not exist. A file
    /// that is damaged, locked, not a phrase database or from a newer version is left as it is:
    /// false with error() saying why.
    bool open();
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    /// Every category, by name in the edition's order of names (as the address book lists
    /// its names).
    std::optional<QList<Category>> categories();
    /// The key of the first category (by name) of that name.
    std::optional<qint64> findCategory(const QString &name);
    /// The phrases of a category, by text in the edition's order of names.
    std::optional<QList<Phrase>> phrasesOf(qint64 category);

    /// A new category.
    Outcome addCategory(const QString &name);
    /// Gives a category another name; its own current name is allowed.
    Outcome renameCategory(qint64 key, const QString &name);
    /// Deletes a category and its phrases in one transaction.
    Outcome deleteCategory(qint64 key);

    /// A new phrase in a category.
    Outcome addPhrase(qint64 category, const QString &text);
    /// A new phrase in the category of that name, which is made first when there is none; both
    /// in one transaction, so a refused phrase leaves no new category behind.
    Outcome addPhraseTo(const QString &categoryName, const QString &text);
    /// addPhraseTo() for a category name and a text typed as a whole (at a terminal): their
    /// ASCII punctuation replaced by the edition's full-width characters, as the phrase window's
    /// boxes replace it while the user types.
    Outcome addTypedPhraseTo(const QString &categoryName, const QString &text);
    /// Changes a phrase's text and category; its own current text is allowed.
    Outcome changePhrase(qint64 key, qint64 category, const QString &text);
    Outcome deletePhrase(qint64 key);

private:
    bool openFile();
    void closeConnection();
    Outcome failed();
    Outcome checkName(const QString &name, qint64 except);
    Outcome checkPhrase(const QString &text, qint64 except);
    std::optional<bool> exists(const QString &statement, const QString &text, qint64 except);
    std::optional<qint64> insertCategory(const QString &name);

    QString m_edition;
    std::unique_ptr<NameOrder> m_order;
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};

} // namespace phrases
