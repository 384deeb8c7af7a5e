#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A folder of the test's own made read-only in place, as on a read-only home or a locked-down machine: bound
// onto itself and remounted read-only, so its content stays readable and nothing can be written in it. Root
// ignores permission bits, and the CI machine runs its tests as root, so chmod would prove nothing there.
// Mounting needs root too; where it is refused, mounted is false and whyNot says why, for the test to skip.
namespace scratch
{
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToUse) : folder (folderToUse)
    {
        const auto path = folder.getFullPathName().toStdString();

        if (::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        {
            whyNot = "cannot bind " + folder.getFullPathName() + " (" + juce::String (std::strerror (errno))
                     + "); these tests need root, as on the CI machine";
            return;
        }

        if (::mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        {
            whyNot = "cannot make " + folder.getFullPathName() + " read-only (" + juce::String (std::strerror (errno)) + ")";
            ::umount2 (path.c_str(), MNT_DETACH);
            return;
        }

        mounted = true;
    }

    ~ReadOnlyFolder()
    {
        if (mounted && ::umount2 (folder.getFullPathName().toRawUTF8(), 0) != 0)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    const juce::File folder;
    bool mounted = false;
    juce::String whyNot;
};
} // namespace scratch
