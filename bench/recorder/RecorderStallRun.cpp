// Takes recorded at the pace of a sound card onto a real file system that is frozen part of the way through, as
// a USB drive waking up or a disk busy with another program holds its writes. Run as root with a folder on a
// file system of its own (a loop-mounted ext4 image, say) and that file system's mount point:
//
//     recorder_stall_run <folder> <mount point>
//
// For each case it prints how much of the take the recorder lost, whether the file lasts as long as the take and
// holds every kept frame where it belongs, and, for a take stopped while the disk is frozen, how long stopping
// held the calling thread the way the editor's stop button does it (and the way a caller that waits for the
// file does). The file system is always thawed again, whatever happens.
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
    const int blockSize = 512;
    const auto totalFrames = (juce::int64) std::llround (c.takeSeconds * c.rate);
    auto frozeOk = true;
    double freezeMs = 0.0; // freezing first syncs the file system: the stall starts once that is done
    double stopHeldMs = -1.0, waitingStopHeldMs = -1.0;
    const auto start = Clock::now();
    const auto at = [start] (double seconds) { return start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds)); };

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

    // The audio thread, paced as a sound card: one block when it is due.
    juce::AudioBuffer<float> block (c.channels, blockSize);
    juce::int64 fed = 0;

    for (; fed < totalFrames; fed += blockSize)
    {
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, ((float) takeValue (ch, fed + i) + 0.5f) / 32768.0f);

        std::this_thread::sleep_until (at ((double) fed / c.rate));
        recorder.addSamples (block.getArrayOfReadPointers(), blockSize);
    }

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

    return 0;
}
