#include "modules/QV_core/platform/SafeOpener.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace
{
namespace opener = QV_Core::SafeOpener;

// A scratch folder of this process's own.
struct Scratch
{
    Scratch()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("safe-opener-" + juce::String (::getpid()) + "-"
                                    + juce::String::toHexString ((juce::int64) std::random_device {}()));
        folder.createDirectory();
    }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File folder;
};

// Records what would be run instead of running it.
struct Recorder
{
    Recorder()
    {
        opener::setLauncher ([this] (const juce::StringArray& command)
                             {
                                 commands.add (command.joinIntoString ("\n"));
                                 return true;
                             });
    }
    ~Recorder() { opener::setLauncher ({}); }

    juce::StringArray commands;
};

juce::String commandFor (const juce::String& target)
{
    return juce::StringArray { "xdg-open", target }.joinIntoString ("\n");
}

TEST (SafeOpener, AcceptsWebAddressesExistingFoldersAndRegularFilesAsOneArgumentToXdgOpen)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));

    Recorder recorder;
    EXPECT_TRUE (opener::openUrl ("https://tessik.example/manual?page=2#top"));
    EXPECT_TRUE (opener::openUrl ("HTTP://tessik.example"));
    EXPECT_TRUE (opener::openFolder (scratch.folder));
    EXPECT_TRUE (opener::openFile (file));

    EXPECT_EQ (recorder.commands, (juce::StringArray { commandFor ("https://tessik.example/manual?page=2#top"),
                                                       commandFor ("HTTP://tessik.example"),
                                                       commandFor (scratch.folder.getFullPathName()),
                                                       commandFor (file.getFullPathName()) }));
}

TEST (SafeOpener, RefusesOtherSchemesMissingTargetsAndTheWrongKind)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    Recorder recorder;

    for (const auto* address : { "file:///etc/passwd", "ftp://tessik.example", "javascript:alert(1)", "mailto:a@b.c",
                                 "smb://server/share", "http:/tessik.example", "https://", "http://:80/x",
                                 " https://tessik.example", "-https://tessik.example", "https://tessik.example/a b",
                                 "https://tessik.example/\n--help", "tessik.example", "" })
        EXPECT_FALSE (opener::openUrl (address)) << address;

    EXPECT_FALSE (opener::openFolder (scratch.folder.getChildFile ("missing")));
    EXPECT_FALSE (opener::openFolder (file));
    EXPECT_FALSE (opener::openFile (scratch.folder));
    EXPECT_FALSE (opener::openFile (scratch.folder.getChildFile ("missing.txt")));
    EXPECT_FALSE (opener::openFile (juce::File ("/dev/null"))); // exists, but is no document

    EXPECT_TRUE (recorder.commands.isEmpty()) << recorder.commands.joinIntoString (" | ");
}

// A stand-in for xdg-open that writes how many arguments it got and each of them, NUL-separated.
juce::File writeArgumentDumper (const juce::File& folder)
{
    const auto script = folder.getChildFile ("fake-xdg-open");
    script.replaceWithText ("#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/arguments\"\n"
                            "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                            "mv \"$out.tmp\" \"$out\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

TEST (SafeOpener, AFolderWithShellCharactersReachesTheProgramAsOneUnchangedArgument)
{
    Scratch scratch;
    const auto script = writeArgumentDumper (scratch.folder);
    const auto result = scratch.folder.getChildFile ("arguments");

    // The real launcher, with the stand-in in place of xdg-open.
    opener::setLauncher ([&] (const juce::StringArray& command)
                         {
                             auto replaced = command;
                             replaced.set (0, script.getFullPathName());
                             return opener::launchDetached (replaced);
                         });

    for (const auto* name : { "My Presets", "it's \"quoted\"", "$(touch pwned)", "`touch pwned`", "a;touch pwned&&b",
                              "*", "new\\nline $HOME" })
    {
        const auto target = scratch.folder.getChildFile (name);
        ASSERT_TRUE (target.createDirectory().wasOk()) << name;
        result.deleteFile();

        ASSERT_TRUE (opener::openFolder (target)) << name;

        for (int i = 0; i < 500 && ! result.existsAsFile(); ++i)
            juce::Thread::sleep (10);

        juce::MemoryBlock written;
        ASSERT_TRUE (result.loadFileAsData (written)) << name;
        const auto text = written.toString();
        EXPECT_EQ (text.upToFirstOccurrenceOf ("\n", false, false), "1") << name;
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) written.getData() + 2, (int) written.getSize() - 3),
                   target.getFullPathName())
            << name;
    }

    opener::setLauncher ({});
    EXPECT_FALSE (scratch.folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

// Children of this process that have ended and were never waited for.
int zombieChildren()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[1] == "Z" && fields[2].getIntValue() == (int) ::getpid())
            ++count;
    }
    return count;
}

TEST (SafeOpener, LaunchedProgramsAreReapedWhenTheyEnd)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (opener::launchDetached ({ "true" }));

    auto zombies = -1;
    for (int i = 0; i < 100 && zombies != 0; ++i)
    {
        juce::Thread::sleep (20);
        zombies = zombieChildren();
    }
    EXPECT_EQ (zombies, 0);
}
} // namespace
