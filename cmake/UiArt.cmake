# The interface's pictures, drawings and fonts: a resource table of their own (namespace UiArt), apart
# from the audio data of resources/. The shared code only declares the table
# (modules/QV_core/ui/UiArtResources.h); each program links one:
#   UiArtTable      the product's art: the VST3, the app and the editor benchmarks;
#   UiArtTestTable  flat-colour stand-ins with the same identifiers: the tests.
# tools/uiart/manifest.csv lists every resource; tools/uiart/README.md describes it.
# The tables pull their files in with the assembler's .incbin, which keeps tens of megabytes of pictures
# out of the compiler (ASM has no ccache launcher, so a changed picture always reaches the object).
enable_language(ASM)

set(TONEDIAL_PYTHON /usr/bin/python3)
set(UIART_TOOL_DIR "${CMAKE_SOURCE_DIR}/tools/uiart")
set(UIART_MANIFEST "${UIART_TOOL_DIR}/manifest.csv")
set(UIART_BUILD_DIR "${CMAKE_BINARY_DIR}/uiart")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${UIART_MANIFEST}")

set(TONEDIAL_UIART_DIR "" CACHE PATH
    "Folder with the product's pictures and drawings (file names as in tools/uiart/manifest.csv); empty: the flat-colour test art")

# Fonts are never committed: scripts/fetch-fonts.sh (run by scripts/build.sh) fetches Montserrat into a
# cache outside the tree; the digital face comes from Debian's fonts-dseg.
if(DEFINED ENV{TONEDIAL_CACHE_DIR})
    set(_uiart_cache "$ENV{TONEDIAL_CACHE_DIR}")
else()
    set(_uiart_cache "$ENV{HOME}/.cache/tonedial")
endif()
set(TONEDIAL_MONTSERRAT_DIR "${_uiart_cache}/fonts/montserrat-0.4.2" CACHE PATH
    "Folder with Montserrat_{Bold,Medium,Regular,Light}.ttf and OFL-Montserrat.txt (scripts/fetch-fonts.sh)")
set(TONEDIAL_DSEG_DIR "/usr/share/fonts/truetype/dseg" CACHE PATH "Folder of Debian's fonts-dseg faces")

set(UIART_FONT_DIR "${UIART_BUILD_DIR}/fonts")
set(UIART_LICENCE_DIR "${UIART_BUILD_DIR}/licences")
set(UIART_FONT_FILES)
foreach(face Bold Medium Regular Light)
    set(_src "${TONEDIAL_MONTSERRAT_DIR}/Montserrat_${face}.ttf")
    if(NOT EXISTS "${_src}")
        message(FATAL_ERROR "The interface font Montserrat ${face} is missing (${_src}). "
            "Run scripts/fetch-fonts.sh (scripts/build.sh does so), or set TONEDIAL_MONTSERRAT_DIR.")
    endif()
    configure_file("${_src}" "${UIART_FONT_DIR}/Montserrat_${face}.ttf" COPYONLY)
    list(APPEND UIART_FONT_FILES "${UIART_FONT_DIR}/Montserrat_${face}.ttf")
endforeach()
if(NOT EXISTS "${TONEDIAL_DSEG_DIR}/DSEG7Classic-Regular.ttf")
    message(FATAL_ERROR "The tuner's digital font DSEG7Classic-Regular.ttf is missing from ${TONEDIAL_DSEG_DIR}. "
        "Install Debian's fonts-dseg (scripts/install-deps.sh does so), or set TONEDIAL_DSEG_DIR.")
endif()
configure_file("${TONEDIAL_DSEG_DIR}/DSEG7Classic-Regular.ttf" "${UIART_FONT_DIR}/tuner_digital_font.ttf" COPYONLY)
list(APPEND UIART_FONT_FILES "${UIART_FONT_DIR}/tuner_digital_font.ttf")

# Both fonts are under the SIL Open Font License 1.1, whose notices travel with the bundle and the app.
configure_file("${TONEDIAL_MONTSERRAT_DIR}/OFL-Montserrat.txt" "${UIART_LICENCE_DIR}/OFL-Montserrat.txt" COPYONLY)
if(EXISTS "/usr/share/doc/fonts-dseg/copyright")
    configure_file("/usr/share/doc/fonts-dseg/copyright" "${UIART_LICENCE_DIR}/OFL-DSEG.txt" COPYONLY)
else()
    message(FATAL_ERROR "The licence of fonts-dseg (/usr/share/doc/fonts-dseg/copyright) is missing.")
endif()
set(UIART_LICENCE_FILES "${UIART_LICENCE_DIR}/OFL-Montserrat.txt" "${UIART_LICENCE_DIR}/OFL-DSEG.txt")

# Pictures and drawings the manifest wants present, by file name.
file(STRINGS "${UIART_MANIFEST}" _uiart_rows)
list(REMOVE_AT _uiart_rows 0)
set(UIART_PICTURE_NAMES)
foreach(row IN LISTS _uiart_rows)
    string(REPLACE "," ";" fields "${row}")
    list(GET fields 0 identifier)
    list(GET fields 1 format)
    list(GET fields 8 present)
    if(present STREQUAL "yes" AND NOT format STREQUAL "ttf")
        string(REGEX REPLACE "_([a-z]+)$" ".\\1" file_name "${identifier}")
        list(APPEND UIART_PICTURE_NAMES "${file_name}")
    endif()
endforeach()

# Flat-colour test art, written into the build tree. The pictures are outputs, not mere byproducts: the
# Makefile generators know only outputs as things to make, and a table listing a byproduct fails on a clean
# tree ("No rule to make target"). One target draws them; every table that reads them waits for it, since
# those generators would otherwise run the command in each such target, at the same time under -j.
set(UIART_TEST_ART_DIR "${UIART_BUILD_DIR}/test-art")
list(TRANSFORM UIART_PICTURE_NAMES PREPEND "${UIART_TEST_ART_DIR}/" OUTPUT_VARIABLE UIART_TEST_ART_FILES)
add_custom_command(
    OUTPUT "${UIART_BUILD_DIR}/test-art.stamp" ${UIART_TEST_ART_FILES}
    COMMAND "${TONEDIAL_PYTHON}" "${UIART_TOOL_DIR}/make_test_art.py" "${UIART_MANIFEST}" "${UIART_TEST_ART_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${UIART_BUILD_DIR}/test-art.stamp"
    DEPENDS "${UIART_MANIFEST}" "${UIART_TOOL_DIR}/make_test_art.py"
    COMMENT "Drawing the interface's flat-colour test art"
    VERBATIM)
add_custom_target(UiArtTestArt DEPENDS "${UIART_BUILD_DIR}/test-art.stamp")

# _tonedial_add_art_table(<target> <symbol prefix> <pictures folder> [<target drawing the pictures> <its stamp>])
function(_tonedial_add_art_table target prefix pictures_dir)
    set(out "${UIART_BUILD_DIR}/${target}")
    list(TRANSFORM UIART_PICTURE_NAMES PREPEND "${pictures_dir}/" OUTPUT_VARIABLE files)
    list(APPEND files ${UIART_FONT_FILES})
    list(JOIN files "\n" file_list)
    file(CONFIGURE OUTPUT "${out}/files.txt" CONTENT "${file_list}\n" @ONLY)
    set(stamp)
    if(ARGC GREATER 4)
        set(stamp "${ARGV4}")
    endif()
    add_custom_command(
        OUTPUT "${out}/${target}.S" "${out}/${target}.cpp"
        COMMAND "${TONEDIAL_PYTHON}" "${UIART_TOOL_DIR}/make_table.py" UiArt ${prefix} "${out}/files.txt"
                "${out}/${target}.S" "${out}/${target}.cpp"
        DEPENDS "${out}/files.txt" "${UIART_TOOL_DIR}/make_table.py" ${files} ${stamp}
        COMMENT "Building the resource table ${target}"
        VERBATIM)
    add_library(${target} STATIC "${out}/${target}.S" "${out}/${target}.cpp")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(ARGC GREATER 3)
        add_dependencies(${target} ${ARGV3})
    endif()
endfunction()

_tonedial_add_art_table(UiArtTestTable uiart_test "${UIART_TEST_ART_DIR}" UiArtTestArt "${UIART_BUILD_DIR}/test-art.stamp")
# The product's art is drawn by tools/artwork into a cache outside the tree (cmake/Artwork.cmake), unless
# TONEDIAL_UIART_DIR names a folder of pictures to use instead.
include("${CMAKE_CURRENT_LIST_DIR}/Artwork.cmake")
tonedial_add_artwork()
if(TONEDIAL_UIART_DIR)
    _tonedial_add_art_table(UiArtTable uiart_product "${TONEDIAL_UIART_DIR}")
elseif(TONEDIAL_ARTWORK_DIR)
    _tonedial_add_art_table(UiArtTable uiart_product "${TONEDIAL_ARTWORK_DIR}" tonedial_artwork "${TONEDIAL_ARTWORK_STAMP}")
else()
    # Without the drawing tool's dependencies the product's table holds the test art.
    _tonedial_add_art_table(UiArtTable uiart_product "${UIART_TEST_ART_DIR}" UiArtTestArt "${UIART_BUILD_DIR}/test-art.stamp")
endif()

# tonedial_ship_font_licences(<target> <folder>): copies the font licences into <folder> after each build.
function(tonedial_ship_font_licences target folder)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${UIART_LICENCE_FILES} "${folder}"
        VERBATIM)
endfunction()
