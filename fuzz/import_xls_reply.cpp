// The replies of voka-xls-reader as the program takes them apart: the program's side of the
// pipe, which a crashed or misbehaving helper could fill with anything. The first byte says which
// reply the rest is (even: the sheet list, odd: the rows of the first sheet, after a list of one
// sheet); it arrives in two pieces, cut where the second byte says, so frames split across reads
// are taken apart too.
#include "FuzzInput.h"
#include "WorkbookWalk.h"
#include "XlsWorkbook.h"

namespace {

const QByteArray oneSheet("N\x06\x00\x00\x00Sheet1E\x00\x00\x00\x00", 16);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    fuzzing::startApplication();
    const bool rows = data[0] & 1;
    const QByteArray reply = fuzzing::bytes(data + 2, size - 2);
    const qsizetype cut = qMin(qsizetype(data[1]), reply.size());
    const auto deliver = [&](const QByteArray &bytes,
                             const std::function<bool(QByteArrayView)> &onBytes) {
        if (onBytes(QByteArrayView(bytes).first(qMin(cut, bytes.size()))) &&
            onBytes(QByteArrayView(bytes).sliced(qMin(cut, bytes.size()))))
            return import::XlsRunEnd::Finished;
        return import::XlsRunEnd::Stopped;
    };
    const import::XlsRunner runner = [&](const QStringList &arguments,
                                         const std::function<bool(QByteArrayView)> &onBytes,
                                         const std::function<bool()> &onWait) {
        if (!onWait())
            return import::XlsRunEnd::Stopped;
        return deliver(arguments.size() == 1 && rows ? oneSheet : reply, onBytes);
    };
    // The smallest file the structure checks let through to the reader.
    const QString path = fuzzing::writeScratch(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
                                               QStringLiteral(".xls"));
    import::ImportError error;
    if (const auto workbook = import::openXlsWith(path, runner, &error))
        fuzzing::walkSheets(*workbook);
    return 0;
}
