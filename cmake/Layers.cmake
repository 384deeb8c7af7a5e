# The layers of the source tree, lowest first, and what each folder may include besides itself. The build
# and the include check (tests/layers) both read this list, so they cannot drift apart.
#
#   libs/*                  our small libraries (targets of their own)
#   modules/                the maker's core library: builds on nothing of this product
#   dsp/                    the processor modules
#   processorgraph/         the module graph (it creates modules through the factory, not by name)
#   product/                the product's processors and editor
#   processorgraph/editor/  the graph editor, a developer view of the graph
#   devapps/                developer apps, which may show anything, the product included
set(TONEDIAL_LAYER_RULES
    "libs="
    "modules=libs"
    "dsp=modules,libs"
    "processorgraph=modules,libs"
    "product=modules,dsp,processorgraph,libs"
    "processorgraph/editor=modules,processorgraph,libs"
    "devapps=modules,dsp,processorgraph,processorgraph/editor,product,libs")

# The folders the compiler searches, relative to the source tree, as the include check resolves them.
set(TONEDIAL_LAYER_SEARCH ".")
file(GLOB _tonedial_lib_includes LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/libs/*/include")
foreach(dir IN LISTS _tonedial_lib_includes)
    file(RELATIVE_PATH dir "${CMAKE_SOURCE_DIR}" "${dir}")
    list(APPEND TONEDIAL_LAYER_SEARCH "${dir}")
endforeach()

string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" TONEDIAL_SOURCE_DIR_REGEX "${CMAKE_SOURCE_DIR}")

# tonedial_layer_include_root(<folder> <out-var>)
# Makes a folder in the build tree that holds links to <folder>'s top-level source folder and to those of
# the folders it may use, and nothing else, so that an include written from the source tree's root
# ("dsp/...", <product/...>) of a folder it may not use does not compile. libs/ have include folders of
# their own and get no link.
function(tonedial_layer_include_root folder out_var)
    set(allowed)
    foreach(rule IN LISTS TONEDIAL_LAYER_RULES)
        string(REPLACE "=" ";" parts "${rule}")
        list(GET parts 0 rule_folder)
        if(rule_folder STREQUAL folder)
            list(LENGTH parts n)
            if(n GREATER 1)
                list(GET parts 1 allowed)
                string(REPLACE "," ";" allowed "${allowed}")
            endif()
            set(found TRUE)
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "No layer rule for ${folder} in TONEDIAL_LAYER_RULES")
    endif()

    string(REPLACE "/" "_" name "${folder}")
    set(root "${CMAKE_BINARY_DIR}/layers/${name}")
    file(MAKE_DIRECTORY "${root}")
    # Links of an earlier configure that the rules no longer allow must go.
    file(GLOB old_links "${root}/*")
    foreach(link IN LISTS old_links)
        if(IS_SYMLINK "${link}")
            file(REMOVE "${link}")
        endif()
    endforeach()
    set(tops)
    foreach(used IN LISTS folder allowed)
        if(NOT used STREQUAL "libs")
            string(REGEX REPLACE "/.*" "" top "${used}")
            list(APPEND tops "${top}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES tops)
    foreach(top IN LISTS tops)
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${top}" "${root}/${top}" SYMBOLIC)
    endforeach()
    set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# tonedial_layer_flags(<target> <folder>)
# Compiles <target> as the shared code is compiled (JUCE's include folders and definitions, the plug-in's
# definitions, the warning flags), but on <folder>'s include root instead of the source tree's root.
function(tonedial_layer_flags target folder)
    tonedial_layer_include_root("${folder}" root)
    target_include_directories(${target} PRIVATE
        "${root}"
        "$<FILTER:$<TARGET_PROPERTY:Tonedial,INCLUDE_DIRECTORIES>,EXCLUDE,^${TONEDIAL_SOURCE_DIR_REGEX}/?$>")
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tonedial,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Tonedial,COMPILE_OPTIONS>)
    # Linked for their usage requirements: imported ones put their folders on the path as system folders.
    target_link_libraries(${target} PRIVATE ${TONEDIAL_SHARED_CODE_LIBS})
    # JuceHeader.h and BinaryData.h are generated: they must exist before the first file of the layer
    # compiles, whatever the generator builds first.
    add_dependencies(${target} TonedialGeneratedHeaders)
endfunction()

# tonedial_add_layer(<target> <folder> [EXCLUDE <regex>...])
# The sources under <folder> (but those of deeper layers and the excluded ones) as an object library on
# the folder's include root; their objects go into the shared code, which JUCE's sources compile into
# once, and which every program links.
function(tonedial_add_layer target folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    foreach(rule IN LISTS TONEDIAL_LAYER_RULES)
        string(REGEX REPLACE "=.*" "" other "${rule}")
        string(FIND "${other}" "${folder}/" at)
        if(at EQUAL 0)
            list(FILTER sources EXCLUDE REGEX "^${TONEDIAL_SOURCE_DIR_REGEX}/${other}/")
        endif()
    endforeach()
    foreach(regex IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${regex}")
    endforeach()
    add_library(${target} OBJECT ${sources})
    tonedial_layer_flags(${target} "${folder}")
    # Its objects end up in the plug-in, which exports nothing but its entry points.
    foreach(property C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
        get_target_property(value Tonedial ${property})
        if(value)
            set_property(TARGET ${target} PROPERTY ${property} "${value}")
        endif()
    endforeach()
    target_sources(Tonedial PRIVATE $<TARGET_OBJECTS:${target}>)
    add_dependencies(Tonedial ${target})
endfunction()
