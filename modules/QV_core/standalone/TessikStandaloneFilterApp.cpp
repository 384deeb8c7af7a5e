#include "TessikStandaloneFilterApp.h"

#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/UntrustedXml.h"
#include "modules/QV_core/settings/SettingsManager.h"

#include <cerrno>
#include <cstring>

namespace juce
{
TessikStandaloneFilterApp::TessikStandaloneFilterApp()
{
    PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;

    // Before JUCE's properties object ever reads the file.
    const auto options = propertiesFileOptions();
    setAsideUnusablePropertiesFile (options.getDefaultFile());
    properties.setStorageParameters (options);
}

File TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (const File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    MemoryBlock data;
    String whyNot;
    std::unique_ptr<XmlElement> xml;

    if (qv::readRegularFile (file, maxPropertiesFileBytes, data, whyNot))
    {
        // JUCE's own tag for a properties file in XML form; its binary forms are never written here.
        xml = qv::parseUntrustedXml (data.toString(), "the properties file " + file.getFullPathName());

        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
            whyNot = "it is not a properties file";
    }

    if (xml != nullptr && xml->hasTagName ("PROPERTIES"))
    {
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto check = qv::checkUntrustedXml (value->getStringAttribute ("val"));

            if (check.failed())
            {
                whyNot = "a value " + check.getErrorMessage();
                break;
            }

            // JUCE saves the device setup as the value's element and reads it from there or from its text.
            if (value->getStringAttribute ("name") == "audioSetup")
            {
                std::unique_ptr<XmlElement> parsed;
                const auto* setup = value->getFirstChildElement();

                if (setup == nullptr)
                    setup = (parsed = parseXML (value->getStringAttribute ("val"))).get();

                if (setup != nullptr)
                {
                    if (const auto why = TessikStandalonePluginHolder::whyDeviceSetupIsUnusable (*setup); why.isNotEmpty())
                    {
                        whyNot = "the audio device setup cannot be used: " + why;
                        break;
                    }
                }
            }
        }

        if (whyNot.isEmpty())
            return {};
    }

    const auto setAside = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension())
                              .getNonexistentSibling (false);
    Logger::writeToLog ("Error: the properties file is not used, " + whyNot + "; it is kept as " + setAside.getFullPathName()
                        + " and the app starts from defaults");

    if (file.moveFileTo (setAside))
        return setAside;

    Logger::writeToLog ("Error: the properties file could not be moved aside");
    return {};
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

const char* const TessikStandaloneFilterApp::settingsNotKeptTitle = "Settings will not be kept";

Result TessikStandaloneFilterApp::checkSettingsCanBeWritten (const Array<File>& files)
{
    Array<File> folders;
    for (const auto& file : files)
        folders.addIfNotAlreadyThere (file.getParentDirectory());

    for (const auto& folder : folders)
    {
        auto whyNot = [&folder] (const String& reason) { return Result::fail (folder.getFullPathName() + ": " + reason); };

        // A file in the way of the folder or of one above it: mkdir would only say that something exists.
        for (auto f = folder; ! f.isDirectory() && f != f.getParentDirectory(); f = f.getParentDirectory())
            if (f.exists())
                return whyNot (std::strerror (ENOTDIR));

        if (const auto made = folder.createDirectory(); made.failed())
            return whyNot (made.getErrorMessage());

        // Every save writes a file beside its target and moves it into place: try exactly that much.
        const TemporaryFile scratch (folder.getChildFile ("write-check"));
        FileOutputStream out (scratch.getFile());

        if (out.failedToOpen())
            return whyNot (out.getStatus().getErrorMessage());
    }

    return Result::ok();
}

String TessikStandaloneFilterApp::settingsNotKeptMessage (const String& reason)
{
    return "The settings folder cannot be written, so the window's position, the audio device setup and the "
           "amplifier's state will not be kept after this session, nor will changed preferences.\n\n"
           + reason;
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

    // The properties file is written only when the app quits, too late to say it failed: find out now.
    const auto writable = checkSettingsCanBeWritten ({ propertiesFileOptions().getDefaultFile(), SettingsManager::getDefaultSettingsFile() });

    if (writable.failed())
    {
        Logger::writeToLog ("Error: settings cannot be written, " + writable.getErrorMessage());
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, settingsNotKeptTitle,
                                          settingsNotKeptMessage (writable.getErrorMessage()), {}, mainWindow.get());
    }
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

    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->requestQuit();
    else
        quit();
}
} // namespace juce
