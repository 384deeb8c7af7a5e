/*
 * Opens a file, checks its type and size on the open descriptor and returns a stream that owns
 * that descriptor. The stream keeps its own position and uses positioned reads, clamped to the
 * checked length. readRegularFile() drains such a stream into a memory block and treats an early
 * end as a failure. Each refusal leaves its reason in whyNot.
 */
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{
namespace
{
// Reads through a descriptor with positioned reads, up to the length checked when it was opened.
class CheckedFileInputStream final : public juce::InputStream
{
public:
    CheckedFileInputStream (int descriptorIn, juce::int64 lengthIn) : descriptor (descriptorIn), length (lengthIn) {}
    ~CheckedFileInputStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Positions outside the file are clamped and still return true: with a length of 100, 250
        // becomes 100 and -5 becomes 0.
        position = juce::jlimit ((juce::int64) 0, length, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        // With a length of 100 and a position of 90, a request for 64 bytes is cut to 10; a
        // negative request becomes 0.
        auto wanted = (size_t) juce::jlimit ((juce::int64) 0, length - position, (juce::int64) juce::jmax (0, maxBytesToRead));
        auto* dest = static_cast<char*> (destBuffer);
        size_t done = 0;

        while (done < wanted)
        {
            const auto got = ::pread (descriptor, dest + done, wanted - done, (off_t) (position + (juce::int64) done));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break; // an error, or a file that shrank: what was read is all there is

            done += (size_t) got;
        }

        // Moves on only by what was read, so after a short read isExhausted() stays false.
        position += (juce::int64) done;
        return (int) done;
    }

private:
    const int descriptor;
    const juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedFileInputStream)
};
} // namespace

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
    {
        whyNot = "no file was named";
        return nullptr;
    }

    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it, the open returns at once and the
    // check below refuses the FIFO. For a regular file the flag changes nothing.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
    {
        whyNot = "it cannot be opened: " + juce::String (std::strerror (errno));
        return nullptr;
    }

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        whyNot = "it is not a regular file";
        return nullptr;
    }

    if ((juce::int64) info.st_size > maxBytes)
    {
        ::close (descriptor);
        whyNot = "it is larger than " + juce::String (maxBytes) + " bytes";
        return nullptr;
    }

    // From here the stream closes the descriptor; the refusals above had to do it themselves.
    return std::make_unique<CheckedFileInputStream> (descriptor, (juce::int64) info.st_size);
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest, juce::String& whyNot)
{
    // Emptied first, so a refused open leaves no old contents in dest.
    dest.reset();
    const auto stream = openRegularFile (file, maxBytes, whyNot);

    if (stream == nullptr)
        return false;

    const auto length = stream->getTotalLength();
    dest.setSize ((size_t) length);

    for (juce::int64 done = 0; done < length;)
    {
        // read() takes an int, so large files go in pieces of at most 1 GiB; a 3 GiB file needs at
        // least three reads.
        const auto chunk = (int) juce::jmin ((juce::int64) (1 << 30), length - done);
        const auto got = stream->read (juce::addBytesToPointer (dest.getData(), done), chunk);

        // Nothing read before the full length means an error or a file that shrank, so the partial
        // contents are dropped.
        if (got <= 0)
        {
            dest.reset();
            whyNot = "it could not be read to its end";
            return false;
        }

        done += got;
    }

    return true;
}
} // namespace qv
