find_package(GTest REQUIRED)
include(GoogleTest)

set(TESSIK_TEST_DATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")

# Under the thread sanitizer a report must fail the test that caused it, also when its assertions hold: the
# process stops at the first report with the sanitizer's exit code. The suppressions name only races outside our
# code, each with its reason. Every test's properties carry this, also those discovered outside tessik_add_test.
set(TESSIK_TEST_SANITIZER_PROPERTIES)
if(TONEDIAL_SANITIZER STREQUAL "thread")
    set(TESSIK_TEST_SANITIZER_PROPERTIES ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/ThreadSanitizer.supp")
endif()

# tessik_add_test(<name> SOURCES ... [LIBS ...] [JUCE [REAL_ART]] [SERIAL] [RESOURCE_LOCK <name>])
# Without JUCE the test links gtest_main and the listed libraries; with JUCE it links the plug-in's
# shared code (drawing with the flat-colour test art, or the product's with REAL_ART) and a main that
# brings up JUCE's message manager. SERIAL tests run alone: they move the X pointer and need the
# keyboard focus of the display that every test of a run shares. Tests of one RESOURCE_LOCK never run at the
# same time as each other, but beside any other test.
function(tessik_add_test name)
    cmake_parse_arguments(ARG "JUCE;REAL_ART;SERIAL" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_definitions(${name} PRIVATE
        TESSIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TESSIK_TEST_DATA_DIR="${TESSIK_TEST_DATA_DIR}"
        TESSIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
    if(ARG_JUCE)
        if(ARG_REAL_ART)
            tonedial_use_shared_code(${name} REAL_ART)
        else()
            tonedial_use_shared_code(${name})
        endif()
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest ${ARG_LIBS})
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
    endif()
    if(ARG_SERIAL)
        set(run_serial TRUE)
    else()
        set(run_serial FALSE)
    endif()
    set(lock_property)
    if(ARG_RESOURCE_LOCK)
        set(lock_property RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600 RUN_SERIAL ${run_serial} ${lock_property} ${TESSIK_TEST_SANITIZER_PROPERTIES})
endfunction()
