# Fails when PROGRAM, or any library it loads, needs Qt Gui, Qt Widgets or a display library:
# voka-cli must run on a machine that has none of them.
#   cmake -DPROGRAM=<file> -P NoDisplayLibraries.cmake
if(NOT PROGRAM OR NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR "no program to look at: '${PROGRAM}'")
endif()
# ldd lists every library the loader would load, those needed by the libraries included.
execute_process(COMMAND ldd "${PROGRAM}"
    OUTPUT_VARIABLE libraries ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}): ${problem}")
endif()
if(NOT libraries MATCHES "libQt6Core")
    message(FATAL_ERROR "ldd ${PROGRAM} lists no Qt library at all:\n${libraries}")
endif()
string(REGEX MATCHALL
    "[^\n]*(libQt6Gui|libQt6Widgets|libQt6OpenGL|libQt6XcbQpa|libX11|libxcb|libGL|libEGL|libwayland)[^\n]*"
    display "${libraries}")
if(display)
    string(REPLACE ";" "\n" display "${display}")
    message(FATAL_ERROR "${PROGRAM} loads display libraries:\n${display}")
endif()
message(STATUS "${PROGRAM}: no display library")
