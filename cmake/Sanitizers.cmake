# TONEDIAL_SANITIZER=address|thread|undefined builds everything with that sanitizer, for a build folder of its
# own (e.g. cmake -B build-asan -DTONEDIAL_SANITIZER=address). Tests that replace the allocator skip their counts.
set(TONEDIAL_SANITIZER "" CACHE STRING "Sanitizer for every target: address, thread, undefined or empty")
set_property(CACHE TONEDIAL_SANITIZER PROPERTY STRINGS "" address thread undefined)

if(TONEDIAL_SANITIZER)
    if(NOT TONEDIAL_SANITIZER MATCHES "^(address|thread|undefined)$")
        message(FATAL_ERROR "TONEDIAL_SANITIZER must be address, thread or undefined, not '${TONEDIAL_SANITIZER}'")
    endif()
    add_compile_options(-fsanitize=${TONEDIAL_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${TONEDIAL_SANITIZER})
    if(TONEDIAL_SANITIZER STREQUAL "undefined")
        # A report must fail the test that caused it, not scroll past in its output: stop at the first one.
        add_compile_options(-fno-sanitize-recover=all)
        add_link_options(-fno-sanitize-recover=all)
    endif()
    add_compile_definitions(TONEDIAL_SANITIZED=1)
endif()
