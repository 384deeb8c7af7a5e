// What a player does with the preset bar, step by step, and where each sequence must leave the preset: loads,
// edits, Undo and Redo in any order, saves through the panel and through "Save As...", names the file system
// cleans, and saves that cannot write their file.
#include "PresetTestProcessor.h"
#include "common/SmallDisk.h"
#include "modules/QV_core/presets/PresetManagerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include "common/WaitFor.h"

using namespace presettest;

namespace
{
void pump (int milliseconds = 30)
{
    testwait::pumpAndDrain (milliseconds);
}

enum class Do
{
    pick,      // the list item of that name, as chosen from the menu
    edit,      // the gain, as the knob sets it
    undo,      // the bar's Undo
    redo,      // the bar's Redo
    savePanel, // "SAVE", the name typed, "SAVE"
    saveAs,    // "Save As..." with that name chosen in the preset folder
    fillDisk   // the preset folder's disk has no room left
};

struct Step
{
    Do what;
    juce::String name {};
    float gain = 0.0f;
};

struct Flow
{
    const char* title;
    std::vector<Step> steps;
    // Where it leaves the bar and the manager.
    juce::String shown;
    float gain;
    bool redo;
    juce::StringArray files;
    // The manager's current preset id is that of the list item of this name.
    juce::String currentIdOf {};
    // The save panel stayed open, saying the preset was not saved.
    bool panelOpen = false;
    // A preset file that must still hold this gain.
    std::optional<std::pair<juce::String, float>> storedGain {};
};

Step pick (const char* name) { return { Do::pick, name }; }
Step edit (float gain) { return { Do::edit, {}, gain }; }
Step savePanel (const char* name) { return { Do::savePanel, name }; }
Step saveAs (const char* name) { return { Do::saveAs, name }; }
const Step undo { Do::undo }, redo { Do::redo }, fillDisk { Do::fillDisk };

// Default preset: gain 5; the user presets "Crunch" 6.5 and "Lead" 9 are there from the start.
const Flow flows[] = {
    { "Undo of a load that followed an edit brings the preset before back, with Redo",
      { pick ("Crunch"), edit (1.25f), pick ("Lead"), undo }, "Crunch", 6.5f, true, {}, "Crunch" },
    { "Redo after that loads the later preset again",
      { pick ("Crunch"), edit (1.25f), pick ("Lead"), undo, redo }, "Lead", 9.0f, false, {}, "Lead" },
    { "Undo, Redo and Undo again end on the preset before",
      { pick ("Crunch"), edit (1.25f), pick ("Lead"), undo, redo, undo }, "Crunch", 6.5f, true, {}, "Crunch" },
    { "A second Undo does not bring the edit back under the preset's name",
      { pick ("Crunch"), edit (1.25f), pick ("Lead"), undo, undo }, "Crunch", 6.5f, true, {}, "Crunch" },
    { "An edit after an Undo of a load marks the preset and ends Redo",
      { pick ("Crunch"), pick ("Lead"), undo, edit (2.0f) }, "Crunch*", 2.0f, false, {}, "Crunch" },
    { "Undo over a load after a panel save comes back to the saved preset",
      { edit (7.0f), savePanel ("Mine"), pick ("Lead"), undo }, "Mine", 7.0f, true, { "Mine.xml" }, "Mine" },
    { "A panel save under a name the file system cleans loads what was stored",
      { edit (3.0f), savePanel ("Rock #1") }, "Rock 1", 3.0f, false, { "Rock 1.xml" }, "Rock 1" },
    { "... with a colon", { savePanel ("Lead: hot") }, "Lead hot", 5.0f, false, { "Lead hot.xml" }, "Lead hot" },
    { "... with a comma", { savePanel ("A, B") }, "A B", 5.0f, false, { "A B.xml" }, "A B" },
    { "A cleaned name's preset comes back by Undo too",
      { savePanel ("Rock #1"), pick ("Crunch"), undo }, "Rock 1", 5.0f, true, { "Rock 1.xml" }, "Rock 1" },
    { "Save As adds .xml to a name typed without it, so the preset is listed",
      { edit (4.0f), saveAs ("NoExt") }, "NoExt", 4.0f, false, { "NoExt.xml" }, "NoExt" },
    { "... also to a name with a dot of its own", { saveAs ("Live.v2") }, "Live.v2", 5.0f, false, { "Live.v2.xml" }, "Live.v2" },
    { "... and not to one that has it", { saveAs ("Given.xml") }, "Given", 5.0f, false, { "Given.xml" }, "Given" },
    { "A panel save that cannot write keeps the edits, the star, the old file and the panel",
      { savePanel ("Clean"), edit (8.0f), fillDisk, savePanel ("Clean") }, "Clean*", 8.0f, false, { "Clean.xml" }, "Clean", true,
      std::pair<juce::String, float> { "Clean", 5.0f } },
    { "A Save As that cannot write keeps the edits and the star",
      { edit (8.0f), fillDisk, saveAs ("Other") }, "Default Preset*", 8.0f, false, {} },
};

// The preset files a flow added to the two it starts with.
juce::StringArray presetFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml"))
        if (entry.getFile().getFileName() != "Crunch.xml" && entry.getFile().getFileName() != "Lead.xml")
            names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

int listIdOf (PresetList& list, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu(), true); it.next();)
        if (it.getItem().itemID > 0 && it.getItem().text == name)
            return it.getItem().itemID;
    return 0;
}

float storedGainOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto document = parseDocument (data);
    if (document == nullptr)
        return -1.0f;
    auto* parameters = document->getChildByName ("PARAMETERS");
    auto* gain = parameters != nullptr ? parameters->getChildByAttribute ("id", gainId) : nullptr;
    return gain != nullptr ? (float) gain->getDoubleAttribute ("value") : -1.0f;
}

// One player's session: the test product, its bar in an editor on the desktop, a preset folder with the two
// user presets "Crunch" and "Lead", on the default preset with nothing to undo.
struct Session
{
    explicit Session (scratch::SmallDisk* diskToUse) : disk (diskToUse)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively();

        auto& manager = processor.manager;
        manager.setupAllPresets();
        for (const auto* name : { "Crunch", "Lead" })
        {
            manager.loadStockPreset (name);
            manager.presetWasModified = false;
            EXPECT_TRUE (manager.storePreset (name, false));
        }
        manager.initDefaultPreset();
        processor.settle();
        processor.undoManager.clearUndoHistory();

        editor.setBounds (0, 0, 1200, 800);
        editor.addToDesktop (0);
        editor.setVisible (true);
        bar = manager.createPresetManagerComponent (editor, true);
        editor.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1200, 60);
        bar->presetsAvailableChanged (false);
    }

    ~Session()
    {
        bar->closeSavePopup();
        bar.reset();
        if (disk != nullptr)
            disk->mountPoint.getChildFile ("filler").deleteFile();
    }

    PresetManagerComponent::SaveComponent* savePanel()
    {
        for (auto* child : editor.getChildren())
            if (auto* panel = dynamic_cast<PresetManagerComponent::SaveComponent*> (child))
                return panel;
        return nullptr;
    }

    void run (const Step& step)
    {
        switch (step.what)
        {
            case Do::pick:
                ASSERT_GT (listIdOf (bar->presetList, step.name), 0) << step.name;
                bar->presetList.setSelectedId (listIdOf (bar->presetList, step.name), juce::sendNotificationSync);
                break;
            case Do::edit:
                processor.edit (gainId, step.gain);
                break;
            case Do::undo:
                ASSERT_TRUE (bar->undoButton.isEnabled());
                bar->undoButton.triggerClick();
                break;
            case Do::redo:
                ASSERT_TRUE (bar->redoButton.isEnabled());
                bar->redoButton.triggerClick();
                break;
            case Do::savePanel:
            {
                bar->closeSavePopup();
                bar->saveButton.triggerClick();
                pump();
                auto* panel = savePanel();
                ASSERT_NE (panel, nullptr);
                panel->nameEditor.setText (step.name);
                panel->confirmButton.triggerClick();
                break;
            }
            case Do::saveAs:
                bar->saveChosenPresetFile (folder.getChildFile (step.name));
                break;
            case Do::fillDisk:
                ASSERT_NE (disk, nullptr);
                disk->leaveFree (0);
                break;
        }

        // What the parameter tree's timer and the message loop do between two of the player's actions.
        pump();
        processor.settle();
        pump();
    }

    const juce::File folder = StateAndPresetManager::getPresetDirectory();
    scratch::SmallDisk* disk;
    PresetTestProcessor processor;
    juce::Component editor;
    std::unique_ptr<PresetManagerComponent> bar;
};
} // namespace

TEST (PresetFlows, EachSequenceOfLoadsEditsUndoRedoAndSavesEndsWhereThePlayerExpects)
{
    // A disk of its own under the preset folder, for the saves that run out of room.
    StateAndPresetManager::getPresetDirectory().deleteRecursively();
    scratch::SmallDisk disk (StateAndPresetManager::getPresetDirectory(), 256 * 1024);
    juce::StringArray skipped;

    for (const auto& flow : flows)
    {
        SCOPED_TRACE (flow.title);
        const auto needsDisk = std::any_of (flow.steps.begin(), flow.steps.end(), [] (const Step& s) { return s.what == Do::fillDisk; });
        if (needsDisk && ! disk.mounted)
        {
            skipped.add (flow.title);
            continue;
        }

        Session session (disk.mounted ? &disk : nullptr);
        auto& manager = session.processor.manager;

        for (const auto& step : flow.steps)
        {
            session.run (step);
            if (testing::Test::HasFatalFailure())
                return;
        }

        EXPECT_EQ (session.bar->presetList.getText(), flow.shown);
        EXPECT_EQ (manager.getDisplayPresetName(), flow.shown);
        EXPECT_EQ (manager.presetWasModified, flow.shown.endsWithChar ('*'));
        EXPECT_FLOAT_EQ (session.processor.get (gainId), flow.gain);
        EXPECT_EQ (session.bar->redoButton.isEnabled(), flow.redo);
        EXPECT_EQ (session.processor.undoManager.canRedo(), flow.redo);
        EXPECT_EQ (presetFilesIn (session.folder), flow.files) << presetFilesIn (session.folder).joinIntoString (", ");
        if (flow.currentIdOf.isNotEmpty())
            EXPECT_EQ (manager.currentPresetId, listIdOf (session.bar->presetList, flow.currentIdOf));

        auto* panel = session.savePanel();
        EXPECT_EQ (panel != nullptr, flow.panelOpen);
        if (panel != nullptr)
            EXPECT_EQ (panel->titleLabel.getText(), "Preset not saved");

        if (flow.storedGain)
            EXPECT_FLOAT_EQ (storedGainOf (session.folder.getChildFile (flow.storedGain->first + ".xml")), flow.storedGain->second);

        // No passing file of a save is left behind.
        EXPECT_EQ (session.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    }

    if (! skipped.isEmpty())
        GTEST_SKIP() << disk.whyNot.toStdString() << "; not run: " << skipped.joinIntoString ("; ").toStdString();
}
