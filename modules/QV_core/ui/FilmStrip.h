#pragma once

#include <JuceHeader.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv
{
/** The resource name of a film strip's frame: "<prefix><frame, at least 3 digits after the prefix's own>_png"
    ("DialWithRef0" and 7 give "DialWithRef0007_png"). */
std::string filmStripFrameName (int frame, std::string prefix);

/** One frame of a film strip ("<prefix><frame, padded>_png") decoded straight from the embedded data,
    outside the image cache; invalid when the strip has no such frame. */
juce::Image decodeFilmStripFrame (int frame, const std::string& prefix);

/** The frames of one film strip at one display scale, each made when first needed (decoded from the
    embedded data and scaled by the resizer; the decoded frame is not kept) and kept while a knob shows the
    strip at that scale. Knobs that show the same strip at the same scale share one set.

    Held decoded at full size, the product's four strips took a quarter of a gigabyte whatever the window's
    size, and decoding them all kept the window from opening for seconds. Now a knob makes the frame it
    shows when it shows it, and the rest are made in the background, nearest that frame first, so that a
    turn of the knob finds them made. All operations may be called from any thread. */
class FilmStripFrames
{
public:
    /** The set of `prefix`'s frames 0 to lastFrame at `scale` (1 = as decoded): the one in use when there
        is one, else a new one with nothing made yet. */
    static std::shared_ptr<FilmStripFrames> get (const std::string& prefix, int lastFrame, double scale);

    /** Frame `index`, made now on the calling thread when it is not made yet; invalid when the strip has
        no such frame. */
    juce::Image frame (int index);

    /** Frame `index` when it is made, else an invalid picture; never makes it. */
    juce::Image frameIfMade (int index) const;

    /** How many frames are made (a frame the strip lacks counts as made). */
    int numMade() const;

    const std::string prefix;
    const int numFrames;
    const double scale;

    /** Made by get() only; public for std::make_shared. */
    FilmStripFrames (std::string prefix, int numFrames, double scale);

private:
    friend class FilmStripWorker;

    /** Makes the frame nearest `near` that is not made yet; false when every frame is made. */
    bool makeNextMissing (int near);
    juce::Image make (int index) const;
    /** Stores a frame made outside the lock unless another thread stored it first; what is stored. */
    juce::Image store (int index, juce::Image made);

    mutable std::mutex lock;
    std::vector<juce::Image> frames;
    std::vector<bool> made;
    int numMadeSoFar = 0;

    JUCE_DECLARE_NON_COPYABLE (FilmStripFrames)
};

/** One background thread that makes the frames of the sets it is given, one set after the other, nearest
    the frame each knob shows first. It starts a moment after the latest request and works at a lower
    priority than the message thread, so that a window opening or being resized is not slowed by frames of
    a size it is about to leave; it forgets a set as soon as no knob holds it. Knobs share one worker through
    a juce::SharedResourcePointer, so the thread ends with the last knob. */
class FilmStripWorker : private juce::Thread
{
public:
    FilmStripWorker();
    ~FilmStripWorker() override;

    /** Has the frames of `frames` that are not made yet made, nearest `near` first. A set given again
        moves to the front with its new starting point. */
    void makeRest (const std::shared_ptr<FilmStripFrames>& frames, int near);

    /** Waits until the worker has nothing left to make (for tests and benchmarks); false on timeout. */
    bool waitUntilIdle (int timeoutMs);

private:
    void run() override;

    struct Job
    {
        std::weak_ptr<FilmStripFrames> frames;
        int near;
    };

    /** How long after the latest request the work starts. */
    static constexpr double settleMs = 200.0;

    std::mutex lock;
    std::deque<Job> jobs;
    double startAt = 0.0;
    juce::WaitableEvent idle { true };

    JUCE_DECLARE_NON_COPYABLE (FilmStripWorker)
};
} // namespace qv
