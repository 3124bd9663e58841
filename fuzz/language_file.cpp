// The language files: an INI file in the edition's code page, read by section and key.
#include "FuzzInput.h"
#include "LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString edition = fuzzing::edition(data, size);
    const QString path = fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".ini"));
    language::clearCache();
    for (const char *section : {"FormYU", "ewvv", "fw20", "a"}) {
        for (const char *key : {"1", "2", "13", "x"})
            language::readString(QString::fromLatin1(section), QString::fromLatin1(key), path,
                                 edition);
    }
    return 0;
}
