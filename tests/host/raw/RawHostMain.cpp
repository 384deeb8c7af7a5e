#include "common/NamedDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // The loaded plug-in brings JUCE, which would open the display :0 where DISPLAY is not set.
    tessiktest::useOnlyTheNamedDisplay();

    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
    return result;
}
