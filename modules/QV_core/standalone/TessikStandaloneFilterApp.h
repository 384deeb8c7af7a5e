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

    ApplicationProperties properties;
    std::unique_ptr<TessikStandaloneFilterWindow> mainWindow;
};
} // namespace juce
