// The preset manager's document in both its forms: the host's state (with the two snapshots and the
// manager's attributes) and a preset file (the bare parameters), and what writing and reading each changes.
#include "PresetTestProcessor.h"

#include "common/HangWatch.h"
#include "common/HostileXml.h"
#include "common/SavedState.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Each test gets a fresh processor with its manager. The helpers turn the manager's
// pointer-and-size interface into memory blocks, so a test can write a state, damage or rebuild
// it, and read it back through the same path.
class StateDocument : public testing::Test
{
protected:
    juce::MemoryBlock stateOf (bool isHostState)
    {
        juce::MemoryBlock data;
        manager().getStateInformation (data, isHostState);
        return data;
    }

    // The name matters for preset loads, where the caller supplies it. Host restores leave it
    // empty, as their names come from the attributes of the document.
    void restore (const juce::MemoryBlock& data, bool isHostState, const juce::String& name = {})
    {
        manager().setStateInformation (data.getData(), (int) data.getSize(), isHostState, name);
    }

    TestPresetManager& manager() { return processor.manager; }
    bool isPresetBeingLoaded() { return (bool) processor.status.getProperty (StateAndPresetManager::isPresetBeingLoadedId); }

    PresetTestProcessor processor;
};

// Keeps the order of the document, so a comparison with a list also checks the order in which the
// attributes were written.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

juce::StringArray childTags (const juce::XmlElement& element)
{
    juce::StringArray tags;
    for (auto* child : element.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

// Builds the smallest document a host restore applies parameters from: a STATE with a PARAMETERS
// child and no attributes. Tests add the attributes they need, and whatever they leave out shows
// how a missing one is read.
std::unique_ptr<juce::XmlElement> hostDocument (const Values& values)
{
    auto document = std::make_unique<juce::XmlElement> ("STATE");
    auto* parameters = document->createNewChildElement ("PARAMETERS");
    for (const auto& [id, value] : values)
    {
        auto* parameter = parameters->createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }
    return document;
}
} // namespace

TEST_F (StateDocument, BothFormsAreTheFrameworksBinaryXmlWrapper)
{
    for (const auto isHostState : { false, true })
    {
        const auto data = stateOf (isHostState);
        // The wrapper starts with a four-byte magic number and a four-byte length, so a block of 8
        // bytes or fewer could hold no text.
        ASSERT_GT (data.getSize(), 8u);
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        EXPECT_EQ (std::vector<int> (bytes, bytes + 4), (std::vector<int> { 0x56, 0x43, 0x32, 0x21 }));
        ASSERT_NE (parseDocument (data), nullptr);
    }
}

TEST_F (StateDocument, PresetFormIsABareStateWithNamedParameters)
{
    manager().saveIgnoreList.add (delayOnId);
    const auto document = parseDocument (stateOf (false));

    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "STATE");
    EXPECT_EQ (document->getNumAttributes(), 0);
    EXPECT_EQ (childTags (*document), juce::StringArray { "PARAMETERS" });

    const auto* parameters = document->getChildByName ("PARAMETERS");
    EXPECT_EQ (parameters->getStringAttribute ("PresetName"), "Default Preset");
    juce::StringArray ids;
    for (auto* parameter : parameters->getChildIterator())
        ids.add (parameter->getStringAttribute ("id"));
    // Sorting makes the check independent of the order in which the tree holds its parameters. The
    // expected list must therefore be written in sorted order too.
    ids.sort (false);
    // The ignored parameter is left out of files.
    EXPECT_EQ (ids, (juce::StringArray { gainId, channelId, gateThresholdId }));
}

TEST_F (StateDocument, HostFormCarriesEightAttributesInOrderThenParametersAndBothSnapshots)
{
    manager().saveIgnoreList.add (delayOnId);
    manager().currentPresetId = 7;
    manager().lastUIWidth = 990;
    manager().bSnapshotPresetName = "Lead";
    manager().bSnapshotWasModified = true;
    // Switching comes after the fields of snapshot B are filled, so B's name "Lead" becomes the
    // current one and is written as PresetName below.
    manager().switchToSnapshot (StateAndPresetManager::snapshotB);

    const auto document = parseDocument (stateOf (true));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (attributeNames (*document),
               (juce::StringArray { "PresetID", "lastUIWidth", "presetWasModified", "currentSnapshotIsA", "aSnapshotPresetName",
                                    "bSnapshotPresetName", "aSnapshotWasModified", "bSnapshotWasModified" }));
    EXPECT_EQ (document->getStringAttribute ("PresetID"), "7");
    EXPECT_EQ (document->getStringAttribute ("lastUIWidth"), "990");
    // Flags are written as "0" or "1". This one stays 0 although B is current and its own flag is
    // 1: the two are stored separately.
    EXPECT_EQ (document->getStringAttribute ("presetWasModified"), "0");
    EXPECT_EQ (document->getStringAttribute ("currentSnapshotIsA"), "0");
    EXPECT_EQ (document->getStringAttribute ("aSnapshotPresetName"), "Default Preset");
    EXPECT_EQ (document->getStringAttribute ("bSnapshotPresetName"), "Lead");
    EXPECT_EQ (document->getStringAttribute ("bSnapshotWasModified"), "1");
    EXPECT_EQ (childTags (*document), (juce::StringArray { "PARAMETERS", "aSnapshot", "bSnapshot" }));
    EXPECT_EQ (document->getChildByName ("PARAMETERS")->getStringAttribute ("PresetName"), "Lead");
    // The host keeps everything, ignored parameters included.
    EXPECT_EQ (document->getChildByName ("PARAMETERS")->getNumChildElements(), 4);
}

TEST_F (StateDocument, HostRestoreWithoutAttributesGivesSnapshotAWidth1350AndPresetIdZero)
{
    // Width, preset id and snapshot are first moved away from the values expected below, so the
    // test can tell a default that was applied from a field that was left alone.
    manager().lastUIWidth = 700;
    manager().currentPresetId = 9;
    manager().switchToSnapshot (StateAndPresetManager::snapshotB);

    restore (toBinary (*hostDocument ({ { gainId, 2.0f } })), true);

    EXPECT_TRUE (manager().currentSnapshotIsA.load());
    EXPECT_EQ (manager().lastUIWidth, 1350);
    EXPECT_EQ (manager().currentPresetId, 0);
    EXPECT_FLOAT_EQ (processor.get (gainId), 2.0f);
}

TEST_F (StateDocument, HostRoundTripRestoresSnapshotsNamesFlagsAndParameters)
{
    // Snapshot A ends up as an edited "Crunch" with a gain of 7.25 and B as an untouched "Lead".
    // The two sides differ in name, flag and values, so a mix-up between them would show.
    manager().loadPreset (10, "Crunch");
    processor.edit (gainId, 7.25f);
    manager().switchToSnapshot (StateAndPresetManager::snapshotB);
    manager().loadPreset (11, "Lead");
    manager().lastUIWidth = 1111;
    const auto saved = stateOf (true);
    const auto live = processor.values();

    // Restoring into a second processor proves that everything checked below travelled in the
    // document and was not left over in the first one.
    PresetTestProcessor other;
    other.manager.setStateInformation (saved.getData(), (int) saved.getSize(), true, {});

    EXPECT_FALSE (other.manager.currentSnapshotIsA.load());
    EXPECT_EQ (other.manager.getDisplayPresetName(), "Lead");
    EXPECT_EQ (other.manager.aSnapshotPresetName, "Crunch");
    EXPECT_TRUE (other.manager.aSnapshotWasModified);
    EXPECT_EQ (other.manager.currentPresetId, 11);
    EXPECT_EQ (other.manager.lastUIWidth, 1111);
    EXPECT_EQ (other.values(), live);

    // The inactive snapshot came back too: switching to it gives the edited "Crunch".
    other.manager.switchToSnapshot (StateAndPresetManager::snapshotA);
    EXPECT_FLOAT_EQ (other.get (gainId), 7.25f);
    EXPECT_FLOAT_EQ (other.get (delayOnId), 1.0f);
    // ... and the live state keeps its own type after taking a restored snapshot.
    EXPECT_EQ (other.parameters.state.getType().toString(), "PARAMETERS");
}

TEST_F (StateDocument, PresetLoadsNeverChangeTheGateThresholdHostRestoresDo)
{
    // Sets a threshold that the preset load must leave alone. The gain of 9 checked after the load
    // proves that the preset really was applied, so the unchanged threshold is not just the result
    // of a failed load.
    processor.edit (gateThresholdId, -70.0f);

    manager().loadPreset (10, "Lead");
    EXPECT_FLOAT_EQ (processor.get (gainId), 9.0f);
    EXPECT_FLOAT_EQ (processor.get (gateThresholdId), -70.0f);

    restore (toBinary (*hostDocument ({ { gateThresholdId, -30.0f } })), true);
    EXPECT_FLOAT_EQ (processor.get (gateThresholdId), -30.0f);
}

TEST_F (StateDocument, PresetLoadSetsNameClearsFlagsAndSkipsTheLoadIgnoreList)
{
    processor.edit (gainId, 3.0f);
    // Without a flag that is set beforehand, the check that the load clears it would prove
    // nothing.
    ASSERT_TRUE (manager().presetWasModified);
    manager().loadIgnoreList.add (channelId);

    restore (presetDocument ({ { gainId, 8.0f }, { channelId, 1.0f } }, "Stored"), false, "");

    // The name "Stored" inside the document is not the one shown after the load.
    EXPECT_EQ (manager().getDisplayPresetName(), "Default");
    EXPECT_FALSE (manager().presetWasModified);
    EXPECT_FALSE (manager().aSnapshotWasModified);
    EXPECT_FLOAT_EQ (processor.get (gainId), 8.0f);
    // The document holds 1.0 for this parameter, but it is on the ignore list, so it keeps its 0.0
    // while the gain beside it changes.
    EXPECT_FLOAT_EQ (processor.get (channelId), 0.0f);

    // Parameters the document does not hold keep their values.
    restore (presetDocument ({ { channelId, 1.0f } }, "Partial"), false, "Partial");
    EXPECT_FLOAT_EQ (processor.get (gainId), 8.0f);
}

TEST_F (StateDocument, HostRestoreClearsTheUndoHistoryAPresetLoadDoesNot)
{
    processor.edit (gainId, 3.0f);
    ASSERT_TRUE (processor.undoManager.canUndo());

    manager().loadPreset (10, "Crunch");
    // Lets the parameter tree write pending values into its state before the history is checked,
    // since those writes can reach the undo manager after the load itself has returned.
    processor.settle();
    EXPECT_TRUE (processor.undoManager.canUndo());

    restore (toBinary (*hostDocument ({ { gainId, 1.0f } })), true);
    processor.settle();
    // Also after the parameter tree has written the restored values into itself.
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FLOAT_EQ (processor.get (gainId), 1.0f);
}

TEST_F (StateDocument, HostRestoreDoesNotReadTheModifiedFlagOfTheDocument)
{
    auto document = hostDocument ({ { gainId, 4.0f } });
    document->setAttribute ("presetWasModified", 1);
    document->setAttribute ("aSnapshotWasModified", 1);
    document->setAttribute ("aSnapshotPresetName", "Mine");

    restore (toBinary (*document), true);

    EXPECT_FALSE (manager().presetWasModified);
    // The asterisk comes from aSnapshotWasModified, which is read, while presetWasModified in the
    // same document is not.
    EXPECT_EQ (manager().getDisplayPresetName(), "Mine*");
}

// The numbers of the host's document, its parameters and its inactive snapshot are read as numbers or as missing.
// JUCE's readers wrapped a width of "4294968286" round to 990 and preset "4294967307" to 11, and took a threshold of
// "--45" for 0 dB and "-4.5e4294967297" for -45. A width or preset written as no whole number reads as a missing one,
// a threshold that is no number keeps the one in use; whole numbers may be written with a fraction of nothing.
TEST_F (StateDocument, HostNumbersAreReadAsWrittenOrAsMissing)
{
    constexpr float inUse = -70.0f;

    // The first three fields are the texts written into the document and the last three are what
    // must come out, with 1350, 0 and the threshold in use standing for a value read as missing.
    struct Case
    {
        const char* width;
        const char* presetId;
        const char* threshold;
        int expectedWidth, expectedPresetId;
        float expectedThreshold;
    };

    // The first two rows are the accepted spellings. A preset id of 2147483647 counts as missing
    // although it fits an int, while -1 is accepted as it stands.
    const Case cases[] = {
        { "1200", "7", "-45", 1200, 7, -45.0f },
        { "1200.0", "7.0", "-45.0", 1200, 7, -45.0f },
        { "4294968286", "4294967307", "--45", 1350, 0, inUse },
        { "1200.5", "7.5", "-4.5e4294967297", 1350, 0, inUse },
        { "--990", "2147483647", "1-2", 1350, 0, inUse },
        { "", "-1", ".", 1350, -1, inUse },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("width \"") + c.width + "\", preset \"" + c.presetId + "\", threshold \"" + c.threshold + "\"");
        // Puts the live threshold back to -70 before each restore, so a skipped value shows as -70
        // and not as the result of the previous row.
        processor.edit (gateThresholdId, inUse);

        juce::XmlElement document ("STATE");
        document.setAttribute ("lastUIWidth", c.width);
        document.setAttribute ("PresetID", c.presetId);
        document.setAttribute ("currentSnapshotIsA", 1);

        // The same text goes into the live parameters and into snapshot B, which is inactive
        // because the document selects A. Both ways of reading a parameter are thus held to the
        // same rule.
        for (const auto* tag : { "PARAMETERS", "bSnapshot" })
        {
            auto* param = document.createNewChildElement (tag)->createNewChildElement ("PARAM");
            param->setAttribute ("id", gateThresholdId);
            param->setAttribute ("value", c.threshold);
        }

        restore (toBinary (document), true);
        EXPECT_EQ (manager().lastUIWidth, c.expectedWidth);
        EXPECT_EQ (manager().currentPresetId, c.expectedPresetId);
        EXPECT_FLOAT_EQ (processor.get (gateThresholdId), c.expectedThreshold);

        manager().switchToSnapshot (StateAndPresetManager::snapshotB);
        EXPECT_FLOAT_EQ (processor.get (gateThresholdId), c.expectedThreshold) << "in the inactive snapshot";
        // Goes back to A so that the edit at the start of the next row is made on the snapshot the
        // restore will select.
        manager().switchToSnapshot (StateAndPresetManager::snapshotA);
    }
}

TEST_F (StateDocument, DocumentWithoutParametersOnlyChoosesTheSnapshot)
{
    juce::XmlElement document ("STATE");
    document.setAttribute ("currentSnapshotIsA", 0);
    document.setAttribute ("lastUIWidth", 800);
    auto* a = document.createNewChildElement ("aSnapshot");
    auto* param = a->createNewChildElement ("PARAM");
    param->setAttribute ("id", gainId);
    param->setAttribute ("value", 1.5);

    restore (toBinary (document), true);

    EXPECT_FALSE (manager().currentSnapshotIsA.load());
    // The 800 in the document is not taken: without a PARAMETERS child the width reads 1350.
    EXPECT_EQ (manager().lastUIWidth, 1350);
    EXPECT_FLOAT_EQ (processor.get (gainId), 5.0f);
    manager().switchToSnapshot (StateAndPresetManager::snapshotA);
    // The document's aSnapshot was stored even though no live parameter was applied: the gain
    // stayed at 5.0 until the switch to A brought in 1.5.
    EXPECT_FLOAT_EQ (processor.get (gainId), 1.5f);
}

TEST_F (StateDocument, BadDataAppliesNothingAndStillRunsTheClosingSteps)
{
    const auto valid = stateOf (false);
    auto truncated = valid;
    // Cuts the text in half but leaves the header alone, so the declared length is larger than the
    // data that follows.
    truncated.setSize (valid.getSize() / 2);
    auto wrongMagic = valid;
    static_cast<juce::uint8*> (wrongMagic.getData())[0] ^= 0xff;
    auto noLength = valid;
    // The second 32-bit word of the header is the length of the text. The magic number before it
    // stays valid, so this case gets past that check.
    static_cast<juce::uint32*> (noLength.getData())[1] = 0;

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "text", juce::MemoryBlock ("<STATE/>", 8) },
        { "truncated", truncated },
        { "not the wrapper's magic number", wrongMagic },
        { "declared length zero", noLength },
    };

    // Markup JUCE's reader goes round before for ever, and text that is not UTF-8 cut off at the end (read on
    // past it), each beside a parameter the document would otherwise set.
    const auto gainParam = "<PARAM id=\"" + gainId.toStdString() + "\" value=\"3.0\"/>";
    for (const auto& shape : hostilexml::contentShapes())
        if (shape.refused)
            cases.emplace_back (shape.name, tessiktest::binaryXmlOf ("<STATE><PARAMETERS>" + gainParam + shape.bytes + "</PARAMETERS></STATE>"));
    for (const auto& bad : hostilexml::invalidUtf8())
        cases.emplace_back ("not UTF-8: " + bad.name, tessiktest::binaryXmlOf ("<STATE><PARAMETERS>" + gainParam + bad.bytes + ">"));

    int loadsEnded = 0;
    manager().onStateLoadingEnd = [&] { ++loadsEnded; };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        // Every case starts from a gain of 2.5, while the hostile documents carry 3.0, so a
        // parameter applied before the document was refused would be noticed. The edit also leaves
        // something to undo for the last check of the loop.
        processor.edit (gainId, 2.5f);
        const auto before = processor.values();
        const auto endedBefore = loadsEnded;

        {
            // The extra block limits the watch to this one restore, so its name tells which of the
            // two ways of loading got stuck.
            const tessiktest::HangWatch watch (name + ", as a preset");
            restore (data, false, "Broken");
        }
        EXPECT_EQ (processor.values(), before);
        // The end callback must run exactly once even when nothing could be read, as a listener
        // waiting for the end of the load would otherwise be left hanging.
        EXPECT_EQ (loadsEnded, endedBefore + 1);
        EXPECT_FALSE (isPresetBeingLoaded());
        EXPECT_FALSE (manager().isLoadingPreset);
        // A failed load does not take over the name "Broken" that was passed with it.
        EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");

        {
            const tessiktest::HangWatch watch (name + ", as the host's state");
            restore (data, true);
        }
        EXPECT_EQ (processor.values(), before);
        EXPECT_FALSE (manager().isRestoringState);
        // The host's restore clears the undo history even when its data was refused, so the edit
        // made at the top of the loop can no longer be undone.
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

TEST_F (StateDocument, ValuesThatAreNotNumbersAreSkipped)
{
    for (const auto* text : { "inf", "-inf", "nan", "1e999" })
    {
        SCOPED_TRACE (text);
        // Confirms that the text really parses to an infinity or a NaN, "1e999" by overflowing. If
        // it parsed to an ordinary number, the test could pass without reaching the check for
        // finite values.
        ASSERT_FALSE (std::isfinite (juce::String (text).getFloatValue())) << "the case must reach the check";

        auto document = hostDocument ({ { gainId, 3.0f } });
        auto* gain = document->getChildByName ("PARAMETERS")->getChildByAttribute ("id", gainId);
        gain->setAttribute ("value", text);
        restore (toBinary (*document), true);
        // 5.0 is the value the parameter started with: neither the 3.0 that was overwritten nor a
        // clamped infinity may appear.
        EXPECT_FLOAT_EQ (processor.get (gainId), 5.0f);
    }
}

TEST_F (StateDocument, FuzzedDocumentsNeverLeaveParametersOutOfRange)
{
    manager().startLoadPresetAction (10, "Lead");
    const auto valid = stateOf (true);
    // The fixed seed gives the same sequence of damaged documents on every run, so a failure can
    // be repeated.
    juce::Random random (33);

    for (int round = 0; round < 300; ++round)
    {
        // Damage does not pile up, because each round starts from the valid document. The
        // processor is not reset, though, so a bad value left by one round would still be seen in
        // later ones.
        auto data = valid;
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        // Overwrites between 1 and 6 bytes anywhere in the block, header included. Few changes
        // keep many documents close to valid, so they get further than the first check.
        for (int flips = 1 + random.nextInt (6); --flips >= 0;)
            bytes[random.nextInt ((int) data.getSize())] = (juce::uint8) random.nextInt (256);

        // Even rounds load as the host's state and odd ones as a preset, so both forms get 150
        // rounds.
        restore (data, (round % 2) == 0, "Fuzz");

        EXPECT_FALSE (isPresetBeingLoaded());
        for (const auto& [id, value] : processor.values())
        {
            const auto range = processor.parameters.getParameterRange (id);
            // The finite test comes first and names NaN directly; the bounds then catch values
            // that are finite but outside the parameter's range.
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << id << " = " << value;
        }
    }
}

//==============================================================================
TEST_F (StateDocument, FirstEditMarksThePresetFurtherEditsChangeNothing)
{
    manager().startLoadPresetAction (10, "Crunch");
    // Writes the values of the load into the tree while its transaction is still the current one,
    // so they are not taken for an edit by the user.
    processor.settle();
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch");

    processor.edit (gainId, 1.0f);
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch*");
    EXPECT_TRUE (manager().presetWasModified);

    processor.edit (gainId, 2.0f);
    // A second edit must not append another asterisk, and the stored name below stays free of it:
    // the mark belongs to the display name alone.
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch*");
    EXPECT_EQ (manager().getCurrentPresetName(), "Crunch");
}

TEST_F (StateDocument, TheParameterTreesOwnTimerMarksTheEdit)
{
    // Starts a transaction of its own, so that the change is not counted as part of an earlier
    // one.
    processor.undoManager.beginNewTransaction();
    processor.set (gainId, 1.0f);

    // Allows up to a minute for a slow machine. The loop ends as soon as the flag is set, and it
    // has to run the message loop itself because timer callbacks are delivered there.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! manager().presetWasModified && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (manager().getDisplayPresetName(), "Default Preset*");
}

TEST_F (StateDocument, EditsInsideALoadPresetTransactionAreNotMarked)
{
    manager().startLoadPresetAction (10, "Crunch");
    // Uses set, with no new transaction before it, so the change joins the transaction opened by
    // the preset load. Its value is written when settle runs and must not mark the preset.
    processor.set (gainId, 1.0f);
    processor.settle();
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch");

    // Nor anything while a load is announced or the manager ignores its undo manager.
    processor.status.setProperty (StateAndPresetManager::isPresetBeingLoadedId, true, nullptr);
    processor.edit (gainId, 2.0f);
    processor.status.setProperty (StateAndPresetManager::isPresetBeingLoadedId, false, nullptr);
    EXPECT_FALSE (manager().presetWasModified);

    // Raises one guard at a time and calls the marking method directly, so each has to block the
    // mark on its own. Each is lowered again before the next, or a later case could pass because
    // of an earlier guard.
    for (auto* guard : { &manager().isRestoringState, &manager().isLoadingPreset, &manager().isSwitchingSnapshot })
    {
        *guard = true;
        manager().modifiedCurrentPreset();
        *guard = false;
        EXPECT_FALSE (manager().presetWasModified);
    }
}

//==============================================================================
namespace
{
// A product that keeps more than parameters in its documents.
struct ManagerWithExtraState : TestPresetManager
{
    using TestPresetManager::TestPresetManager;

    void saveStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState) override
    {
        state->createNewChildElement ("EXTRA")->setAttribute ("host", (int) isHostState);
    }

    void loadStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState) override
    {
        const auto* extra = state->getChildByName ("EXTRA");
        // Records -1 both when EXTRA is absent and when its attribute is, which keeps "called
        // without own data" apart from the 0 and 1 that are written.
        loaded.push_back ({ isHostState, extra != nullptr ? extra->getIntAttribute ("host", -1) : -1 });
    }

    std::vector<std::pair<bool, int>> loaded;
};
} // namespace

TEST_F (StateDocument, TheProductAddsAndReadsItsOwnStateInBothForms)
{
    // A second manager on the same processor, parameters and undo manager as the fixture's own.
    // The fixture's manager writes no EXTRA, which the last step below relies on.
    ManagerWithExtraState product (processor, processor.parameters, processor.undoManager, processor.status);

    for (const auto isHostState : { true, false })
    {
        juce::MemoryBlock data;
        product.getStateInformation (data, isHostState);
        const auto document = parseDocument (data);
        ASSERT_NE (document, nullptr);
        // The product's element must come last, after the parameters and, in the host form, after
        // the snapshots, so adding it does not disturb what was already written.
        EXPECT_EQ (childTags (*document).strings.getLast(), "EXTRA");
        EXPECT_EQ (document->getChildByName ("EXTRA")->getIntAttribute ("host"), (int) isHostState);

        product.setStateInformation (data.getData(), (int) data.getSize(), isHostState, "Extra");
    }

    // The document comes from the plain manager, so there is no EXTRA and the record is { true, -1
    // }: loadState still calls the product's hook and reports the host form. The temporary blocks
    // live until the call returns, which keeps the pointer valid.
    product.loadState (stateOf (true).getData(), (int) stateOf (true).getSize());
    EXPECT_EQ (product.loaded, (std::vector<std::pair<bool, int>> { { true, 1 }, { false, 0 }, { true, -1 } }));
}

TEST_F (StateDocument, LoadStateAppliesOnlyTheParameters)
{
    processor.edit (gateThresholdId, -20.0f);
    processor.edit (gainId, 8.0f);
    const auto saved = stateOf (true);
    const auto savedValues = processor.values();

    // Moves the preset, the snapshot, the id and the threshold away from what was saved, so that
    // each of them shows whether loadState touched it.
    manager().loadPreset (10, "Crunch");
    manager().switchToSnapshot (StateAndPresetManager::snapshotB);
    manager().currentPresetId = 4;
    processor.edit (gateThresholdId, -80.0f);
    const auto aTree = manager().snapshotTree (StateAndPresetManager::snapshotA);

    manager().loadState (saved.getData(), (int) saved.getSize());
    processor.settle();

    // All parameters, the gate threshold included; no snapshot, name, flag or id.
    EXPECT_EQ (processor.values(), savedValues);
    EXPECT_FALSE (manager().currentSnapshotIsA.load());
    EXPECT_EQ (manager().currentPresetId, 4);
    // Snapshot B is current and was marked by the edit to -80. The asterisk is still there, so the
    // load neither cleared the flag nor brought in the saved name.
    EXPECT_EQ (manager().getDisplayPresetName(), "Default Preset*");
    EXPECT_TRUE (manager().snapshotTree (StateAndPresetManager::snapshotA).isEquivalentTo (aTree));
}
