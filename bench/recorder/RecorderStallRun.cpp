// Takes recorded at the pace of a sound card onto a real file system that is frozen part of the way through, as
// a USB drive waking up or a disk busy with another program holds its writes. Run as root with a folder on a
// file system of its own (a loop-mounted ext4 image, say) and that file system's mount point:
//
//     recorder_stall_run <folder> <mount point>
//
// For each case it prints how much of the take the recorder lost, whether the file lasts as long as the take and
// holds every kept frame where it belongs, and, for a take stopped while the disk is frozen, how long stopping
// held the calling thread the way the editor's stop button does it (and the way a caller that waits for the
// file does), and how long the app's quit waits for a take it keeps. The file system is always thawed again,
// whatever happens.
#include <JuceHeader.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "modules/QV_core/practice/Recorder.h"
#include "modules/QV_core/practice/RecordingManager.h"

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Freezes the file system mounted at a folder while it exists, and thaws it when it ends at the latest.
class Freezer
{
public:
    explicit Freezer (const char* mountPoint) : fd (::open (mountPoint, O_RDONLY | O_DIRECTORY)) {}
    ~Freezer()
    {
        thaw();
        if (fd >= 0)
            ::close (fd);
    }

    bool freeze()
    {
        frozen = fd >= 0 && ::ioctl (fd, FIFREEZE, 0) == 0;
        return frozen;
    }

    void thaw()
    {
        if (frozen && fd >= 0)
            ::ioctl (fd, FITHAW, 0);
        frozen = false;
    }

private:
    int fd = -1;
    bool frozen = false;
};

// A distinct 16-bit value for every frame and channel of a take, so where each frame landed can be checked.
int takeValue (int ch, juce::int64 i) { return (int) ((i * 37 + ch * 10007) % 60000) - 30000; }

Clock::time_point after (Clock::time_point start, double seconds)
{
    return start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
}

// The audio thread, paced as a sound card from start on: one block of the test take when it is due. Returns the
// frames fed.
juce::int64 feedAtSoundCardPace (Recorder& recorder, int channels, double rate, juce::int64 totalFrames, Clock::time_point start)
{
    const int blockSize = 512;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::int64 fed = 0;

    for (; fed < totalFrames; fed += blockSize)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, ((float) takeValue (ch, fed + i) + 0.5f) / 32768.0f);

        std::this_thread::sleep_until (after (start, (double) fed / rate));
        recorder.addSamples (block.getArrayOfReadPointers(), blockSize);
    }

    return fed;
}

struct Case
{
    double rate;
    int channels;
    double takeSeconds, stallStart, stallSeconds;
    bool stopWhileFrozen;
};

void run (const Case& c, const juce::File& folder, const char* mountPoint)
{
    const auto file = folder.getChildFile ("TmpRec.wav");
    Recorder recorder;
    recorder.setSampleRate (c.rate);
    recorder.setNumChannels (c.channels);

    if (const auto started = recorder.startRecording (file); started.failed())
    {
        std::printf ("could not start: %s\n", started.getErrorMessage().toRawUTF8());
        return;
    }

    Freezer freezer (mountPoint);
    const auto totalFrames = (juce::int64) std::llround (c.takeSeconds * c.rate);
    auto frozeOk = true;
    double freezeMs = 0.0; // freezing first syncs the file system: the stall starts once that is done
    double stopHeldMs = -1.0, waitingStopHeldMs = -1.0;
    const auto start = Clock::now();
    const auto at = [start] (double seconds) { return after (start, seconds); };

    // Freezing syncs the file system first, which takes a while: not on the audio thread.
    std::thread control ([&] {
        std::this_thread::sleep_until (at (c.stallStart));
        const auto freezeStart = Clock::now();
        frozeOk = freezer.freeze();
        freezeMs = msSince (freezeStart);
        if (c.stopWhileFrozen)
            return;
        std::this_thread::sleep_until (at (c.stallStart + c.stallSeconds));
        freezer.thaw();
    });

    const auto fed = feedAtSoundCardPace (recorder, c.channels, c.rate, totalFrames, start);
    control.join();

    const auto lostBeforeStop = recorder.getFramesLostSoFar();

    if (c.stopWhileFrozen)
    {
        // As the stop button does: end the take and give the disk 50 ms before the popup opens without it.
        const auto stopStart = Clock::now();
        recorder.stopRecordingInBackground();
        const auto finishedAtOnce = recorder.waitForTakeToFinish (50);
        stopHeldMs = msSince (stopStart);

        // As a caller that waits for the file would be held: until the disk is back.
        std::thread thawer ([&] {
            std::this_thread::sleep_until (at (c.stallStart + c.stallSeconds));
            freezer.thaw();
        });
        const auto waitStart = Clock::now();
        recorder.waitForTakeToFinish (-1);
        waitingStopHeldMs = msSince (waitStart) + stopHeldMs;
        thawer.join();
        std::printf ("  finished within the stop's 50 ms: %s\n", finishedAtOnce ? "yes" : "no");
    }
    else
    {
        recorder.stopRecording();
    }

    const auto lost = recorder.getFramesLostInLastTake();

    // Read back: every frame the take's, but for one silent span of the lost length.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::int64 length = -1, misplaced = 0, gapStart = -1;

    if (reader != nullptr)
    {
        length = reader->lengthInSamples;
        juce::AudioBuffer<float> back (c.channels, (int) length);
        reader->read (&back, 0, (int) length, 0, true, true);

        const auto isTakes = [&] (juce::int64 i) {
            for (int ch = 0; ch < c.channels; ++ch)
                if (back.getSample (ch, (int) i) != (float) takeValue (ch, i) / 32768.0f)
                    return false;
            return true;
        };

        gapStart = 0;
        while (gapStart < length && isTakes (gapStart))
            ++gapStart;

        for (auto i = gapStart; i < length; ++i)
        {
            const auto inGap = i < gapStart + lost;
            auto silent = true;
            for (int ch = 0; ch < c.channels; ++ch)
                silent = silent && back.getSample (ch, (int) i) == 0.0f;
            if (inGap ? ! silent : ! isTakes (i))
                ++misplaced;
        }
    }

    std::printf ("%6.0f Hz %d ch, %4.1f s take, disk frozen %4.1f s from %4.1f s%s: froze %s (in %.0f ms); lost %lld frames (%.3f s, %lld before the stop); "
                 "file %lld of %lld frames; gap at %.3f s; frames out of place %lld\n",
                 c.rate, c.channels, c.takeSeconds, c.stallSeconds, c.stallStart, c.stopWhileFrozen ? " until after the stop" : "",
                 frozeOk ? "yes" : "NO", freezeMs, (long long) lost, (double) lost / c.rate, (long long) lostBeforeStop, (long long) length,
                 (long long) fed, lost > 0 ? (double) gapStart / c.rate : 0.0, (long long) misplaced);

    if (c.stopWhileFrozen)
        std::printf ("  stop held the caller %.1f ms the stop button's way; waiting for the file held it %.1f ms\n", stopHeldMs,
                     waitingStopHeldMs);

    file.deleteFile();
}

// The app quitting during a take, the way its editor keeps the take: the take ends at once, the quit waits
// (with a note on the window) until the recording thread has finished the file, then saves it into the recording
// folder on the same file system and quits. With freezeSeconds > 0 the file system is frozen from just before
// the quit until that long after it. Prints how long the quit waited for the file, for the save, and in all.
void runQuit (double rate, int channels, double takeSeconds, double freezeSeconds, bool ogg, const juce::File& folder,
              const char* mountPoint)
{
    Recorder recorder;
    recorder.setSampleRate (rate);
    recorder.setNumChannels (channels);
    RecordingManager manager (folder.getChildFile ("TmpRec.wav"));
    manager.setup (&recorder);
    const auto takes = folder.getChildFile ("takes");
    manager.readStringSetting = [&takes] (const juce::String&) { return takes.getFullPathName(); };
    manager.readBoolSetting = [ogg] (const juce::String&) { return ogg; };

    if (const auto started = manager.startRecording(); started.failed())
    {
        std::printf ("could not start: %s\n", started.getErrorMessage().toRawUTF8());
        return;
    }

    feedAtSoundCardPace (recorder, channels, rate, (juce::int64) std::llround (takeSeconds * rate), Clock::now());

    Freezer freezer (mountPoint);
    const auto frozen = freezeSeconds > 0.0 && freezer.freeze();

    const auto quitStart = Clock::now();
    std::thread thawer ([&] {
        if (! frozen)
            return;
        std::this_thread::sleep_until (after (quitStart, freezeSeconds));
        freezer.thaw();
    });

    manager.stopRecordingInBackground();
    const auto finishedAtOnce = manager.waitForTakeToFinish (50);
    manager.waitForTakeToFinish (-1);
    const auto fileMs = msSince (quitStart);
    const auto saveStart = Clock::now();
    const auto saved = manager.saveToFile ("riff_at_quit_");
    const auto saveMs = msSince (saveStart);
    const auto quitMs = msSince (quitStart);
    thawer.join();

    const auto disk = frozen ? "frozen " + juce::String (freezeSeconds, 1) + " s" : juce::String ("not frozen");
    std::printf ("quit during a %4.1f s take, %6.0f Hz %d ch, %s, disk %s: file complete after %.1f ms (%s the 50 ms the stop gives it), "
                 "saved in %.1f ms, quit after %.1f ms: %s\n",
                 takeSeconds, rate, channels, ogg ? "Ogg" : "WAV", disk.toRawUTF8(),
                 fileMs, finishedAtOnce ? "within" : "after", saveMs, quitMs,
                 saved.wasOk() ? manager.getLastSavedFile().getFullPathName().toRawUTF8() : saved.getErrorMessage().toRawUTF8());

    takes.deleteRecursively();
    manager.getTemporaryFile().deleteFile();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <folder on the file system to freeze> <its mount point>\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    for (const auto& c : { Case { 48000.0, 2, 5.0, 1.5, 2.0, false }, Case { 48000.0, 2, 8.0, 2.0, 4.0, false },
                           Case { 192000.0, 2, 8.0, 2.0, 4.0, false }, Case { 48000.0, 2, 8.0, 1.0, 5.0, false },
                           Case { 192000.0, 2, 8.0, 1.0, 5.0, false }, Case { 48000.0, 2, 12.0, 2.0, 8.0, false },
                           Case { 48000.0, 2, 3.0, 2.0, 4.0, true } })
        run (c, folder, argv[2]);

    for (const auto freeze : { 0.0, 4.0 })
        for (const auto ogg : { false, true })
            runQuit (48000.0, 2, 30.0, freeze, ogg, folder, argv[2]);

    return 0;
}
