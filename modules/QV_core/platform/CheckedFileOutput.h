#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>

// Writing files whose loss the player would notice (takes, saved recordings). JUCE's FileOutputStream reports
// a write as done once its buffer holds it, and its flush drops a failed buffer without a word, so a full disk
// goes unnoticed until the file is read back. These write through the system calls themselves and remember the
// first failure, which a format writer owning the stream cannot pass on.
namespace qv
{
// What happened to the bytes of one checked stream. Shared, because the format writers own and delete their
// stream; written by whichever thread writes, read by any.
struct WriteOutcome
{
    std::atomic<bool> failed { false };
    // errno of the first failure (0 when none).
    std::atomic<int> errorNumber { 0 };

    bool diskWasFull() const noexcept;
    // The first failure for a log line, e.g. "No space left on device".
    juce::String describe() const;
};

// An output stream on a file that checks every write, including the partial ones a nearly full disk gives,
// and whose finish() says whether all of it reached the disk. After the first failure it takes no more bytes
// (positioning still works, so a writer that goes back to its header does not trip over it).
class CheckedFileOutputStream final : public juce::OutputStream
{
public:
    // Creates or truncates file. When keepIfRemoved is set, a file whose name disappeared while it was open
    // (its folder deleted, say) is written out under that name again when it is finished.
    CheckedFileOutputStream (const juce::File& file, size_t bufferSize, std::shared_ptr<WriteOutcome> outcome = {},
                             bool keepIfRemoved = false);
    // Finishes the file as finish() does.
    ~CheckedFileOutputStream() override;

    bool openedOk() const noexcept { return fd >= 0; }
    const std::shared_ptr<WriteOutcome>& getOutcome() const noexcept { return outcome; }

    // Hands the buffered bytes to the system; a failure shows in the outcome.
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

    // Writes out the buffer, syncs the file to the disk and closes it. Ok only when every byte written since
    // the stream opened is on the disk.
    juce::Result finish();

private:
    bool writeOut (const char* data, size_t numBytes);
    void fail (int errorNumber);
    bool restoreRemovedFile();

    juce::File file;
    int fd = -1;
    std::shared_ptr<WriteOutcome> outcome;
    const bool keepIfRemoved;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, bytesInBuffer = 0;
    juce::int64 position = 0;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedFileOutputStream)
};

// Gives source the name target in one step (a file of that name is replaced, never left half-written) and makes
// the new name durable. Both must be in the same folder.
juce::Result moveIntoPlace (const juce::File& source, const juce::File& target);

// Gives source the name target, in the same folder, without ever replacing a file that already has that name,
// and makes the new name durable. Fails when target exists.
juce::Result moveIntoPlaceWithoutReplacing (const juce::File& source, const juce::File& target);
} // namespace qv
