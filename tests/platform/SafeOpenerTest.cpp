#include "modules/QV_core/platform/SafeOpener.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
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

        for (int i = 0; i < 6000 && ! result.existsAsFile(); ++i) // a busy machine starts a shell slowly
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

int threadsOfThisProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// Fields of /proc/<pid>/stat after the command name: state, parent, process group, session.
juce::StringArray statFields (const juce::String& stat)
{
    return juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
}

// A stand-in for xdg-open in generic mode, which stays as long as the viewer it started: it writes its own
// /proc stat line and which of its descriptors are open, then waits a minute.
juce::File writeLingeringOpener (const juce::File& folder)
{
    const auto script = folder.getChildFile ("lingering-xdg-open");
    script.replaceWithText ("#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/opener\"\n"
                            "cat /proc/$$/stat > \"$out.stat\"\n"
                            "ls /proc/$$/fd > \"$out.fds\"\n"
                            "mv \"$out.stat\" \"$out\"\n"
                            "exec sleep 60\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

// Once the call returns nothing of ours is left running for the program: no thread waits for it (a host may
// unload the plug-in meanwhile), it is no child of this process and runs in a session of its own, and it
// holds none of this process's files.
TEST (SafeOpener, ALingeringProgramRunsFullyDetached)
{
    Scratch scratch;
    const auto script = writeLingeringOpener (scratch.folder);
    const auto report = scratch.folder.getChildFile ("opener");

    // A descriptor of ours without close-on-exec, as a host may hold them.
    const auto inherited = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (inherited, 3);

    const auto threadsBefore = threadsOfThisProcess();
    ASSERT_TRUE (opener::launchDetached ({ script.getFullPathName(), "https://tessik.example" }));
    EXPECT_EQ (threadsOfThisProcess(), threadsBefore) << "a thread of ours waits for the program";
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1) << "a child of ours is left to reap";
    ::close (inherited);

    for (int i = 0; i < 6000 && ! report.existsAsFile(); ++i) // a busy machine starts a shell slowly
        juce::Thread::sleep (10);
    ASSERT_TRUE (report.existsAsFile());

    const auto stat = report.loadFileAsString();
    const auto pid = stat.getIntValue();
    const auto fields = statFields (stat);
    ASSERT_GT (pid, 1);
    ASSERT_GT (fields.size(), 3);
    const auto parent = fields[1].getIntValue(), group = fields[2].getIntValue(), session = fields[3].getIntValue();

    // Still running, as a viewer would keep it.
    EXPECT_TRUE (juce::File ("/proc/" + juce::String (pid)).isDirectory());
    EXPECT_NE (parent, (int) ::getpid()) << "the program is a child of this process";
    EXPECT_NE (session, (int) ::getsid (0)) << "the program shares this process's session";
    EXPECT_EQ (group, session) << "its session is the one made for it";

    const auto descriptors = juce::StringArray::fromTokens (scratch.folder.getChildFile ("opener.fds").loadFileAsString(), true);
    EXPECT_FALSE (descriptors.contains (juce::String (inherited))) << descriptors.joinIntoString (" ");

    ::kill (pid, SIGKILL);
}

TEST (SafeOpener, AProgramThatCannotStartIsReported)
{
    Scratch scratch;
    const auto notExecutable = scratch.folder.getChildFile ("not-executable");
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\n"));

    EXPECT_FALSE (opener::launchDetached ({ notExecutable.getFullPathName() }));
    EXPECT_FALSE (opener::launchDetached ({ scratch.folder.getChildFile ("missing").getFullPathName() }));
    EXPECT_FALSE (opener::launchDetached ({ "tessik-no-such-program-" + juce::String (::getpid()) }));
    EXPECT_FALSE (opener::launchDetached ({ scratch.folder.getFullPathName() }));
    EXPECT_FALSE (opener::launchDetached ({}));
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
}

TEST (SafeOpener, LaunchedProgramsAreReapedWhenTheyEnd)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (opener::launchDetached ({ "true" }));

    auto zombies = -1;
    for (int i = 0; i < 3000 && zombies != 0; ++i)
    {
        juce::Thread::sleep (20);
        zombies = zombieChildren();
    }
    EXPECT_EQ (zombies, 0);
}
} // namespace
