# The JUCE modules compiled from patched copies in the build folder (cmake/README.md says why each is patched).
# Every patch replaces code of the installed JUCE by text: the code it replaces, its anchor, must occur exactly
# once in its file. Missing, JUCE has changed the code the patch mends; there more than once, the patch cannot
# know which place it was written for. Either way configuring stops and says so, rather than building a JUCE
# that is patched in the wrong place or not at all.

# tonedial_patch_juce_text(<text variable> <anchor> <replacement> FILE <file patched> WHY <why it is replaced>
#                          CHECK <what to check before updating the patch>)
# Replaces the one occurrence of <anchor> in the text held by <text variable>. The messages name the patch
# file that calls it. With TONEDIAL_PATCH_ANCHOR_LOG set to a folder, each anchor applied is also written there
# (<n>.file holds the file's path, <n>.anchor the anchor), so that a test can try every anchor on a doctored
# copy of JUCE (tests/cmake).
function(tonedial_patch_juce_text text_var anchor replacement)
    cmake_parse_arguments(PARSE_ARGV 3 _arg "" "FILE;WHY;CHECK" "")
    get_filename_component(_patch "${CMAKE_CURRENT_LIST_FILE}" NAME)
    set(_text "${${text_var}}")

    string(FIND "${_text}" "${anchor}" _first)
    string(FIND "${_text}" "${anchor}" _last REVERSE)

    if(_first EQUAL -1)
        message(FATAL_ERROR "The installed JUCE's ${_arg_FILE} no longer has the code\n${anchor}\n"
            "that the build replaces so ${_arg_WHY}. ${_arg_CHECK}, then update or drop cmake/${_patch}.")
    endif()

    if(NOT _first EQUAL _last)
        string(LENGTH "${_text}" _length)
        string(LENGTH "${anchor}" _anchor_length)
        string(REPLACE "${anchor}" "" _without "${_text}")
        string(LENGTH "${_without}" _length_without)
        math(EXPR _count "(${_length} - ${_length_without}) / ${_anchor_length}")
        message(FATAL_ERROR "The installed JUCE's ${_arg_FILE} has the code\n${anchor}\n"
            "${_count} times, where cmake/${_patch} expects it exactly once: the build replaces it so "
            "${_arg_WHY}, and cannot tell which of these places the patch was written for. ${_arg_CHECK}, then "
            "update or drop cmake/${_patch}.")
    endif()

    if(DEFINED TONEDIAL_PATCH_ANCHOR_LOG)
        get_property(_logged GLOBAL PROPERTY TONEDIAL_PATCH_ANCHORS_LOGGED)
        if(NOT _logged)
            set(_logged 0)
        endif()
        file(WRITE "${TONEDIAL_PATCH_ANCHOR_LOG}/${_logged}.file" "${_arg_FILE}")
        file(WRITE "${TONEDIAL_PATCH_ANCHOR_LOG}/${_logged}.anchor" "${anchor}")
        math(EXPR _logged "${_logged} + 1")
        set_property(GLOBAL PROPERTY TONEDIAL_PATCH_ANCHORS_LOGGED ${_logged})
    endif()

    string(LENGTH "${anchor}" _anchor_length)
    string(SUBSTRING "${_text}" 0 ${_first} _before)
    math(EXPR _rest "${_first} + ${_anchor_length}")
    string(SUBSTRING "${_text}" ${_rest} -1 _after)
    set(${text_var} "${_before}${replacement}${_after}" PARENT_SCOPE)
endfunction()

# Reads a JUCE source file for patching. Debian ships JUCE with CRLF line ends; the patches work on plain ones.
function(tonedial_read_juce_source path text_var)
    file(READ "${path}" _text)
    string(REPLACE "\r\n" "\n" _text "${_text}")
    set(${text_var} "${_text}" PARENT_SCOPE)
endfunction()

# Puts a patched text where the module's copy in the build folder holds the file, written only when the text
# changes, so that nothing recompiles needlessly.
function(tonedial_write_patched_juce_source text destination)
    get_filename_component(_name "${destination}" NAME)
    file(WRITE "${CMAKE_BINARY_DIR}/juce_patched/${_name}.in" "${text}")
    configure_file("${CMAKE_BINARY_DIR}/juce_patched/${_name}.in" "${destination}" COPYONLY)
endfunction()

# Has the JUCE module target <target> compile its source <target>.cpp from the module's copy in the build folder
# (<module copy>) in place of the installed module (<module source>).
function(tonedial_compile_juce_module_from_copy target module_source module_copy)
    get_target_property(_sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE "^${module_source}/${target}.cpp$" "${module_copy}/${target}.cpp")
    if(NOT "${module_copy}/${target}.cpp" IN_LIST _sources)
        message(FATAL_ERROR "${target} does not list ${module_source}/${target}.cpp as a source")
    endif()
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${_sources}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceGraph.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceVst3Buffers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceVst3Wrapper.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceLinuxRepaints.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceJackInputs.cmake)
