# Everything comes from Debian packages (see README and .ci/run for the apt list).
find_package(JUCE 7.0.5 CONFIG REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceModules.cmake)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(xtl CONFIG REQUIRED)
find_package(xsimd CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE has its bundled codec sources removed, so the codecs come from the system.
pkg_check_modules(TONEDIAL_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
