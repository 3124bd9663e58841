// The text files of the import: the field splitter, fed in pieces, and the whole reader on a file,
// whose rows must be the field-by-field reader's.
#include "FuzzInput.h"
#include "TextImport.h"

#include "CodePage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString edition = fuzzing::edition(data, size);
    const QByteArray bytes = fuzzing::bytes(data, size);
    const QString text = codepage::decode(bytes, edition);
    import::FieldSplitter splitter;
    const auto sink = [](QStringView field) {
        import::recipientOfField(field);
        return true;
    };
    for (qsizetype at = 0; at < text.size(); at += 7)
        splitter.feed(QStringView(text).sliced(at, qMin<qsizetype>(7, text.size() - at)), sink);
    splitter.finish(sink);

    const import::TextImport file(fuzzing::writeScratch(bytes, QStringLiteral(".txt")), edition);
    import::ImportError error;
    file.preview(&error);
    // The rows kept, and the lines without a number, are the field-by-field reader's.
    QList<import::Recipient> expected;
    import::ImportError expectedError;
    qsizetype expectedWithout = 0;
    const bool read = file.take([&](import::Recipient &&r) { expected.append(std::move(r)); }, {},
                                &expectedError, &expectedWithout);
    qsizetype without = 0;
    const std::optional<QList<import::Recipient>> rows = file.readAll(&error, {}, &without);
    if (bool(rows) != read || error.kind != expectedError.kind || (rows && *rows != expected) ||
        (rows && without != expectedWithout))
        std::abort();
    return 0;
}
