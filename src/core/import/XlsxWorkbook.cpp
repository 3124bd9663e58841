/*
 * Opens an .xlsx package with QuaZip and reads it as a Workbook. openXlsx checks the file's first
 * bytes; load then reads the workbook relationships to map ids to part paths, workbook.xml for the
 * sheet names and their parts, and the shared strings. rows streams one sheet part through
 * LimitedDevice into QXmlStreamReader and hands each finished row to the sink. Every read first
 * makes its part the zip's current file, so parts are read one after another, never side by side.
 * Shared strings must be loaded before any rows are read, since "s" cells are indexes into them.
 */
#include "Numbers.h"
#include "WorkbookFormats.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// What one part of the package may hold once inflated. A zip bomb stops at these sizes, checked
// against the sizes the archive declares and again against the bytes actually inflated.
constexpr qint64 maxSmallPart = 8ll << 20;      // workbook.xml, relationships
constexpr qint64 maxSharedStrings = 64ll << 20; // all the strings of the workbook
constexpr qint64 maxSheetPart = 1ll << 30;      // one sheet, streamed
// Row indexes run from 0 to 1048575; a row whose r attribute lies beyond is treated as damage.
constexpr int maxRows = 1048576;

/// Reads an inflated zip entry and fails once more than the limit came out of it.
class LimitedDevice final : public QIODevice {
public:
    // The source must outlive this device; the limit counts inflated bytes, not the bytes stored
    // in the archive.
    LimitedDevice(QIODevice *source, qint64 limit)
        : m_source(source)
        , m_limit(limit) {
        // Opening itself is needed before read calls reach readData.
        open(QIODevice::ReadOnly);
    }
    bool overLimit() const { return m_over; }
    qint64 consumed() const { return m_read; }
    bool isSequential() const override { return true; }

protected:
    // Once the running total passes the limit, the bytes of that read are dropped and every later
    // read fails. For example, with an 8 MiB limit, a read that brings the total to 8 MiB plus one
    // byte returns -1.
    qint64 readData(char *data, qint64 maxSize) override {
        if (m_over)
            return -1;
        const qint64 n = m_source->read(data, maxSize);
        if (n > 0) {
            m_read += n;
            if (m_read > m_limit) {
                m_over = true;
                return -1;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_source;
    qint64 m_limit;
    qint64 m_read = 0;
    bool m_over = false;
};

/// The 0-based column of a cell reference such as "AB12"; -1 when it has no letters.
int columnOf(QStringView reference) {
    // Only upper-case letters count, and digits end the scan. For "AB12": A gives 1, B gives
    // 1*26+2 = 28, and '1' stops the loop, so the result is 27. A reference with four or more
    // letters returns maxColumns, which the caller rejects.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
            if (++letters > 3)
                return Workbook::maxColumns; // out of range: reported by the caller
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

class XlsxWorkbook final : public Workbook {
public:
    explicit XlsxWorkbook(const QString &path)
        : Workbook(path)
        , m_zip(path) {}

    // The relationships are read before workbook.xml so that each sheet's id can be turned into
    // its part path.
    bool load(ImportError *error) {
        if (!m_zip.open(QuaZip::mdUnzip))
            return fail(ImportError::Damaged, error);
        QHash<QString, QString> targets; // relationship id -> part
        {
            const auto rels = readPart(u"xl/_rels/workbook.xml.rels"_s, maxSmallPart, error);
            if (!rels)
                return false;
            QXmlStreamReader xml(*rels);
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"Relationship") {
                    const auto a = xml.attributes();
                    QString target = a.value(u"Target"_s).toString();
                    // An absolute target drops its leading slash; a relative one is taken from
                    // xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                    target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
                    targets.insert(a.value(u"Id"_s).toString(), target);
                }
            }
            if (xml.hasError())
                return fail(ImportError::Damaged, error);
        }
        const auto workbook = readPart(u"xl/workbook.xml"_s, maxSmallPart, error);
        if (!workbook)
            return false;
        QXmlStreamReader xml(*workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                const auto a = xml.attributes();
                QString id;
                // The id is matched by its local name, so the namespaced r:id attribute is found
                // whatever prefix the file uses.
                for (const QXmlStreamAttribute &attribute : a) {
                    if (attribute.name() == u"id")
                        id = attribute.value().toString();
                }
                m_sheets.append(a.value(u"name"_s).toString());
                // An id with no relationship gives an empty part, which rows later reports as
                // damaged; sheet names and parts stay in step by index.
                m_sheetParts.append(targets.value(id));
            }
        }
        if (xml.hasError())
            return fail(ImportError::Damaged, error);
        return loadSharedStrings(error);
    }

    QStringList sheetNames() const override { return m_sheets; }

    bool rows(const QString &sheet, const RowSink &sink, const Progress &progress,
              ImportError *error) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0) {
            if (error)
                *error = {ImportError::NoSuchSheet, m_path, sheet};
            return false;
        }
        const QString part = m_sheetParts.at(index);
        // setCurrentFile fails for a part path the archive does not hold.
        if (part.isEmpty() || !m_zip.setCurrentFile(part))
            return fail(ImportError::Damaged, error);
        QuaZipFileInfo64 entry;
        if (!m_zip.getCurrentFileInfo(&entry))
            return fail(ImportError::Damaged, error);
        // The declared size is checked before anything is inflated; LimitedDevice then checks the
        // bytes that actually come out.
        if (qint64(entry.uncompressedSize) > maxSheetPart)
            return fail(ImportError::TooLarge, error);
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return fail(entry.flags & 1 ? ImportError::Encrypted : ImportError::Damaged, error);
        LimitedDevice device(&file, maxSheetPart);
        QXmlStreamReader xml(&device);
        // At least 1, so the progress division never divides by zero when the archive declares a
        // size of 0.
        const qint64 declared = std::max<qint64>(1, qint64(entry.uncompressedSize));

        QStringList cells;
        qint64 rowIndex = -1;
        qint64 nextRow = 0;
        int nextColumn = 0;
        qint64 rowsSeen = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (name == u"row") {
                // A row reaches the sink only when the next row starts or the document ends. A
                // sink that returns false ends the reading as a success.
                if (rowIndex >= 0 && !sink(rowIndex, cells))
                    return true;
                cells.clear();
                nextColumn = 0;
                const QStringView r = xml.attributes().value(u"r"_s);
                // A missing r follows the previous row; "5" gives index 4. Text that is not a
                // number parses as 0 and gives -1, which is refused.
                rowIndex = r.isEmpty() ? nextRow : r.toLongLong() - 1;
                if (rowIndex < 0 || rowIndex >= maxRows)
                    return fail(ImportError::Damaged, error);
                nextRow = rowIndex + 1;
                // Progress is reported every 1024 rows, in permille of the inflated bytes against
                // the declared size and capped at 1000.
                if (progress && ++rowsSeen % 1024 == 0 &&
                    !progress(int(std::min<qint64>(1000, device.consumed() * 1000 / declared)))) {
                    if (error)
                        *error = {ImportError::Cancelled, m_path, {}};
                    return false;
                }
            } else if (name == u"c" && rowIndex >= 0) {
                const auto a = xml.attributes();
                // A cell without a letter reference takes the column after the previous cell.
                int column = columnOf(a.value(u"r"_s));
                if (column < 0)
                    column = nextColumn;
                if (column >= maxColumns)
                    return fail(ImportError::Damaged, error);
                nextColumn = column + 1;
                const QString type = a.value(u"t"_s).toString();
                ImportError::Kind problem = ImportError::None;
                const QString value = cellValue(xml, type, &problem);
                if (problem != ImportError::None)
                    return fail(problem, error);
                // Growing the list fills skipped columns with empty strings.
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = value;
            }
        }
        // This is checked before the XML error, because the device's failure also breaks the XML;
        // a part over the limit is reported as TooLarge, not Damaged.
        if (device.overLimit())
            return fail(ImportError::TooLarge, error);
        if (xml.hasError())
            return fail(ImportError::Damaged, error);
        // The last row is only handed on here; the sink's answer no longer matters.
        if (rowIndex >= 0)
            sink(rowIndex, cells);
        return true;
    }

private:
    // Always returns false, so callers can return its result directly.
    bool fail(ImportError::Kind kind, ImportError *error) {
        if (error)
            *error = {kind, m_path, {}};
        return false;
    }

    /// A part of the package inflated whole, within its limit; nothing (with the error) otherwise.
    std::optional<QByteArray> readPart(const QString &name, qint64 limit, ImportError *error,
                                       bool optional = false) {
        // With optional set, a missing part gives an empty array instead of NotWorkbook.
        if (!m_zip.setCurrentFile(name)) {
            if (optional)
                return QByteArray();
            fail(ImportError::NotWorkbook, error);
            return std::nullopt;
        }
        QuaZipFileInfo64 entry;
        if (!m_zip.getCurrentFileInfo(&entry)) {
            fail(ImportError::Damaged, error);
            return std::nullopt;
        }
        if (qint64(entry.uncompressedSize) > limit) {
            fail(ImportError::TooLarge, error);
            return std::nullopt;
        }
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly)) {
            // Bit 0 of the zip flags marks an encrypted entry.
            fail(entry.flags & 1 ? ImportError::Encrypted : ImportError::Damaged, error);
            return std::nullopt;
        }
        LimitedDevice device(&file, limit);
        QByteArray bytes = device.readAll();
        if (device.overLimit()) {
            fail(ImportError::TooLarge, error);
            return std::nullopt;
        }
        // This catches a failure of the zip layer, such as a bad checksum, that still produced
        // bytes.
        if (file.getZipError() != UNZ_OK) {
            fail(ImportError::Damaged, error);
            return std::nullopt;
        }
        return bytes;
    }

    bool loadSharedStrings(ImportError *error) {
        if (!m_zip.setCurrentFile(u"xl/sharedStrings.xml"_s))
            return true; // a workbook of numbers only has none
        QuaZipFileInfo64 entry;
        if (!m_zip.getCurrentFileInfo(&entry))
            return fail(ImportError::Damaged, error);
        if (qint64(entry.uncompressedSize) > maxSharedStrings)
            return fail(ImportError::TooLarge, error);
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return fail(entry.flags & 1 ? ImportError::Encrypted : ImportError::Damaged, error);
        LimitedDevice device(&file, maxSharedStrings);
        QXmlStreamReader xml(&device);
        QString current;
        // Counts how deeply the reader is nested in rPh elements, whose phonetic text is skipped;
        // each start increments and each end decrements.
        int phonetic = 0;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"si") {
                    inItem = true;
                    current.clear();
                } else if (xml.name() == u"rPh") {
                    ++phonetic;
                } else if (xml.name() == u"t" && inItem && phonetic == 0) {
                    // A rich-text item holds several runs, and their t texts are joined into one
                    // string.
                    current += xml.readElementText();
                    if (current.size() > maxCell)
                        return fail(ImportError::CellTooLong, error);
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    // The position of each si in m_strings is its shared-string number.
                    m_strings.append(current);
                    inItem = false;
                } else if (xml.name() == u"rPh") {
                    --phonetic;
                }
            }
        }
        if (device.overLimit())
            return fail(ImportError::TooLarge, error);
        if (xml.hasError())
            return fail(ImportError::Damaged, error);
        return true;
    }

    /// The text of the <c> element the reader stands on; leaves the reader on its end.
    QString cellValue(QXmlStreamReader &xml, const QString &type, ImportError::Kind *problem) {
        QString value;
        bool haveValue = false;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"v" || (xml.name() == u"t" && type == u"inlineStr")) {
                    value += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    haveValue = true;
                    if (value.size() > maxCell) {
                        *problem = ImportError::CellTooLong;
                        return {};
                    }
                } else {
                    ++depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        if (!haveValue)
            return {};
        // The value is an index into the shared strings; an index that does not parse or lies
        // outside the list is damage.
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            if (!ok || index < 0 || index >= m_strings.size()) {
                *problem = ImportError::Damaged;
                return {};
            }
            return m_strings.at(index);
        }
        // Numbers are formatted by numberCellText; text that does not parse as a number stays as
        // written.
        if (type.isEmpty() || type == u"n") {
            bool ok = false;
            const double number = value.toDouble(&ok);
            return ok ? numberCellText(number) : value;
        }
        return value; // str, inlineStr, b, e, d: as written
    }

    QuaZip m_zip;
    QStringList m_sheets;
    QStringList m_sheetParts;
    QStringList m_strings;
};

} // namespace

std::unique_ptr<Workbook> openXlsx(const QString &path, ImportError *error) {
    const auto fail = [&](ImportError::Kind kind) -> std::unique_ptr<Workbook> {
        if (error)
            *error = {kind, path, {}};
        return nullptr;
    };
    if (!QFileInfo(path).isReadable())
        return fail(ImportError::Missing);
    // Office keeps an encrypted workbook in a compound document rather than a zip.
    if (fileStartsWith(path, compoundMagic))
        return fail(ImportError::Encrypted);
    if (!fileStartsWith(path, "PK\x03\x04"))
        return fail(ImportError::NotWorkbook);
    auto workbook = std::make_unique<XlsxWorkbook>(path);
    // load has already filled in the error when it fails.
    if (!workbook->load(error))
        return nullptr;
    return workbook;
}

} // namespace import
