#pragma once

#include <JuceHeader.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "modules/QV_core/practice/Recorder.h"

// A disk that stops taking writes on demand, as a USB drive waking up, a disk busy with another program or a
// network folder does: takes are written through a stream that, while stalled, holds every write, flush, seek
// and the final close until the test releases it. Tests wait on what it reports, never on time.
namespace scratch
{
class DiskStall
{
public:
    // From now on every write waits, until release().
    void stall()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stalled = true;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stalled = false;
        }
        changed.notify_all();
    }

    // Until a write is being held (true), or the time is up (false).
    bool waitUntilAWriteIsHeld (int timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return held > 0; });
    }

    // Until at least this many bytes have gone through (true), or the time is up (false).
    bool waitUntilWritten (juce::int64 bytes, int timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return written >= bytes; });
    }

    // Until every stream made through it has been closed (true), or the time is up (false).
    bool waitUntilClosed (int timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return open == 0; });
    }

    juce::int64 bytesWritten()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return written;
    }

    // Makes the recorder's own checked file streams, each behind this stall.
    static Recorder::StreamMaker streamsBehind (std::shared_ptr<DiskStall> stall)
    {
        return [stall] (const juce::File& file, std::shared_ptr<qv::WriteOutcome> outcome) -> std::unique_ptr<juce::OutputStream> {
            auto inner = Recorder::checkedFileStreams() (file, std::move (outcome));
            if (inner == nullptr)
                return {};
            return std::make_unique<Stream> (std::move (inner), stall);
        };
    }

private:
    class Stream final : public juce::OutputStream
    {
    public:
        Stream (std::unique_ptr<juce::OutputStream> innerStream, std::shared_ptr<DiskStall> stallToUse)
            : inner (std::move (innerStream)), stall (std::move (stallToUse))
        {
            const std::lock_guard<std::mutex> lock (stall->mutex);
            ++stall->open;
        }

        ~Stream() override
        {
            // Closing syncs the file: a frozen disk holds that too.
            stall->gate();
            inner.reset();
            {
                const std::lock_guard<std::mutex> lock (stall->mutex);
                --stall->open;
            }
            stall->changed.notify_all();
        }

        void flush() override
        {
            stall->gate();
            inner->flush();
        }

        bool setPosition (juce::int64 position) override
        {
            stall->gate();
            return inner->setPosition (position);
        }

        juce::int64 getPosition() override { return inner->getPosition(); }

        bool write (const void* data, size_t numBytes) override
        {
            stall->gate();
            const auto ok = inner->write (data, numBytes);
            {
                const std::lock_guard<std::mutex> lock (stall->mutex);
                stall->written += (juce::int64) numBytes;
            }
            stall->changed.notify_all();
            return ok;
        }

    private:
        std::unique_ptr<juce::OutputStream> inner;
        std::shared_ptr<DiskStall> stall;
    };

    void gate()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (! stalled)
            return;
        ++held;
        changed.notify_all();
        changed.wait (lock, [this] { return ! stalled; });
        --held;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    int held = 0, open = 0;
    juce::int64 written = 0;
};
} // namespace scratch
