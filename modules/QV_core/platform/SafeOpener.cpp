#include "SafeOpener.h"

#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace QV_Core::SafeOpener
{
namespace
{
std::mutex launcherMutex;
Launcher customLauncher;

bool run (const juce::String& target)
{
    const juce::StringArray command { "xdg-open", target };
    Launcher launcher;
    {
        const std::scoped_lock lock (launcherMutex);
        launcher = customLauncher;
    }
    return launcher ? launcher (command) : launchDetached (command);
}

bool hasControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}

// An absolute path only: a relative one would depend on the working folder, and one starting with "-"
// would read as an option to xdg-open.
bool isUsablePath (const juce::File& target)
{
    const auto path = target.getFullPathName();
    return juce::File::isAbsolutePath (path) && path.startsWithChar ('/') && ! hasControlCharacters (path);
}
} // namespace

bool isAcceptedUrl (const juce::String& address)
{
    if (hasControlCharacters (address) || address.containsAnyOf (" \\"))
        return false;

    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;

    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.substring (0, rest.indexOfAnyOf ("/?#") >= 0 ? rest.indexOfAnyOf ("/?#") : rest.length());
    const auto host = authority.fromLastOccurrenceOf ("@", false, false);
    return host.isNotEmpty() && ! host.startsWithChar (':');
}

bool openUrl (const juce::String& address)
{
    return isAcceptedUrl (address) && run (address);
}

bool openFolder (const juce::File& folder)
{
    return isUsablePath (folder) && folder.isDirectory() && run (folder.getFullPathName());
}

bool openFile (const juce::File& file)
{
    // existsAsFile() also holds for sockets and devices; only a regular file is a document to open.
    struct stat info;
    const auto path = file.getFullPathName();
    return isUsablePath (file) && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && run (path);
}

bool launchDetached (const juce::StringArray& command)
{
    auto process = std::make_unique<juce::ChildProcess>();

    // No output is wanted: both streams go to /dev/null, so a chatty child can never block on a full pipe.
    if (! process->start (command, 0))
        return false;

    std::thread ([child = std::move (process)]
                 {
                     while (child->isRunning())
                         juce::Thread::sleep (100);
                 })
        .detach();
    return true;
}

void setLauncher (Launcher launcher)
{
    const std::scoped_lock lock (launcherMutex);
    customLauncher = std::move (launcher);
}
} // namespace QV_Core::SafeOpener
