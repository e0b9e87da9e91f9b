# Builds the Debian package into a scratch folder and checks its file list (run by ctest as deb_contents).
# Variables: CPACK_COMMAND DPKG_DEB CONFIG OUTPUT WITH_ENGINE MODULE_DIR (where the package keeps the
# engine, whatever the build's prefix).

file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${CPACK_COMMAND} --config ${CONFIG} -G DEB -B ${OUTPUT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${rc}\n${out}")
endif()
file(GLOB debs ${OUTPUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUTPUT}, found: ${debs}")
endif()

execute_process(COMMAND ${DPKG_DEB} -c ${debs} RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c failed: ${err}")
endif()
# One entry a line; the path is the last field (no file of ours has a blank in its name).
string(REPLACE "\n" ";" lines "${listing}")
set(paths "")
foreach(line ${lines})
    if(line MATCHES "([^ ]+)$")
        list(APPEND paths ${CMAKE_MATCH_1})
    endif()
endforeach()

set(wrong "")
foreach(path ${paths})
    if(NOT path MATCHES "^\\./(usr/)?$" AND NOT path MATCHES "^\\./usr/[^/]")
        list(APPEND wrong ${path})
    elseif(path MATCHES "^\\./usr/local(/|$)")
        list(APPEND wrong ${path})
    endif()
endforeach()
if(wrong)
    message(FATAL_ERROR "outside /usr or under /usr/local: ${wrong}\n${listing}")
endif()

set(wanted "^\\./usr/bin/tavik-wizard$" "^\\./usr/share/applications/tavik-wizard\\.desktop$"
    "^\\./usr/share/man/man1/tavik-wizard\\.1\\.gz$" "^\\./usr/share/doc/tavik-wizard/copyright$"
    "^\\./usr/share/doc/tavik-wizard/changelog\\.gz$")
if(WITH_ENGINE)
    # Where the program looks for it relative to itself.
    list(APPEND wanted "^\\.${MODULE_DIR}/libtavik-engine\\.so$" "^\\.${MODULE_DIR}/tavik-engine-host$")
endif()
foreach(pattern ${wanted})
    set(found FALSE)
    foreach(path ${paths})
        if(path MATCHES "${pattern}")
            set(found TRUE)
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "no file matches ${pattern}:\n${listing}")
    endif()
endforeach()
list(LENGTH paths entries)
message(STATUS "${debs}: ${entries} entries, all under /usr")
