#pragma once

#include <JuceHeader.h>

#include <functional>

// The one way the maker's code hands a web address, a folder or a file to the desktop. The target goes to
// xdg-open as a single argument of its own, never through a shell, so nothing in a path or an address can
// become a command; and only what is plainly one of the three kinds is handed on at all.
namespace QV_Core::SafeOpener
{
// Each returns whether the request was accepted and handed on: an http or https address with a host; an
// existing folder; an existing regular file. Paths must be absolute.
bool openUrl (const juce::String& address);
bool openFolder (const juce::File& folder);
bool openFile (const juce::File& file);

bool isAcceptedUrl (const juce::String& address);

// Starts command[0] (looked up on PATH unless it holds a "/") with the rest as its arguments, without a
// shell, fully detached: in a session of its own, as a child of the system rather than of this process, with
// its streams on /dev/null and none of this process's other files. xdg-open may stay until the viewer it
// started closes; nothing of ours waits for it, so a host may unload the plug-in meanwhile. Returns whether
// the program was started.
bool launchDetached (const juce::StringArray& command);

// What an accepted request runs: by default launchDetached with { "xdg-open", target }. Tests put in one
// that records the command; an empty function brings the default back.
using Launcher = std::function<bool (const juce::StringArray& command)>;
void setLauncher (Launcher launcher);
} // namespace QV_Core::SafeOpener
