#pragma once

#include <QString>

// The start-up password is kept only as a salted hash (argon2id); the settings never hold it in
// the clear. A plain value left by older data is still accepted, once, and then replaced.
namespace password {

/// The hash text of a password (already trimmed by the caller); "" for an empty password.
QString hash(const QString &plain);

/// Whether stored text is one of our hashes (and not an older plain value).
bool isHash(const QString &stored);

/// Whether typed matches stored; both sides are compared trimmed of blanks, case-sensitively.
bool matches(const QString &stored, const QString &typed);

} // namespace password
