#pragma once

#include <QString>

#include <optional>

// What the client reads out of the service's plain-text replies.
namespace replies {

/// The send host: the reply without blanks, carriage returns and line feeds at its ends.
QString sendHost(const QString &reply);

/// The balance: the number at the start of the reply, 0 when there is none.
double balance(const QString &reply);

/// The text after "VW11:" when the reply, without blanks and line breaks at its ends, starts with
/// it (case-sensitive), else nothing.
std::optional<QString> version(const QString &reply);

/// The text after "PASS:" when the reply, without blanks and line breaks at its ends, starts with
/// it (case-sensitive), else nothing.
std::optional<QString> notice(const QString &reply);

} // namespace replies
