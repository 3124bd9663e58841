# One INTERFACE target carries the language standard, the warnings and the Qt defines that every
# target of ours uses.
add_library(voka_options INTERFACE)
target_compile_features(voka_options INTERFACE cxx_std_20)
target_compile_options(voka_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers
    -Wold-style-cast -Wnon-virtual-dtor)
# Strings: every text from bytes says its encoding (u"..."_s, QLatin1String, QString::fromUtf8).
# Connections: every functor connect names the context object that ends it (Qt 6.7 and later
# enforce it; older Qt ignores the define).
target_compile_definitions(voka_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    VOKA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    VOKA_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VOKA_VERSION_PATCH=${PROJECT_VERSION_PATCH})
if(VOKA_SANITIZE)
    # GCC's UBSan runtime writes its reports to standard error whatever log_path says when ASan
    # is linked too, so a report of a child process would be lost (see scripts/sanitized-test).
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VOKA_SANITIZE needs clang: configure with CC=clang CXX=clang++")
    endif()
    target_compile_options(voka_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(voka_options INTERFACE -fsanitize=address,undefined)
    # Lets a test give a sanitized child process more time (it runs several times slower).
    target_compile_definitions(voka_options INTERFACE VOKA_SANITIZE_BUILD)
endif()
if(VOKA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VOKA_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    # Every library is instrumented for coverage and checked by ASan and UBSan; an undefined
    # behaviour stops the run like a crash, so the fuzzer keeps the input that caused it.
    target_compile_options(voka_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(voka_options INTERFACE -fsanitize=address,undefined)
endif()
