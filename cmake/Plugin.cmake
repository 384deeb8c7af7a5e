# The plug-in: one shared-code static library (target Tonedial) that the VST3, the standalone,
# the tests and the benchmarks all link.
juce_add_plugin(Tonedial
    PRODUCT_NAME "Tonedial - RZT 450 Gnarler"
    COMPANY_NAME "Tessik Audio"
    BUNDLE_ID "com.TessikAudio.TonedialRZT450Gnarler"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Tesk
    PLUGIN_CODE Tdrz
    FORMATS VST3 Standalone
    VST3_CATEGORIES Fx Distortion
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_COPY_DIR "$ENV{HOME}/.vst3")

# The shared code compiles JUCE's sources; the folders of the source tree compile as object libraries of
# their own (cmake/Layers.cmake), each on an include root that holds only the folders it may use, and their
# objects join the shared code. What links the shared code (wrappers, tests, benchmarks) sits above every
# layer and sees the whole source tree; so do JUCE's sources here, which include nothing of ours.
target_include_directories(Tonedial PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

target_compile_definitions(Tonedial
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

# The maker's web addresses are settings of the build, empty unless given: an empty website opens nothing
# and an empty news address fetches nothing. Only the file that reads them sees them, so changing one
# rebuilds one file.
set(TONEDIAL_WEBSITE_URL "" CACHE STRING "The maker's website (https://...): product page and about link")
set(TONEDIAL_WEBSITE_TEXT "" CACHE STRING "The website as the about window shows it")
set(TONEDIAL_NEWS_URL "" CACHE STRING "The maker's news document (https://.../qv.json)")
string(TIMESTAMP TONEDIAL_BUILD_YEAR "%Y" UTC)
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/modules/QV_core/editor/MakerLinks.cpp"
    PROPERTIES COMPILE_DEFINITIONS
        "TONEDIAL_WEBSITE_URL=\"${TONEDIAL_WEBSITE_URL}\";TONEDIAL_WEBSITE_TEXT=\"${TONEDIAL_WEBSITE_TEXT}\";TONEDIAL_NEWS_URL=\"${TONEDIAL_NEWS_URL}\";TONEDIAL_BUILD_YEAR=\"${TONEDIAL_BUILD_YEAR}\"")

# JUCE's curl code still asks for a length field that curl has since renamed.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" PROPERTIES COMPILE_DEFINITIONS CURL_DISABLE_DEPRECATION=1)

get_property(TESSIK_LIBS GLOBAL PROPERTY TESSIK_LIBS)
# JUCE modules are linked privately so their sources compile once, here; everything that links the
# shared code (wrappers, tests, benchmarks) re-uses its include paths and definitions instead.
# The layers (cmake/Layers.cmake) compile against the same libraries.
set(TONEDIAL_SHARED_CODE_LIBS
    TonedialResources
    ${TESSIK_LIBS}
    nlohmann_json::nlohmann_json
    xsimd
    PkgConfig::TONEDIAL_CODECS)
target_link_libraries(Tonedial
    PUBLIC
        ${TONEDIAL_SHARED_CODE_LIBS}
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The cabinet-dynamics loop for AVX2/FMA processors, chosen at run time.
set_source_files_properties(dsp/ostrel/Ostrel1KernelAvx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")

# GCC 12 misreads JUCE's own listener-list iterator as a dangling pointer.
target_compile_options(Tonedial PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

juce_generate_juce_header(Tonedial)

# Every layer includes JuceHeader.h and BinaryData.h, both generated, so they are made before any layer.
get_target_property(_tonedial_juce_code Tonedial JUCE_GENERATED_SOURCES_DIRECTORY)
add_custom_target(TonedialGeneratedHeaders DEPENDS "${_tonedial_juce_code}/JuceHeader.h")
add_dependencies(TonedialGeneratedHeaders TonedialResources)
add_dependencies(Tonedial TonedialGeneratedHeaders)

tonedial_add_layer(TonedialCore modules
    # The application entry point belongs to the standalone build alone (added below).
    EXCLUDE "/StandaloneApplicationEntry\\.cpp$")
tonedial_add_layer(TonedialDsp dsp)
tonedial_add_layer(TonedialGraph processorgraph)
tonedial_add_layer(TonedialProduct product)

# The plug-in and the app draw with the product's art and ship the fonts' licences.
target_link_libraries(Tonedial_VST3 PRIVATE UiArtTable)
target_link_libraries(Tonedial_Standalone PRIVATE UiArtTable)
tonedial_ship_font_licences(Tonedial_VST3 "$<TARGET_FILE_DIR:Tonedial_VST3>/../Resources/licences")
tonedial_ship_font_licences(Tonedial_Standalone "$<TARGET_FILE_DIR:Tonedial_Standalone>/licences")

# tonedial_use_shared_code(<target> [REAL_ART])
# Lets a test or benchmark executable use the shared code as the plug-in wrappers do. It draws with the
# flat-colour test art unless REAL_ART asks for the product's pictures (editor benchmarks).
function(tonedial_use_shared_code target)
    cmake_parse_arguments(ARG "REAL_ART" "" "" ${ARGN})
    if(ARG_REAL_ART)
        target_link_libraries(${target} PRIVATE Tonedial UiArtTable)
    else()
        target_link_libraries(${target} PRIVATE Tonedial UiArtTestTable)
    endif()
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tonedial,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tonedial,COMPILE_DEFINITIONS>)
endfunction()

target_sources(Tonedial_Standalone PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/modules/QV_core/standalone/StandaloneApplicationEntry.cpp")
target_include_directories(Tonedial_Standalone PRIVATE $<TARGET_PROPERTY:Tonedial,INCLUDE_DIRECTORIES>)
