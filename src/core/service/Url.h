#pragma once

#include <QByteArray>
#include <QString>

// URLs of the service: "http://" host path "?" name=value pairs joined by "&", in the order each
// request gives. The message text (SB) keeps the service's own escaping; every other value is
// percent-encoded in the edition's code page, so a name holding "&", "=" or "#" stays one value.
namespace url {

/// How the message escaping writes a blank.
enum class BlankAs { Plus, Percent20 };

/// The service's message escaping: letters and digits stay, a blank becomes "+" (or %20), a
/// carriage return %0A, other codes of 16 and more %XX (double-byte characters as two escaped
/// bytes of the edition's code page), and codes below 16 (line feed, tab) are dropped.
QByteArray escapeMessage(const QString &text, const QString &edition, BlankAs blank);

/// A parameter value percent-encoded in the edition's code page; only A-Z a-z 0-9 - . _ ~ stay.
QByteArray encodeValue(const QString &value, const QString &edition);

/// The pairs of a query string in order.
class Query {
public:
    explicit Query(QString edition);
    /// Adds name=value with the value percent-encoded.
    Query &add(const char *name, const QString &value);
    /// Adds name=value with a value already escaped by the caller.
    Query &addEscaped(const char *name, const QByteArray &escaped);
    QByteArray bytes() const { return m_bytes; }

private:
    QString m_edition;
    QByteArray m_bytes;
};

/// "http://" host path ["?" query], trimmed of blanks at both ends.
QByteArray build(const QString &host, const char *path, const Query *query = nullptr);

} // namespace url
