#pragma once

#include "Message.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

/// A recipients file: UTF-8, one "number,name" a line; blank lines are skipped. Each bad line is
/// described as "FILE:LINE: why" in bad.
struct RecipientsFile {
    std::vector<send::Recipient> recipients;
    QStringList bad;
};
std::optional<RecipientsFile> readRecipients(const QString &path, QString *error);

/// `voka-cli send`: the send plan's checks, as the send button makes them, then the batch through
/// the send core.
class SendCommand {
public:
    int run(const QStringList &arguments);
};

} // namespace cli
