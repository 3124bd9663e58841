// CSV files of the import: the splitter on its own, fed in pieces, and the file as a workbook.
#include "CsvReader.h"
#include "FuzzInput.h"
#include "WorkbookWalk.h"

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startApplication();
    const QString edition = fuzzing::edition(data, size);
    const QByteArray bytes = fuzzing::bytes(data, size);
    const QString text = codepage::decode(bytes, edition);
    import::CsvSplitter splitter(import::csvSeparator(text));
    const auto sink = [](const QStringList &) { return true; };
    bool going = true;
    for (qsizetype at = 0; going && at < text.size(); at += 5)
        going =
            splitter.feed(QStringView(text).sliced(at, qMin<qsizetype>(5, text.size() - at)), sink);
    if (going)
        splitter.finish(sink);

    fuzzing::walkWorkbook(fuzzing::writeScratch(bytes, QStringLiteral(".csv")), edition);
    return 0;
}
