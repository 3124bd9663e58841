// The settings file: any bytes are read, one value is set, and the written file reads back with
// that value.
#include "FuzzInput.h"
#include "RegistryFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\software\\vokaK");
    RegistryFile file(fuzzing::bytes(data, size));
    for (const char *name : {"SB", "VW2A", "GR", "WE", "pass"})
        file.value(key, QString::fromLatin1(name));
    const QString text = QStringLiteral("a \"quoted\" \\ value");
    file.setText(key, QStringLiteral("SB"), text);
    const RegistryFile again(file.contents());
    const RegistryFile::Value value = again.value(key, QStringLiteral("sb"));
    if (value.type != RegistryFile::Type::Text || value.text != text)
        std::abort(); // the value just written does not read back
    return 0;
}
