# Every file under resources/ is embedded (namespace BinaryData); README files document how the data is made.
file(GLOB_RECURSE TONEDIAL_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/*")
list(FILTER TONEDIAL_RESOURCE_FILES EXCLUDE REGEX "/README[^/]*$")
list(FILTER TONEDIAL_RESOURCE_FILES EXCLUDE REGEX "/\\.[^/]*$")

# The product's version travels with its resources, so the table is never empty.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/generated/ProductVersion.txt" "${PROJECT_VERSION}")
list(APPEND TONEDIAL_RESOURCE_FILES "${CMAKE_CURRENT_BINARY_DIR}/generated/ProductVersion.txt")

juce_add_binary_data(TonedialResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${TONEDIAL_RESOURCE_FILES})
set_target_properties(TonedialResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The interface's pictures and fonts have a table of their own.
include("${CMAKE_CURRENT_LIST_DIR}/UiArt.cmake")
