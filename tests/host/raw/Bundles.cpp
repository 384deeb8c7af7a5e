#include "RawVst3Host.h"

#include <filesystem>

namespace rawhost
{
namespace
{
// The binary sits in <bundle>.vst3/Contents/x86_64-linux; hosts are handed the bundle folder.
std::string bundleFolderOf (const char* binaryDirectory)
{
    return std::filesystem::path (binaryDirectory).parent_path().parent_path().string();
}
} // namespace

Bundle& productBundle()
{
    static Bundle loaded (bundleFolderOf (TONEDIAL_VST3_BINARY_DIR));
    return loaded;
}

Bundle& probeBundle()
{
    static Bundle loaded (bundleFolderOf (TONEDIAL_PROBE_BINARY_DIR));
    return loaded;
}
} // namespace rawhost
