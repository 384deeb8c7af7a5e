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

namespace
{
// JUCE reads a properties file twice: first only its first 8192 bytes, to see the root's tag, then all of it.
constexpr int64 juceFirstLookBytes = 8192;

// Why JUCE's reader cannot be given the text of the file at all; empty when it can.
String whyPropertiesTextIsUnreadable (const MemoryBlock& data, std::unique_ptr<XmlElement>& xml, const File& file)
{
    // JUCE's own tag for a properties file in XML form; its binary forms are never written here.
    xml = qv::parseUntrustedXmlFile (data, "the properties file " + file.getFullPathName());

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return "it is not a properties file";

    return {};
}

// Whether JUCE's first look at the file takes in the root's start tag whole, with a character to spare. The look
// reads nothing after that tag, so a character its limit cuts further on is never walked. One the look ends
// inside of is stepped past the end of the look, and a root the look does not reach (behind long comments, or
// with long attributes) is taken for no properties file at all: every value lost, and the file overwritten at
// quit. JUCE itself writes the root right after its header, without attributes.
bool juceFirstLookTakesInTheRoot (const MemoryBlock& data)
{
    const auto bytes = qv::bytesReadToFindTheRoot (data);
    return bytes >= 0 && bytes + 4 <= juceFirstLookBytes;
}

// Puts the text in the file's place once it passes the checks the file did and JUCE's first look takes in its
// root; why not, when it does not or cannot be written. Written beside the file and moved into place, as JUCE
// writes it: a failed write leaves the file as it was.
String writeIfJuceReadsIt (const MemoryBlock& bytes, const File& file)
{
    std::unique_ptr<XmlElement> reread;

    if (const auto why = whyPropertiesTextIsUnreadable (bytes, reread, file); why.isNotEmpty())
        return why;

    if (! juceFirstLookTakesInTheRoot (bytes))
        return "JUCE's first look would not take in its root";

    TemporaryFile temporary (file);

    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return "it could not be written to " + file.getFullPathName();

    return {};
}

// The document written as JUCE writes a properties file, the root without attributes (JUCE reads none and writes
// none). JUCE writes some characters of a value as character references, so the text it will read back is
// looked at again.
String writeAsJuceWrites (XmlElement& xml, const File& file)
{
    xml.removeAllAttributes();
    const auto text = xml.toString();
    return writeIfJuceReadsIt (MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), file);
}

// The file with all that comes before its root's children (a mark, the header, comments, the root's attributes)
// replaced by JUCE's header and a bare root: every value stays byte for byte as it was, where JUCE's first look
// finds the root. (Written by JUCE's writer instead, a carriage return in a value's text would come back as a
// line feed.)
String writeWithTheRootFirst (const MemoryBlock& data, const XmlElement& xml, const File& file)
{
    MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    // A root the reader finds no children in (an empty one, or one whose start tag it gives up on) stays so.
    if (xml.getFirstChildElement() == nullptr)
    {
        text << "<PROPERTIES/>\r\n";
    }
    else
    {
        const auto rootStartTagEnd = qv::bytesReadToFindTheRoot (data);

        if (rootStartTagEnd < 0)
            return "its root's start tag was not found";

        text << "<PROPERTIES>";
        text.write (static_cast<const char*> (data.getData()) + rootStartTagEnd, data.getSize() - (size_t) rootStartTagEnd);
    }

    return writeIfJuceReadsIt (text.getMemoryBlock(), file);
}

// JUCE's properties file holds a value's element as a line of text. JUCE writes an element on one line without
// line breaks, except one that follows a run of text: that one it lays out as if on lines of its own, and where
// it would break a line (before an element inside it, or once a row of attributes passes 60 characters) it
// writes the line ending of a single line, which is none, from a null pointer. Such a value crashed the app at
// start, in JUCE's own reading of the file. Elements after text are never ours: any with elements or
// attributes of its own is taken for one JUCE cannot write, without measuring its attributes as JUCE would.
bool juceWritesOnOneLine (const XmlElement& element)
{
    bool afterText = false;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }

        if (afterText && (child->getNumAttributes() > 0 || child->getFirstChildElement() != nullptr))
            return false;

        if (! juceWritesOnOneLine (*child))
            return false;

        afterText = false;
    }

    return true;
}

// Why a stored value cannot be used; empty when it can.
String whyValueIsUnusable (const XmlElement& value)
{
    const auto* element = value.getFirstChildElement();

    if (element != nullptr && ! juceWritesOnOneLine (*element))
        return "JUCE cannot write its element as one line of text (an element with attributes or elements of its own after text)";

    // What JUCE's properties file will hold for it: the value's element as text, or its text. JUCE parses that
    // again when it saves, and the app reads the device setup from it.
    const auto text = element != nullptr ? element->toString (XmlElement::TextFormat().singleLine().withoutHeader())
                                         : value.getStringAttribute ("val");

    if (const auto check = qv::checkUntrustedXml (text); check.failed())
        return check.getErrorMessage();

    if (value.getStringAttribute ("name") == "audioSetup")
    {
        std::unique_ptr<XmlElement> parsed;

        if (element == nullptr)
            element = (parsed = parseXML (text)).get();

        if (element != nullptr)
            if (const auto why = TessikStandalonePluginHolder::whyDeviceSetupIsUnusable (*element); why.isNotEmpty())
                return "the audio device setup cannot be used: " + why;
    }

    return {};
}
} // namespace

File TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (const File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    MemoryBlock data;
    String whyNot;
    std::unique_ptr<XmlElement> xml;

    if (qv::readRegularFile (file, maxPropertiesFileBytes, data, whyNot))
        whyNot = whyPropertiesTextIsUnreadable (data, xml, file);

    // A file that can be read keeps every value that can be used: the player's sound, the window's place and
    // the mute choice do not go with a device setup that cannot.
    StringArray dropped;

    if (whyNot.isEmpty())
    {
        for (auto* value = xml->getFirstChildElement(); value != nullptr;)
        {
            auto* next = value->getNextElement();

            if (value->hasTagName ("VALUE"))
            {
                if (const auto why = whyValueIsUnusable (*value); why.isNotEmpty())
                {
                    dropped.add ("\"" + value->getStringAttribute ("name") + "\", " + why);
                    xml->removeChildElement (value, true);
                }
            }

            value = next;
        }

        if (dropped.isEmpty())
        {
            if (juceFirstLookTakesInTheRoot (data))
                return {};

            // Every value can be used, but JUCE would not find them: it is handed the same values with the root
            // first. Should that not do, the file is set aside whole, as one JUCE cannot read.
            const auto why = writeWithTheRootFirst (data, *xml, file);

            if (why.isEmpty())
            {
                Logger::writeToLog ("The properties file " + file.getFullPathName() + " is written again with its root first: the root "
                                    "lay beyond the first " + String (juceFirstLookBytes) + " bytes, where JUCE looks for it");
                return {};
            }

            whyNot = "its root lies beyond the first " + String (juceFirstLookBytes) + " bytes, where JUCE looks for it, and the "
                     "file could not be written again with its root first (" + why + ")";
        }
    }

    // The file as it was stays beside the new one for the player.
    const auto setAside = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension())
                              .getNonexistentSibling (false);

    if (whyNot.isNotEmpty())
        Logger::writeToLog ("Error: the properties file is not used, " + whyNot + "; it is kept as " + setAside.getFullPathName()
                            + " and the app starts from defaults");
    else
        Logger::writeToLog ("Error: values of the properties file are not used (" + dropped.joinIntoString ("; ")
                            + "); the file as it was is kept as " + setAside.getFullPathName() + " and the app starts with the rest");

    if (! file.moveFileTo (setAside))
    {
        Logger::writeToLog ("Error: the properties file could not be moved aside");
        return {};
    }

    // Should the usable values not do, or not be written, the app starts from defaults, with the old file kept.
    if (whyNot.isEmpty())
        if (const auto why = writeAsJuceWrites (*xml, file); why.isNotEmpty())
            Logger::writeToLog ("Error: the usable values are not written back either, " + why);

    return setAside;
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
