# Installs the build into a scratch root and checks what landed where (run by ctest as install_layout).
# Variables: BINARY_DIR DESTDIR PREFIX BINDIR MODULE_DIR DATADIR MANDIR APP_ID WITH_ENGINE, and the checkers
# DESKTOP_FILE_VALIDATE and APPSTREAMCLI (empty when not installed).

file(REMOVE_RECURSE ${DESTDIR})
set(ENV{DESTDIR} ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
    ${BINDIR}/tavik-wizard
    ${DATADIR}/applications/tavik-wizard.desktop
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
    ${MANDIR}/man1/tavik-wizard.1.gz
    ${DATADIR}/doc/tavik-wizard/copyright
    ${DATADIR}/doc/tavik-wizard/changelog.gz)
if(WITH_ENGINE)
    # Where the program looks for the engine when it is not next to it; the engine runs in its host,
    # which sits beside it.
    list(APPEND expected ${MODULE_DIR}/libtavik-engine.so ${MODULE_DIR}/tavik-engine-host)
endif()
foreach(size 16 24 32 48 64 72 128 256)
    list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/tavik-wizard.png)
endforeach()
foreach(size 16 24 32 48 72)
    list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}@2/apps/tavik-wizard.png)
endforeach()

set(missing "")
foreach(file ${expected})
    if(NOT EXISTS ${DESTDIR}${file})
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()

# Every icon is as large as the folder it sits in says.
file(GLOB_RECURSE icons RELATIVE ${DESTDIR}${DATADIR}/icons/hicolor ${DESTDIR}${DATADIR}/icons/hicolor/*.png)
foreach(icon ${icons})
    string(REGEX MATCH "^([0-9]+)x([0-9]+)(@2)?/" folder ${icon})
    set(pixels ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_3)
        math(EXPR pixels "${pixels} * 2")
    endif()
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    file(READ ${DESTDIR}${DATADIR}/icons/hicolor/${icon} header LIMIT 24 HEX)
    string(SUBSTRING ${header} 32 8 width_hex)
    string(SUBSTRING ${header} 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT width EQUAL pixels OR NOT height EQUAL pixels)
        message(FATAL_ERROR "${icon} is ${width}x${height}, its folder wants ${pixels}x${pixels}")
    endif()
endforeach()

if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${DESTDIR}${DATADIR}/applications/tavik-wizard.desktop
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR out MATCHES "(error|warning|hint):")
        message(FATAL_ERROR "desktop-file-validate:\n${out}")
    endif()
endif()
if(APPSTREAMCLI)
    # The installed tree as a software centre reads it: metadata, the entry it launches and its icon.
    execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${DESTDIR}${PREFIX}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree:\n${out}")
    endif()
    message(STATUS "appstreamcli validate-tree:\n${out}")
endif()
message(STATUS "installed and checked ${DESTDIR}${PREFIX}")
