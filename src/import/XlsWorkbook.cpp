#include "Numbers.h"
#include "WorkbookFormats.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// freexl holds a whole workbook in memory; an .xls file is at most a few tens of megabytes.
constexpr qint64 maxXlsFile = 128ll << 20;

// Little-endian numbers of the compound file.
quint32 u32At(const QByteArray &bytes, qsizetype at) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16At(const QByteArray &bytes, qsizetype at) {
    return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
}

// Whether the sizes a sheet's DIMENSIONS record gives fit a sheet of Excel 97-2003 (65,536 rows,
// 256 columns). freexl takes the record as it stands, whatever its length, and sizes its table
// of cells by it, so a damaged one costs minutes of empty rows or breaks freexl's memory.
bool dimensionsFit(const QByteArray &record) {
    quint32 firstRow = 0;
    quint32 endRow = 0;
    if (record.size() == 14) { // BIFF8: 32-bit rows
        firstRow = u32At(record, 0);
        endRow = u32At(record, 4);
    } else if (record.size() == 10) { // BIFF5 and BIFF7: 16-bit rows
        firstRow = u16At(record, 0);
        endRow = u16At(record, 2);
    } else {
        return false;
    }
    const qsizetype columns = record.size() - 6;
    const quint16 firstColumn = u16At(record, columns);
    const quint16 endColumn = u16At(record, columns + 2);
    return firstRow <= endRow && endRow <= 65536 && firstColumn <= endColumn && endColumn <= 256;
}

// Whether the compound file is sound where freexl trusts it without a check: every directory
// entry names itself in the 64 bytes an entry holds (freexl converts the length the entry
// claims, up to 64 KiB, reading far beyond it), the directory lies inside the file, and every
// DIMENSIONS record of the workbook stream fits a sheet. Other broken chains are left for freexl
// to refuse; a workbook stream small enough to live in the mini stream is not walked.
bool soundForFreexl(QFile &file) {
    const QByteArray header = file.read(512);
    if (header.size() < 512)
        return true;
    const int shift = u16At(header, 0x1E);
    if (shift != 9 && shift != 12)
        return true;
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 perSector = sectorSize / 4;
    const qint64 sectors = file.size() / sectorSize;
    const auto sector = [&](quint32 number) {
        if (qint64(number) + 1 > sectors)
            return QByteArray();
        file.seek((qint64(number) + 1) * sectorSize);
        const QByteArray bytes = file.read(sectorSize);
        return bytes.size() == sectorSize ? bytes : QByteArray();
    };
    // The sectors of the allocation table: 109 listed in the header, then a chain of more.
    QList<quint32> table;
    for (int i = 0; i < 109; ++i)
        table.append(u32At(header, 0x4C + 4 * i));
    quint32 more = u32At(header, 0x44);
    for (qint64 hops = 0; more < 0xFFFFFFFA && hops < sectors; ++hops) {
        const QByteArray list = sector(more);
        if (list.isEmpty())
            break;
        for (qint64 i = 0; i + 1 < perSector; ++i)
            table.append(u32At(list, 4 * i));
        more = u32At(list, sectorSize - 4);
    }
    const auto next = [&](quint32 number) -> quint32 {
        const qint64 index = qint64(number) / perSector;
        if (index >= table.size())
            return 0xFFFFFFFE;
        const QByteArray part = sector(table[index]);
        return part.isEmpty() ? 0xFFFFFFFE : u32At(part, 4 * (qint64(number) % perSector));
    };
    const quint32 miniCutoff = u32At(header, 0x38);
    quint32 streamStart = 0xFFFFFFFE;
    quint32 streamSize = 0;
    quint32 at = u32At(header, 0x30);
    if (at >= 0xFFFFFFFA)
        return false; // no directory at all
    for (qint64 hops = 0; at < 0xFFFFFFFA && hops < sectors; ++hops) {
        const QByteArray entries = sector(at);
        if (entries.isEmpty())
            return false; // freexl would read a directory sector the file does not hold
        for (qint64 entry = 0; entry + 128 <= sectorSize; entry += 128) {
            const int nameBytes = u16At(entries, entry + 0x40);
            if (nameBytes > 64)
                return false;
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(entries.constData() + entry),
                                   qMax(0, nameBytes / 2 - 1));
            if (name == u"Workbook" || name == u"Book") {
                streamStart = u32At(entries, entry + 0x74);
                streamSize = u32At(entries, entry + 0x78);
            }
        }
        at = next(at);
    }
    if (streamSize < miniCutoff || qint64(streamSize) > sectors * sectorSize)
        return true;
    QByteArray stream;
    at = streamStart;
    for (qint64 hops = 0; at < 0xFFFFFFFA && stream.size() < qint64(streamSize) && hops < sectors;
         ++hops) {
        const QByteArray part = sector(at);
        if (part.isEmpty())
            break;
        stream += part;
        at = next(at);
    }
    stream.truncate(streamSize);
    // BIFF records: a 16-bit type, a 16-bit length, the data.
    for (qsizetype record = 0; record + 4 <= stream.size();) {
        const quint16 type = u16At(stream, record);
        const quint16 length = u16At(stream, record + 2);
        if (type == 0x0200 && !dimensionsFit(stream.mid(record + 4, length)))
            return false;
        record += 4 + length;
    }
    return true;
}

class XlsWorkbook final : public Workbook {
public:
    XlsWorkbook(const QString &path, const void *handle, QStringList sheets)
        : Workbook(path)
        , m_handle(handle)
        , m_sheets(std::move(sheets)) {}
    ~XlsWorkbook() override { freexl_close(m_handle); }

    QStringList sheetNames() const override { return m_sheets; }

    bool rows(const QString &sheet, const RowSink &sink, const Progress &progress,
              ImportError *error) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0) {
            if (error)
                *error = {ImportError::NoSuchSheet, m_path, sheet};
            return false;
        }
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK) {
            if (error)
                *error = {ImportError::Damaged, m_path, {}};
            return false;
        }
        // A sheet of Excel 97-2003 holds at most 65,536 rows and 256 columns; a damaged file can
        // claim millions of rows, each of which would be walked.
        if (rowCount > 65536 || columnCount > 256) {
            if (error)
                *error = {ImportError::Damaged, m_path, {}};
            return false;
        }
        if (columnCount == 0)
            return true;
        QStringList cells;
        for (unsigned int row = 0; row < rowCount; ++row) {
            cells.clear();
            for (unsigned short column = 0; column < columnCount; ++column) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(m_handle, row, column, &value) != FREEXL_OK) {
                    if (error)
                        *error = {ImportError::Damaged, m_path, {}};
                    return false;
                }
                cells.append(textOf(value));
            }
            if (!sink(row, cells))
                return true;
            if (progress && row % 1024 == 0 && !progress(int(qint64(row) * 1000 / rowCount))) {
                if (error)
                    *error = {ImportError::Cancelled, m_path, {}};
                return false;
            }
        }
        return true;
    }

private:
    static QString textOf(const FreeXL_CellValue &value) {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberCellText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
        default:
            return {};
        }
    }

    const void *m_handle;
    QStringList m_sheets;
};

} // namespace

std::unique_ptr<Workbook> openXls(const QString &path, ImportError *error) {
    const auto fail = [&](ImportError::Kind kind) -> std::unique_ptr<Workbook> {
        if (error)
            *error = {kind, path, {}};
        return nullptr;
    };
    if (QFileInfo(path).size() > maxXlsFile)
        return fail(ImportError::TooLarge);
    if (!QFileInfo(path).isReadable())
        return fail(ImportError::Missing);
    // A web page, a text file or an .xlsx saved under an .xls name.
    if (!fileStartsWith(path, compoundMagic))
        return fail(ImportError::NotWorkbook);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(ImportError::Missing);
        if (!soundForFreexl(file))
            return fail(ImportError::Damaged);
    }
    const void *handle = nullptr;
    const QByteArray local = QFile::encodeName(path);
    const int opened = freexl_open(local.constData(), &handle);
    if (opened != FREEXL_OK) {
        freexl_close(handle);
        return fail(opened == FREEXL_FILE_NOT_FOUND        ? ImportError::Missing
                    : opened == FREEXL_INSUFFICIENT_MEMORY ? ImportError::TooLarge
                                                           : ImportError::Damaged);
    }
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle);
        return fail(ImportError::Encrypted);
    }
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        freexl_close(handle);
        return fail(ImportError::Damaged);
    }
    QStringList sheets;
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) != FREEXL_OK || !name) {
            freexl_close(handle);
            return fail(ImportError::Damaged);
        }
        sheets.append(QString::fromUtf8(name));
    }
    return std::make_unique<XlsWorkbook>(path, handle, std::move(sheets));
}

} // namespace import
