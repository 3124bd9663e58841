#include "XlsWorkbook.h"

#include "Numbers.h"
#include "ProgramFacts.h"
#include "WorkbookFormats.h"
#include "XlsProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    QSet<quint32> visited;
    for (qint64 hops = 0; at < 0xFFFFFFFA && stream.size() < qint64(streamSize) && hops < sectors;
         ++hops) {
        // A chain that comes back to a sector of its own (an allocation table entry pointing to
        // itself) would give the same sector again and again: freexl finds no sheet in it.
        if (visited.contains(at))
            return false;
        visited.insert(at);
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

// Takes a reply of the reader apart as its bytes come in, checking every frame against the
// protocol before anything of it is used.
class Reply {
public:
    enum class Mode { Sheets, Rows };
    enum class State { Open, Ended, Refused, Malformed, Stopped };

    explicit Reply(Mode mode)
        : m_mode(mode) {}

    std::function<bool(const QString &name)> onSheet;
    std::function<bool(quint32 rows, quint16 columns)> onDimensions;
    std::function<bool(quint32 row, const QStringList &cells)> onRow;

    State state() const { return m_state; }
    xlsproto::Reason reason() const { return m_reason; }

    /// Whether the reading goes on: false once the reply is malformed or a handler stopped it.
    bool feed(QByteArrayView bytes) {
        if (m_state == State::Malformed || m_state == State::Stopped)
            return false;
        m_pending.append(bytes.data(), bytes.size());
        qsizetype at = 0;
        while (m_state == State::Open || m_state == State::Ended || m_state == State::Refused) {
            if (m_pending.size() - at < qsizetype(xlsproto::headerSize))
                break;
            const auto tag = quint8(m_pending[at]);
            const quint32 length = u32At(m_pending, at + 1);
            if (m_state != State::Open || length > boundOf(tag)) {
                m_state = State::Malformed;
                break;
            }
            if (m_pending.size() - at - qsizetype(xlsproto::headerSize) < qsizetype(length))
                break;
            const QByteArrayView payload(m_pending.constData() + at + xlsproto::headerSize, length);
            at += qsizetype(xlsproto::headerSize) + length;
            take(tag, payload);
        }
        // Nothing may follow the end.
        if ((m_state == State::Ended || m_state == State::Refused) && at < m_pending.size())
            m_state = State::Malformed;
        m_pending.remove(0, at);
        return m_state == State::Open || m_state == State::Ended || m_state == State::Refused;
    }

private:
    // The largest payload a frame of this tag may have here; 0 for a tag not allowed.
    quint32 boundOf(quint8 tag) const {
        switch (tag) {
        case xlsproto::Failed:
            return 1;
        case xlsproto::End:
            return 0;
        case xlsproto::SheetName:
            return m_mode == Mode::Sheets ? xlsproto::maxSheetName : 0;
        case xlsproto::Dimensions:
            return m_mode == Mode::Rows ? 6 : 0;
        case xlsproto::Row:
            return m_mode == Mode::Rows ? xlsproto::maxRowPayload : 0;
        default:
            return 0;
        }
    }

    void take(quint8 tag, QByteArrayView payload) {
        const auto bad = [this] { m_state = State::Malformed; };
        switch (tag) {
        case xlsproto::Failed: {
            const quint8 reason = payload.size() == 1 ? quint8(payload[0]) : 0;
            if (reason < xlsproto::NotFound || reason > xlsproto::Encrypted)
                return bad();
            m_reason = xlsproto::Reason(reason);
            m_state = State::Refused;
            return;
        }
        case xlsproto::End:
            if (m_mode == Mode::Rows && !m_sawDimensions)
                return bad();
            m_state = State::Ended;
            return;
        case xlsproto::SheetName:
            if (payload.isEmpty() || ++m_count > xlsproto::maxSheets)
                return bad();
            if (onSheet && !onSheet(QString::fromUtf8(payload)))
                m_state = State::Stopped;
            return;
        case xlsproto::Dimensions: {
            if (payload.size() != 6 || m_sawDimensions)
                return bad();
            m_rows = u32At(payload, 0);
            m_columns = quint16(u16At(payload, 4));
            if (m_rows > xlsproto::maxRows || m_columns > xlsproto::maxColumns)
                return bad();
            m_sawDimensions = true;
            if (onDimensions && !onDimensions(m_rows, m_columns))
                m_state = State::Stopped;
            return;
        }
        case xlsproto::Row:
            return takeRow(payload);
        }
        bad();
    }

    void takeRow(QByteArrayView payload) {
        const auto bad = [this] { m_state = State::Malformed; };
        if (!m_sawDimensions || m_columns == 0 || payload.size() < 4)
            return bad();
        const quint32 row = u32At(payload, 0);
        if (row >= m_rows || (m_count > 0 && row <= m_lastRow))
            return bad();
        m_lastRow = row;
        ++m_count;
        m_cells.clear();
        qsizetype at = 4;
        const auto have = [&](qsizetype bytes) { return payload.size() - at >= bytes; };
        for (quint16 column = 0; column < m_columns; ++column) {
            if (!have(1))
                return bad();
            const quint8 kind = quint8(payload[at++]);
            switch (kind) {
            case xlsproto::Empty:
                m_cells.append(QString());
                break;
            case xlsproto::Int:
                if (!have(4))
                    return bad();
                m_cells.append(QString::number(qint32(u32At(payload, at))));
                at += 4;
                break;
            case xlsproto::Double: {
                if (!have(8))
                    return bad();
                const quint64 bits = quint64(u32At(payload, at)) | quint64(u32At(payload, at + 4))
                                                                       << 32;
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                m_cells.append(numberCellText(value));
                at += 8;
                break;
            }
            case xlsproto::Text: {
                if (!have(4))
                    return bad();
                const quint32 length = u32At(payload, at);
                at += 4;
                if (length > xlsproto::maxText || !have(length))
                    return bad();
                m_cells.append(QString::fromUtf8(payload.sliced(at, length)));
                at += length;
                break;
            }
            default:
                return bad();
            }
        }
        if (at != payload.size())
            return bad();
        if (onRow && !onRow(row, m_cells))
            m_state = State::Stopped;
    }

    static quint32 u32At(QByteArrayView bytes, qsizetype at) {
        const auto *p = reinterpret_cast<const uchar *>(bytes.data() + at);
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    static quint16 u16At(QByteArrayView bytes, qsizetype at) {
        return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
    }

    Mode m_mode;
    State m_state = State::Open;
    xlsproto::Reason m_reason = xlsproto::Damaged;
    QByteArray m_pending;
    bool m_sawDimensions = false;
    quint32 m_rows = 0;
    quint16 m_columns = 0;
    quint32 m_count = 0; ///< sheet names or rows so far
    quint32 m_lastRow = 0;
    QStringList m_cells;
};

// What the user is told when a reply did not end well.
ImportError::Kind kindOf(const Reply &reply, XlsRunEnd end) {
    if (end == XlsRunEnd::Finished && reply.state() == Reply::State::Refused) {
        switch (reply.reason()) {
        case xlsproto::NotFound:
            return ImportError::Missing;
        case xlsproto::OutOfMemory:
            return ImportError::TooLarge;
        case xlsproto::Encrypted:
            return ImportError::Encrypted;
        case xlsproto::Damaged:
            break;
        }
    }
    return ImportError::Damaged;
}

class XlsWorkbook final : public Workbook {
public:
    XlsWorkbook(const QString &path, XlsRunner runner, QStringList sheets)
        : Workbook(path)
        , m_runner(std::move(runner))
        , m_sheets(std::move(sheets)) {}

    QStringList sheetNames() const override { return m_sheets; }

    bool rows(const QString &sheet, const RowSink &sink, const Progress &progress,
              ImportError *error) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0) {
            if (error)
                *error = {ImportError::NoSuchSheet, m_path, sheet};
            return false;
        }
        Reply reply(Reply::Mode::Rows);
        quint32 rowCount = 0;
        int permille = 0;
        bool cancelled = false;
        bool sinkStopped = false;
        reply.onDimensions = [&](quint32 rows, quint16) {
            rowCount = rows;
            return true;
        };
        reply.onRow = [&](quint32 row, const QStringList &cells) {
            if (!sink(row, cells)) {
                sinkStopped = true;
                return false;
            }
            if (progress && row % 1024 == 0) {
                permille = int(qint64(row) * 1000 / rowCount);
                if (!progress(permille)) {
                    cancelled = true;
                    return false;
                }
            }
            return true;
        };
        const auto onWait = [&] {
            if (progress && !progress(permille)) {
                cancelled = true;
                return false;
            }
            return true;
        };
        const XlsRunEnd end = m_runner(
            {m_path, QString::number(index)},
            [&](QByteArrayView bytes) { return reply.feed(bytes); }, onWait);
        if (sinkStopped)
            return true;
        if (cancelled) {
            if (error)
                *error = {ImportError::Cancelled, m_path, {}};
            return false;
        }
        if (end == XlsRunEnd::Finished && reply.state() == Reply::State::Ended)
            return true;
        if (error)
            *error = {kindOf(reply, end), m_path, {}};
        return false;
    }

private:
    XlsRunner m_runner;
    QStringList m_sheets;
};

XlsReaderProgram &readerProgram() {
    static XlsReaderProgram program;
    return program;
}

// The child's side of the start, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execReader(const char *program, char *const *argv, int input, int output,
                             rlim_t memory, rlim_t cpuSeconds) {
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0)
        _exit(127);
    if (output == STDOUT_FILENO)
        fcntl(STDOUT_FILENO, F_SETFD, 0);
    // A limit already lower (the user's ulimit) stays.
    const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
        rlimit value{};
        if (getrlimit(resource, &value) != 0)
            _exit(127);
        if (value.rlim_max != RLIM_INFINITY)
            hard = std::min(hard, value.rlim_max);
        value = {std::min(soft, hard), hard};
        if (setrlimit(resource, &value) != 0)
            _exit(127);
    };
    if (memory > 0)
        limit(RLIMIT_AS, memory, memory);
    limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_FSIZE, 0, 0);
    limit(RLIMIT_NOFILE, 32, 32);
    struct sigaction initial {};
    initial.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &initial, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the program's beyond the two pipe ends and standard error.
    close_range(3, ~0U, 0);
    execv(program, argv);
    _exit(127);
}

// Whether this build runs under AddressSanitizer, whose shadow memory no address-space limit
// leaves room for (the reader then limits its allocations itself).
constexpr bool addressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

void setXlsReaderProgram(const XlsReaderProgram &program) {
    readerProgram() = program;
}

XlsRunEnd runXlsReaderProcess(const QStringList &arguments,
                              const std::function<bool(QByteArrayView)> &onBytes,
                              const std::function<bool()> &onWait) {
    const XlsReaderProgram settings = readerProgram();
    const QString programPath = settings.path.isEmpty()
                                    ? ProgramFacts::current().folder + u"/voka-xls-reader"_s
                                    : settings.path;
    if (arguments.isEmpty())
        return XlsRunEnd::Failed;
    // The address space: 1 GiB, and 8 bytes for every byte of the file (freexl keeps the file
    // and its cells in memory).
    const qint64 fileSize = qBound(qint64(0), QFileInfo(arguments.first()).size(), maxXlsFile);
    const rlim_t memory = addressSanitized() ? 0 : rlim_t((qint64(1) << 30) + 8 * fileSize);

    const QByteArray program = QFile::encodeName(programPath);
    QList<QByteArray> texts{program};
    texts.append(QFile::encodeName(QFileInfo(arguments.first()).absoluteFilePath()));
    for (qsizetype i = 1; i < arguments.size(); ++i)
        texts.append(arguments[i].toUtf8());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return XlsRunEnd::Failed;
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = input < 0 ? -1 : fork();
    if (pid == 0)
        execReader(program.constData(), argv.data(), input, pipeEnds[1], memory,
                   rlim_t(qMax(1, settings.cpuSeconds)));
    close(pipeEnds[1]);
    if (input >= 0)
        close(input);
    const int from = pipeEnds[0];
    if (pid < 0) {
        close(from);
        return XlsRunEnd::Failed;
    }
    // The helper's status; -1 (no normal end) when it cannot be had.
    const auto reap = [pid] {
        int status = 0;
        for (;;) {
            if (waitpid(pid, &status, 0) == pid)
                return status;
            if (errno != EINTR)
                return -1;
        }
    };
    const auto stop = [&](XlsRunEnd end) {
        kill(pid, SIGKILL);
        close(from);
        reap();
        return end;
    };

    QElapsedTimer silence;
    silence.start();
    std::vector<char> buffer(64 << 10);
    for (;;) {
        pollfd ready{from, POLLIN, 0};
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            return stop(XlsRunEnd::Failed);
        if (polled <= 0) {
            if (silence.hasExpired(settings.silenceMs))
                return stop(XlsRunEnd::Failed);
            if (!onWait())
                return stop(XlsRunEnd::Stopped);
            continue;
        }
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return stop(XlsRunEnd::Failed);
        if (got == 0)
            break;
        silence.restart();
        if (!onBytes(QByteArrayView(buffer.data(), got)))
            return stop(XlsRunEnd::Stopped);
    }
    close(from);
    const int status = reap();
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? XlsRunEnd::Finished
                                                                         : XlsRunEnd::Failed;
}

std::unique_ptr<Workbook> openXlsWith(const QString &path, const XlsRunner &runner,
                                      ImportError *error) {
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
    Reply reply(Reply::Mode::Sheets);
    QStringList sheets;
    reply.onSheet = [&](const QString &name) {
        sheets.append(name);
        return true;
    };
    const XlsRunEnd end = runner(
        {path}, [&](QByteArrayView bytes) { return reply.feed(bytes); }, [] { return true; });
    if (end != XlsRunEnd::Finished || reply.state() != Reply::State::Ended)
        return fail(kindOf(reply, end));
    // Every workbook a spreadsheet program saves holds a sheet; none is a damaged file.
    if (sheets.isEmpty())
        return fail(ImportError::Damaged);
    return std::make_unique<XlsWorkbook>(path, runner, std::move(sheets));
}

std::unique_ptr<Workbook> openXls(const QString &path, ImportError *error) {
    return openXlsWith(path, runXlsReaderProcess, error);
}

} // namespace import
