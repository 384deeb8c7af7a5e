#include <JuceHeader.h>

#include <cstdlib>
#include <random>
#include <unistd.h>

// The preset folder lives under the user's Documents, found through HOME. This program gets a home of its
// own, unique to the process, before anything asks for it, and removes it when it ends.
namespace
{
struct TemporaryHome
{
    TemporaryHome()
    {
        const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);
        folder = parent.getChildFile ("tessik-home-" + juce::String (::getpid()) + "-" +
                                      juce::String::toHexString ((juce::int64) std::random_device {}()));
        if (folder.createDirectory().wasOk())
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        else
            std::abort(); // never fall back to the real home
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

    juce::File folder;
};

const TemporaryHome temporaryHome;
} // namespace
