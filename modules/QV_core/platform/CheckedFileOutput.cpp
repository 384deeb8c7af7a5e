/*
 * Writes files through POSIX calls with a buffer of its own and keeps the first error in a shared
 * outcome. Small writes gather in the buffer and large ones go straight to the descriptor; a seek
 * empties the buffer first, and finish() syncs and closes. Once the outcome has failed, further
 * writes are refused and finish() reports that first error. The move functions rename a file and
 * sync its folder but not its contents, so finish() has to come first for those to be on the disk.
 */
#include "modules/QV_core/platform/CheckedFileOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{
namespace
{
juce::String describeError (int errorNumber)
{
    return errorNumber == 0 ? juce::String ("unknown error") : juce::String (std::strerror (errorNumber));
}

// Every byte of data through fd, however many calls the kernel wants; the errno of a failure, else 0.
int writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            // A signal arrived before any byte was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }

        // A return of 0 sets no errno, and trying again could loop forever, so it counts as an I/O
        // error.
        if (written == 0)
            return EIO;

        // After a partial write the rest follows: of 4096 bytes with 1000 written, the next call
        // starts at byte 1000 and asks for 3096.
        data += written;
        numBytes -= (size_t) written;
    }

    return 0;
}

// Makes a new or removed name in folder durable; best effort, as some file systems cannot sync a folder.
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
}
} // namespace

bool WriteOutcome::diskWasFull() const noexcept
{
    const auto error = errorNumber.load();
    // A used-up disk quota counts as a full disk too.
    return error == ENOSPC || error == EDQUOT;
}

juce::String WriteOutcome::describe() const
{
    return failed.load() ? describeError (errorNumber.load()) : juce::String();
}

//==============================================================================
CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& fileToWrite, size_t bufferSizeToUse,
                                                  std::shared_ptr<WriteOutcome> outcomeToUse, bool keepFileIfRemoved)
    : file (fileToWrite), outcome (outcomeToUse != nullptr ? std::move (outcomeToUse) : std::make_shared<WriteOutcome>()),
      keepIfRemoved (keepFileIfRemoved), bufferSize (juce::jmax ((size_t) 1, bufferSizeToUse))
{
    // Read access too, so that a file whose name was removed can still be copied out under it again.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (fd < 0)
        fail (errno);
    else
        buffer.malloc (bufferSize);
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    finish();
}

void CheckedFileOutputStream::fail (int errorNumber)
{
    // The exchange lets only the first failure store its number, so a follow-up error cannot hide
    // the cause. A reader between the two steps sees a failure with number 0, which
    // describeError() turns into "unknown error".
    if (! outcome->failed.exchange (true))
        outcome->errorNumber.store (errorNumber);
}

bool CheckedFileOutputStream::writeOut (const char* data, size_t numBytes)
{
    if (const auto error = writeAll (fd, data, numBytes); error != 0)
    {
        fail (error);
        return false;
    }

    return true;
}

void CheckedFileOutputStream::flush()
{
    if (bytesInBuffer > 0 && fd >= 0 && ! outcome->failed.load())
        writeOut (buffer.get(), bytesInBuffer);

    // Bytes that could not be written are gone either way: the file ends where the disk ended it.
    bytesInBuffer = 0;
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || newPosition < 0)
        return false;

    // The buffered bytes belong at the old offset, so they must go out before the seek moves it. A
    // failed flush does not stop the seek.
    flush();

    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail (errno);
        return false;
    }

    position = newPosition;
    return true;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    // After a failed write the descriptor's offset may no longer match position, so further bytes
    // could land in the wrong place.
    if (fd < 0 || finished || outcome->failed.load())
        return false;

    // With a buffer of 8 holding 6 bytes, 4 more would make 10, so the 6 go out first and the 4
    // are then buffered.
    if (bytesInBuffer + numBytes > bufferSize)
    {
        flush();
        if (outcome->failed.load())
            return false;
    }

    // The buffer is empty here, because any held bytes plus this many would have exceeded its size
    // and been flushed. Writing directly therefore keeps the bytes in order.
    if (numBytes >= bufferSize)
    {
        if (! writeOut (static_cast<const char*> (data), numBytes))
            return false;
    }
    else
    {
        std::memcpy (buffer.get() + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
    }

    // Counts accepted bytes, including those still in the buffer, so it can be ahead of the
    // descriptor's own offset.
    position += (juce::int64) numBytes;
    return true;
}

bool CheckedFileOutputStream::restoreRemovedFile()
{
    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        fail (errno);
        return false;
    }

    // A link count above 0 means the file still has a name somewhere, even if it was moved, so no
    // second copy is made.
    if (info.st_nlink > 0)
        return true;

    // The name went (its folder was deleted, most likely) while the bytes are still ours: write them out again.
    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory() && folder.createDirectory().failed())
    {
        fail (ENOENT);
        return false;
    }

    // O_EXCL makes this fail if another file has taken the name meanwhile, rather than overwrite
    // it.
    const auto copy = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (copy < 0)
    {
        fail (errno);
        return false;
    }

    std::vector<char> chunk (65536);
    auto error = 0;

    for (off_t offset = 0; offset < info.st_size && error == 0;)
    {
        const auto got = ::pread (fd, chunk.data(), chunk.size(), offset);

        if (got < 0 && errno == EINTR)
            continue;
        // An end before the size fstat() gave would leave the copy short, so it counts as an
        // error.
        if (got <= 0)
            error = got < 0 ? errno : EIO;
        else
        {
            error = writeAll (copy, chunk.data(), (size_t) got);
            offset += got;
        }
    }

    if (error == 0 && ::fsync (copy) != 0)
        error = errno;
    // The copy is closed whatever happened before, and an earlier error is kept over one from
    // closing.
    if (::close (copy) != 0 && error == 0)
        error = errno;

    if (error != 0)
    {
        fail (error);
        return false;
    }

    syncFolder (file.getParentDirectory());
    return true;
}

juce::Result CheckedFileOutputStream::finish()
{
    // A second call, such as the destructor's after an explicit finish(), skips this block and
    // only returns the result again.
    if (! finished && fd >= 0)
    {
        flush();
        finished = true;

        if (! outcome->failed.load() && ::fsync (fd) != 0)
            fail (errno);

        // This must come before the close: once the name is gone, the descriptor is what keeps the
        // bytes alive. It also runs after a failed write, so what did reach the file is kept.
        if (keepIfRemoved)
            restoreRemovedFile();

        // Network file systems may report a failed write only here.
        if (::close (fd) != 0 && errno != EINTR)
            fail (errno);

        fd = -1;
    }

    finished = true;
    return outcome->failed.load() ? juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + outcome->describe())
                                  : juce::Result::ok();
}

//==============================================================================
juce::Result moveIntoPlace (const juce::File& source, const juce::File& target)
{
    if (::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("Could not name " + source.getFullPathName() + " as " + target.getFullPathName() + ": "
                                   + describeError (errno));

    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
}

juce::Result moveIntoPlaceWithoutReplacing (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName(), to = target.getFullPathName();
    const auto failed = [&] (int error)
    { return juce::Result::fail ("Could not name " + from + " as " + to + ": " + describeError (error)); };

    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) != 0)
    {
        const auto error = errno;

        // These three errors say the flag is not supported here; others, such as EEXIST, are the
        // real answer and end the attempt.
        if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
            return failed (error);

        // A file system that cannot refuse to replace in one step: a second name, then the first one goes.
        if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
            ::unlink (from.toRawUTF8());
        else if (errno == EEXIST)
            return failed (EEXIST);
        else if (target.exists())
            return failed (EEXIST);
        else if (::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return failed (errno);
    }

    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
}
} // namespace qv
