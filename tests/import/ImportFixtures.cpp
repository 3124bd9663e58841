/*
 * Writes the files the import tests read: raw bytes, zip archives through QuaZip, and minimal
 * .xlsx packages. writeXlsx renders each sheet with cellsXml and builds the workbook part, its
 * relationships and an empty content-types part. It then hands the whole entry list to writeZip.
 * In shared-strings mode one string list fills up across all sheets while they are rendered and is
 * written last as xl/sharedStrings.xml. sheetXml gives the same inline-string sheet markup alone,
 * for tests that assemble a package by hand.
 */
#include "ImportFixtures.h"

#include <QFile>
#include <QHash>

#include <quazip.h>
#include <quazipfile.h>

using namespace Qt::StringLiterals;

namespace fixtures {

namespace {

// Converts a 0-based column index to spreadsheet letters in bijective base 26. For index 26, c
// starts at 27: (27-1)%26 = 0 prepends 'A', then c = 26/26 = 1 prepends another 'A', giving "AA".
// Index 0 gives "A" and index 25 gives "Z".
QString columnName(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QByteArray escaped(const QString &text) {
    return text.toHtmlEscaped().toUtf8();
}

// A null QVariant writes no <c> at all, so each written cell carries its own reference and gaps
// stay where they were. Doubles and ints become number cells. Everything else becomes text: an
// index into *shared when shared is given, otherwise an inline string.
QByteArray cellsXml(const QList<QList<QVariant>> &rows, QStringList *shared) {
    QByteArray xml;
    for (int r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            if (v.isNull())
                continue;
            // The reference is the column letters followed by the 1-based row number, for example
            // "B3" for index 1 in the third row.
            const QByteArray ref = (columnName(c) + QString::number(r + 1)).toLatin1();
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int) {
                // 17 significant digits let a double such as 912345678.0 or 912.5 be read back bit
                // for bit.
                xml += "<c r=\"" + ref + "\"><v>" + QByteArray::number(v.toDouble(), 'g', 17) +
                       "</v></c>";
            } else if (shared) {
                // Repeated texts reuse the first index, so the shared-strings table holds each
                // text once. Shared strings are left unescaped here and escaped when the table is
                // written.
                qsizetype index = shared->indexOf(v.toString());
                if (index < 0) {
                    index = shared->size();
                    shared->append(v.toString());
                }
                xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
            } else {
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       escaped(v.toString()) + "</t></is></c>";
            }
        }
        xml += "</row>";
    }
    return xml;
}

// The sheet wrapper shared by sheetXml and writeXlsx, so both produce the same markup around the
// rows.
const QByteArray sheetHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                             "spreadsheetml/2006/main\"><sheetData>";
const QByteArray sheetTail = "</sheetData></worksheet>";

} // namespace

QByteArray sheetXml(const QList<QList<QVariant>> &rows) {
    return sheetHead + cellsXml(rows, nullptr) + sheetTail;
}

// Returns false at the first entry that cannot be opened or is not written in full. Otherwise it
// returns whether the archive closed without a zip error.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, content] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        if (file.write(content) != content.size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

bool writeXlsx(const QString &path, const QList<Sheet> &sheets, Strings strings) {
    QStringList shared;
    QList<QPair<QString, QByteArray>> entries;
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet i is given sheetId and relationship id i+1 and is stored as
    // xl/worksheets/sheet{i+1}.xml. The relationship target is relative to xl/.
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + escaped(sheets[i].name) + "\" sheetId=\"" + n +
                    "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        entries.append(
            {u"xl/worksheets/sheet"_s + QString::fromLatin1(n) + u".xml"_s,
             sheetHead + cellsXml(sheets[i].rows, strings == Strings::Shared ? &shared : nullptr) +
                 sheetTail});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    // The three prepends run in reverse, so the archive starts with [Content_Types].xml, then
    // xl/workbook.xml, then the relationships, then the sheets, with shared strings last.
    entries.prepend({u"xl/_rels/workbook.xml.rels"_s, rels});
    entries.prepend({u"xl/workbook.xml"_s, workbook});
    entries.prepend({u"[Content_Types].xml"_s,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://"
                     "schemas.openxmlformats.org/package/2006/content-types\"/>"});
    // Runs after every sheet has been rendered, so the table holds the strings of all sheets in
    // first-use order.
    if (strings == Strings::Shared) {
        QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://"
                         "schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const QString &s : shared)
            sst += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
        sst += "</sst>";
        entries.append({u"xl/sharedStrings.xml"_s, sst});
    }
    return writeZip(path, entries);
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // False when the file cannot be opened for writing or fewer bytes than given were written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString dataFile(const QString &name) {
    // VOKA_IMPORT_TEST_DATA is a compile-time definition. The name is appended after a '/', so it
    // may hold a subfolder such as "contacts/".
    return QStringLiteral(VOKA_IMPORT_TEST_DATA) + u'/' + name;
}

} // namespace fixtures
