// A player switches the amplifier's sound while playing: "DSP-Quality", the host's offline flag (which
// forces the large models) and "Pedal". No switch may tick: the switched processor stays (nearly) between what
// the old sound alone and the new sound alone would play, and reaches the new sound.
//
// The band. Two more processors run beside the switched one on the same input from the same start, each
// holding one of the two settings for the whole run, so each plays its sound in steady state, its models long
// settled on the live signal. At every output sample and channel the band is [min(a, b), max(a, b)], a and b
// being their outputs at that sample. A model resuming from an old state, a DC step turned into a thump by
// the high-pass filters, or a blend too short for the cabinet's impulse response leaves it far. The 80 ms
// blend itself leaves it by a little at every switch: the amplifier's high-pass and the cabinet after it
// spread the blend's slope over time, so the output is not a sample-by-sample mix of a and b (twice as long a
// blend leaves it by about half as much). Measured over 100 switches at each block size from 32 to 512: by at
// most 0.20 % of the peak for DSP-Quality and the offline flag, 1.54 % for Pedal (whose two sounds differ by up
// to 97 % of the peak, the qualities' by 17 %). And the output stays within 0.1 % of the new sound from 124.6 to
// 131.1 ms after the switch's block on for DSP-Quality and the offline flag, from 147.5 to 151.3 ms for Pedal
// (45 ms warming, 80 ms blend, then the cabinet's low end forgetting the blend). Each limit below sits just
// above what is measured. Departures and differences are in per cent of the largest output of the two steady
// processors.
//
// While a note sounds the offline flag switches as DSP-Quality does: the large model's state would depend on
// the whole note so far, which the small model's session never ran it on. In silence the switch is complete
// before the next note (SoundAfterSilenceTest.cpp).
//
// The input is a steady 120 Hz sine at 48 kHz, so both sounds are periodic and each switch meets them at
// another phase; the switches fall 180 to 212 ms apart on block boundaries, as a host delivers them. Delay and
// reverb are off: their repeats and tail of the old sound rightly go on after a switch, so no band of the two
// sounds alone holds there.
#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"


#include <algorithm>
#include <cstdio>
#include <functional>

using namespace producttest;

namespace
{
constexpr double rate = 48000.0;
// How close to the new sound counts as there.
constexpr double arrivedWithin = 0.001;

struct SwitchKind
{
    const char* name;
    // Puts the processor into one of the two settings the switch goes between.
    std::function<void (ToneDialProcessor&, bool)> choose;
    // Settings the kind needs and that do not change.
    std::function<void (ToneDialProcessor&)> setUp;
    // Whether the two settings sound different at all.
    bool changesTheSound = true;
    // Limits just above what is measured: the largest departure from the band (per cent of the peak), and the
    // latest time after a switch's block from which the output stays within 0.1 % of the new sound (ms).
    double departureLimit = 0.0, arrivalLimitMs = 0.0;
};

const SwitchKind qualityParameter { "DSP-Quality", [] (ToneDialProcessor& p, bool normal) { setParameter (p, "DSP-Quality", normal ? 0.0f : 1.0f); },
                                    [] (ToneDialProcessor&) {}, true, 0.21, 132.0 };
// The offline flag only matters at "Normal": a render always uses the large models.
const SwitchKind offlineFlag { "offline flag", [] (ToneDialProcessor& p, bool offline) { p.setNonRealtime (offline); },
                               [] (ToneDialProcessor& p) { setParameter (p, "DSP-Quality", 0.0f); }, true, 0.21, 132.0 };
const SwitchKind pedal { "Pedal", [] (ToneDialProcessor& p, bool off) { setParameter (p, "Channel", off ? 0.0f : 1.0f); },
                         [] (ToneDialProcessor&) {}, true, 1.6, 153.0 };
// Nothing changes: offline, the large models run whatever the quality says.
const SwitchKind qualityWhileOffline { "DSP-Quality offline", qualityParameter.choose, [] (ToneDialProcessor& p) { p.setNonRealtime (true); },
                                       false };

struct Measured
{
    int switches = 0, switchesLeavingTheBand = 0;
    double largestDeparture = 0.0, medianDeparture = 0.0; // per cent of the peak
    double earliestArrival = 1.0e9, latestArrival = 0.0;  // ms after a switch's block from which the output stays within 0.1 % of the new sound
    double soundsDiffer = 0.0;                            // largest |a - b|, per cent of the peak
    double largestDifferenceFromTheOldSound = 0.0;        // |y - a| over the whole run, per cent of the peak
    long heapCalls = 0;                                   // on the switched processor's audio thread
};

Measured measure (const SwitchKind& kind, int blockSize, int numSwitches)
{
    std::unique_ptr<ToneDialProcessor> processors[3];
    for (auto& p : processors)
    {
        p = makeProcessor (2, 2, rate, blockSize);
        setParameter (*p, "reverbOn", 0.0f);
        setParameter (*p, "Delay-On", 0.0f);
        kind.setUp (*p);
    }
    auto& switched = *processors[0];
    kind.choose (*processors[1], false);
    kind.choose (*processors[2], true);
    kind.choose (switched, false);

    // Every processor settles for half a second before the first switch.
    const int leadIn = (int) (0.5 * rate);
    std::vector<int> switchAt;
    for (int k = 0, at = leadIn; k < numSwitches; ++k)
    {
        switchAt.push_back (at);
        at += (int) ((0.180 + 0.001 * (double) ((k * 11) % 33)) * rate);
    }
    const int total = switchAt.back() + (int) (0.2 * rate);

    std::vector<float> out[3][2];
    for (auto& o : out)
        for (auto& channel : o)
            channel.reserve ((size_t) total + (size_t) blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Measured result;
    size_t nextSwitch = 0;
    bool state = false;

    for (int start = 0; start < total; start += blockSize)
    {
        if (nextSwitch < switchAt.size() && start >= switchAt[nextSwitch])
        {
            switchAt[nextSwitch++] = start; // where the host delivers it
            state = ! state;
            kind.choose (switched, state);
        }

        for (int i = 0; i < 3; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < blockSize; ++n)
                    block.setSample (ch, n, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 120.0 * (start + n) / rate));

            if (i == 0)
            {
                allocations::ScopedCount count;
                processors[i]->processBlock (block, midi);
                result.heapCalls += count.count();
            }
            else
            {
                processors[i]->processBlock (block, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                out[i][ch].insert (out[i][ch].end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);
        }
    }

    double peak = 0.0;
    for (int i = 1; i < 3; ++i)
        for (const auto& channel : out[i])
            for (size_t n = (size_t) leadIn; n < (size_t) total; ++n)
                peak = std::max (peak, (double) std::abs (channel[n]));
    const double closeEnough = arrivedWithin * peak;

    std::vector<double> perSwitch;
    for (size_t k = 0; k < switchAt.size(); ++k)
    {
        const auto from = (size_t) switchAt[k];
        const auto to = k + 1 < switchAt.size() ? (size_t) switchAt[k + 1] : (size_t) total;
        const auto& now = out[k % 2 == 0 ? 2 : 1];
        double departure = 0.0;
        size_t arrived = from;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (size_t n = from; n < to; ++n)
            {
                const double a = out[1][ch][n], b = out[2][ch][n], y = out[0][ch][n];
                departure = std::max ({ departure, std::min (a, b) - y, y - std::max (a, b) });
                result.soundsDiffer = std::max (result.soundsDiffer, std::abs (a - b) / peak * 100.0);
                result.largestDifferenceFromTheOldSound = std::max (result.largestDifferenceFromTheOldSound, std::abs (y - a) / peak * 100.0);
                if (std::abs (y - (double) now[ch][n]) > closeEnough)
                    arrived = std::max (arrived, n + 1);
            }
        }

        perSwitch.push_back (departure / peak * 100.0);
        const double arrival = (double) (arrived - from) / rate * 1000.0;
        result.earliestArrival = std::min (result.earliestArrival, arrival);
        result.latestArrival = std::max (result.latestArrival, arrival);
    }

    result.switches = (int) perSwitch.size();
    result.switchesLeavingTheBand = (int) std::count_if (perSwitch.begin(), perSwitch.end(), [] (double d) { return d > 0.0; });
    result.largestDeparture = *std::max_element (perSwitch.begin(), perSwitch.end());
    std::nth_element (perSwitch.begin(), perSwitch.begin() + (long) perSwitch.size() / 2, perSwitch.end());
    result.medianDeparture = perSwitch[perSwitch.size() / 2];
    return result;
}

struct TableRow
{
    const SwitchKind* kind;
    int blockSize;
};

[[maybe_unused]] void PrintTo (const TableRow& row, std::ostream* os)
{
    *os << row.kind->name << ", blocks of " << row.blockSize;
}
} // namespace

class EngineSwitchBand : public ::testing::TestWithParam<TableRow>
{
};

TEST_P (EngineSwitchBand, AHundredSwitchesStayNearlyBetweenTheOldAndTheNewSound)
{
    const auto& row = GetParam();
    const auto m = measure (*row.kind, row.blockSize, 100);

    std::printf ("%-20s block %3d: %3d of %3d switches leave the band, median %6.3f %%, largest %6.3f %% of the peak; "
                 "within 0.1 %% of the new sound from %5.1f to %5.1f ms after the switch on; the sounds differ by up to %5.1f %%\n",
                 row.kind->name, row.blockSize, m.switchesLeavingTheBand, m.switches, m.medianDeparture, m.largestDeparture,
                 m.earliestArrival, m.latestArrival, m.soundsDiffer);

    if (allocations::available)
        EXPECT_EQ (m.heapCalls, 0);

    if (row.kind->changesTheSound)
    {
        // The sounds differ enough for the band to mean something.
        EXPECT_GT (m.soundsDiffer, 10.0);
        EXPECT_LE (m.largestDeparture, row.kind->departureLimit);
        EXPECT_LE (m.latestArrival, row.kind->arrivalLimitMs);
    }
    else
    {
        // A switch that changes nothing is not heard at all.
        EXPECT_LT (m.largestDifferenceFromTheOldSound, 1.0e-4);
    }
}

INSTANTIATE_TEST_SUITE_P (KindsAndBlockSizes, EngineSwitchBand,
                          ::testing::ValuesIn ([] {
                              std::vector<TableRow> rows;
                              for (const auto* kind : { &qualityParameter, &offlineFlag, &pedal, &qualityWhileOffline })
                                  for (const int blockSize : { 32, 64, 256, 512 })
                                      rows.push_back ({ kind, blockSize });
                              return rows;
                          }()),
                          [] (const auto& info) {
                              auto name = juce::String (info.param.kind->name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
                              return (name + "_block" + juce::String (info.param.blockSize)).toStdString();
                          });
