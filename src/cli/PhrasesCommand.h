#pragma once

#include <QStringList>

namespace cli {

/// `voka-cli phrases [--category NAME]`, `phrases add --category NAME TEXT`,
/// `phrases public [--category NAME | --categories]`: the custom phrases of QM.db and the
/// service's public ones, as tab-separated lines.
class PhrasesCommand {
public:
    int run(const QStringList &arguments);

private:
    int list(const QString &category);
    int add(const QString &category, const QString &text);
    int publicPhrases(const QString &category, bool categoriesOnly);

    QStringList m_text; // texts of the phrase window's section, index = key
};

} // namespace cli
