#include "RawVst3Host.h"
#include "common/NamedDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// Removed at the end however the program ends normally, also through exit() (as the child of a death test does).
struct ScratchRoot
{
    ~ScratchRoot()
    {
        std::error_code ignored;
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }

    std::filesystem::path path;
} scratchRoot;
} // namespace

// The loaded plug-in writes its settings under HOME: this process gets a home and a temp folder of its own,
// made before the plug-in is loaded and removed at the end.
int main (int argc, char** argv)
{
    const char* outerTemp = std::getenv ("TMPDIR");
    std::string pattern = std::string (outerTemp != nullptr && *outerTemp != 0 ? outerTemp : "/tmp")
                        + "/tessik-rawhost-" + std::to_string (::getpid()) + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;

    const std::filesystem::path root (pattern);
    scratchRoot.path = root;
    std::filesystem::create_directory (root / "home");
    setenv ("TMPDIR", root.c_str(), 1);
    setenv ("HOME", (root / "home").c_str(), 1);

    if (argc == 2 && std::strcmp (argv[1], rawhost::noDisplayChildArgument) == 0)
    {
        // The child of NoBorrowedDisplay, which watches what the plug-in does where DISPLAY is not set.
        return rawhost::runAsHostWithoutDisplay();
    }

    // The loaded plug-in uses the X server that DISPLAY names, or none (common/NamedDisplay.h).
    tessiktest::useOnlyTheNamedDisplay();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
