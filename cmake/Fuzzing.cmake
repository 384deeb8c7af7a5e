# TONEDIAL_BUILD_FUZZERS=ON builds a libFuzzer harness for each reader of outside data (tests/fuzz), in a build
# folder of its own configured with clang; scripts/fuzz.sh configures, builds and runs them. Everything is compiled
# with the fuzzer's coverage and the address and undefined-behaviour sanitizers, far too heavy for the suite, so
# the option is off unless asked for; the suite replays each harness's corpus instead (FuzzCorpusReplay).
option(TONEDIAL_BUILD_FUZZERS "Build the libFuzzer harnesses (clang only; a build folder of their own)" OFF)

set(TONEDIAL_FUZZ_HARNESSES untrusted_xml state_blob base64_text checked_wav properties_file settings_file wrapper_state)

if(TONEDIAL_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TONEDIAL_BUILD_FUZZERS needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: scripts/fuzz.sh configures it")
    endif()
    if(TONEDIAL_SANITIZER)
        message(FATAL_ERROR "TONEDIAL_BUILD_FUZZERS brings its own sanitizers: leave TONEDIAL_SANITIZER empty")
    endif()

    # Every target, JUCE included, reports its coverage to the fuzzer and runs under both sanitizers; a report
    # stops the harness, which keeps the input.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(TONEDIAL_SANITIZED=1)
endif()

# The harness executables, once the plug-in's shared code is defined.
function(tonedial_add_fuzzers)
    if(NOT TONEDIAL_BUILD_FUZZERS)
        return()
    endif()

    # The build compiles a patched copy of JUCE's plug-in client module (cmake/PatchedJuceVst3Wrapper.cmake)
    # but its utilities from JUCE's own folder, which then include headers of both. GCC takes two files of the
    # same text for one under #pragma once; clang tells them apart and sees everything twice. Here the
    # utilities come from the copy too, so that all of the module is read from one place.
    get_target_property(utils_sources juce_audio_plugin_client_utils INTERFACE_SOURCES)
    list(TRANSFORM utils_sources REPLACE "^.*/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp$"
        "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp")
    set_target_properties(juce_audio_plugin_client_utils PROPERTIES INTERFACE_SOURCES "${utils_sources}")

    set(dir "${CMAKE_SOURCE_DIR}/tests/fuzz")
    set(sources_untrusted_xml UntrustedXmlFuzz.cpp)
    set(sources_state_blob StateBlobFuzz.cpp)
    set(sources_base64_text Base64TextFuzz.cpp)
    set(sources_checked_wav CheckedWavFuzz.cpp)
    set(sources_properties_file PropertiesFileFuzz.cpp)
    set(sources_settings_file SettingsFileFuzz.cpp)
    set(sources_wrapper_state WrapperStateFuzz.cpp)

    foreach(harness IN LISTS TONEDIAL_FUZZ_HARNESSES)
        set(target fuzz_${harness})
        list(TRANSFORM sources_${harness} PREPEND "${dir}/")
        add_executable(${target} ${sources_${harness}} "${dir}/FuzzSupport.cpp")
        if(harness STREQUAL "wrapper_state")
            target_sources(${target} PRIVATE "${TONEDIAL_PATCHED_VST3_WRAPPER_SOURCE}")
        endif()
        tonedial_use_shared_code(${target})
        target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
        target_compile_definitions(${target} PRIVATE TESSIK_LIBFUZZER=1)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    endforeach()
endfunction()
