#include "TessikStandaloneFilterApp.h"

#include "modules/QV_core/settings/SettingsManager.h"

namespace juce
{
TessikStandaloneFilterApp::TessikStandaloneFilterApp()
{
    PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;
    properties.setStorageParameters (propertiesFileOptions());
}

PropertiesFile::Options TessikStandaloneFilterApp::propertiesFileOptions()
{
    PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = SettingsManager::getDefaultSettingsFile().getParentDirectory().getFullPathName();
   #else
    options.folderName = String (JucePlugin_Manufacturer) + "/" + JucePlugin_Name;
   #endif
    return options;
}

const String TessikStandaloneFilterApp::getApplicationName()
{
    return JucePlugin_Name;
}

const String TessikStandaloneFilterApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

TessikStandaloneFilterWindow* TessikStandaloneFilterApp::createWindow()
{
    return new TessikStandaloneFilterWindow (getApplicationName(),
                                             LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId),
                                             properties.getUserSettings(), false, {}, nullptr, {}, false);
}

void TessikStandaloneFilterApp::initialise (const String&)
{
    mainWindow.reset (createWindow());
    mainWindow->setUsingNativeTitleBar (true);
    mainWindow->setVisible (true);
}

void TessikStandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    properties.saveIfNeeded();
}

void TessikStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    // Open popups and dialogs are asked to close first; quitting waits until none is left.
    if (ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        Timer::callAfterDelay (100, []
        {
            if (auto* app = JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}
} // namespace juce
