/*
 * Runs SettingsManager against real files under a temporary path and checks where the default file
 * lies, how values are written and read back, which callbacks run, and what becomes of a file that
 * cannot be used. Files to be read are put in place before a manager is constructed, because the
 * values and the set-aside file are checked as soon as the constructor returns. Changes are then
 * made through the setters and checked in the getters, in the attributes on disk, or in a second
 * manager on the same path, which shows that a value reached the file and not just memory.
 */
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

#include "common/EditedXmlFiles.h"
#include "common/HangWatch.h"
#include "common/HostileXml.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SettingsStore : public testing::Test
{
protected:
    // TemporaryFile picks an unused name and creates nothing, so at the start of a test neither
    // the settings file nor the two folders above it exist. Either the manager makes them, or a
    // test makes the folder before it writes a file of its own.
    juce::TemporaryFile folder;
    juce::File file() const { return folder.getFile().getChildFile ("Tessik Audio").getChildFile ("Settings.xml"); }

    // Parses the file afresh on each call. The result is null when the file is missing or is not
    // XML, so tests that use it unchecked do so just after a successful write.
    std::unique_ptr<juce::XmlElement> onDisk() const { return juce::XmlDocument::parse (file()); }
};

// Adds nothing to Listener: the address of the object is what ties callbacks to an owner when they
// are run or removed.
struct Owner : SettingsManager::Listener
{
};
} // namespace

TEST (SettingsLocation, LivesInTheUserApplicationDataFolderUnderMakerAndProduct)
{
    const auto path = SettingsManager::getDefaultSettingsFile();
    EXPECT_EQ (path.getFileName(), "Settings.xml");
    EXPECT_EQ (path.getParentDirectory().getFileName(), "Tonedial - RZT 450 Gnarler");
    EXPECT_EQ (path.getParentDirectory().getParentDirectory().getFileName(), "Tessik Audio");
    // Anywhere below the data directory will do, since isAChildOf accepts any depth; the two
    // folder names are pinned by the checks above.
    EXPECT_TRUE (path.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}

TEST_F (SettingsStore, FirstStartCreatesAnEmptyProductRootAndReturnsDefaults)
{
    SettingsManager settings (file());
    ASSERT_TRUE (file().existsAsFile());
    // Compared as text because the XML declaration is gone once the document is parsed.
    EXPECT_TRUE (file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    auto root = onDisk();
    ASSERT_NE (root, nullptr);
    // The product name without its spaces and hyphen, since an XML element name cannot hold a
    // space.
    EXPECT_EQ (root->getTagName(), "TonedialRZT450Gnarler");
    EXPECT_EQ (root->getNumAttributes(), 0);

    // The getters answer false, 0 or an empty string for a missing key, so settingExists is what
    // tells a missing setting from a stored false.
    EXPECT_FALSE (settings.settingExists (REC_OGG_FORMAT));
    EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));
    EXPECT_EQ (settings.getIntSettingFor ("last_store_version_checked"), 0);
    EXPECT_EQ (settings.getStringSettingFor (REC_FOLDER_DIR), "");
}

TEST_F (SettingsStore, EveryChangeIsWrittenAsOneAttributeAndRunsTheKeysCallbacks)
{
    SettingsManager settings (file());
    Owner owner;
    int oggChanges = 0;
    settings.addOnSettingsChangeCallback (&owner, REC_OGG_FORMAT, [&] { ++oggChanges; });

    EXPECT_TRUE (settings.setBoolSetting (REC_OGG_FORMAT, true));
    EXPECT_EQ (onDisk()->getStringAttribute (REC_OGG_FORMAT), "1");
    EXPECT_TRUE (settings.getBoolSettingFor (REC_OGG_FORMAT));

    // Storing the value the key already has still runs the callback, which takes the count from 1
    // to 2.
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_EQ (oggChanges, 2);

    settings.setStringSetting (REC_FOLDER_DIR, "/home/player/Riffs");
    settings.setIntSetting ("last_store_version_checked", 7);
    settings.setDoubleSetting ("some-level", 0.25);
    // Three writes under other keys leave the count at 2: a callback hears about its own key
    // alone.
    EXPECT_EQ (oggChanges, 2);

    // Reads while the first manager is still alive, so each setter must have written at once and
    // not on destruction.
    SettingsManager reread (file());
    EXPECT_EQ (reread.getStringSettingFor (REC_FOLDER_DIR), "/home/player/Riffs");
    EXPECT_EQ (reread.getIntSettingFor ("last_store_version_checked"), 7);
    EXPECT_DOUBLE_EQ (reread.getDoubleSettingFor ("some-level"), 0.25);

    settings.removeCallbacks (&owner);
    // The write itself goes on as before; with the owner's callbacks removed, the count stays at
    // 2.
    settings.setBoolSetting (REC_OGG_FORMAT, false);
    EXPECT_EQ (oggChanges, 2);
}

TEST_F (SettingsStore, ReadsTextTheWayTheFrameworkDoes)
{
    file().getParentDirectory().createDirectory();
    // The root's name does not matter for reading, so the attributes of a foreign root count as
    // settings. "abc" holds no digits and gives 0, while JUCE takes a text beginning with "y" as
    // true.
    file().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SomeOtherRoot a=\"abc\" b=\"yes\"/>\r\n");

    SettingsManager settings (file());
    EXPECT_EQ (settings.getIntSettingFor ("a"), 0);
    EXPECT_TRUE (settings.getBoolSettingFor ("b"));
    EXPECT_TRUE (settings.settingExists ("a"));
}

// Saved by an editor: a byte-order mark in front (which once got the whole file set aside, and the recording folder
// with it), either line end, characters of several bytes anywhere. Read as JUCE reads them, and left as they are.
TEST_F (SettingsStore, FilesAnEditorSavedAreReadWithEveryValue)
{
    // Ends in a character of four UTF-8 bytes, which would show any reading of the file byte by
    // byte in another encoding.
    const std::string folderPath = "/home/player/Riffs \xf0\x9f\x8e\xb8";
    const auto text = editedxml::settingsDocument (folderPath);

    for (const auto& shape : editedxml::shapes())
    {
        SCOPED_TRACE (shape.name);
        // Each shape starts in a new, empty folder, so nothing kept from the shape before can
        // affect the result.
        file().getParentDirectory().deleteRecursively();
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        const auto bytes = shape.apply (text);
        // Written as raw bytes, because replaceWithText may convert the line ends that some shapes
        // are about.
        ASSERT_TRUE (file().replaceWithData (bytes.data(), bytes.size()));

        SettingsManager settings (file());
        // An empty juce::File means that nothing was set aside.
        EXPECT_EQ (settings.getSetAsideFile(), juce::File());
        EXPECT_EQ (settings.getStringSettingFor (REC_FOLDER_DIR), juce::String::fromUTF8 (folderPath.c_str()));
        EXPECT_TRUE (settings.getBoolSettingFor (REC_OGG_FORMAT));
        EXPECT_EQ (settings.getStringSettingFor ("note"), juce::String::fromUTF8 (shape.fillFor (text).c_str()));

        // Loading alone must not rewrite the file. Comparing the bytes also catches a lost
        // byte-order mark or changed line ends, which the parsed values would not show.
        juce::MemoryBlock after;
        ASSERT_TRUE (file().loadFileAsData (after));
        EXPECT_EQ (after, juce::MemoryBlock (bytes.data(), bytes.size()));
    }
}

// JUCE gathers an exponent's digits and a whole number in ints that long ones overflow: "1e4294967297" read as
// 10 and "4294967298" as 2 (and the undefined-behaviour sanitizer stopped the program).
TEST_F (SettingsStore, NumbersNoCallerCouldUseReadAsMissing)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("<TonedialRZT450Gnarler a=\"nan\" b=\"1e999\" c=\"-inf\" d=\"-2.5\" e=\"1e300\" f=\"1e4294967297\""
                            " g=\"2.5E-00004294967297\" h=\"1e5555555555555\" i=\"1.5e-00300\""
                            " j=\"4294967298\" k=\"-2147483648\" l=\"2147483647\" m=\"99999999999\"/>");

    SettingsManager settings (file());

    // Values that are not finite (a, b, c) and exponents too long for an int (f, g, h) read as 0.
    // The exponent of f is 2^32 + 1, which wraps to 1. The zeros in front of the exponent of i do
    // not make it too long, so 1.5e-300 must come through.
    const std::pair<const char*, double> reals[] = {
        { "a", 0.0 }, { "b", 0.0 }, { "c", 0.0 }, { "d", -2.5 }, { "e", 1.0e300 },
        { "f", 0.0 }, { "g", 0.0 }, { "h", 0.0 }, { "i", 1.5e-300 },
    };
    // Compared exactly: the parsed text must give the same double as the literal in the table.
    for (const auto& [key, value] : reals)
        EXPECT_EQ (settings.getDoubleSettingFor (key), value) << key;

    // Both ends of the int range are still valid values; j is 2^32 + 2, and it reads as 0 like m
    // instead of wrapping or being clamped.
    const std::pair<const char*, int> wholes[] = {
        { "j", 0 }, { "k", std::numeric_limits<int>::min() }, { "l", std::numeric_limits<int>::max() }, { "m", 0 },
    };
    for (const auto& [key, value] : wholes)
        EXPECT_EQ (settings.getIntSettingFor (key), value) << key;

    // An unusable number costs its own value and nothing else; the file stays in place with its
    // other settings.
    EXPECT_EQ (settings.getSetAsideFile(), juce::File());
}

TEST_F (SettingsStore, RemovingRewritesOnlyWhenTheKeyExists)
{
    SettingsManager settings (file());
    Owner owner;
    int calls = 0;
    settings.addOnSettingsChangeCallback (&owner, "x", [&] { ++calls; });
    settings.setIntSetting ("x", 3);

    settings.removeSetting ("x");
    EXPECT_FALSE (onDisk()->hasAttribute ("x"));
    // The single call comes from setIntSetting above, so removing a key does not run its
    // callbacks.
    EXPECT_EQ (calls, 1);

    const auto before = file().getLastModificationTime();
    juce::Thread::sleep (20);
    settings.removeSetting ("missing");
    EXPECT_EQ (file().getLastModificationTime(), before);
}

TEST_F (SettingsStore, InitialCallbacksRunInKeyOrderForOneOwner)
{
    SettingsManager settings (file());
    Owner mine, theirs;
    juce::StringArray order;
    settings.addOnSettingsChangeCallback (&mine, "b", [&] { order.add ("b"); });
    settings.addOnSettingsChangeCallback (&mine, "a", [&] { order.add ("a"); });
    settings.addOnSettingsChangeCallback (&theirs, "a", [&] { order.add ("theirs"); });

    settings.doInitialCallbacksUpdate (&mine);
    // Registered as b, then a, but run as a, then b: the order follows the key. The callback of
    // the other owner is left out although it shares the key "a".
    EXPECT_EQ (order.joinIntoString (","), "a,b");
}

TEST_F (SettingsStore, AnUnreadableFileIsSetAsideAndChangesAreKeptAgain)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("rec-ogg-format=1 {not xml}");

    SettingsManager settings (file());
    ASSERT_TRUE (settings.getSetAsideFile().existsAsFile());
    // The text is kept word for word in the set-aside file, so the user can still recover it by
    // hand.
    EXPECT_EQ (settings.getSetAsideFile().loadFileAsString(), "rec-ogg-format=1 {not xml}");
    EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));

    // The path is free again after the setting aside, so the first change creates a new file that
    // the next manager reads normally.
    EXPECT_TRUE (settings.setBoolSetting (REC_OGG_FORMAT, true));
    SettingsManager reread (file());
    EXPECT_TRUE (reread.getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsStore, AFailedWriteIsReportedButTheValueStillApplies)
{
    SettingsManager settings (file());

    // A folder where the file should be makes every write fail, whoever runs the test.
    ASSERT_TRUE (file().deleteFile());
    // The folder gets a file inside because an empty one could be removed by a plain delete, which
    // would let the write succeed.
    ASSERT_TRUE (file().createDirectory());
    ASSERT_TRUE (file().getChildFile ("keep").create());

    // The return value reports the write, not the change: the new value is held in memory and
    // returned by the getter all the same.
    EXPECT_FALSE (settings.setStringSetting (REC_FOLDER_DIR, "/tmp/x"));
    EXPECT_EQ (settings.getStringSettingFor (REC_FOLDER_DIR), "/tmp/x");
    file().deleteRecursively();
}

TEST_F (SettingsStore, AnythingButASaneRegularFileIsSetAsideWithoutBlockingOrCrashing)
{
    // A FIFO would block the host's thread on opening, a link to /dev/zero read without end, a deeply
    // nested document overflow the XML reader's stack (the plug-in reads the file when its window opens).
    struct Case
    {
        std::string name;
        // Puts the object under test at the given path; the folder around it exists and is empty
        // by then.
        std::function<void (const juce::File&)> make;
        bool keptAside = true; // a link to nothing holds nothing to keep: it is replaced
    };

    // An ASSERT inside one of these lambdas returns from the lambda, not from the test: the
    // failure is recorded and the loop goes on with that case.
    std::vector<Case> cases = {
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to /dev/zero", [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); } },
        { "a dangling link", [] (const juce::File& f) { ASSERT_TRUE (f.getSiblingFile ("gone").createSymbolicLink (f, true)); }, false },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); } },
        { "deeply nested elements",
          [] (const juce::File& f)
          {
              // The elements are left open, since the depth of 40000 is what counts here. The
              // setting on the root would read as true if part of the document were taken over.
              juce::MemoryOutputStream text;
              text << "<TonedialRZT450Gnarler rec-ogg-format=\"1\">";
              for (int i = 0; i < 40000; ++i)
                  text << "<a>";
              ASSERT_TRUE (f.replaceWithText (text.toString()));
          } },
        { "far too large",
          [] (const juce::File& f)
          {
              ASSERT_TRUE (f.replaceWithText ("<TonedialRZT450Gnarler rec-ogg-format=\"1\"/>"));
              // Here truncate lengthens the file to one byte over the limit, filling it with null
              // bytes, so a large file is had without writing its contents.
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) SettingsManager::maxSettingsFileBytes + 1), 0);
          } },
    };

    // Markup JUCE's reader went round before for ever (the app never started), and text that is not UTF-8 cut
    // off at the end (read on past it), after a setting the file would otherwise hold.
    const auto withBytes = [] (const std::string& bytes)
    {
        // Captures the bytes by value, because the lambda runs after the strings built in the
        // loops below are gone.
        return [bytes] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size())); };
    };
    for (const auto& shape : hostilexml::contentShapes())
        if (shape.refused)
            cases.push_back ({ shape.name, withBytes ("<TonedialRZT450Gnarler rec-ogg-format=\"1\">" + shape.bytes + "</TonedialRZT450Gnarler>") });
    // No closing tag follows, so that the bad bytes are the very last ones in the file.
    for (const auto& bad : hostilexml::invalidUtf8())
        cases.push_back ({ "not UTF-8: " + bad.name, withBytes ("<TonedialRZT450Gnarler rec-ogg-format=\"1\">" + bad.bytes) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file().getParentDirectory().deleteRecursively();
        file().getParentDirectory().createDirectory();
        c.make (file());

        // The optional lets the constructor run inside the watch's scope while the manager
        // outlives it; the checks below are not timed.
        std::optional<SettingsManager> loaded;
        {
            const tessiktest::HangWatch watch (c.name);
            loaded.emplace (file());
        }
        auto& settings = *loaded;
        EXPECT_EQ (settings.getSetAsideFile() != juce::File(), c.keptAside);
        // exists() follows a link to its target, so a link that was kept is also looked for as a
        // link.
        EXPECT_EQ (settings.getSetAsideFile().exists() || settings.getSetAsideFile().isSymbolicLink(), c.keptAside);
        // Several cases carry the setting as 1 in front of the bad part, so false here shows that
        // a refused file is not used in part.
        EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));

        // The store works again on a regular file of its own.
        EXPECT_TRUE (settings.setBoolSetting (REC_OGG_FORMAT, true));
        EXPECT_TRUE (file().existsAsFile());
        // The write must replace a link instead of going through it, or the value would end up in
        // the link's target.
        EXPECT_FALSE (file().isSymbolicLink());
        SettingsManager reread (file());
        EXPECT_TRUE (reread.getBoolSettingFor (REC_OGG_FORMAT));
        EXPECT_EQ (reread.getSetAsideFile(), juce::File());
    }

    file().getParentDirectory().deleteRecursively();
}
