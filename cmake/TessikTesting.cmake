find_package(GTest REQUIRED)
include(GoogleTest)

set(TESSIK_TEST_DATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")

# tessik_add_test(<name> SOURCES ... [LIBS ...] [JUCE])
# Without JUCE the test links gtest_main and the listed libraries; with JUCE it links the plug-in's
# shared code and a main that brings up JUCE's message manager.
function(tessik_add_test name)
    cmake_parse_arguments(ARG "JUCE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_definitions(${name} PRIVATE
        TESSIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TESSIK_TEST_DATA_DIR="${TESSIK_TEST_DATA_DIR}"
        TESSIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
    if(ARG_JUCE)
        tonedial_use_shared_code(${name})
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest ${ARG_LIBS})
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600)
endfunction()
