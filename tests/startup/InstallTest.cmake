# Installs the build into a fresh folder and checks that every part a user needs is there:
# cmake -DBUILD_DIR=... -DWITH_CLI=0|1 -P InstallTest.cmake
set(prefix ${BUILD_DIR}/install-test)
file(REMOVE_RECURSE ${prefix})
# The manifest of a real installation stays as it was.
set(manifest_file ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest_file})
    file(RENAME ${manifest_file} ${manifest_file}.before-test)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
    bin/voka bin/voka-service
    share/voka/voka_font_1028.INI share/voka/voka_font_2052.INI
    share/voka/help/HELP.htm share/voka/help/TOOL.htm
    share/applications/voka.desktop share/icons/hicolor/scalable/apps/voka.svg)
if(WITH_CLI)
    list(APPEND expected bin/voka-cli)
endif()
file(READ ${manifest_file} manifest)
file(REMOVE ${manifest_file})
if(EXISTS ${manifest_file}.before-test)
    file(RENAME ${manifest_file}.before-test ${manifest_file})
endif()
foreach(path IN LISTS expected)
    if(NOT EXISTS ${prefix}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
    # the manifest is what an uninstall removes
    string(FIND "${manifest}" "${prefix}/${path}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not in install_manifest.txt: ${path}")
    endif()
endforeach()
foreach(program voka voka-service)
    execute_process(COMMAND test -x ${prefix}/bin/${program} RESULT_VARIABLE runnable)
    if(NOT runnable EQUAL 0)
        message(FATAL_ERROR "bin/${program} cannot be run")
    endif()
endforeach()
file(READ ${prefix}/share/applications/voka.desktop entry)
if(NOT entry MATCHES "\nExec=voka\n" OR NOT entry MATCHES "\nIcon=voka\n")
    message(FATAL_ERROR "the desktop entry does not start voka with its icon")
endif()
file(REMOVE_RECURSE ${prefix})
