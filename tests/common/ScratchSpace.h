#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// Scratch space for tests. Tests run as many processes at once (ctest -j), and each must neither see another's
// files nor touch the real user's folders.
namespace scratch
{
// A new, empty folder that no other process can have picked: mkdtemp creates it atomically.
inline juce::File makeUniqueFolder (const juce::File& parent, const juce::String& prefix)
{
    std::string pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (pattern);
}

// A unique folder under this process's temp directory, removed with its content at the end of its scope.
struct Folder
{
    explicit Folder (const juce::String& prefix = "tessik-")
        : folder (makeUniqueFolder (juce::File::getSpecialLocation (juce::File::tempDirectory), prefix))
    {
    }

    ~Folder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    Folder (const Folder&) = delete;
    Folder& operator= (const Folder&) = delete;

    juce::File folder;
};

// Gives the test process a temp folder of its own, and a home inside it, before anything asks JUCE where they
// are: settings, documents, presets, recordings and temp files then all land in a folder this process made,
// which is removed at exit. Set up first thing in main.
class ProcessHome
{
public:
    ProcessHome()
    {
        const char* outerTemp = std::getenv ("TMPDIR");
        root = makeUniqueFolder (juce::File (outerTemp != nullptr && *outerTemp != 0 ? outerTemp : "/tmp"),
                                 "tessik-test-" + juce::String ((int) ::getpid()) + "-");
        if (root == juce::File())
            std::abort(); // never fall back to the real home

        const auto home = root.getChildFile ("home");
        home.createDirectory();

        setenv ("TMPDIR", root.getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        for (const auto* xdg : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            unsetenv (xdg);
    }

    ~ProcessHome() { root.deleteRecursively(); }

    ProcessHome (const ProcessHome&) = delete;
    ProcessHome& operator= (const ProcessHome&) = delete;

private:
    juce::File root;
};
} // namespace scratch
