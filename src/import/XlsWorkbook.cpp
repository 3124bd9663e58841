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
