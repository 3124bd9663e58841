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

// Whether every directory entry of the compound file names itself in at most the 64 bytes an
// entry holds. freexl converts an entry's name with the length the entry claims, up to 64 KiB,
// reading far beyond the entry, so a file that claims more is refused before freexl sees it. A
// chain this walk cannot follow is left for freexl to refuse.
bool directoryNamesFit(QFile &file) {
    const QByteArray header = file.read(512);
    if (header.size() < 512)
        return true;
    const int shift = uchar(header[0x1E]) | uchar(header[0x1F]) << 8;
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
            return true;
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
    quint32 at = u32At(header, 0x30);
    for (qint64 hops = 0; at < 0xFFFFFFFA && hops < sectors; ++hops) {
        const QByteArray entries = sector(at);
        if (entries.isEmpty())
            return true;
        for (qint64 entry = 0; entry + 128 <= sectorSize; entry += 128) {
            const int nameBytes = uchar(entries[entry + 0x40]) | uchar(entries[entry + 0x41]) << 8;
            if (nameBytes > 64)
                return false;
        }
        at = next(at);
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
        if (!directoryNamesFit(file))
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
