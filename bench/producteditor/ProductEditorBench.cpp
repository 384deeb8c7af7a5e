// Opening the product window on the product's pictures, on one core: the first open in a process (every
// picture decoded, the film strips' frames for the knob's value only), a reopen while the image cache still
// holds the pictures, and the resident memory the window takes above the processor alone, with its
// breakdown; the time until the background has made every frame of the main knob; a turn of the main knob
// through all its frames right after the window opened (frames not made yet are made as they are drawn)
// and once they are all made; and the cost of making all frames of the four strips. Run under an X server.
#include "product/ToneDialEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** One core while it lives, as a CI machine may give: nothing of an open may hide in other cores. */
struct OneCore
{
    explicit OneCore (bool limit) : active (limit)
    {
        sched_getaffinity (0, sizeof (saved), &saved);
        if (! active)
            return;
        cpu_set_t set;
        CPU_ZERO (&set);
        CPU_SET (sched_getcpu(), &set);
        sched_setaffinity (0, sizeof (set), &set);
    }
    ~OneCore() { sched_setaffinity (0, sizeof (saved), &saved); }

    bool active;
    cpu_set_t saved;
};

/** CPU seconds of every thread of the process so far. */
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** The pixels the window's pictures hold, each picture counted once however many components share it:
    decoded film-strip frames, the knobs' scaled frames, full-canvas pictures, other decoded pictures and the
    display-scaled copies of the other pictures. */
struct Breakdown
{
    double strips = 0, stripFrames = 0, fullCanvas = 0, scaled = 0, other = 0;

    explicit Breakdown (ToneDialEditor& editor)
    {
        std::set<const void*> seen;
        const auto add = [&seen] (const juce::Image& image, double& into) {
            if (! image.isValid())
                return;
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            if (! seen.insert (data.data).second)
                return;
            into += (double) data.lineStride * data.height / (1024.0 * 1024.0);
        };
        std::vector<QVImageAssetComponent*> knobs { &editor.mainKnob };
        for (auto* knob : editor.backPanel.knobs())
            knobs.push_back (knob);
        auto components = knobs;
        for (auto* component : editor.resampledComponents)
            components.push_back (component);
        for (auto* knob : { &editor.mainKnob })
            if (const auto frames = knob->getScaledFrames())
                for (int frame = 0; frame < frames->numFrames; ++frame)
                    add (frames->frameIfMade (frame), stripFrames);
        for (auto* knob : editor.backPanel.knobs())
            if (const auto frames = knob->getScaledFrames())
                for (int frame = 0; frame < frames->numFrames; ++frame)
                    add (frames->frameIfMade (frame), stripFrames);
        for (auto* component : components)
        {
            const bool isKnob = std::find (knobs.begin(), knobs.end(), component) != knobs.end();
            for (auto* image : component->getNormalImages())
                if (image != nullptr)
                    add (*image, isKnob ? strips : (image->getWidth() == 2430 ? fullCanvas : other));
            for (auto* image : component->getResampledImages())
                if (image != nullptr)
                    add (*image, scaled);
        }
    }
};

/** Paints the whole window into an image of its size, as it first shows on the screen. */
void paintWhole (juce::Component& window)
{
    juce::Image canvas (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    juce::Graphics g (canvas);
    window.paintEntireComponent (g, false);
}

double heapInUseMegabytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/** Opens the window `iterations` times on one processor. Cold: the image cache emptied before each open, as
    in the first open of a process, and after each close, as its timeout does. Memory is counted from the
    processor alone before the first open: resident after that open, and resident and heap in use after
    the last close. */
void openWindow (benchmark::State& state, int width, bool cold, bool oneCore = true)
{
    const OneCore cores (oneCore);
    ToneDialProcessor processor;
    processor.uiWidth.store (width);
    if (! cold)
        ToneDialEditor warmsTheCache (processor);
    else
        juce::ImageCache::releaseUnusedImages();
    malloc_trim (0);
    const auto residentAlone = residentMegabytes(), heapAlone = heapInUseMegabytes();
    double firstOpenResident = -1, cpuSeconds = 0, constructorMs = 0, firstPaintMs = 0, framesReadyMs = 0;
    juce::SharedResourcePointer<qv::FilmStripWorker> worker;

    for (auto _ : state)
    {
        state.PauseTiming();
        if (cold)
            juce::ImageCache::releaseUnusedImages();
        const auto cpuBefore = processCpuSeconds();
        state.ResumeTiming();

        const auto openStart = juce::Time::getMillisecondCounterHiRes();
        auto editor = std::make_unique<ToneDialEditor> (processor);
        const auto constructed = juce::Time::getMillisecondCounterHiRes();
        // The first paint of the whole window, as it shows on the screen.
        paintWhole (*editor);

        state.PauseTiming();
        const auto painted = juce::Time::getMillisecondCounterHiRes();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        constructorMs += constructed - openStart;
        firstPaintMs += painted - constructed;
        worker->waitUntilIdle (120000);
        framesReadyMs += juce::Time::getMillisecondCounterHiRes() - openStart;
        if (editor->getWidth() != width)
            state.SkipWithError ("the window did not open at the asked width");
        if (firstOpenResident < 0)
            firstOpenResident = residentMegabytes();
        const Breakdown breakdown (*editor);
        state.counters["strips_MB"] = breakdown.strips;
        state.counters["strip_frames_scaled_MB"] = breakdown.stripFrames;
        state.counters["full_canvas_MB"] = breakdown.fullCanvas;
        state.counters["scaled_MB"] = breakdown.scaled;
        state.counters["other_MB"] = breakdown.other;
        editor.reset();
        if (cold)
        {
            juce::ImageCache::releaseUnusedImages(); // what the cache's timeout does
            malloc_trim (0);
        }
        state.ResumeTiming();
    }

    const auto perOpen = [&state] (double total) { return total / (double) state.iterations(); };
    state.counters["all_threads_cpu_ms"] = 1000.0 * perOpen (cpuSeconds);
    state.counters["constructor_ms"] = perOpen (constructorMs);
    state.counters["first_paint_ms"] = perOpen (firstPaintMs);
    state.counters["all_main_knob_frames_made_ms"] = perOpen (framesReadyMs);
    state.counters["rss_first_open_above_processor_MB"] = firstOpenResident - residentAlone;
    if (cold)
    {
        state.counters["rss_left_after_close_MB"] = residentMegabytes() - residentAlone;
        state.counters["heap_left_after_close_MB"] = heapInUseMegabytes() - heapAlone;
    }
    state.SetLabel (juce::String (width).toStdString() + (cold ? " first open" : " reopen") + (oneCore ? "" : ", all cores"));
}
/** Every frame of the window's four film strips made at the window's size, on one core: the work the
    background does after a first open (the back panel's strips once it shows). */
void filmStripFrames (benchmark::State& state, int width)
{
    const OneCore cores (true);
    double cpuSeconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        for (const auto* prefix : gnarler::filmStripPrefixes)
        {
            const auto frames = qv::FilmStripFrames::get (prefix, 126, width / 2430.0);
            for (int frame = 0; frame <= 126; ++frame)
                benchmark::DoNotOptimize (frames->frame (frame));
        }
        state.PauseTiming();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        state.ResumeTiming();
    }
    state.counters["all_threads_cpu_ms"] = 1000.0 * cpuSeconds / (double) state.iterations();
}

/** A turn of the main knob through all 127 frames, one frame per step as a drag draws them, on one core:
    right after the window opened (frames the background has not made yet are made as they are drawn) or
    once the background has made them all. Each step sets the value and paints the knob as the window
    would; the time of each step is what a drag waits for that frame. */
void turnTheKnob (benchmark::State& state, bool framesMade)
{
    const OneCore cores (true);
    ToneDialProcessor processor;
    processor.uiWidth.store (810);
    juce::SharedResourcePointer<qv::FilmStripWorker> worker;
    double worst = 0, total = 0;
    int steps = 0, madeWhenTurned = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = std::make_unique<ToneDialEditor> (processor);
        paintWhole (*editor);
        if (framesMade)
            worker->waitUntilIdle (120000);
        madeWhenTurned += editor->mainKnob.getScaledFrames()->numMade();
        auto& knob = editor->mainKnob;
        juce::Image canvas (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        state.ResumeTiming();

        for (int frame = 0; frame <= 126; ++frame)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            knob.setValue (knob.getMinimum() + (knob.getMaximum() - knob.getMinimum()) * frame / 126.0, juce::sendNotificationSync);
            juce::Graphics g (canvas);
            knob.paintEntireComponent (g, false);
            const auto took = juce::Time::getMillisecondCounterHiRes() - start;
            worst = std::max (worst, took);
            total += took;
            ++steps;
        }

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["mean_frame_ms"] = total / std::max (1, steps);
    state.counters["frames_made_when_turned"] = madeWhenTurned / (double) state.iterations();
}
} // namespace

BENCHMARK_CAPTURE (openWindow, first_810, 810, true)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (openWindow, reopen_810, 810, false)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK_CAPTURE (openWindow, first_972, 972, true)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (openWindow, first_810_all_cores, 810, true, false)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (openWindow, reopen_972, 972, false)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

BENCHMARK_CAPTURE (filmStripFrames, all_four_at_810, 810)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (filmStripFrames, all_four_at_2430, 2430)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (turnTheKnob, right_after_opening, false)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (turnTheKnob, frames_all_made, true)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// JUCE runs for the whole program and stops before its statics go.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
