#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A small, nearly full disk for tests of what happens when writing runs out of room: a tmpfs of a given size
// mounted on a folder of the test's own (inside its scratch space), unmounted again at the end of its scope.
// Mounting needs root (the CI machine runs its tests as root); where it is refused, mounted is false and
// whyNot says why, for the test to skip with.
namespace scratch
{
class SmallDisk
{
public:
    SmallDisk (const juce::File& mountPointToUse, size_t sizeInBytes) : mountPoint (mountPointToUse)
    {
        if (const auto made = mountPoint.createDirectory(); made.failed())
        {
            whyNot = "cannot make the mount point " + mountPoint.getFullPathName() + ": " + made.getErrorMessage();
            return;
        }

        const auto options = "size=" + juce::String ((juce::int64) sizeInBytes);

        if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
        {
            whyNot = "cannot mount a small tmpfs (" + juce::String (std::strerror (errno))
                     + "); these tests need root, as on the CI machine";
            return;
        }

        mounted = true;
    }

    ~SmallDisk()
    {
        if (mounted && ::umount2 (mountPoint.getFullPathName().toRawUTF8(), 0) != 0)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    // Fills the disk up to about bytesLeft free bytes with a file of its own.
    void leaveFree (juce::int64 bytesLeft) const
    {
        const auto filler = mountPoint.getChildFile ("filler");
        filler.deleteFile();
        const auto toWrite = mountPoint.getBytesFreeOnVolume() - bytesLeft;

        if (toWrite <= 0)
            return;

        juce::FileOutputStream out (filler);
        out.writeRepeatedByte (0x55, (size_t) toWrite);
        out.flush();
    }

    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    const juce::File mountPoint;
    bool mounted = false;
    juce::String whyNot;
};
} // namespace scratch
