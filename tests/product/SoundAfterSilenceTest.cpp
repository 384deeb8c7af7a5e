// What a note after silence sounds like when the sound was changed meanwhile. Behind the amplifier's closed gate
// a change of "Pedal" or "DSP-Quality", and the host's offline flag (a render always runs the large models), is
// made before the next note: that note is the new sound from its first sample, the sound a processor holding
// the new setting all along plays there. So a session that played at "Normal" and is then rendered offline
// renders what the same session at "High" renders, sample for sample.
//
// Each case runs two processors on the same input from the same start: one switched, one holding the new
// setting throughout (the reference). The input is plucked notes with digital silence between them, delay and
// reverb off (their repeats and tail of the old sound rightly go on). The bound is -90 dB of the reference's
// peak, at every sample from the first note after the switch on.
#include "PlayThrough.h"
#include "ProcessorTestHelpers.h"

#include <cstdio>
#include <functional>

using namespace producttest;

namespace
{
constexpr double boundDb = -90.0;

// Plucked chords, 0.5 s apart, from sample `from` for `count` samples of a buffer of silence.
void addPlucks (std::vector<float>& x, double rate, int from, int count)
{
    const double fundamentals[] = { 82.41, 110.0, 196.0 };
    for (int i = 0; i < count && from + i < (int) x.size(); ++i)
    {
        const double t = (double) i / rate, sinceLast = std::fmod (t, 0.5);
        double sample = 0.0;
        for (const double f : fundamentals)
            for (int harmonic = 1; harmonic <= 5; ++harmonic)
                sample += std::sin (juce::MathConstants<double>::twoPi * f * harmonic * t) / (harmonic * 3.0);
        x[(size_t) (from + i)] = (float) (0.3 * sample * std::exp (-sinceLast * 5.0) * std::min (1.0, sinceLast * rate / 32.0));
    }
}

std::unique_ptr<ToneDialProcessor> dryProcessor (double rate, int blockSize)
{
    auto p = makeProcessor (2, 2, rate, blockSize);
    setParameter (*p, "reverbOn", 0.0f);
    setParameter (*p, "Delay-On", 0.0f);
    return p;
}

struct Comparison
{
    double differenceDb;    // largest |switched - reference| from `from` on, in dB of the reference's peak there
    double firstNoteDb;     // the same over the first 150 ms from `from`
    double oldSoundDb;      // how far a processor that kept the old setting is from the reference there
};

double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-15)); }

Comparison compare (const Played& switched, const Played& reference, const Played& old, size_t from, double rate)
{
    double peak = 0.0, largest = 0.0, first = 0.0, fromOld = 0.0;
    const auto firstEnd = from + (size_t) (0.150 * rate);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t n = from; n < reference.out[ch].size(); ++n)
        {
            const double r = reference.out[ch][n], d = std::abs (switched.out[ch][n] - r);
            peak = std::max (peak, std::abs (r));
            largest = std::max (largest, d);
            if (n < firstEnd)
                first = std::max (first, d);
            fromOld = std::max (fromOld, std::abs (old.out[ch][n] - r));
        }
    return { toDb (largest / peak), toDb (first / peak), toDb (fromOld / peak) };
}

//==============================================================================
struct Setting
{
    const char* name;
    // Puts a processor into the old (false) or new (true) setting.
    std::function<void (ToneDialProcessor&, bool)> choose;
};

const Setting pedalOn { "Pedal on", [] (ToneDialProcessor& p, bool on) { setParameter (p, "Channel", on ? 1.0f : 0.0f); } };
const Setting pedalOff { "Pedal off", [] (ToneDialProcessor& p, bool off) { setParameter (p, "Channel", off ? 0.0f : 1.0f); } };
const Setting toHigh { "DSP-Quality High", [] (ToneDialProcessor& p, bool high) { setParameter (p, "DSP-Quality", high ? 1.0f : 0.0f); } };
const Setting toNormal { "DSP-Quality Normal", [] (ToneDialProcessor& p, bool normal) { setParameter (p, "DSP-Quality", normal ? 0.0f : 1.0f); } };
const Setting pedalAndQuality { "Pedal and DSP-Quality", [] (ToneDialProcessor& p, bool now) {
                                   setParameter (p, "Channel", now ? 1.0f : 0.0f);
                                   setParameter (p, "DSP-Quality", now ? 0.0f : 1.0f);
                               } };

struct SwitchRow
{
    const Setting* setting;
    double rate;
    int blockSize;
};

[[maybe_unused]] void PrintTo (const SwitchRow& row, std::ostream* os)
{
    *os << row.setting->name << ", " << row.rate << " Hz, blocks of " << row.blockSize;
}
} // namespace

class SwitchInSilence : public ::testing::TestWithParam<SwitchRow>
{
};

// Notes for a second, 0.6 s of silence (the gate closes within about 0.1 s), then notes again. The switch comes
// 200 ms before the note, 5 ms before (less than a model needs to come to rest) or with the note's own block.
TEST_P (SwitchInSilence, TheNextNoteIsTheNewSoundFromItsFirstSample)
{
    const auto& row = GetParam();
    const int noteAgain = (int) (1.6 * row.rate) / row.blockSize * row.blockSize;
    std::vector<float> input ((size_t) (noteAgain + (int) (1.2 * row.rate)), 0.0f);
    addPlucks (input, row.rate, 0, (int) row.rate);
    addPlucks (input, row.rate, noteAgain, (int) (1.2 * row.rate));

    auto reference = dryProcessor (row.rate, row.blockSize), kept = dryProcessor (row.rate, row.blockSize);
    row.setting->choose (*reference, true);
    row.setting->choose (*kept, false);
    const auto r = play (*reference, input, row.blockSize, [] (int) {});
    const auto old = play (*kept, input, row.blockSize, [] (int) {});

    for (const double before : { 0.2, 0.005, 0.0 })
    {
        SCOPED_TRACE (before);
        auto switched = dryProcessor (row.rate, row.blockSize);
        row.setting->choose (*switched, false);
        const int switchAt = noteAgain - (int) (before * row.rate);
        bool done = false;
        const auto y = play (*switched, input, row.blockSize, [&] (int start) {
            if (! done && start >= switchAt)
            {
                row.setting->choose (*switched, true);
                done = true;
            }
        });

        const auto c = compare (y, r, old, (size_t) noteAgain, row.rate);
        std::printf ("%-22s %6.0f Hz block %3d, switch %3.0f ms before the note: from the new sound %7.1f dB "
                     "(first 150 ms %7.1f dB); the old sound is %5.1f dB from it\n",
                     row.setting->name, row.rate, row.blockSize, before * 1000.0, c.differenceDb, c.firstNoteDb, c.oldSoundDb);

        EXPECT_GT (c.oldSoundDb, -20.0); // the two sounds differ, or the comparison proves nothing
        EXPECT_LT (c.differenceDb, boundDb);
        if (allocations::available)
            EXPECT_EQ (y.heapCalls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (SettingsRatesAndBlocks, SwitchInSilence,
                          ::testing::Values (SwitchRow { &pedalOn, 48000.0, 256 }, SwitchRow { &pedalOff, 44100.0, 32 },
                                             SwitchRow { &toHigh, 48000.0, 512 }, SwitchRow { &toNormal, 96000.0, 64 },
                                             SwitchRow { &pedalAndQuality, 48000.0, 128 }),
                          [] (const auto& info) {
                              auto name = juce::String (info.param.setting->name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
                              return (name + "_" + juce::String ((int) info.param.rate) + "_block" + juce::String (info.param.blockSize)).toStdString();
                          });

//==============================================================================
namespace
{
struct RenderRow
{
    const char* name;
    double rate;
    int blockSize;
    // Seconds from the start (on the block boundary at or before): where the host turns to offline processing,
    // and where the notes start again.
    double offlineAt, notesAgainAt;
};

[[maybe_unused]] void PrintTo (const RenderRow& row, std::ostream* os)
{
    *os << row.name << ", " << row.rate << " Hz, blocks of " << row.blockSize;
}
} // namespace

class OfflineRender : public ::testing::TestWithParam<RenderRow>
{
};

// A session at "Normal" that played in real time (a second of notes, then silence) and a session at "High" that
// played the same; then the host renders offline, changing nothing but the process mode, in silence or with the
// first block of the next note. From the render's first sample the two are one sound. (Where a render starts
// while a note still sounds, the large model's state there would depend on the whole note, which the Normal
// session never ran it on: that switch blends as any switch while playing does, EngineSwitchTest.cpp, and the
// first note after a silence is the same whatever came before it, AmpSilence in the amplifier's tests.)
TEST_P (OfflineRender, IsTheHighSoundFromItsFirstSample)
{
    const auto& row = GetParam();
    const auto onBlock = [&] (double seconds) { return (int) (seconds * row.rate) / row.blockSize * row.blockSize; };
    const int offlineAt = onBlock (row.offlineAt), notesAgain = onBlock (row.notesAgainAt);
    std::vector<float> input ((size_t) (notesAgain + (int) (1.5 * row.rate)), 0.0f);
    addPlucks (input, row.rate, 0, (int) row.rate);
    addPlucks (input, row.rate, notesAgain, (int) (1.5 * row.rate));

    auto normal = dryProcessor (row.rate, row.blockSize), high = dryProcessor (row.rate, row.blockSize),
         stayedNormal = dryProcessor (row.rate, row.blockSize);
    setParameter (*normal, "DSP-Quality", 0.0f);
    setParameter (*stayedNormal, "DSP-Quality", 0.0f);
    setParameter (*high, "DSP-Quality", 1.0f);

    // As the VST3 wrapper does: the flag is set from each process call's mode, just before the block.
    const auto offlineFrom = [&] (ToneDialProcessor& p) { return [&p, offlineAt] (int start) { p.setNonRealtime (start >= offlineAt); }; };
    const auto y = play (*normal, input, row.blockSize, offlineFrom (*normal));
    const auto r = play (*high, input, row.blockSize, offlineFrom (*high));
    const auto old = play (*stayedNormal, input, row.blockSize, [] (int) {});

    const auto fromRender = compare (y, r, old, (size_t) offlineAt, row.rate);
    const auto fromNotes = compare (y, r, old, (size_t) notesAgain, row.rate);
    std::printf ("%-28s %6.0f Hz block %3d: from the High render %7.1f dB from its first sample, %7.1f dB over the first "
                 "note's 150 ms; Normal is %5.1f dB from it\n",
                 row.name, row.rate, row.blockSize, fromRender.differenceDb, fromNotes.firstNoteDb, fromNotes.oldSoundDb);

    EXPECT_GT (fromNotes.oldSoundDb, -20.0);
    EXPECT_LT (fromRender.differenceDb, boundDb);
    if (allocations::available)
        EXPECT_EQ (y.heapCalls, 0);
}

INSTANTIATE_TEST_SUITE_P (
    WhereTheRenderStarts, OfflineRender,
    ::testing::Values (RenderRow { "in silence", 48000.0, 256, 1.5, 1.8 }, RenderRow { "in silence", 44100.0, 64, 1.5, 1.8 },
                       RenderRow { "in silence", 96000.0, 512, 1.5, 1.8 },
                       RenderRow { "on the first note's sample", 48000.0, 128, 1.8, 1.8 },
                       RenderRow { "on the first note's sample", 44100.0, 32, 1.8, 1.8 }),
    [] (const auto& info) {
        auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        return (name + "_" + juce::String ((int) info.param.rate) + "_block" + juce::String (info.param.blockSize)).toStdString();
    });
