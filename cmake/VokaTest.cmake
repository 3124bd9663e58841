# voka_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# GUI marks a test that drives windows; every test runs on the offscreen platform anyway.
# Builds one Qt Test executable and registers it with CTest. Every test runs on the offscreen
# platform with a fixed locale; tests make their own temporary VOKA_HOME. Drawn skin images are
# kept in the build tree, never in the user's cache folder.
function(voka_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE voka_options Qt6::Test ${ARG_LIBS})
    # The program folder: the executables, language files and help pages the tests start or read.
    target_compile_definitions(${name} PRIVATE VOKA_PROGRAM_DIR="${VOKA_PROGRAM_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;VOKA_HOME=/nonexistent-test-must-set-its-own;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
        TIMEOUT 300)
endfunction()
