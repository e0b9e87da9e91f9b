# An order carries the customer's password: configured with http, the order service must be on
# loopback, and every loopback form must still go through. Each case configures the project in WORK
# with one scheme and host; a case that must be refused must fail with the message that names the
# setting, one that must go through must configure and keep the values as given.
cmake_minimum_required(VERSION 3.25)

#   outcome | scheme | host
set(cases
    "refused|http|api.example.org"
    "refused|http|api.tavik.example:18417"
    "refused|HTTP|api.example.org"
    "refused|http|128.0.0.1"
    "refused|http|126.0.0.1:18417"
    "refused|http|127.0.0.256"
    "refused|http|127.0.0.1.example.org"
    "refused|http|localhost.example.org"
    "refused|http|evil.example@127.0.0.1"
    "refused|http|10.0.0.1:18417"
    "refused|http|[::2]:18417"
    "refused|http|"
    "refused|ftp|127.0.0.1"
    "accepted|http|127.0.0.1:18417"
    "accepted|http|127.45.3.200"
    "accepted|http|LocalHost:8080"
    "accepted|http|[::1]:18417"
    "accepted|http|::1"
    "accepted|https|api.example.org")

file(REMOVE_RECURSE "${WORK}")
set(failures "")
foreach(case ${cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 outcome)
    list(GET fields 1 scheme)
    list(LENGTH fields count)
    set(host "")
    if(count GREATER 2)
        list(GET fields 2 host)
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK}" -G "${GENERATOR}"
            "-DTAVIK_API_SCHEME=${scheme}" "-DTAVIK_API_HOST=${host}"
            -DTAVIK_BUILD_TESTS=OFF -DTAVIK_BUILD_BENCHMARKS=OFF
        RESULT_VARIABLE result
        OUTPUT_QUIET
        ERROR_VARIABLE errors)
    string(REGEX REPLACE "[ \n]+" " " flat "${errors}")
    set(fault "")
    if(outcome STREQUAL "refused")
        if(scheme MATCHES "^[Hh][Tt][Tt][Pp]$")
            set(expected "TAVIK_API_HOST must be a loopback address")
        else()
            set(expected "TAVIK_API_SCHEME is \"${scheme}\": it must be https")
        endif()
        string(FIND "${flat}" "${expected}" at)
        if(result EQUAL 0)
            set(fault "configured; it must be refused")
        elseif(at EQUAL -1)
            set(fault "refused, but not with \"${expected}\":\n${errors}")
        endif()
    elseif(NOT result EQUAL 0)
        set(fault "refused; it must be configured:\n${errors}")
    else()
        # The build compiles in the values as given: the check only reads them.
        file(STRINGS "${WORK}/CMakeCache.txt" cached REGEX "^TAVIK_API_(HOST|SCHEME):")
        if(NOT "TAVIK_API_HOST:STRING=${host}" IN_LIST cached
                OR NOT "TAVIK_API_SCHEME:STRING=${scheme}" IN_LIST cached)
            set(fault "configured, but the cache holds ${cached}")
        endif()
    endif()
    if(fault)
        message("FAIL ${scheme} \"${host}\": ${fault}")
        list(APPEND failures "${scheme} \"${host}\"")
    else()
        message("ok   ${scheme} \"${host}\": ${outcome}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
    message(FATAL_ERROR "wrong outcome for: ${failures}")
endif()
