# The real wizard as a process of its own (wizardprocess), and what drives it from outside
# (wizardprocess_driver, compiled once for every test that links it). Included by each folder whose
# tests drive it; the first one defines both.
include_guard(GLOBAL)

add_executable(wizardprocess ${CMAKE_CURRENT_LIST_DIR}/wizardprocess_main.cpp)
target_link_libraries(wizardprocess PRIVATE tavik Qt6::GuiPrivate)

add_library(wizardprocess_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/wizardprocess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wizardprocess.h)
target_include_directories(wizardprocess_driver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wizardprocess_driver PUBLIC tavik_testsupport PkgConfig::XCB)
target_compile_definitions(wizardprocess_driver PRIVATE
    TAVIK_WIZARD_PROCESS="$<TARGET_FILE:wizardprocess>"
    TAVIK_TEST_ENGINE_MODULE="$<TARGET_FILE:tavik-engine>")
if(TAVIK_PRECOMPILE_HEADERS)
    target_precompile_headers(wizardprocess_driver REUSE_FROM tavik_testsupport)
endif()
add_dependencies(wizardprocess_driver wizardprocess tavik-engine tavik-engine-host)
