# Runs Debian's checker on the package that deb_contents built (run by ctest as deb_lintian): no
# error and no warning may remain. Variables: LINTIAN OUTPUT.

file(GLOB debs ${OUTPUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUTPUT}, found: ${debs}")
endif()
# Every tag is shown with its level (information ones too, for the log), but only errors and warnings
# fail the check.
execute_process(COMMAND ${LINTIAN} --display-info --fail-on error,warning ${debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" faults "${out}")
if(NOT rc EQUAL 0 OR faults)
    message(FATAL_ERROR "lintian ${debs}: status ${rc}\n${out}\n${err}")
endif()
message(STATUS "lintian ${debs}: no error, no warning\n${out}")
