#include "StandaloneTestHelpers.h"
#include "StoredProperties.h"

#include "common/EditedXmlFiles.h"
#include "common/HangWatch.h"
#include "common/HostileXml.h"
#include "common/ReadOnlyFolder.h"
#include "common/SavedState.h"

#include "modules/QV_core/processor/UntrustedXml.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterApp.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace standalonetest;
using tessiktest::FakeDevice;
using tessiktest::saveState;
using tessiktest::ScopedFakeAudioDevices;

namespace
{
// Processing goes on with finite output.
void expectStillPlaying (juce::TessikStandalonePluginHolder& holder)
{
    auto& device = FakeDevice::current (holder.deviceManager);
    device.pump (512);
    device.pump (512);
    for (int ch = 0; ch < device.output.getNumChannels(); ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (device.output.getSample (ch, i)));
}

juce::String base64 (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

// A state blob with damage: flipped bytes, a cut or garbage appended, chosen by the random generator.
juce::MemoryBlock damaged (const juce::MemoryBlock& valid, juce::Random& random)
{
    juce::MemoryBlock blob (valid);

    switch (random.nextInt (4))
    {
        case 0:
            for (int i = 0, n = 1 + random.nextInt (8); i < n; ++i)
                blob[(size_t) random.nextInt ((int) blob.getSize())] = (char) random.nextInt (256);
            break;
        case 1: blob.setSize ((size_t) random.nextInt ((int) blob.getSize())); break;
        case 2:
            for (int i = 0; i < 4; ++i) // the header's length word and the text that follows it
                blob[(size_t) (4 + random.nextInt (8))] = (char) random.nextInt (256);
            break;
        default:
        {
            juce::MemoryBlock noise ((size_t) random.nextInt (4096));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            blob.append (noise.getData(), noise.getSize());
            break;
        }
    }

    return blob;
}
// A running holder whose file requests the test answers.
class StandaloneStateFiles : public testing::Test
{
protected:
    ScopedFakeAudioDevices devices;
    TempProperties props;
    std::unique_ptr<juce::TessikStandalonePluginHolder> holder { makeHolder (props.properties.get()) };
    FileChooserStub chooser { *holder };
};
} // namespace

TEST (StandaloneState, PluginStateSurvivesQuitAndRestart)
{
    ScopedFakeAudioDevices devices;
    TempProperties props;

    {
        auto holder = makeHolder (props.properties.get());
        EXPECT_FALSE (props.properties->containsKey ("filterState")) << "written only when saved";
        setParameterValue (*holder->processor, "Amp-Gain", 7.5f);
        setParameterValue (*holder->processor, "Delay-On", 1.0f);
        holder->savePluginState();
    }

    props.reopen();
    auto holder = makeHolder (props.properties.get());
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Amp-Gain"), 7.5f);
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Delay-On"), 1.0f);
}

TEST (StandaloneState, DamagedStoredStateRestoresNothing)
{
    ScopedFakeAudioDevices devices;
    juce::MemoryBlock defaults, valid;
    {
        auto fresh = makeHolder (nullptr);
        defaults = saveState (*fresh->processor);
        setParameterValue (*fresh->processor, "Amp-Gain", 9.0f);
        valid = saveState (*fresh->processor);
    }

    juce::MemoryBlock noise (3000);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    const auto validText = base64 (valid);

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "not Base64 at all", "hello, world" },
        { "count without payload", "1000." },
        { "huge declared count", "4000000000." + validText.fromFirstOccurrenceOf (".", false, false) },
        { "negative count", "-5." + validText.fromFirstOccurrenceOf (".", false, false) },
        { "above the cap, payload to match", juce::String (juce::TessikStandalonePluginHolder::maxStateBytes + 1) + "." },
        { "cut Base64", validText.substring (0, validText.length() / 2) },
        { "characters outside the alphabet", validText.replaceSection (validText.length() / 2, 3, "!?~") },
        { "random bytes, well encoded", base64 (noise) },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        TempProperties props;
        props.properties->setValue ("filterState", text);
        auto holder = makeHolder (props.properties.get());
        EXPECT_EQ (saveState (*holder->processor), defaults);
        expectStillPlaying (*holder);
    }
}

TEST_F (StandaloneStateFiles, FuzzedStatesThroughBothRoutesNeverCrash)
{
    setParameterValue (*holder->processor, "Amp-Gain", 3.0f);
    setParameterValue (*holder->processor, "reverbSize", 20.0f);
    const auto valid = saveState (*holder->processor);
    chooser.answer = props.folder.getChildFile ("fuzzed.state");

    juce::Random random (20261216);

    for (int round = 0; round < 120; ++round)
    {
        SCOPED_TRACE (round);
        const auto blob = damaged (valid, random);

        // The properties route: the text the next start decodes.
        props.properties->setValue ("filterState", base64 (blob));
        holder->reloadPluginState();
        expectStillPlaying (*holder);

        // The file route: "Load a saved state...".
        ASSERT_TRUE (chooser.answer.replaceWithData (blob.getData(), blob.getSize()));
        holder->askUserToLoadState ({});
        expectStillPlaying (*holder);
    }

    EXPECT_TRUE (chooser.warnings.empty()) << "readable files are handed to the processor, whatever they hold";

    // A valid state still restores after all that.
    props.properties->setValue ("filterState", base64 (valid));
    holder->reloadPluginState();
    EXPECT_EQ (saveState (*holder->processor), valid);
}

TEST_F (StandaloneStateFiles, SaveAndLoadStateFiles)
{
    const auto stateFile = props.folder.getChildFile ("My Sound.state");

    // Cancelled: nothing written, the last file unchanged.
    holder->askUserToSaveState ({});
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Save current state");
    EXPECT_EQ (chooser.requests[0].initialLocation, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_TRUE (chooser.requests[0].patterns.isEmpty());
    EXPECT_NE (chooser.requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_FALSE (props.properties->containsKey ("lastStateFile"));

    setParameterValue (*holder->processor, "Amp-Gain", 8.0f);
    const auto saved = saveState (*holder->processor);
    chooser.answer = stateFile;
    holder->askUserToSaveState ("tdstate");
    EXPECT_EQ (chooser.requests.back().patterns, "*.tdstate");
    EXPECT_EQ (props.properties->getValue ("lastStateFile"), stateFile.getFullPathName());
    juce::MemoryBlock written;
    ASSERT_TRUE (stateFile.loadFileAsData (written));
    EXPECT_EQ (written, saved) << "the state blob, unencoded";

    setParameterValue (*holder->processor, "Amp-Gain", 2.0f);
    holder->askUserToLoadState (".tdstate");
    EXPECT_EQ (chooser.requests.back().title, "Load a saved state");
    EXPECT_EQ (chooser.requests.back().patterns, "*.tdstate");
    EXPECT_EQ (chooser.requests.back().initialLocation, stateFile) << "starts at the last file";
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Amp-Gain"), 8.0f);
    EXPECT_TRUE (chooser.warnings.empty());

    // A file that cannot be written.
    chooser.answer = props.folder.getChildFile ("no such folder").getChildFile ("x.state");
    holder->askUserToSaveState ({});
    ASSERT_EQ (chooser.warnings.size(), 1u);
    EXPECT_EQ (chooser.warnings[0].first, "Error whilst saving");
    EXPECT_EQ (chooser.warnings[0].second, "Couldn't write to the specified file!");
}

TEST_F (StandaloneStateFiles, UnreadableOrOversizedStateFilesAreRefused)
{
    setParameterValue (*holder->processor, "Amp-Gain", 6.0f);
    const auto before = saveState (*holder->processor);

    const auto oversized = props.folder.getChildFile ("huge.state");
    oversized.create();
    // Sparse: the size is what counts, and the test needs no 64 MB of disk.
    ASSERT_EQ (::truncate (oversized.getFullPathName().toRawUTF8(), (off_t) juce::TessikStandalonePluginHolder::maxStateBytes + 1), 0);

    const auto folderAsFile = props.folder.getChildFile ("a folder");
    folderAsFile.createDirectory();

    // A FIFO would block the interface until someone writes to it; /dev/zero never ends.
    const auto fifo = props.folder.getChildFile ("fifo.state");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroLink = props.folder.getChildFile ("zero.state");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));

    const std::pair<const char*, juce::File> cases[] = {
        { "missing", props.folder.getChildFile ("missing.state") },
        { "a folder", folderAsFile },
        { "above 64 MB", oversized },
        { "a FIFO", fifo },
        { "a link to /dev/zero", zeroLink },
    };

    for (const auto& [name, file] : cases)
    {
        SCOPED_TRACE (name);
        chooser.warnings.clear();
        chooser.answer = file;
        holder->askUserToLoadState ({});
        ASSERT_EQ (chooser.warnings.size(), 1u);
        EXPECT_EQ (chooser.warnings[0].first, "Error whilst loading");
        EXPECT_EQ (chooser.warnings[0].second, "Couldn't read from the specified file!");
        EXPECT_EQ (saveState (*holder->processor), before);
        expectStillPlaying (*holder);
    }

    // An empty file is readable: the processor decides, and keeps what it has.
    const auto empty = props.folder.getChildFile ("empty.state");
    empty.create();
    chooser.warnings.clear();
    chooser.answer = empty;
    holder->askUserToLoadState ({});
    EXPECT_TRUE (chooser.warnings.empty());
    EXPECT_EQ (saveState (*holder->processor), before);
}

//==============================================================================
// The app's properties file is read by JUCE at start and written back at quit. What JUCE cannot read safely
// is moved aside before JUCE sees it, as an unreadable "Settings.xml" is, and the app starts clean.
TEST (StandaloneSettingsFile, UnusableFilesAreSetAsideAndGoodOnesKept)
{
    TempProperties props;
    const auto file = props.folder.getChildFile ("app.settings");

    auto deep = [] (const juce::String& tag, int depth)
    {
        juce::MemoryOutputStream text;
        for (int i = 0; i < depth; ++i)
            text << "<" << tag << ">";
        return text.toString();
    };

    constexpr auto maxMidiInputs = juce::TessikStandalonePluginHolder::maxStoredMidiInputs;
    constexpr auto maxMaskDigits = juce::TessikStandalonePluginHolder::maxStoredChannelMaskDigits;

    auto ones = [] (int digits) { return juce::String::repeatedString ("1", digits); };
    // Names JUCE's reader enters into the process's string pool, each new one slower than the last.
    auto millionAttributeNames = []
    {
        juce::MemoryOutputStream names;
        for (int i = 0; i < 1000000; ++i)
            names << " n" << i << "=\"\"";
        return names.toString();
    };

    // A device setup as JUCE's device manager writes it, with this many MIDI inputs and masks of this many digits.
    auto bigStudioSetup = [&] (int midiInputs, int maskDigits)
    {
        auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        setup->setAttribute ("deviceType", "ALSA");
        setup->setAttribute ("audioOutputDeviceName", "Studio");
        setup->setAttribute ("audioInputDeviceName", "Studio");
        setup->setAttribute ("audioDeviceRate", 48000.0);
        setup->setAttribute ("audioDeviceBufferSize", 256);
        setup->setAttribute ("audioDeviceInChans", ones (maskDigits));
        setup->setAttribute ("audioDeviceOutChans", ones (maskDigits));
        for (int i = 0; i < midiInputs; ++i)
        {
            auto* input = setup->createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", "Keys " + juce::String (i));
            input->setAttribute ("identifier", juce::String (128 + i / 16) + "-" + juce::String (i % 16));
        }
        return setup;
    };

    auto withAttribute = [] (std::unique_ptr<juce::XmlElement> setup, const char* name, const juce::String& value)
    {
        setup->setAttribute (name, value);
        return setup;
    };

    // What the player would lose with the whole file: the sound, the window's place and the mute choice.
    const std::vector<StoredValue> playersValues = {
        { "filterState", juce::MemoryBlock ("a sound of the player's", 23).toBase64Encoding() },
        { "windowScreenX", "40" },
        { "windowScreenY", "30" },
        { "shouldMuteInput", "0" },
    };

    auto playersDocument = [&] { return propertiesDocument (playersValues); };

    // The player's values and the setup saved as the app saves it (the value's element), or as the value's text.
    auto writeSetup = [&] (std::unique_ptr<juce::XmlElement> setup, bool asText)
    {
        auto root = playersDocument();
        auto* value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", "audioSetup");
        if (asText)
            value->setAttribute ("val", setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            value->addChildElement (setup.release());
        ASSERT_TRUE (root->writeTo (file));
    };

    // The player's values and one more, as JUCE writes a value that is no XML of its own.
    auto writeValue = [&] (const juce::String& name, const juce::String& text)
    {
        auto root = playersDocument();
        auto* value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", name);
        value->setAttribute ("val", text);
        ASSERT_TRUE (root->writeTo (file));
    };

    auto writeBytes = [&] (const std::string& bytes) { ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())); };

    // The player's values and a value "notes" whose element holds text, then what `after` adds to it.
    auto writeNotesAfterText = [&] (const std::function<void (juce::XmlElement& notes)>& after)
    {
        auto root = playersDocument();
        auto* value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", "notes");
        auto* notes = value->createNewChildElement ("NOTES");
        notes->addTextElement ("riff");
        after (*notes);
        ASSERT_TRUE (root->writeTo (file));
    };

    // The player's values and a note, in a file an editor saved in the given shape (EditedXmlFiles.h). The shape
    // puts its text into the note (`where` "value"), into a comment before the root or into an attribute of the
    // root; `note` is what the note should read as.
    std::optional<juce::String> note;
    auto writeEdited = [&] (const editedxml::Shape& shape, const std::string& where)
    {
        auto root = playersDocument();
        auto* value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", "note");
        value->setAttribute ("val", juce::String (where == "value" ? editedxml::filler : std::string()));
        auto text = root->toString().toStdString();
        if (where == "comment")
            text.insert (text.find ("<PROPERTIES"), "<!--" + editedxml::filler + "-->\r\n");
        if (where == "root")
            text.insert (text.find ("<PROPERTIES") + std::strlen ("<PROPERTIES"), " note=\"" + editedxml::filler + "\"");
        note = where == "value" ? juce::String::fromUTF8 (shape.fillFor (text).c_str()) : juce::String();
        writeBytes (shape.apply (text));
    };

    enum class Outcome
    {
        kept,      // as it is
        rewritten, // every value, in a file as JUCE writes it
        restKept,  // aside as it was, and in its place the values that can be used
        setAside   // aside as it was; the app starts from defaults
    };

    struct Case
    {
        std::string name;
        std::function<void()> make;
        Outcome outcome;
        juce::String dropped = "audioSetup"; // the value left out, for a file whose rest is kept
    };

    std::vector<Case> cases = {
        { "garbage", [&] { file.replaceWithText ("filterState = 12.abc\n"); }, Outcome::setAside },
        { "nested far too deep", [&] { file.replaceWithText ("<PROPERTIES>" + deep ("VALUE", 40000)); }, Outcome::setAside },
        // (JUCE writes the markup of a value's text as entities, too many for the whole document to be read.)
        { "a value nested far too deep", [&] { writeValue ("audioSetup", deep ("DEVICESETUP", 40000)); }, Outcome::setAside },
        { "JUCE's binary form", [&] { file.replaceWithData ("PROP\xff\xff\xff\x7f", 8); }, Outcome::setAside },
        { "another document", [&] { file.replaceWithText ("<?xml version=\"1.0\"?><Other/>"); }, Outcome::setAside },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); }, Outcome::setAside },
        { "a link to /dev/zero", [&] { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); }, Outcome::setAside },
        { "what the app writes",
          [&]
          {
              juce::PropertiesFile written (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());
              for (const auto& [name, val] : playersValues)
                  written.setValue (name, val);
              juce::XmlElement setup ("DEVICESETUP");
              setup.setAttribute ("deviceType", "ALSA");
              written.setValue ("audioSetup", &setup);
              ASSERT_TRUE (written.save());
          },
          Outcome::kept },
        // A studio's worth: more MIDI inputs and channels than any machine has, still far within the limits.
        { "what the app writes for a big studio", [&] { writeSetup (bigStudioSetup (maxMidiInputs, maxMaskDigits), false); }, Outcome::kept },
        // What JUCE's device manager once worked through for minutes before the window showed.
        { "MIDI inputs by the thousand", [&] { writeSetup (bigStudioSetup (maxMidiInputs + 1, 16), false); }, Outcome::restKept },
        // (Its markup, written as entities, is more than the whole document can be read with.)
        { "20,000 MIDI inputs in the value's text", [&] { writeSetup (bigStudioSetup (20000, 16), true); }, Outcome::setAside },
        { "300 MIDI inputs in the value's text", [&] { writeSetup (bigStudioSetup (300, 16), true); }, Outcome::restKept },
        { "an input channel mask of a million digits",
          [&] { writeSetup (withAttribute (bigStudioSetup (2, 16), "audioDeviceInChans", ones (1000000)), false); },
          Outcome::restKept },
        { "an output channel mask one digit too long",
          [&] { writeSetup (withAttribute (bigStudioSetup (2, 16), "audioDeviceOutChans", ones (maxMaskDigits + 1)), false); },
          Outcome::restKept },
        { "a million attribute names",
          [&] { ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES" + millionAttributeNames() + "/>")); },
          Outcome::setAside },
        { "a million names in a value's text", [&] { writeValue ("audioSetup", "<DEVICESETUP" + millionAttributeNames() + "/>"); }, Outcome::setAside },
        // JUCE writes a control character as a character reference, and reads a value of a hundred thousand of
        // them for hours when it saves.
        { "a value JUCE would write back as a hundred thousand references",
          [&]
          {
              auto root = playersDocument();
              auto* value = root->createNewChildElement ("VALUE");
              value->setAttribute ("name", "notes");
              value->addChildElement (new juce::XmlElement ("NOTES"));
              auto text = root->toString().toStdString();
              text.replace (text.find ("<NOTES/>"), 8, "<NOTES v=\"" + std::string (100000, '\x01') + "\"/>");
              writeBytes (text);
          },
          Outcome::restKept, "notes" },
        // JUCE writes a value's element on one line, but lays out an element after text as if on lines of its
        // own, with no line ending to write: it crashed reading such a file (found by the fuzzer).
        { "a value of an element with elements after text",
          [&] { writeNotesAfterText ([] (juce::XmlElement& notes) { notes.createNewChildElement ("A")->createNewChildElement ("B"); }); },
          Outcome::restKept, "notes" },
        { "a value of an element with a long row of attributes after text",
          [&]
          {
              writeNotesAfterText ([] (juce::XmlElement& notes)
                                   {
                                       auto* a = notes.createNewChildElement ("A");
                                       a->setAttribute ("first", juce::String::repeatedString ("x", 60));
                                       a->setAttribute ("second", "1");
                                   });
          },
          Outcome::restKept, "notes" },
        { "a value of an empty element after text",
          [&]
          {
              writeNotesAfterText ([] (juce::XmlElement& notes)
                                   {
                                       notes.createNewChildElement ("A");
                                       notes.addTextElement ("more");
                                   });
          },
          Outcome::kept },
    };

    // A carriage return in a value's text, as a character reference, in a file JUCE would not find the root of.
    // (JUCE's writer writes it as it is, and its reader reads it back as a line feed.)
    cases.push_back ({ "a carriage return in a value's text, the root past the first look",
                       [&]
                       {
                           auto root = playersDocument();
                           auto* value = root->createNewChildElement ("VALUE");
                           value->setAttribute ("name", "notes");
                           value->createNewChildElement ("NOTES")->addTextElement ("riff");
                           auto text = root->toString().toStdString();
                           text.replace (text.find ("riff"), 4, "riff&#13;\nagain");
                           text.insert (text.find ("<PROPERTIES"), "<!--" + std::string (editedxml::firstLookBytes, 'x') + "-->\r\n");
                           writeBytes (text);
                       },
                       Outcome::rewritten });

    // Saved by an editor: a byte-order mark in front, either line end, a character across the end of JUCE's first
    // look (which once got the whole file set aside). Where that look does not take in the root's start tag
    // (comments before it, attributes in it), JUCE took the file for none and lost every value; or it read past
    // the end of the look, in a character cut there. That file is written again as JUCE writes it.
    for (const auto& shape : editedxml::shapes())
    {
        cases.push_back ({ "edited: " + shape.name, [&, shape] { writeEdited (shape, "value"); }, Outcome::kept });

        if (! shape.character.empty())
            for (const std::string where : { "comment", "root" })
                cases.push_back ({ "edited, the root's start tag past the first look (" + where + "): " + shape.name,
                                   [&, shape, where] { writeEdited (shape, where); }, Outcome::rewritten });
    }

    // Markup JUCE's reader went round before for ever (the app hung at every start), in the document or in a
    // value's text, and text that is not UTF-8 cut off at the end (read on past it).
    for (const auto& shape : hostilexml::contentShapes())
    {
        if (! shape.refused)
            continue;

        cases.push_back ({ "in the document: " + shape.name,
                           [&, shape] { writeBytes ("<PROPERTIES><VALUE name=\"windowX\" val=\"40\"/>" + shape.bytes + "</PROPERTIES>"); },
                           Outcome::setAside });
        cases.push_back ({ "in a value's text: " + shape.name,
                           [&, shape] { writeValue ("audioSetup", "<DEVICESETUP>" + juce::String (shape.bytes) + "</DEVICESETUP>"); },
                           Outcome::restKept });
    }

    for (const auto& bad : hostilexml::invalidUtf8())
        cases.push_back ({ "not UTF-8: " + bad.name, [&, bad] { writeBytes ("<PROPERTIES><VALUE name=\"windowX\" val=\"40\"/>" + bad.bytes); }, Outcome::setAside });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& f : props.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "app*"))
            f.deleteRecursively();
        note.reset();
        c.make();
        struct stat status {};
        const auto regular = ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
        juce::MemoryBlock before;
        if (regular)
            file.loadFileAsData (before);

        juce::File setAside;
        {
            const tessiktest::HangWatch watch (c.name);
            setAside = juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file);
        }
        EXPECT_EQ (setAside != juce::File(), c.outcome == Outcome::restKept || c.outcome == Outcome::setAside);

        if (c.outcome == Outcome::kept || c.outcome == Outcome::rewritten)
        {
            juce::MemoryBlock after;
            file.loadFileAsData (after);
            EXPECT_EQ (after == before, c.outcome == Outcome::kept);
            EXPECT_TRUE (props.folder.findChildFiles (juce::File::findFiles, false, "app.unreadable*").isEmpty());

            // JUCE reads every value the player left there, as the file held it.
            juce::PropertiesFile kept (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());
            for (const auto& [name, val] : playersValues)
                EXPECT_EQ (kept.getValue (name), val) << name;
            if (note)
                EXPECT_EQ (kept.getValue ("note"), *note);
            const auto held = valuesJuceReads (*qv::parseUntrustedXmlFile (before, "the file as it was"));
            EXPECT_TRUE (kept.getAllProperties() == held) << kept.getAllProperties().getDescription() << "\n" << held.getDescription();

            // As it is from then on.
            EXPECT_EQ (juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file), juce::File());
            juce::MemoryBlock again;
            file.loadFileAsData (again);
            EXPECT_EQ (again, after);
            continue;
        }

        // Nothing of the player's is lost: the file as it was is kept aside.
        EXPECT_TRUE (setAside.exists() || setAside.isSymbolicLink());
        if (regular)
        {
            juce::MemoryBlock keptAside;
            setAside.loadFileAsData (keptAside);
            EXPECT_EQ (keptAside, before);
        }

        if (c.outcome == Outcome::setAside)
        {
            EXPECT_FALSE (file.exists() || file.isSymbolicLink());

            // The app then starts clean, and what it saves is read back.
            juce::PropertiesFile fresh (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());
            EXPECT_TRUE (fresh.getAllProperties().size() == 0);
            fresh.setValue ("shouldMuteInput", false);
            ASSERT_TRUE (fresh.save());
        }
        else
        {
            // The values that can be used come back, the one that cannot does not.
            juce::PropertiesFile rest (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());
            for (const auto& [name, val] : playersValues)
                EXPECT_EQ (rest.getValue (name), val) << name;
            EXPECT_FALSE (rest.containsKey (c.dropped));
            EXPECT_EQ (rest.getAllProperties().size(), (int) std::size (playersValues));
            ASSERT_TRUE (rest.save());
        }

        EXPECT_EQ (juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file), juce::File());
    }
}

// A device setup too large to open once cost the player the whole file: the sound with it. Now only the setup is
// left out, and the holder the app makes on what is left plays the player's sound, unmuted as they left it.
TEST (StandaloneSettingsFile, ADeviceSetupTooLargeLeavesThePlayersSoundAndMuteChoice)
{
    ScopedFakeAudioDevices devices;
    TempProperties props;
    juce::MemoryBlock playersState;
    {
        auto holder = makeHolder (nullptr);
        setParameterValue (*holder->processor, "Amp-Gain", 7.5f);
        playersState = saveState (*holder->processor);
    }

    auto root = propertiesDocument ({ { "filterState", playersState.toBase64Encoding() }, { "shouldMuteInput", "0" } });
    addOversizedDeviceSetup (*root);

    props.properties = nullptr;
    const auto file = props.folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings");
    ASSERT_TRUE (root->writeTo (file));

    EXPECT_NE (juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file), juce::File());
    props.properties = std::make_unique<juce::PropertiesFile> (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());
    EXPECT_FALSE (props.properties->containsKey ("audioSetup"));

    auto holder = makeHolder (props.properties.get());
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Amp-Gain"), 7.5f);
    runMessageLoop();
    EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue());
    expectStillPlaying (*holder);
}

//==============================================================================
// The app keeps its window position, device setup and plug-in state in the properties file and its preferences
// in "Settings.xml", and writes the properties file only at quit. Where neither can be written the app says so
// at start, with the system's reason; this is the check it asks.
TEST (StandaloneSettingsFile, FoldersThatCannotBeWrittenAreNamedWithTheReason)
{
    TempProperties props;
    const auto base = props.folder.getChildFile ("config");
    const auto notADirectory = juce::String (std::strerror (ENOTDIR));

    struct Case
    {
        const char* name;
        std::function<void()> make;
        juce::File folder; // where the settings go
        juce::String failingFolder; // the folder named in the reason; empty when the check passes
        juce::String reason;
    };

    const auto product = base.getChildFile ("Tessik Audio/Tonedial - RZT 450 Gnarler");
    const Case cases[] = {
        { "a folder that is there", [&] { ASSERT_TRUE (product.createDirectory()); }, product, {}, {} },
        { "a folder still to be made", [] {}, product, {}, {} },
        { "a file where the folder goes",
          [&]
          {
              ASSERT_TRUE (product.getParentDirectory().createDirectory());
              ASSERT_TRUE (product.replaceWithText ("not a folder"));
          },
          product, product.getFullPathName(), notADirectory },
        { "a file where a folder above it goes",
          [&] { ASSERT_TRUE (base.getChildFile ("Tessik Audio").replaceWithText ("not a folder")); },
          product, product.getFullPathName(), notADirectory },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        base.deleteRecursively();
        ASSERT_TRUE (base.createDirectory());
        c.make();
        const auto before = base.findChildFiles (juce::File::findFilesAndDirectories, true);

        const auto result = juce::TessikStandaloneFilterApp::checkSettingsCanBeWritten (
            { c.folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings"), c.folder.getChildFile ("Settings.xml") });

        if (c.failingFolder.isEmpty())
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (c.folder.isDirectory()) << "the folder is made, as the app's first save would";
            EXPECT_TRUE (c.folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty()) << "nothing is left behind";
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.failingFolder + ": " + c.reason);
            EXPECT_EQ (base.findChildFiles (juce::File::findFilesAndDirectories, true), before) << "nothing is changed";
        }
    }

    // Two folders (another platform keeps the two files apart): the one that fails is named.
    base.deleteRecursively();
    const auto good = base.getChildFile ("good"), blocked = base.getChildFile ("blocked");
    ASSERT_TRUE (good.createDirectory());
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    const auto result = juce::TessikStandaloneFilterApp::checkSettingsCanBeWritten (
        { good.getChildFile ("app.settings"), blocked.getChildFile ("Settings.xml") });
    EXPECT_EQ (result.getErrorMessage(), blocked.getFullPathName() + ": " + notADirectory);
}

// A settings folder that exists and holds the files but cannot be written: the reason is the system's own.
TEST (StandaloneSettingsFile, AReadOnlyFolderIsNamedWithTheReason)
{
    TempProperties props;
    const auto product = props.folder.getChildFile ("Tonedial - RZT 450 Gnarler");
    ASSERT_TRUE (product.createDirectory());
    ASSERT_TRUE (product.getChildFile ("Settings.xml").replaceWithText ("<TonedialRZT450Gnarler/>"));

    const scratch::ReadOnlyFolder readOnly (product);
    if (! readOnly.mounted)
        GTEST_SKIP() << readOnly.whyNot.toStdString();

    const auto result = juce::TessikStandaloneFilterApp::checkSettingsCanBeWritten (
        { product.getChildFile ("Tonedial - RZT 450 Gnarler.settings"), product.getChildFile ("Settings.xml") });
    EXPECT_EQ (result.getErrorMessage(), product.getFullPathName() + ": " + juce::String (std::strerror (EROFS)));
    EXPECT_EQ (product.getChildFile ("Settings.xml").loadFileAsString(), "<TonedialRZT450Gnarler/>");
}
