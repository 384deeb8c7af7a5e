#include "RawVst3Host.h"
#include "common/NamedDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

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
    std::filesystem::create_directory (root / "home");
    setenv ("TMPDIR", root.c_str(), 1);
    setenv ("HOME", (root / "home").c_str(), 1);

    int result = 0;
    if (argc == 2 && std::strcmp (argv[1], rawhost::noDisplayChildArgument) == 0)
    {
        // The child of NoBorrowedDisplay, which watches what the plug-in does where DISPLAY is not set.
        result = rawhost::runAsHostWithoutDisplay();
    }
    else
    {
        // The loaded plug-in uses the X server that DISPLAY names, or none (common/NamedDisplay.h).
        tessiktest::useOnlyTheNamedDisplay();
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
    return result;
}
