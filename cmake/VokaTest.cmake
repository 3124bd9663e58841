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
    add_test(NAME ${name} COMMAND ${VOKA_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
    math(EXPR timeout "300 * ${VOKA_TEST_TIME_FACTOR}")
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;VOKA_HOME=/nonexistent-test-must-set-its-own;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
        TIMEOUT ${timeout})
    voka_sanitized_test(${name})
endfunction()

# In a sanitizer build (VOKA_SANITIZE) every test runs through scripts/sanitized-test, which gives
# the test and every program it starts the sanitizer options and fails the test on a report
# written by any of them (a child's report would otherwise be lost in its standard error).
# Sanitized programs run several times slower, so the time limits are three times the usual.
# VOKA_TEST_LAUNCHER is the command to put before a test's own; the report folder is
# sanitizer-reports/<test> in the build tree.
if(VOKA_SANITIZE)
    set(VOKA_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/sanitized-test)
    set(VOKA_TEST_TIME_FACTOR 3)
else()
    set(VOKA_TEST_LAUNCHER)
    set(VOKA_TEST_TIME_FACTOR 1)
endif()

# voka_sanitized_test(<name>): gives a test added with ${VOKA_TEST_LAUNCHER} before its command
# its report folder (nothing outside a sanitizer build).
function(voka_sanitized_test name)
    if(VOKA_SANITIZE)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "VOKA_SANITIZER_REPORTS=${CMAKE_BINARY_DIR}/sanitizer-reports/${name}")
    endif()
endfunction()
