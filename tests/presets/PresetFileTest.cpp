/*
 * Exercises a preset manager against real files: scanning the preset folder, ordering and
 * categorising what it finds, then loading, storing and exporting presets by name, id or chosen
 * file. Tests usually lay out files on disk, call setupAllPresets() so the manager learns of them,
 * act through the manager, then check its lists, current name and id, the processor's gain and the
 * bytes on disk. The preset folder and the sorter's time source are process-wide, so the fixture
 * resets them around each test. The ids used follow the list order: the first listed user preset
 * has id 3, the next 4.
 */
#include "PresetTestProcessor.h"

#include <future>
#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Every test starts from an empty preset folder (the folder is fixed for the process, so tests that share
// a process share it) and with the file system's own creation times.
class PresetFiles : public testing::Test
{
protected:
    // The members are built before this body runs, so the processor already exists when the folder
    // goes. The folder stays missing until a test or setupAllPresets() creates it.
    PresetFiles() { folder.deleteRecursively(); }

    ~PresetFiles() override
    {
        // The time source is static and would otherwise carry over into the next test in the same
        // process.
        StateAndPresetManager::DateSorter::setTimeSource ({});
        folder.deleteRecursively();
    }

    TestPresetManager& manager() { return processor.manager; }

    // Writes a preset file as the product would, without going through a manager.
    juce::File writePreset (const juce::String& relativePath, const Values& values, const juce::String& storedName = "Stored")
    {
        const auto file = folder.getChildFile (relativePath);
        // Creates missing parents too, so "Rock/Deep/Doom.xml" works on an empty folder.
        file.getParentDirectory().createDirectory();
        const auto data = presetDocument (values, storedName);
        // A failed write marks the test as failed but does not stop it; the file is returned
        // either way.
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }

    // Creation times by file name, so that "oldest first" does not depend on how fast the test runs.
    void useTimes (std::map<juce::String, int> secondsByName)
    {
        // The map is captured by copy because the sorter keeps calling this after useTimes() has
        // returned.
        StateAndPresetManager::DateSorter::setTimeSource (
            [secondsByName] (const juce::File& file)
            {
                // The key is the last path part: "Rock" for a folder, "Heavy.xml" for a file.
                // Files of equal name in different folders therefore get the same time.
                const auto found = secondsByName.find (file.getFileName());
                // juce::Time counts milliseconds, so 2 becomes 2000. A name missing from the map
                // gets time 0 and sorts before those given a positive time.
                return juce::Time ((juce::int64) (found != secondsByName.end() ? found->second : 0) * 1000);
            });
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    const juce::File folder = StateAndPresetManager::getPresetDirectory();
    PresetTestProcessor processor;
};
} // namespace

TEST_F (PresetFiles, FolderIsUnderJucesDocumentsAndIsCreatedOnSetup)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (folder, documents.getChildFile ("Tessik Audio/Tonedial - RZT 450 Gnarler/My Presets"));
    // Test programs never see the real home.
    EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));

    // Without this check, a folder left from earlier would make the isDirectory() test below pass
    // for the wrong reason.
    ASSERT_FALSE (folder.exists());
    manager().setupAllPresets();

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (manager().getPresetList().isEmpty());
    EXPECT_TRUE (StateAndPresetManager::getUserPresetFolderNames().isEmpty());
    EXPECT_TRUE (StateAndPresetManager::getUserPresetsInFoldersList().isEmpty());
    EXPECT_EQ (manager().stockPresetNames, (juce::StringArray { "Crunch", "Lead" }));
}

TEST_F (PresetFiles, ListsAreOldestFirstWithCategoriesFromTopLevelFolders)
{
    writePreset ("Top.xml", {});
    writePreset ("Rock/Heavy.xml", {});
    writePreset ("Rock/Deep/Doom.xml", {});
    writePreset ("Clean/Glass.xml", {});
    // A folder without presets must still appear as a category, while the text file must not
    // appear as a preset.
    folder.getChildFile ("Empty").createDirectory();
    folder.getChildFile ("Notes.txt").replaceWithText ("not a preset");
    // Files and folders are sorted separately, so their numbers may overlap: files run from 1 to
    // 4, folders from 1 to 3.
    useTimes ({ { "Doom.xml", 1 },
                { "Glass.xml", 2 },
                { "Top.xml", 3 },
                { "Heavy.xml", 4 }, //
                { "Clean", 1 },
                { "Rock", 2 },
                { "Empty", 3 } });

    manager().setupAllPresets();

    // The flat list ignores folders: Doom (1) comes from two levels down and still precedes Top
    // (3) at the top.
    EXPECT_EQ (manager().getPresetList(), (juce::StringArray { "Doom", "Glass", "Top", "Heavy" }));
    EXPECT_EQ (StateAndPresetManager::getUserPresetFolderNames(), (juce::StringArray { "Clean", "Rock", "Empty" }));
    const auto byFolder = StateAndPresetManager::getUserPresetsInFoldersList();
    // The outer array runs parallel to the folder names: 0 is Clean, 1 is Rock, 2 is Empty.
    // Top.xml lies in no folder and appears in none of them.
    ASSERT_EQ (byFolder.size(), 3);
    EXPECT_EQ (byFolder[0], juce::StringArray { "Glass" });
    // Deep is no category of its own; its Doom counts under Rock, and time 1 puts it before Heavy
    // with time 4.
    EXPECT_EQ (byFolder[1], (juce::StringArray { "Doom", "Heavy" }));
    EXPECT_TRUE (byFolder[2].isEmpty());
}

TEST_F (PresetFiles, DateSorterTiesBreakOnThePath)
{
    // Neither file is created; the comparison needs just the supplied times and the paths.
    const auto a = folder.getChildFile ("a.xml"), b = folder.getChildFile ("b.xml");
    useTimes ({ { "a.xml", 5 }, { "b.xml", 5 } });
    EXPECT_LT (StateAndPresetManager::DateSorter::compareElements (a, b), 0);
    EXPECT_GT (StateAndPresetManager::DateSorter::compareElements (b, a), 0);
    EXPECT_EQ (StateAndPresetManager::DateSorter::compareElements (a, a), 0);

    useTimes ({ { "a.xml", 6 }, { "b.xml", 5 } });
    // The time outranks the path: a.xml at 6 is newer than b.xml at 5, so it sorts later.
    EXPECT_GT (StateAndPresetManager::DateSorter::compareElements (a, b), 0);

    // Files written within one second, whatever order the folder lists them in.
    for (const auto* name : { "d", "b", "c", "a" })
        writePreset (juce::String (name) + ".xml", {});
    // An empty source brings back the real creation times.
    useTimes ({});
    manager().setupAllPresets();
    EXPECT_EQ (manager().getPresetList(), (juce::StringArray { "a", "b", "c", "d" }));
}

TEST_F (PresetFiles, UserPresetIdsFollowTheListAndLoadTheirFile)
{
    writePreset ("Old.xml", { { gainId, 1.0f } });
    writePreset ("Sub/New.xml", { { gainId, 2.0f } });
    useTimes ({ { "Old.xml", 1 }, { "New.xml", 2 } });
    manager().setupAllPresets();

    // New.xml is second in the list, so its id is 3 + 1 = 4.
    EXPECT_TRUE (manager().loadPreset (4, "New"));
    EXPECT_FLOAT_EQ (processor.get (gainId), 2.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "New");
    EXPECT_EQ (manager().currentPresetId, 4);

    // Id 2 is "Reset Everything", which no file answers; only the id changes.
    EXPECT_FALSE (manager().loadPreset (2, "Reset Everything"));
    EXPECT_EQ (manager().currentPresetId, 2);
    EXPECT_EQ (manager().getCurrentPresetName(), "New");
    EXPECT_FLOAT_EQ (processor.get (gainId), 2.0f);

    // A listed file that has gone loads nothing.
    folder.getChildFile ("Old.xml").deleteFile();
    // There was no rescan, so "Old" is still listed under id 3 and the load has to cope with the
    // missing file.
    EXPECT_FALSE (manager().loadPreset (3, "Old"));
    EXPECT_FLOAT_EQ (processor.get (gainId), 2.0f);
}

TEST_F (PresetFiles, StoringANewNameWritesAtTheTopAndAppendsIt)
{
    manager().setupAllPresets();
    processor.set (gainId, 7.5f);

    ASSERT_TRUE (manager().storePreset ("My Sound", false));

    const auto file = folder.getChildFile ("My Sound.xml");
    ASSERT_TRUE (file.existsAsFile());
    // The list is up to date without another setupAllPresets().
    EXPECT_EQ (manager().getPresetList(), juce::StringArray { "My Sound" });
    EXPECT_EQ (manager().getCurrentPresetName(), "My Sound");

    const auto document = parseDocument (contentOf (file));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getNumAttributes(), 0);
    EXPECT_EQ (document->getChildByName ("PARAMETERS")->getStringAttribute ("PresetName"), "My Sound");

    // Moves the gain away from 7.5, so that value can come back only from the stored file.
    processor.set (gainId, 1.0f);
    EXPECT_TRUE (manager().loadPreset (3, "My Sound"));
    EXPECT_FLOAT_EQ (processor.get (gainId), 7.5f);
}

TEST_F (PresetFiles, StoringAnExistingNameOverwritesItWhereItLies)
{
    const auto file = writePreset ("Rock/Deep/Heavy.xml", { { gainId, 1.0f } });
    manager().setupAllPresets();
    processor.set (gainId, 9.5f);

    // For the overload that takes a name, true means an existing preset is kept and the call
    // returns false.
    EXPECT_FALSE (manager().storePreset ("Heavy", true)) << "kept";
    // Compares whole documents, so a changed stored name would show up as well as a changed gain.
    EXPECT_EQ (contentOf (file), presetDocument ({ { gainId, 1.0f } }, "Stored"));

    ASSERT_TRUE (manager().storePreset ("Heavy", false));
    // The overwrite must go to Rock/Deep, not leave a second "Heavy" at the top of the folder.
    EXPECT_FALSE (folder.getChildFile ("Heavy.xml").exists());
    EXPECT_EQ (manager().getPresetList(), juce::StringArray { "Heavy" });

    processor.set (gainId, 0.0f);
    EXPECT_TRUE (manager().loadExternalPreset ("Heavy"));
    EXPECT_FLOAT_EQ (processor.get (gainId), 9.5f);
}

TEST_F (PresetFiles, NothingIsWrittenWhileThePresetIsModified)
{
    manager().setupAllPresets();
    // While the preset counts as modified, both storePreset() overloads refuse, so callers must
    // clear that state before saving.
    manager().modifiedCurrentPreset();

    EXPECT_FALSE (manager().storePreset ("Unsaved", false));
    EXPECT_FALSE (manager().storePreset (folder.getChildFile ("Unsaved.xml"), true));
    // Searches recursively for files and directories, so a leftover temporary file or an empty
    // subfolder would fail this too.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
}

TEST_F (PresetFiles, LookupIsCaseExactAndLoadsUnderTheFilesName)
{
    // The name inside the document differs from the file name on purpose; the file name must win
    // below.
    writePreset ("Heavy.xml", { { gainId, 3.0f } }, "Some Old Name");
    manager().setupAllPresets();

    // A default juce::File is the "not found" answer.
    EXPECT_EQ (manager().findPresetFile ("heavy"), juce::File());
    EXPECT_FALSE (manager().loadExternalPreset ("heavy"));
    EXPECT_FALSE (manager().loadUserPreset ("Nothing"));
    // 5 is the gain of the default preset, so the failed loads left the state alone.
    EXPECT_FLOAT_EQ (processor.get (gainId), 5.0f);

    EXPECT_TRUE (manager().loadUserPreset ("Heavy"));
    EXPECT_FLOAT_EQ (processor.get (gainId), 3.0f);
    EXPECT_EQ (manager().getDisplayPresetName(), "Heavy");
}

TEST_F (PresetFiles, AFileThatIsNoStateDocumentLoadsAsSuccessAndChangesNothing)
{
    folder.createDirectory();
    folder.getChildFile ("Text.xml").replaceWithText ("<STATE><PARAMETERS/></STATE>");
    folder.getChildFile ("Empty.xml").create();
    manager().setupAllPresets();

    for (const auto* name : { "Text", "Empty" })
    {
        SCOPED_TRACE (name);
        // True does not promise that the state changed: gain and current name keep their defaults
        // here.
        EXPECT_TRUE (manager().loadExternalPreset (name));
        EXPECT_FLOAT_EQ (processor.get (gainId), 5.0f);
        EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
        // The loading flag must be down again even when the document could not be used.
        EXPECT_FALSE ((bool) processor.status.getProperty (StateAndPresetManager::isPresetBeingLoadedId));
    }
}

TEST_F (PresetFiles, HostileNamesStayInsideTheFolder)
{
    manager().setupAllPresets();
    const auto home = juce::File ("~");

    // Path separators are dropped and dots are kept, so "../Escape" turns into the plain file name
    // "..Escape.xml". Names with nothing left, or dots alone, are refused.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        // name, file it must become ("" = refused)
        { "../Escape", "..Escape.xml" },
        { "../../../tmp/Escape", "......tmpEscape.xml" },
        { "Sub/Dir", "SubDir.xml" },
        { "/etc/passwd", "etcpasswd.xml" },
        { "back\\slash", "backslash.xml" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "/", "" },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        // Stored files pile up from case to case, so each case compares the home folder before and
        // after. Hidden files are included, which matters because some cleaned names start with a
        // dot.
        const auto before = home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);

        const auto written = manager().storePreset (name, false);

        EXPECT_EQ (written, expected.isNotEmpty());
        auto after = home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        after.removeValuesIn (before);
        if (expected.isEmpty())
        {
            EXPECT_TRUE (after.isEmpty());
            continue;
        }

        // The search covers the whole home folder, so a file written there but outside the preset
        // folder is caught here or by the path check that follows.
        ASSERT_EQ (after.size(), 1);
        EXPECT_EQ (after[0], folder.getChildFile (expected));
        // Listed and current under the cleaned name.
        const auto cleaned = expected.upToLastOccurrenceOf (".xml", false, false);
        EXPECT_EQ (manager().getCurrentPresetName(), cleaned);
        EXPECT_EQ (manager().findPresetFile (cleaned), after[0]);
    }
}

TEST_F (PresetFiles, ALinkLoopDoesNotHangTheScan)
{
    writePreset ("Rock/Heavy.xml", {});
    // Two links back to the top: following them blindly doubles the work at every level.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Rock/Up1"), true));
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Rock/Up2"), true));

    // Runs on another thread so that this one can give up waiting.
    auto scan = std::async (std::launch::async, [this] { manager().setupAllPresets(); });
    if (scan.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the scan did not finish";
        // The future's destructor would wait for the unfinished scan, so returning from the test
        // would hang as well. Leaving this way skips destructors, including the fixture's
        // clean-up.
        std::quick_exit (1);
    }

    // Heavy is also reachable as Rock/Up1/Rock/Heavy.xml, but must be listed once.
    EXPECT_EQ (manager().getPresetList(), juce::StringArray { "Heavy" });
    EXPECT_EQ (StateAndPresetManager::getUserPresetsInFoldersList(),
               juce::Array<juce::StringArray> { juce::StringArray { "Heavy" } });
}

TEST_F (PresetFiles, TwoManagersShareTheLists)
{
    writePreset ("First.xml", {});
    PresetTestProcessor second;
    manager().setupAllPresets();
    second.manager.setupAllPresets();
    EXPECT_EQ (second.manager.getPresetList(), juce::StringArray { "First" });

    // A name stored by one shows in the other at its next refresh.
    ASSERT_TRUE (manager().storePreset ("Added", false));
    EXPECT_EQ (manager().getPresetList(), (juce::StringArray { "First", "Added" }));
    // Each manager answers from its own copy of the list until it is refreshed.
    EXPECT_EQ (second.manager.getPresetList(), juce::StringArray { "First" });
    second.manager.presetFilesAvailableChanged();
    EXPECT_EQ (second.manager.getPresetList(), (juce::StringArray { "First", "Added" }));

    // A rescan that finds a change refreshes every registered manager; a destroyed one is gone from the list.
    {
        PresetTestProcessor third;
        // Sets up twice so that a double registration would show: an entry surviving the
        // destructor would be called by the rescan below.
        third.manager.setupAllPresets();
        third.manager.setupAllPresets();
    }
    // Written behind the managers' backs, so only a rescan can find it.
    writePreset ("Outside.xml", {});
    manager().setupAllPresets();
    EXPECT_TRUE (second.manager.getPresetList().contains ("Outside"));
}

TEST_F (PresetFiles, SavingToAChosenFileInsideTheFolderRescansAndTakesItsId)
{
    writePreset ("Older.xml", {});
    useTimes ({ { "Older.xml", 1 }, { "Chosen.xml", 2 } });
    manager().setupAllPresets();
    PresetTestProcessor other;
    other.manager.setupAllPresets();

    // Sub does not exist yet; storing creates it.
    ASSERT_TRUE (manager().storePreset (folder.getChildFile ("Sub/Chosen.xml"), true));

    EXPECT_EQ (manager().getPresetList(), (juce::StringArray { "Older", "Chosen" }));
    // Chosen.xml has the later time, so it is second in the list: 3 + 1 = 4.
    EXPECT_EQ (manager().currentPresetId, 4);
    // The other manager gets the new file through a refresh alone, without a rescan of its own.
    other.manager.presetFilesAvailableChanged();
    EXPECT_EQ (other.manager.getPresetList(), (juce::StringArray { "Older", "Chosen" }));
    EXPECT_EQ (manager().getCurrentPresetName(), "Chosen");

    // Overwriting it again: the name is current, the id unknown, no rescan needed.
    ASSERT_TRUE (manager().storePreset (folder.getChildFile ("Sub/Chosen.xml"), true));
    EXPECT_EQ (manager().currentPresetId, -1);
    EXPECT_EQ (manager().getCurrentPresetName(), "Chosen");
}

TEST_F (PresetFiles, ExportingOutsideTheFolderLeavesTheCurrentPreset)
{
    manager().setupAllPresets();
    // An arbitrary marker, so that the -1 below is known to come from the export.
    manager().currentPresetId = 11;
    const juce::TemporaryFile outside (".xml");

    ASSERT_TRUE (manager().storePreset (outside.getFile(), false));

    EXPECT_TRUE (outside.getFile().existsAsFile());
    EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
    // An export resets the id although the current name stays.
    EXPECT_EQ (manager().currentPresetId, -1);
    EXPECT_TRUE (manager().getPresetList().isEmpty());
    const auto document = parseDocument (contentOf (outside.getFile()));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("PARAMETERS")->getStringAttribute ("PresetName"),
               outside.getFile().getFileNameWithoutExtension());

    // A file that cannot be written changes nothing.
    manager().currentPresetId = 11;
    EXPECT_FALSE (manager().storePreset (juce::File ("/proc/no-such-place/x.xml"), true));
    EXPECT_EQ (manager().currentPresetId, 11);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
}

TEST_F (PresetFiles, EqualNamesInTwoFoldersLoadTheOldest)
{
    writePreset ("Newer/Same.xml", { { gainId, 2.0f } });
    writePreset ("Older/Same.xml", { { gainId, 1.0f } });
    // useTimes() goes by file name and cannot tell these two apart, so this source looks at the
    // path: Older gets 1 second, Newer 2. Newer was written first, so real creation order would
    // not give this result.
    StateAndPresetManager::DateSorter::setTimeSource (
        [] (const juce::File& file) { return juce::Time (file.getFullPathName().contains ("Older") ? 1000 : 2000); });
    manager().setupAllPresets();

    EXPECT_EQ (manager().getPresetList(), (juce::StringArray { "Same", "Same" }));
    // Id 4 is the second entry, Newer with gain 2, yet the name decides and the first match, Older
    // with gain 1, is loaded.
    EXPECT_TRUE (manager().loadPreset (4, "Same")) << "by name, whatever the id";
    EXPECT_FLOAT_EQ (processor.get (gainId), 1.0f);
}
