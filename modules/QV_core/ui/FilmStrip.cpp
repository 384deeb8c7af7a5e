/*
 * Decodes film strip frames on demand, scales them and shares them between all holders of the same
 * strip and scale. A caller that needs a frame at once makes it on its own thread, while the
 * worker fills in the others one by one. Both decode outside the set's lock and hand the result to
 * store(), where the first one wins. The registry and the worker's queue hold only weak
 * references, so the callers alone decide how long a set lives.
 */
#include "modules/QV_core/ui/FilmStrip.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/MappedImage.h"
#include "modules/QV_core/ui/ResamplingThread.h"
#include "tlanczos/Resize.h"

namespace qv
{
std::string filmStripFrameName (int frame, std::string prefix)
{
    // The two tests add up: 7 gets two zeros (007), 42 gets one (042) and 120 none.
    if (frame < 100)
        prefix += "0";
    if (frame <= 9)
        prefix += "0";
    return prefix + std::to_string (frame) + "_png";
}

juce::Image decodeFilmStripFrame (int frame, const std::string& prefix)
{
    const RawData raw (filmStripFrameName (frame, prefix).c_str());
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    auto image = juce::ImageFileFormat::loadFrom (raw.data, (size_t) raw.size);
    // Comes after decoding, which still reads these bytes.
    releaseResidentPages (raw.data, raw.size);
    return image;
}

//==============================================================================
std::shared_ptr<FilmStripFrames> FilmStripFrames::get (const std::string& prefix, int lastFrame, double scale)
{
    // Sets in use, by strip and scale; a set nobody holds any more is gone, and so are its frames.
    static std::mutex registryLock;
    static std::map<std::tuple<std::string, int, double>, std::weak_ptr<FilmStripFrames>> registry;

    // Held to the end, so that two callers asking for the same new set cannot each create one.
    const std::lock_guard<std::mutex> guard (registryLock);
    // Dropping expired entries also frees their memory, since make_shared puts the set in one
    // block with the counters that a weak reference keeps alive.
    for (auto entry = registry.begin(); entry != registry.end();)
        entry = entry->second.expired() ? registry.erase (entry) : std::next (entry);

    // The scale is compared exactly, so even slightly different scales get separate sets. A new
    // key starts with an empty reference, which locks to null below.
    auto& slot = registry[{ prefix, lastFrame, scale }];
    auto frames = slot.lock();
    if (frames == nullptr)
    {
        frames = std::make_shared<FilmStripFrames> (prefix, juce::jmax (0, lastFrame + 1), scale);
        slot = frames;
    }
    return frames;
}

FilmStripFrames::FilmStripFrames (std::string prefixToUse, int frameCount, double scaleToUse)
    : prefix (std::move (prefixToUse)), numFrames (frameCount), scale (scaleToUse), frames ((size_t) frameCount), made ((size_t) frameCount, false)
{
}

juce::Image FilmStripFrames::frame (int index)
{
    if (! juce::isPositiveAndBelow (index, numFrames))
        return {};
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (made[(size_t) index])
            return frames[(size_t) index];
    }
    // The lock is released by now: making is slow, and store() takes the same non-recursive mutex.
    // Two threads may make the same frame, but both return the one stored first.
    return store (index, make (index));
}

juce::Image FilmStripFrames::frameIfMade (int index) const
{
    if (! juce::isPositiveAndBelow (index, numFrames))
        return {};
    const std::lock_guard<std::mutex> guard (lock);
    // A frame not made yet is still a default, invalid image, so no test of made is needed.
    return frames[(size_t) index];
}

int FilmStripFrames::numMade() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return numMadeSoFar;
}

bool FilmStripFrames::makeNextMissing (int near)
{
    int index = -1;
    {
        const std::lock_guard<std::mutex> guard (lock);
        near = juce::jlimit (0, juce::jmax (0, numFrames - 1), near);
        // Searches outwards, the lower frame first at equal distance: near 5 tries 5, 4, 6, 3, 7.
        // An empty set skips the loop and returns false.
        for (int distance = 0; distance < numFrames && index < 0; ++distance)
            for (const auto candidate : { near - distance, near + distance })
                if (juce::isPositiveAndBelow (candidate, numFrames) && ! made[(size_t) candidate])
                {
                    index = candidate;
                    break;
                }
    }
    if (index < 0)
        return false;
    store (index, make (index));
    return true;
}

juce::Image FilmStripFrames::make (int index) const
{
    const auto decoded = decodeFilmStripFrame (index, prefix);
    if (! decoded.isValid())
        return {};
    // Compares the resulting sizes rather than the scale, so a scale that leaves both dimensions
    // unchanged also skips resampling.
    const bool sameSize = tlanczos::scaledSize (decoded.getWidth(), scale) == decoded.getWidth()
                          && tlanczos::scaledSize (decoded.getHeight(), scale) == decoded.getHeight();
    // The frame kept is mapped: its pixels leave the process with the set, whichever thread made it.
    return sameSize ? toMappedImage (decoded) : resampleImage (decoded, scale);
}

juce::Image FilmStripFrames::store (int index, juce::Image madeFrame)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! made[(size_t) index])
    {
        frames[(size_t) index] = std::move (madeFrame);
        // Set for an invalid image too, so a frame the strip lacks is not tried again and the
        // worker can finish the set.
        made[(size_t) index] = true;
        ++numMadeSoFar;
    }
    return frames[(size_t) index];
}

//==============================================================================
FilmStripWorker::FilmStripWorker() : juce::Thread ("Film strip frames")
{
    // Nothing is queued yet, so waitUntilIdle() must not block before the first request.
    idle.signal();
}

FilmStripWorker::~FilmStripWorker()
{
    signalThreadShouldExit();
    notify();
    // The exit flag is checked once per round, so a frame in progress is finished first; this
    // allows it up to 10 seconds.
    stopThread (10000);
}

void FilmStripWorker::makeRest (const std::shared_ptr<FilmStripFrames>& frames, int near)
{
    if (frames == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto same = [&frames] (const Job& job) { return job.frames.lock() == frames; };
        jobs.erase (std::remove_if (jobs.begin(), jobs.end(), same), jobs.end());
        jobs.push_front ({ frames, near });
        // Each request pushes the start back for the whole queue: requests at 0 and 150 ms let
        // work begin at 350 ms.
        startAt = juce::Time::getMillisecondCounterHiRes() + settleMs;
        // Reset under the lock that run() holds when it signals, so idle cannot be signalled with
        // this job queued.
        idle.reset();
    }
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    notify();
}

bool FilmStripWorker::waitUntilIdle (int timeoutMs)
{
    return idle.wait ((double) timeoutMs);
}

// Makes one frame per round, so a new request or an exit waits for at most the frame in progress.
// The priority is set in here because it applies to the calling thread's own id.
void FilmStripWorker::run()
{
    // Below the message thread, which makes the frame a knob shows at once when it is not made yet: on a
    // single core the background work must not slow a turn of the knob.
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 10);

    while (! threadShouldExit())
    {
        std::shared_ptr<FilmStripFrames> frames;
        int near = 0;
        double waitMs = 0.0;
        {
            const std::lock_guard<std::mutex> guard (lock);
            waitMs = startAt - juce::Time::getMillisecondCounterHiRes();
        }
        if (waitMs > 0.0)
        {
            wait (waitMs);
            // Starts over instead of going on, as a notify may have ended the wait early and a
            // newer request may have moved the start.
            continue;
        }
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Sets that nobody holds any more are dropped here; the lock() that succeeds keeps its
            // set alive for this round.
            while (! jobs.empty() && (frames = jobs.front().frames.lock()) == nullptr)
                jobs.pop_front();
            if (frames != nullptr)
                near = jobs.front().near;
            else
                idle.signal();
        }

        if (frames == nullptr)
        {
            // Sleeps until a notify. One that arrives just before this call is remembered by the
            // thread's event, so the request is not missed.
            wait (-1);
            continue;
        }

        if (! frames->makeNextMissing (near))
        {
            const std::lock_guard<std::mutex> guard (lock);
            // A request may have put another set in front meanwhile. The finished one then stays
            // queued and is removed when its turn comes again.
            if (! jobs.empty() && jobs.front().frames.lock() == frames)
                jobs.pop_front();
        }
        // Let go here, not while holding the lock: the last holder frees the set's frames.
        frames.reset();
    }
}
} // namespace qv
