# Every piece of code the JUCE patches replace (each patch's anchor), tried on a copy of the installed JUCE's
# modules: the copy as installed configures; with any one anchor there a second time, or gone, configuring
# stops with a message that names the patched file, the patch and what is wrong.
#   cmake -DTONEDIAL_SOURCE_DIR=<repo> -DJUCE_MODULES=<installed modules> -DSCRATCH=<folder> -P PatchAnchorsTest.cmake
cmake_minimum_required(VERSION 3.22)

set(modules "${SCRATCH}/modules")
set(build "${SCRATCH}/build")
set(anchors "${SCRATCH}/anchors")
set(kept "${SCRATCH}/kept")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${anchors}" "${kept}")

foreach(module IN ITEMS juce_audio_processors juce_audio_plugin_client juce_gui_basics juce_audio_devices)
    file(COPY "${JUCE_MODULES}/${module}" DESTINATION "${modules}")
endforeach()

function(configure_patches result_var output_var)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${TONEDIAL_SOURCE_DIR}/tests/cmake/patched-juce" -B "${build}"
            "-DTONEDIAL_SOURCE_DIR=${TONEDIAL_SOURCE_DIR}" "-DTONEDIAL_TEST_JUCE_MODULES=${modules}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # CMake breaks long messages into lines: read them as one.
    string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${flat}" PARENT_SCOPE)
endfunction()

# The copy as installed: configures, and notes every anchor applied.
configure_patches(result output "-DTONEDIAL_PATCH_ANCHOR_LOG=${anchors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The patches do not configure on an unchanged copy of the installed JUCE:\n${output}")
endif()

file(GLOB anchor_files "${anchors}/*.anchor")
list(LENGTH anchor_files num_anchors)
if(num_anchors EQUAL 0)
    message(FATAL_ERROR "No anchor was noted: the patches no longer go through tonedial_patch_juce_text")
endif()
message(STATUS "${num_anchors} anchors")

set(failures "")
math(EXPR last "${num_anchors} - 1")

# Configures on the copy with <file> holding <text>; notes a failure unless configuring stops with a message
# that names the file and a patch and says each of the given phrases.
function(expect_refusal what file text)
    file(WRITE "${file}" "${text}")
    configure_patches(result output -UTONEDIAL_PATCH_ANCHOR_LOG)
    get_filename_component(name "${file}" NAME)
    set(refused TRUE)
    foreach(phrase IN ITEMS "${name}" "cmake/PatchedJuce[A-Za-z0-9]+\\.cmake" ${ARGN})
        if(NOT output MATCHES "${phrase}")
            set(refused FALSE)
        endif()
    endforeach()
    if(result EQUAL 0 OR NOT refused)
        set(failures "${failures}${what}: configuring gave ${result}:\n${output}\n" PARENT_SCOPE)
    endif()
endfunction()

foreach(index RANGE ${last})
    file(READ "${anchors}/${index}.file" patched)
    file(READ "${anchors}/${index}.anchor" anchor)
    get_filename_component(patched_name "${patched}" NAME)
    file(COPY_FILE "${patched}" "${kept}/${patched_name}")
    file(READ "${patched}" original)
    string(REPLACE "\r\n" "\n" original "${original}")

    # There twice: once more at the end of the file.
    expect_refusal("anchor ${index} (${patched_name}) twice" "${patched}" "${original}\n${anchor}"
        "has the code" "2 times" "expects it exactly once")

    string(REPLACE "${anchor}" "" without "${original}")
    expect_refusal("anchor ${index} (${patched_name}) gone" "${patched}" "${without}" "no longer has the code")

    file(COPY_FILE "${kept}/${patched_name}" "${patched}")
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()

# The copy restored configures again.
configure_patches(result output -UTONEDIAL_PATCH_ANCHOR_LOG)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The restored copy no longer configures:\n${output}")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
