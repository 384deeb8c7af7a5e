// The built application tried as a new user would: on this machine (no sound card, a fresh home folder)
// it starts on an X server of its own (Xvfb), shows the editor with the input-muted banner, and quits
// cleanly when its window is closed, leaving its properties file where Settings.xml lives. A second launch
// meanwhile ends by itself; the next start opens the window at the position the file holds.
#include "AppTestHelpers.h"
#include "StoredProperties.h"

#include "common/EditedXmlFiles.h"
#include "common/ReadOnlyFolder.h"
#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The plug-in's entry point, from the shared code this test links.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace apptest;

namespace
{
// The player's own state: the drive knob at 7.5.
juce::MemoryBlock playersState()
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::MemoryBlock state;
    for (auto* parameter : processor->getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter); withId != nullptr && withId->getParameterID() == "Amp-Gain")
            withId->setValueNotifyingHost (withId->convertTo0to1 (7.5f));
    processor->getStateInformation (state);
    return state;
}

// What the player leaves in the properties file: that sound, the window at (40, 30), unmuted.
std::vector<standalonetest::StoredValue> playersValues (const juce::MemoryBlock& state)
{
    return { { "filterState", state.toBase64Encoding() }, { "windowScreenX", "40" }, { "windowScreenY", "30" }, { "shouldMuteInput", "0" } };
}

// The app, started from the player's values, shows them: the window where it was left, unmuted (the banner goes
// once the choice arrives).
void expectPlayersWindow (Display* display, Window window)
{
    const auto image = waitForPicture (display, window, [] (const juce::Image& i) { return i.isValid() && bannerRows (i) == 0; });
    EXPECT_EQ (bannerRows (image), 0);
    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    EXPECT_EQ (attributes.x, 40);
    EXPECT_EQ (attributes.y, 30);
}

// What the app saved at quit holds the player's sound and choices, not the defaults.
void expectPlayersValuesSaved (const juce::File& properties)
{
    EXPECT_EQ (storedValue (properties, "shouldMuteInput"), juce::String ("0"));
    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (storedValue (properties, "filterState").value_or ("")));
    const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);
    const auto* gain = state->getChildByName ("PARAMETERS")->getChildByAttribute ("id", "Amp-Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_FLOAT_EQ ((float) gain->getDoubleAttribute ("value"), 7.5f);
}

// Each test on an X server of its own, with the atoms a window manager would have made.
class StandaloneApp : public testing::Test
{
protected:
    void SetUp() override
    {
        if (server.display.empty())
            GTEST_SKIP() << "needs Xvfb";

        display = XOpenDisplay (server.display.c_str());
        ASSERT_NE (display, nullptr);
        XSetErrorHandler (ignoreXErrors);
        createWindowManagerAtoms (display);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    OwnXServer server;
    Display* display = nullptr;
};
} // namespace

TEST_F (StandaloneApp, StartsWithoutASoundCardShowsTheEditorAndQuitsWhenClosed)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("app-home-" + juce::String ((int) ::getpid()) + "-"
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (home.createDirectory());
    const auto log = home.getSiblingFile (home.getFileName() + ".log");

    const auto pid = startApp (home, server.display, log);
    ASSERT_GT (pid, 0);

    const auto window = waitForWindow (display, pid);
    if (window == 0)
        FAIL() << "no window appeared; output:\n" << log.loadFileAsString();

    const auto image = waitForPicture (display, window, showsBannerAndEditor);
    const auto picture = juce::File (TESSIK_BINARY_DIR).getChildFile ("test-snapshots").getChildFile ("standalone-app.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    {
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    ASSERT_TRUE (image.isValid());
    const auto banner = bannerRows (image);
    EXPECT_GT (banner, 0) << "the input-muted banner is on top";
    // Without a window manager the window is all content: the banner is 4% of the editor below it.
    EXPECT_NEAR (banner, (int) ((image.getHeight() - banner) * 0.04), 1);
    // Below the banner the editor: its pictures are not one flat colour.
    juce::Colour first = image.getPixelAt (image.getWidth() / 2, banner + 5);
    bool varied = false;
    for (int y = banner + 5; y < image.getHeight() && ! varied; y += 3)
        for (int x = 0; x < image.getWidth() && ! varied; x += 3)
            varied = image.getPixelAt (x, y) != first;
    EXPECT_TRUE (varied) << "the editor is drawn below the banner";

    // A second launch hands over to the running instance and ends without a window of its own.
    const auto second = startApp (home, server.display, log.getSiblingFile (log.getFileName() + ".second"), false);
    ASSERT_GT (second, 0);
    const auto secondStatus = waitForExit (second, 15000);
    if (secondStatus == -1)
    {
        kill (second, SIGKILL);
        waitpid (second, nullptr, 0);
    }
    EXPECT_EQ (secondStatus, 0) << "the second instance ends by itself";
    log.getSiblingFile (log.getFileName() + ".second").deleteFile();

    EXPECT_EQ (closeAndWait (display, window, pid), 0) << log.loadFileAsString();

    const auto properties = home.getChildFile (".config/Tessik Audio/Tonedial - RZT 450 Gnarler/Tonedial - RZT 450 Gnarler.settings");
    ASSERT_TRUE (properties.existsAsFile());
    const auto xml = juce::parseXML (properties);
    ASSERT_NE (xml, nullptr);

    juce::StringArray keys;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        keys.add (value->getStringAttribute ("name"));

    for (const auto* key : { "filterState", "windowScreenX", "windowScreenY", "shouldMuteInput" })
        EXPECT_TRUE (keys.contains (key)) << key;

    EXPECT_FALSE (home.getChildFile ("Tessik Audio").exists()) << "nothing lands directly in the home folder";

    // The next start puts the window where the file says (as if the user had moved it there).
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") == "windowScreenX")
            value->setAttribute ("val", 40);
        if (value->getStringAttribute ("name") == "windowScreenY")
            value->setAttribute ("val", 30);
    }
    ASSERT_TRUE (xml->writeTo (properties));

    const auto again = startApp (home, server.display, log);
    ASSERT_GT (again, 0);
    const auto reopened = waitForWindow (display, again);
    ASSERT_NE (reopened, 0u) << log.loadFileAsString();
    XWindowAttributes attributes;
    XGetWindowAttributes (display, reopened, &attributes);
    EXPECT_EQ (attributes.x, 40);
    EXPECT_EQ (attributes.y, 30);
    EXPECT_EQ (closeAndWait (display, reopened, again), 0) << log.loadFileAsString();

    home.deleteRecursively();
    log.deleteFile();
}

// Properties files that once crashed or hung the app at every start, until the user found and deleted the
// file by hand: a module value that is no number inside the stored plug-in state, a document nested deeper
// than JUCE's XML reader can take, and a FIFO in the file's place. The app now starts, shows its window and
// quits cleanly; a file it cannot use is kept aside beside the new one.
TEST_F (StandaloneApp, StartsFromAPropertiesFileThatOnceCrashedOrHungIt)
{
    // A plug-in state whose cabinet module holds a trim that is not a number.
    juce::MemoryBlock poisonedState;
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        auto document = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (document, nullptr);
        for (auto* filter : document->getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
        {
            auto* state = filter->getChildByName ("STATE");
            juce::MemoryBlock module;
            module.fromBase64Encoding (state->getAllSubText());
            const auto text = module.toString();
            if (text.contains ("<Cab "))
            {
                const auto poisoned = text.replace ("convolutionOut=\"", "convolutionOut=\"nan\" was=\"");
                state->deleteAllTextElements();
                state->addTextElement (juce::MemoryBlock (poisoned.toRawUTF8(), poisoned.getNumBytesAsUTF8()).toBase64Encoding());
            }
        }
        juce::AudioProcessor::copyXmlToBinary (*document, poisonedState);
    }

    const auto players = playersValues (playersState());

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool setAside;
        bool playersValuesBack = false; // the sound, the window's place and the mute choice of the file come back
    };

    const Case cases[] = {
        { "a module value that is no number",
          [&] (const juce::File& f) { ASSERT_TRUE (standalonetest::propertiesDocument ({ { "filterState", poisonedState.toBase64Encoding() } })->writeTo (f)); },
          false },
        { "nested far too deep",
          [] (const juce::File& f)
          {
              juce::MemoryOutputStream text;
              text << "<PROPERTIES>";
              for (int i = 0; i < 40000; ++i)
                  text << "<VALUE>";
              ASSERT_TRUE (f.replaceWithText (text.toString()));
          },
          true },
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, true },
        // JUCE's reader, and the check before it, went round for ever at every start.
        { "an instruction before text", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("<PROPERTIES><?p?>x</PROPERTIES>")); }, true },
        // Read past its end into the heap.
        { "text that is not UTF-8 at its end", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData ("<PROPERTIES>x\xff", 13)); }, true },
        // Only the setup is left out: the sound, the window's place and the mute choice come back.
        { "a device setup too large beside the player's values",
          [&] (const juce::File& f)
          {
              auto root = standalonetest::propertiesDocument (players);
              standalonetest::addOversizedDeviceSetup (*root);
              ASSERT_TRUE (root->writeTo (f));
          },
          true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("app-home-" + juce::String ((int) ::getpid()) + "-"
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        const auto folder = home.getChildFile (".config/Tessik Audio/Tonedial - RZT 450 Gnarler");
        ASSERT_TRUE (folder.createDirectory());
        const auto properties = folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings");
        c.make (properties);
        const auto log = home.getSiblingFile (home.getFileName() + ".log");

        const auto pid = startApp (home, server.display, log);
        ASSERT_GT (pid, 0);
        const auto window = waitForWindow (display, pid);
        EXPECT_NE (window, 0u) << "the app ended or showed nothing; output:\n" << log.loadFileAsString();

        if (window != 0)
        {
            if (c.playersValuesBack)
                expectPlayersWindow (display, window);
            else
                waitForPicture (display, window, showsBannerAndEditor); // first paint, as a user sees it before closing

            EXPECT_EQ (closeAndWait (display, window, pid), 0) << log.loadFileAsString();

            if (c.playersValuesBack)
                expectPlayersValuesSaved (properties);

            const auto setAside = folder.getChildFile ("Tonedial - RZT 450 Gnarler.unreadable.settings");
            EXPECT_EQ (setAside.exists() || setAside.isSymbolicLink(), c.setAside);
            EXPECT_TRUE (properties.existsAsFile()) << "the app saved a properties file of its own";
            EXPECT_NE (juce::parseXML (properties), nullptr);
        }

        home.deleteRecursively();
        log.deleteFile();
    }
}

// Files an editor saved (EditedXmlFiles.h): a byte-order mark in front, with CRLF line ends too, a character across
// the end of the 8192 bytes JUCE first reads of the properties file, a 4-byte character at their very end. Each
// got the whole file set aside at start, and with it the player's sound, window place and mute choice (the
// properties file) or recording folder ("Settings.xml"). The app now starts with every one of them.
TEST_F (StandaloneApp, StartsWithEveryValueFromFilesAnEditorSaved)
{
    const auto players = playersValues (playersState());
    const juce::StringArray shown { "a byte-order mark", "a byte-order mark and CRLF line ends",
                                    "a 4-byte character across byte 8192, 2 bytes before it",
                                    "a 4-byte character at the very end of the first 8192 bytes" };
    int started = 0;

    for (const auto& shape : editedxml::shapes())
    {
        if (! shown.contains (shape.name))
            continue;

        SCOPED_TRACE (shape.name);
        ++started;
        const AppHome home;
        const auto properties = home.settingsFile();
        const auto folder = properties.getParentDirectory();
        const auto settings = folder.getChildFile ("Settings.xml");
        ASSERT_TRUE (folder.createDirectory());

        // The takes' folder, named with a 4-byte character at its end.
        const auto recordings = home.home.getChildFile (juce::String::fromUTF8 ("Riffs \xf0\x9f\x8e\xb8"));
        ASSERT_TRUE (recordings.createDirectory());

        // A note first, where the shape puts its text: the plug-in state after it is longer than 8192 bytes.
        auto values = players;
        values.insert (values.begin(), { "note", juce::String (editedxml::filler) });
        const auto document = standalonetest::propertiesDocument (values);

        for (const auto& [file, text] : { std::pair { properties, document->toString().toStdString() },
                                          std::pair { settings, editedxml::settingsDocument (recordings.getFullPathName().toStdString()) } })
        {
            const auto bytes = shape.apply (text);
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        }

        const auto pid = startApp (home.home, server.display, home.log);
        ASSERT_GT (pid, 0);
        const auto window = waitForWindow (display, pid);
        ASSERT_NE (window, 0u) << "the app ended or showed nothing; output:\n" << home.log.loadFileAsString();

        expectPlayersWindow (display, window);
        EXPECT_EQ (closeAndWait (display, window, pid), 0) << home.log.loadFileAsString();
        expectPlayersValuesSaved (properties);

        const auto saved = juce::parseXML (settings);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute (REC_FOLDER_DIR), recordings.getFullPathName());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*.unreadable*").isEmpty())
            << "nothing was set aside";
    }

    EXPECT_EQ (started, shown.size());
}

// A settings folder the app cannot write (a file in its place, a read-only mount): the window position, device
// setup and plug-in state would be lost at quit without a word. The app says so at start, in a box of its own
// over the window (its text, the folder and the system's reason, is in the pictures; the reasons themselves are
// checked in StandaloneSettingsFile), and still starts and quits as usual; a read-only folder is still read.
TEST_F (StandaloneApp, SaysAtStartWhenItsSettingsCannotBeWritten)
{
    struct Case
    {
        const char* name;
        const char* picture;
        bool readOnlyMount; // else a file where the folder goes
    };

    const Case cases[] = {
        { "a file where the settings folder goes", "standalone-settings-not-kept", false },
        { "a read-only settings folder", "standalone-settings-read-only", true },
    };

    juce::String skipped;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const AppHome home;
        const auto folder = home.settingsFile().getParentDirectory();
        std::unique_ptr<scratch::ReadOnlyFolder> readOnly;

        if (c.readOnlyMount)
        {
            storePosition (home.settingsFile(), { 40, 30 });
            readOnly = std::make_unique<scratch::ReadOnlyFolder> (folder);
            if (! readOnly->mounted)
            {
                skipped << c.name << ": " << readOnly->whyNot << "\n";
                continue;
            }
        }
        else
        {
            ASSERT_TRUE (folder.getParentDirectory().createDirectory());
            ASSERT_TRUE (folder.replaceWithText ("not a folder"));
        }

        const auto pid = startApp (home.home, server.display, home.log);
        ASSERT_GT (pid, 0);
        const auto window = waitForWindow (display, pid);
        ASSERT_NE (window, 0u) << "the app ended or showed nothing; output:\n" << home.log.loadFileAsString();

        const auto notice = waitForWindowTitled (display, pid, "Settings will not be kept", 30000);
        EXPECT_NE (notice, 0u) << home.log.loadFileAsString();

        if (c.readOnlyMount)
        {
            XWindowAttributes attributes;
            XGetWindowAttributes (display, window, &attributes);
            EXPECT_EQ (juce::Point<int> (attributes.x, attributes.y), juce::Point<int> (40, 30)) << "the stored position is still read";
        }

        if (notice != 0)
        {
            juce::Thread::sleep (1500); // first paint, for the picture
            savePicture (grab (display, DefaultRootWindow (display)), c.picture);
        }

        EXPECT_EQ (closeAndWait (display, window, pid), 0) << home.log.loadFileAsString();
    }

    if (skipped.isNotEmpty())
        GTEST_SKIP() << skipped.toStdString();
}
