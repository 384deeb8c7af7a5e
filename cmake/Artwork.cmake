# The interface's pictures are drawn by tools/artwork/make_artwork.py into a cache outside the tree. The
# folder is named by a hash of the tool, the resource manifest and the fonts: a changed input draws afresh,
# an unchanged one is drawn once and shared by every checkout and build folder on the machine.
#
# Included by cmake/UiArt.cmake, whose manifest (UIART_MANIFEST), picture list (UIART_PICTURE_NAMES) and
# interpreter (TONEDIAL_PYTHON) it uses. tonedial_add_artwork() defines the target `tonedial_artwork` and sets, in the caller's scope:
#   TONEDIAL_ARTWORK_DIR       folder holding one file per present picture row of the manifest
#   TONEDIAL_ARTWORK_FILES     those files (for juce_add_binary_data)
#   TONEDIAL_ARTWORK_STAMP     file the build makes once the folder is complete (a dependency for the table)
#   TONEDIAL_ARTWORK_PREVIEWS  folder of the review pictures (front with lamps on and off, back)
# It sets nothing when the manifest or the fonts are missing, and says why.

if(DEFINED ENV{TONEDIAL_CACHE_DIR})
    set(_tonedial_cache_default "$ENV{TONEDIAL_CACHE_DIR}")
else()
    set(_tonedial_cache_default "$ENV{HOME}/.cache/tonedial")
endif()
set(TONEDIAL_CACHE_DIR "${_tonedial_cache_default}" CACHE PATH "Cache of fetched fonts and drawn artwork")
# the folder scripts/fetch-fonts.sh fills (TONEDIAL_MONTSERRAT_DIR where the picture table defines it)
if(DEFINED TONEDIAL_MONTSERRAT_DIR)
    set(_tonedial_font_default "${TONEDIAL_MONTSERRAT_DIR}")
else()
    set(_tonedial_font_default "${TONEDIAL_CACHE_DIR}/fonts/montserrat-0.4.2")
endif()
set(TONEDIAL_FONT_DIR "${_tonedial_font_default}" CACHE PATH "Folder searched for the Montserrat faces")

function(tonedial_add_artwork)
    set(tool_dir "${CMAKE_SOURCE_DIR}/tools/artwork")
    file(GLOB tool_files CONFIGURE_DEPENDS "${tool_dir}/*.py")
    list(SORT tool_files)
    file(GLOB_RECURSE font_files "${TONEDIAL_FONT_DIR}/*Montserrat*.ttf")
    list(FILTER font_files INCLUDE REGEX "Montserrat[_-]([0-9]00)?(Bold|Medium|Regular|Light)\\.ttf$")
    list(SORT font_files)
    list(LENGTH font_files font_count)
    if(font_count LESS 4)
        message(STATUS "Artwork: the Montserrat faces are not under ${TONEDIAL_FONT_DIR}; the interface art is not drawn")
        return()
    endif()
    execute_process(COMMAND "${TONEDIAL_PYTHON}" -c "import numpy, scipy, cairo, PIL, fontTools"
        RESULT_VARIABLE modules_missing OUTPUT_QUIET ERROR_QUIET)
    if(modules_missing)
        message(STATUS "Artwork: ${TONEDIAL_PYTHON} lacks numpy, scipy, cairo, PIL or fontTools "
            "(scripts/install-deps.sh); the interface art is not drawn")
        return()
    endif()

    # the folder's name must follow the inputs' contents: a change re-runs the configure step
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${tool_files} ${font_files} "${UIART_MANIFEST}")
    set(key_text "")
    foreach(f IN LISTS tool_files font_files ITEMS "${UIART_MANIFEST}")
        file(SHA256 "${f}" h)
        get_filename_component(n "${f}" NAME)
        string(APPEND key_text "${n}=${h}\n")
    endforeach()
    string(SHA256 key "${key_text}")
    string(SUBSTRING "${key}" 0 16 key)
    set(dir "${TONEDIAL_CACHE_DIR}/artwork/${key}")

    # One output per present picture of the manifest, under the file name the picture table reads.
    list(TRANSFORM UIART_PICTURE_NAMES PREPEND "${dir}/art/" OUTPUT_VARIABLE outputs)

    add_custom_command(
        OUTPUT "${dir}/complete" ${outputs}
        COMMAND "${TONEDIAL_PYTHON}" "${tool_dir}/make_artwork.py"
                --manifest "${UIART_MANIFEST}" --fonts "${TONEDIAL_FONT_DIR}"
                --out "${dir}/art" --previews "${dir}/previews" --jobs 2 --keep-existing
        COMMAND "${CMAKE_COMMAND}" -E touch "${dir}/complete"
        DEPENDS ${tool_files} "${UIART_MANIFEST}" ${font_files}
        COMMENT "Drawing the interface artwork into ${dir}"
        VERBATIM)
    add_custom_target(tonedial_artwork DEPENDS "${dir}/complete")
    set_target_properties(tonedial_artwork PROPERTIES TONEDIAL_ARTWORK_DIR "${dir}/art")

    message(STATUS "Artwork: ${dir}")
    set(TONEDIAL_ARTWORK_DIR "${dir}/art" PARENT_SCOPE)
    set(TONEDIAL_ARTWORK_FILES "${outputs}" PARENT_SCOPE)
    set(TONEDIAL_ARTWORK_STAMP "${dir}/complete" PARENT_SCOPE)
    set(TONEDIAL_ARTWORK_PREVIEWS "${dir}/previews" PARENT_SCOPE)
endfunction()
