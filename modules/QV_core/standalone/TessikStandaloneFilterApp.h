#pragma once

#include "TessikStandaloneFilterWindow.h"

namespace juce
{
/** The desktop application: sets up the properties file, opens the main window and saves on quitting. */
class TessikStandaloneFilterApp : public JUCEApplication
{
public:
    TessikStandaloneFilterApp();

    const String getApplicationName() override;
    const String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }
    void anotherInstanceStarted (const String&) override {}

    void initialise (const String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    virtual TessikStandaloneFilterWindow* createWindow();

    /** The storage parameters of the properties file. On Linux the folder is the one "Settings.xml" lives
        in: JUCE ignores the macOS sub-folder there and would otherwise resolve the folder name below ~. */
    static PropertiesFile::Options propertiesFileOptions();

    /** Moves the properties file aside, beside it as "<name>.unreadable.settings", unless it is what JUCE
        writes: a regular file of a sane size holding a "PROPERTIES" document that JUCE's reader can take.
        Anything else could crash, hang or be silently overwritten at quit; the app starts clean instead, as it
        does when "Settings.xml" is unreadable. A readable file with values that cannot be used (JUCE parses
        every value that looks like XML when it saves; a device setup may be too large to open) is moved aside
        too, and what can be used (the plug-in state, the window's place, the mute choice) is written back in
        its place. A file whose values can all be used but whose root JUCE would not find in the first bytes it
        looks at is written again with JUCE's header and a bare root first, its values byte for byte as they were.
        Returns where the file went, or File() when it was kept (as it is or written again) or absent. */
    static File setAsideUnusablePropertiesFile (const File& file);

    /** The largest properties file read: the plug-in state in Base64 with room for the rest. */
    static constexpr int64 maxPropertiesFileBytes = (int64) 128 * 1024 * 1024;

    /** Whether files can be saved in the folder of each given file (the properties file, "Settings.xml"): the
        folder is made when missing, and a scratch file is created and removed in it, as every save does.
        Failed, with the folder and the system's reason, for the first folder that cannot be written. */
    static Result checkSettingsCanBeWritten (const Array<File>& files);

    /** What the player is told once at start when the settings cannot be written, with the reason. */
    static const char* const settingsNotKeptTitle;
    static String settingsNotKeptMessage (const String& reason);

    ApplicationProperties properties;
    std::unique_ptr<TessikStandaloneFilterWindow> mainWindow;
};
} // namespace juce
