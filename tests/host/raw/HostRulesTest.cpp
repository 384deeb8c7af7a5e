// Hosts that break the VST3 rules, through the bare SDK interfaces: audio before any setup, sample rates no
// audio interface has, blocks of a negative length, maxima no host block comes near, NaN and infinite samples
// while the host bypasses the plug-in, blocks longer than the maximum the host announced (or with none
// announced), which the wrapper cuts into pieces, and blocks longer than any host passes, which it refuses.
#include "AllocationCounter.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

using namespace Steinberg;

namespace
{
constexpr double goodRate = 48000.0;
constexpr int goodBlock = 256;
using rawhost::hostBypassId;

float tone (long sampleIndex)
{
    return (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * (double) sampleIndex / goodRate)
                    + 0.1 * std::sin (2.0 * M_PI * 392.0 * (double) sampleIndex / goodRate));
}

// Two input and two output channels of one block, the outputs in memory of their own.
struct StereoBlock
{
    explicit StereoBlock (int numSamples)
        : in (2, std::vector<float> ((size_t) numSamples)), out (2, std::vector<float> ((size_t) numSamples)),
          ins { in[0].data(), in[1].data() }, outs { out[0].data(), out[1].data() }, n (numSamples)
    {
    }

    void fillTone (long start)
    {
        for (int i = 0; i < n; ++i)
            in[0][(size_t) i] = in[1][(size_t) i] = tone (start + i);
        for (auto& channel : out)
            std::fill (channel.begin(), channel.end(), 0.5f); // stale data a silent plug-in must overwrite
    }

    tresult processIn (rawhost::Plugin& plugin, const rawhost::ProcessExtras& extras = {})
    {
        return plugin.process (ins, 2, outs, 2, n, extras);
    }

    float peak() const
    {
        float result = 0.0f;
        for (const auto& channel : out)
            for (const auto s : channel)
                result = std::max (result, std::isfinite (s) ? std::abs (s) : std::numeric_limits<float>::infinity());
        return result;
    }

    long countNonFinite() const
    {
        long result = 0;
        for (const auto& channel : out)
            result += std::count_if (channel.begin(), channel.end(), [] (float s) { return ! std::isfinite (s); });
        return result;
    }

    std::vector<std::vector<float>> in, out;
    float* ins[2];
    float* outs[2];
    int n;
};

// Plays the tone for a while at the good rate; the peak of the last blocks.
float peakOfTone (rawhost::Plugin& plugin)
{
    StereoBlock block (goodBlock);
    float peak = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        block.fillTone ((long) b * goodBlock);
        EXPECT_EQ (block.processIn (plugin), kResultOk);
        if (b >= 40)
            peak = std::max (peak, block.peak());
    }
    return peak;
}

std::unique_ptr<rawhost::Plugin> newProduct()
{
    auto plugin = std::make_unique<rawhost::Plugin> (rawhost::productBundle().createComponent());
    return plugin->isValid() ? std::move (plugin) : nullptr;
}

//==============================================================================
enum class Stage
{
    created,     // process called on a component that was only created, initialised and had its buses activated
    setUpOnly,   // setupProcessing called, but never setActive
    deactivated, // played, then deactivated
};

struct BeforeSetupCase
{
    const char* name;
    Stage stage;
    bool hostBypass;
};

std::ostream& operator<< (std::ostream& stream, const BeforeSetupCase& c)
{
    return stream << c.name;
}

const BeforeSetupCase beforeSetupCases[] = {
    { "Created", Stage::created, false },
    { "CreatedAndBypassed", Stage::created, true },
    { "SetUpOnly", Stage::setUpOnly, false },
    { "SetUpOnlyAndBypassed", Stage::setUpOnly, true },
    { "Deactivated", Stage::deactivated, false },
    { "DeactivatedAndBypassed", Stage::deactivated, true },
};

class ProcessBeforeSetup : public testing::TestWithParam<BeforeSetupCase>
{
};
} // namespace

// A host that calls process before the plug-in is set up and active gets silence for every block size, the
// prepared maximum's default included, and the plug-in touches the heap for none of them.
TEST_P (ProcessBeforeSetup, IsSilentForEveryBlockSizeAndAllocatesNothing)
{
    const auto& c = GetParam();
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    auto plugin = newProduct();
    ASSERT_NE (plugin, nullptr);

    if (c.stage == Stage::created)
    {
        ASSERT_TRUE (plugin->activateBuses());
    }

    if (c.stage == Stage::setUpOnly)
    {
        ASSERT_TRUE (plugin->setUp (goodRate, goodBlock));
    }

    if (c.stage == Stage::deactivated)
    {
        ASSERT_TRUE (plugin->start (goodRate, goodBlock));
        EXPECT_GT (peakOfTone (*plugin), 0.01f) << "the plug-in does not sound while active";
        plugin->stop();
    }

    if (c.hostBypass)
        EXPECT_EQ (plugin->setHostBypass (true), kResultOk);

    long position = 0;
    for (const int n : { 1, 2, 64, 127, 128, 129, 256, 1000, 1024, 1025, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (n));
        StereoBlock block (n);

        for (int repeat = 0; repeat < 3; ++repeat)
        {
            block.fillTone (position);
            position += n;

            long heapCalls = 0;
            tresult result = kResultFalse;
            {
                allocations::ScopedCount count;
                result = block.processIn (*plugin);
                heapCalls = count.count();
            }

            ASSERT_EQ (result, kResultOk);
            EXPECT_EQ (block.peak(), 0.0f);
            if (allocations::available)
            {
                EXPECT_EQ (heapCalls, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HostRules, ProcessBeforeSetup, testing::ValuesIn (beforeSetupCases),
                          [] (const testing::TestParamInfo<BeforeSetupCase>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct RateCase
{
    const char* name;
    double rate;
    bool playedBefore; // prepared and played at a good rate before the host sets this one
};

std::ostream& operator<< (std::ostream& stream, const RateCase& c)
{
    return stream << c.name;
}

const RateCase rateCases[] = {
    { "Zero", 0.0, false },
    { "OneHertz", 1.0, false },
    { "HundredHertz", 100.0, false },
    { "FourKilohertz", 4000.0, false },
    { "JustBelowEightKilohertz", 7999.0, false },
    { "JustAbove768Kilohertz", 768001.0, false },
    { "TerraHertz", 1.0e12, false },
    { "NaN", std::numeric_limits<double>::quiet_NaN(), false },
    { "Infinite", std::numeric_limits<double>::infinity(), false },
    { "MinusInfinite", -std::numeric_limits<double>::infinity(), false },
    { "Negative", -48000.0, false },
    { "ZeroAfterPlaying", 0.0, true },
    { "NaNAfterPlaying", std::numeric_limits<double>::quiet_NaN(), true },
    { "TerraHertzAfterPlaying", 1.0e12, true },
};

class UnusableSampleRate : public testing::TestWithParam<RateCase>
{
};
} // namespace

// A rate outside 8 kHz to 768 kHz is refused when the host activates the plug-in: activation returns at once,
// the state is as it was, every block is silent without touching the heap, and the next usable rate the host
// sets up plays normally.
TEST_P (UnusableSampleRate, IsRefusedWithSilenceUntilAUsableRateArrives)
{
    const auto& c = GetParam();
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    auto plugin = newProduct();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setArrangement (2, 2));

    if (c.playedBefore)
    {
        ASSERT_TRUE (plugin->start (goodRate, goodBlock));
        EXPECT_GT (peakOfTone (*plugin), 0.01f) << "the plug-in does not sound at " << goodRate << " Hz";
        plugin->stop();
    }

    const auto stateBefore = plugin->state();
    ASSERT_FALSE (stateBefore.empty());

    const auto activationStart = std::chrono::steady_clock::now();
    ASSERT_TRUE (plugin->start (c.rate, goodBlock));
    const std::chrono::duration<double, std::milli> activation = std::chrono::steady_clock::now() - activationStart;
    RecordProperty ("activationMilliseconds", std::to_string (activation.count()));

    EXPECT_EQ (plugin->state(), stateBefore) << "the refusal changed the state";

    StereoBlock block (goodBlock);
    for (int b = 0; b < 20; ++b)
    {
        block.fillTone ((long) b * goodBlock);
        long heapCalls = 0;
        tresult result = kResultFalse;
        {
            allocations::ScopedCount count;
            result = block.processIn (*plugin);
            heapCalls = count.count();
        }
        ASSERT_EQ (result, kResultOk);
        ASSERT_EQ (block.peak(), 0.0f) << "block " << b << " at the refused rate sounds";
        if (allocations::available)
        {
            EXPECT_EQ (heapCalls, 0) << "block " << b;
        }
    }

    plugin->stop();
    ASSERT_TRUE (plugin->start (goodRate, goodBlock));
    const auto peak = peakOfTone (*plugin);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f) << "silent after the host set up " << goodRate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (HostRules, UnusableSampleRate, testing::ValuesIn (rateCases),
                          [] (const testing::TestParamInfo<RateCase>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
constexpr int largestPreparedBlock = 65536;

struct HugeMaximum
{
    const char* name;
    int announced;
};

std::ostream& operator<< (std::ostream& stream, const HugeMaximum& c)
{
    return stream << c.name;
}

const HugeMaximum hugeMaxima[] = {
    { "FourMillionSamples", 4194304 },
    { "IntMax", std::numeric_limits<int32>::max() },
};

class HugeAnnouncedMaximum : public testing::TestWithParam<HugeMaximum>
{
};

// Bytes the heap is asked for, on every thread, while the plug-in is set up and activated for a maximum.
long long bytesToStart (int announced)
{
    auto plugin = newProduct();
    EXPECT_NE (plugin, nullptr);
    if (plugin == nullptr || ! plugin->setArrangement (2, 2))
        return -1;

    allocations::ScopedBytes bytes;
    EXPECT_TRUE (plugin->start (goodRate, announced));
    return bytes.bytes();
}
} // namespace

// A maximum far beyond any block a host passes in one call (4,194,304 samples once took 2 GB and 17 s to
// activate; INT_MAX could not be allocated at all) is met as the largest prepared block: activation asks the
// heap for no more than it does for that block, and the plug-in plays.
TEST_P (HugeAnnouncedMaximum, IsPreparedAsTheLargestBlock)
{
    const auto& c = GetParam();
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();

    if (allocations::available)
    {
        const auto forLargestBlock = bytesToStart (largestPreparedBlock);
        const auto forHugeMaximum = bytesToStart (c.announced);
        RecordProperty ("bytesForLargestBlock", std::to_string (forLargestBlock));
        RecordProperty ("bytesForHugeMaximum", std::to_string (forHugeMaximum));
        ASSERT_GT (forLargestBlock, 0);
        // The same work, give or take what the message thread does meanwhile.
        EXPECT_LT (forHugeMaximum, forLargestBlock + forLargestBlock / 4) << "for the largest block: " << forLargestBlock << " bytes";
    }

    auto plugin = newProduct();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setArrangement (2, 2));
    ASSERT_TRUE (plugin->start (goodRate, c.announced));
    const auto peak = peakOfTone (*plugin);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (HostRules, HugeAnnouncedMaximum, testing::ValuesIn (hugeMaxima),
                          [] (const testing::TestParamInfo<HugeMaximum>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct BadInput
{
    const char* name;
    void (*fill) (StereoBlock&, long start);
};

std::ostream& operator<< (std::ostream& stream, const BadInput& c)
{
    return stream << c.name;
}

void fillWith (StereoBlock& block, float value)
{
    for (auto& channel : block.in)
        std::fill (channel.begin(), channel.end(), value);
}

const BadInput badInputs[] = {
    { "AllNaN", [] (StereoBlock& b, long) { fillWith (b, std::numeric_limits<float>::quiet_NaN()); } },
    { "AllInfinite", [] (StereoBlock& b, long) { fillWith (b, std::numeric_limits<float>::infinity()); } },
    { "AllMinusInfinite", [] (StereoBlock& b, long) { fillWith (b, -std::numeric_limits<float>::infinity()); } },
    { "OneNaNInATone",
      [] (StereoBlock& b, long start)
      {
          b.fillTone (start);
          b.in[0][17] = std::numeric_limits<float>::quiet_NaN();
      } },
    { "InfiniteOnTheRightOnly",
      [] (StereoBlock& b, long start)
      {
          b.fillTone (start);
          std::fill (b.in[1].begin(), b.in[1].end(), std::numeric_limits<float>::infinity());
      } },
};

class HostBypass : public testing::TestWithParam<BadInput>
{
};
} // namespace

// While the host bypasses the plug-in, its output is the input delayed by the reported latency; NaN and
// infinite input samples count as silence there as on every other path, so none reaches the output, none is
// left in the latency line, and the plug-in plays on when the bypass ends.
TEST_P (HostBypass, CountsNonFiniteInputAsSilence)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    auto plugin = newProduct();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setArrangement (2, 2));
    ASSERT_TRUE (plugin->start (goodRate, goodBlock));
    const auto latency = (int) plugin->processor->getLatencySamples();
    ASSERT_GT (latency, 0);
    ASSERT_LT (latency, goodBlock);

    EXPECT_EQ (plugin->setHostBypass (true), kResultOk);

    // The bypass is on: the tone comes out delayed by the latency, sample for sample.
    StereoBlock block (goodBlock);
    long position = 0;
    for (int b = 0; b < 2; ++b, position += goodBlock)
    {
        block.fillTone (position);
        ASSERT_EQ (block.processIn (*plugin), kResultOk);
    }
    for (int i = latency; i < goodBlock; ++i)
        ASSERT_EQ (block.out[0][(size_t) i], block.in[0][(size_t) (i - latency)]) << "the host's bypass is not on";

    long nonFinite = 0, total = 0;
    for (int b = 0; b < 40; ++b, position += goodBlock)
    {
        GetParam().fill (block, position);
        ASSERT_EQ (block.processIn (*plugin), kResultOk);
        nonFinite += block.countNonFinite();
        total += 2 * goodBlock;
    }
    EXPECT_EQ (nonFinite, 0) << "of " << total << " samples";

    // The line holds no non-finite sample: after it has passed, the tone comes out delayed, exactly.
    for (int b = 0; b < 2; ++b, position += goodBlock)
    {
        block.fillTone (position);
        ASSERT_EQ (block.processIn (*plugin), kResultOk);
        EXPECT_EQ (block.countNonFinite(), 0);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < goodBlock; ++i)
            ASSERT_EQ (block.out[(size_t) ch][(size_t) i], block.in[(size_t) ch][(size_t) (i - latency)]) << "channel " << ch;

    EXPECT_EQ (plugin->setHostBypass (false), kResultOk);
    const auto peak = peakOfTone (*plugin);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f) << "silent after the bypass ended";
}

INSTANTIATE_TEST_SUITE_P (HostRules, HostBypass, testing::ValuesIn (badInputs),
                          [] (const testing::TestParamInfo<BadInput>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct PieceCase
{
    const char* name;
    int announced;               // the host's maxSamplesPerBlock
    int expectedPiece;           // the pieces the wrapper cuts a longer block into
    int hostBlock;               // the samples of the one process call
    std::vector<int> events;     // note-on offsets within the host's block
    bool withContext;            // whether the call carries a process context
    double startPpq, barStartPpq; // the musical position of the block's first sample and its bar's start
};

std::ostream& operator<< (std::ostream& stream, const PieceCase& c)
{
    return stream << c.name;
}

const PieceCase pieceCases[] = {
    { "NoLongerThanTheMaximum", 256, 256, 256, { 0, 100, 255 }, true, 20.5, 20.0 },
    { "OneSampleOver", 256, 256, 257, { 0, 255, 256 }, true, 20.5, 20.0 },
    { "FourPieces", 256, 256, 1000, { 0, 1, 255, 256, 257, 511, 512, 700, 999 }, true, 20.5, 20.0 },
    { "EventsInTheLastPieceOnly", 100, 100, 1000, { 950, 951, 999 }, true, 7.0, 4.0 },
    { "NoMaximumAnnounced", 0, 1024, 3000, { 0, 1023, 1024, 2047, 2048, 2999 }, true, 19.97, 16.0 },
    { "NegativeMaximum", -1, 1024, 2500, { 5, 1500 }, true, 19.97, 16.0 },
    { "NoProcessContext", 256, 256, 1000, { 10, 600 }, false, 0.0, 0.0 },
    // A maximum beyond any block a host passes is prepared as the largest block, and cut by that.
    { "FourMillionMaximum", 4194304, 65536, 2 * 65536 + 100, { 0, 65535, 65536, 131071, 131072, 131171 }, true, 19.97, 16.0 },
    { "IntMaxMaximum", std::numeric_limits<int32>::max(), 65536, 65537, { 1, 65536 }, true, 19.97, 16.0 },
};

struct ProbeCall
{
    int numSamples = 0;
    long long timeInSamples = 0;
    std::string ppq, lastBarStart, hostTime;
    std::vector<std::pair<int, int>> events; // offset, note
};

std::vector<ProbeCall> parseProbeState (const std::string& text)
{
    std::vector<ProbeCall> calls;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
    {
        // The wrapper appends data of its own after the plug-in's state.
        if (line.empty() || ! std::isdigit ((unsigned char) line[0]) || line.find (" |") == std::string::npos)
            continue;

        std::istringstream fields (line);
        ProbeCall call;
        std::string bar;
        fields >> call.numSamples >> call.timeInSamples >> call.ppq >> call.lastBarStart >> call.hostTime >> bar;
        for (std::string event; fields >> event;)
        {
            const auto colon = event.find (':');
            call.events.emplace_back (std::stoi (event.substr (0, colon)), std::stoi (event.substr (colon + 1)));
        }
        calls.push_back (call);
    }
    return calls;
}

Vst::Event noteOnAt (int offset, int pitch)
{
    Vst::Event e {};
    e.busIndex = 0;
    e.sampleOffset = offset;
    e.type = Vst::Event::kNoteOnEvent;
    e.noteOn.channel = 0;
    e.noteOn.pitch = (int16) pitch;
    e.noteOn.velocity = 0.8f;
    e.noteOn.length = 0;
    e.noteOn.noteId = -1;
    return e;
}

class WrapperPieces : public testing::TestWithParam<PieceCase>
{
};
} // namespace

// The wrapper cuts a block longer than what it prepared for into pieces. Each piece reaches the plug-in with its
// own audio, with the MIDI events that fall into it at offsets within it, and with the transport where its first
// sample lies; the events come back to the host where they were in the whole block.
TEST_P (WrapperPieces, EachPieceGetsItsOwnEventsAndTransportPosition)
{
    const auto& c = GetParam();
    ASSERT_TRUE (rawhost::probeBundle().isLoaded()) << rawhost::probeBundle().error();
    rawhost::Plugin probe (rawhost::probeBundle().createComponent());
    ASSERT_TRUE (probe.isValid());
    ASSERT_TRUE (probe.setArrangement (2, 2));
    ASSERT_TRUE (probe.start (goodRate, c.announced));
    probe.state(); // forgets anything noted before

    constexpr double tempo = 120.0;
    constexpr long long startSample = 480017;
    constexpr long long startSystemTime = 1000000000000LL;

    Vst::ProcessContext context {};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid
                  | Vst::ProcessContext::kBarPositionValid | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kSystemTimeValid
                  | Vst::ProcessContext::kContTimeValid;
    context.sampleRate = goodRate;
    context.projectTimeSamples = startSample;
    context.continousTimeSamples = startSample;
    context.systemTime = startSystemTime;
    context.projectTimeMusic = c.startPpq;
    context.barPositionMusic = c.barStartPpq;
    context.tempo = tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    rawhost::EventList inputEvents, outputEvents;
    for (size_t e = 0; e < c.events.size(); ++e)
        inputEvents.events.push_back (noteOnAt (c.events[e], 40 + (int) e));

    // Each input sample carries its own index, the output memory a guard behind the block.
    constexpr int guardLength = 32;
    constexpr float guardValue = -7.0f;
    std::vector<std::vector<float>> in (2, std::vector<float> ((size_t) (c.hostBlock + guardLength), guardValue));
    auto out = in;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.hostBlock; ++i)
            in[(size_t) ch][(size_t) i] = (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f);
    float* ins[] = { in[0].data(), in[1].data() };
    float* outs[] = { out[0].data(), out[1].data() };

    rawhost::ProcessExtras extras;
    extras.context = c.withContext ? &context : nullptr;
    extras.inputEvents = &inputEvents;
    extras.outputEvents = &outputEvents;
    ASSERT_EQ (probe.process (ins, 2, outs, 2, c.hostBlock, extras), kResultOk);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < c.hostBlock; ++i)
            ASSERT_EQ (out[(size_t) ch][(size_t) i], in[(size_t) ch][(size_t) i]) << "channel " << ch << ", sample " << i;
        ASSERT_TRUE (std::all_of (out[(size_t) ch].begin() + c.hostBlock, out[(size_t) ch].end(), [] (float s) { return s == guardValue; }))
            << "written past the host's buffer";
    }

    const auto calls = parseProbeState (probe.state());
    const auto expectedCalls = (c.hostBlock + c.expectedPiece - 1) / c.expectedPiece;
    ASSERT_EQ ((int) calls.size(), expectedCalls);

    for (int k = 0; k < expectedCalls; ++k)
    {
        SCOPED_TRACE ("piece " + std::to_string (k));
        const auto& call = calls[(size_t) k];
        const auto offset = k * c.expectedPiece;
        EXPECT_EQ (call.numSamples, std::min (c.expectedPiece, c.hostBlock - offset));

        std::vector<std::pair<int, int>> expectedEvents;
        for (size_t e = 0; e < c.events.size(); ++e)
            if (c.events[e] >= offset && c.events[e] < offset + call.numSamples)
                expectedEvents.emplace_back (c.events[e] - offset, 40 + (int) e);
        EXPECT_EQ (call.events, expectedEvents);

        if (! c.withContext)
        {
            // Without a context the block starts at 0 and knows no musical position.
            EXPECT_EQ (call.timeInSamples, offset);
            EXPECT_EQ (call.ppq, "-");
            EXPECT_EQ (call.hostTime, "-");
            continue;
        }

        const auto seconds = offset / goodRate;
        const auto ppq = c.startPpq + seconds * tempo / 60.0;
        const auto barStart = c.barStartPpq + 4.0 * std::floor ((ppq - c.barStartPpq) / 4.0);
        EXPECT_EQ (call.timeInSamples, startSample + offset);
        EXPECT_NEAR (std::stod (call.ppq), ppq, 1.0e-8);
        EXPECT_NEAR (std::stod (call.lastBarStart), barStart, 1.0e-8);
        EXPECT_NEAR (std::stod (call.hostTime), (double) startSystemTime + seconds * 1.0e9, 1.0);
    }

    // The events the plug-in passed on are back at their places in the host's block.
    std::vector<int> returned;
    for (const auto& e : outputEvents.events)
        returned.push_back (e.sampleOffset);
    EXPECT_EQ (returned, c.events);
}

INSTANTIATE_TEST_SUITE_P (HostRules, WrapperPieces, testing::ValuesIn (pieceCases),
                          [] (const testing::TestParamInfo<PieceCase>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct NegativeLength
{
    const char* name;
    int numSamples;
    bool probe; // the test plug-in, which reports every processBlock call, instead of the product
};

std::ostream& operator<< (std::ostream& stream, const NegativeLength& c)
{
    return stream << c.name;
}

const NegativeLength negativeLengths[] = {
    { "MinusOne", -1, false },
    { "MinusABlock", -goodBlock, false },
    { "MostNegative", std::numeric_limits<int32>::min(), false },
    { "MinusOneToTheProbe", -1, true },
};

class NegativeBlockLength : public testing::TestWithParam<NegativeLength>
{
};
} // namespace

// A block of a negative number of samples (the wrapper once copied (size_t) -1 samples of it): the call is
// refused, no buffer is written, the plug-in is handed nothing and gives back no event, and the next blocks play.
TEST_P (NegativeBlockLength, IsRefusedAndTouchesNothing)
{
    const auto& c = GetParam();
    auto& bundle = c.probe ? rawhost::probeBundle() : rawhost::productBundle();
    ASSERT_TRUE (bundle.isLoaded()) << bundle.error();
    rawhost::Plugin plugin (bundle.createComponent());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.setArrangement (2, 2));
    ASSERT_TRUE (plugin.start (goodRate, goodBlock));
    if (! c.probe)
    {
        EXPECT_GT (peakOfTone (plugin), 0.01f) << "the plug-in does not sound before the test";
    }
    plugin.state(); // the probe forgets the calls noted so far

    // Host buffers whose every sample is a marker, inputs and outputs alike.
    constexpr float inputMarker = 0.25f, outputMarker = -3.0f;
    std::vector<std::vector<float>> in (2, std::vector<float> ((size_t) goodBlock, inputMarker));
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) goodBlock, outputMarker));
    float* ins[] = { in[0].data(), in[1].data() };
    float* outs[] = { out[0].data(), out[1].data() };

    rawhost::EventList inputEvents, outputEvents;
    for (const int offset : { 0, 10 })
        inputEvents.events.push_back (noteOnAt (offset, 60));
    rawhost::ParameterChanges changes;
    changes.set (hostBypassId, 1.0);
    rawhost::ProcessExtras extras;
    extras.inputEvents = &inputEvents;
    extras.outputEvents = &outputEvents;
    extras.parameterChanges = &changes;

    EXPECT_EQ (plugin.process (ins, 2, outs, 2, c.numSamples, extras), kInvalidArgument);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (std::all_of (in[(size_t) ch].begin(), in[(size_t) ch].end(), [] (float s) { return s == inputMarker; }))
            << "input channel " << ch << " was written";
        EXPECT_TRUE (std::all_of (out[(size_t) ch].begin(), out[(size_t) ch].end(), [] (float s) { return s == outputMarker; }))
            << "output channel " << ch << " was written";
    }
    EXPECT_TRUE (outputEvents.events.empty());

    if (c.probe)
    {
        EXPECT_TRUE (parseProbeState (plugin.state()).empty()) << "the plug-in was handed the block";
        return;
    }

    EXPECT_GT (peakOfTone (plugin), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (HostRules, NegativeBlockLength, testing::ValuesIn (negativeLengths),
                          [] (const testing::TestParamInfo<NegativeLength>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
// The longest block the wrapper takes, however long a maximum the host announced (it takes blocks up to the
// largest it prepares for however short a one).
constexpr int longestBlock = 1 << 20;

struct BlockLength
{
    const char* name;
    int announced;  // the host's maxSamplesPerBlock
    int numSamples; // the samples of the one process call
    bool taken;     // processed, or refused at once
    bool probe;     // the test plug-in, which reports every processBlock call, instead of the product
};

std::ostream& operator<< (std::ostream& stream, const BlockLength& c)
{
    return stream << c.name;
}

constexpr auto intMax = std::numeric_limits<int32>::max();

const BlockLength blockLengths[] = {
    // What hosts pass: Ardour's blocks of up to 8,192 samples beside a smaller maximum, any block up to the largest
    // prepared one whatever was announced, and an announced maximum beyond that as far as the longest block.
    { "ArdourBlockOverASmallMaximum", 1024, 8192, true, true },
    { "LargestPreparedOverASmallMaximum", 512, largestPreparedBlock, true, true },
    { "LargestPreparedWithNoMaximum", 0, largestPreparedBlock, true, true },
    { "AnnouncedBeyondTheLargestPrepared", 200000, 200000, true, true },
    { "LongestWithIntMaxAnnounced", intMax, longestBlock, true, true },
    { "ProductLargestPreparedOverASmallMaximum", 512, largestPreparedBlock, true, false },
    // Longer than that: refused.
    { "OneOverTheLargestPrepared", 512, largestPreparedBlock + 1, false, true },
    { "OneOverWithNoMaximum", 0, largestPreparedBlock + 1, false, true },
    { "OneOverTheAnnounced", 200000, 200001, false, true },
    { "OneOverTheLongest", intMax, longestBlock + 1, false, true },
    { "SixteenMillion", 512, 16777216, false, true },
    { "IntMax", 512, intMax, false, true },
    { "IntMaxWithIntMaxAnnounced", intMax, intMax, false, true },
    { "ProductOneOverTheLargestPrepared", 512, largestPreparedBlock + 1, false, false },
    { "ProductSixteenMillion", 512, 16777216, false, false },
    { "ProductIntMax", 512, intMax, false, false },
    { "ProductIntMaxWithIntMaxAnnounced", intMax, intMax, false, false },
};

// Host channels each followed by a page no one may touch, so a plug-in that reads or writes past their end stops
// there at once (rather than scribbling over the test's heap for minutes).
class GuardedChannels
{
public:
    GuardedChannels (int numChannels, size_t numSamples, float fill)
    {
        const auto page = (size_t) ::sysconf (_SC_PAGESIZE);
        const auto bytes = (numSamples * sizeof (float) + page - 1) / page * page;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* base = static_cast<char*> (::mmap (nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            if (base == MAP_FAILED)
                throw std::bad_alloc();
            ::mprotect (base + bytes, page, PROT_NONE);
            mappings.emplace_back (base, bytes + page);
            auto* samples = reinterpret_cast<float*> (base + bytes) - numSamples;
            std::fill (samples, samples + numSamples, fill);
            channels.push_back (samples);
        }
        length = numSamples;
    }

    ~GuardedChannels()
    {
        for (const auto& [base, bytes] : mappings)
            ::munmap (base, bytes);
    }

    bool allAre (float value) const
    {
        return std::all_of (channels.begin(), channels.end(),
                            [&] (const float* c) { return std::all_of (c, c + length, [&] (float s) { return s == value; }); });
    }

    std::vector<float*> channels;

private:
    std::vector<std::pair<char*, size_t>> mappings;
    size_t length = 0;
};

class LongestBlock : public testing::TestWithParam<BlockLength>
{
};
} // namespace

// A block far longer than the host set up: one a host may pass (as long as it announced, as long as the largest
// block prepared for, whatever it announced) goes through in pieces; a longer one (INT_MAX samples once kept the
// call busy for most of an hour, and the offset of its pieces wrapped) is refused at once, before the plug-in is
// handed anything, and touches no buffer; the next blocks play.
TEST_P (LongestBlock, IsProcessedInPiecesOrRefusedAtOnce)
{
    const auto& c = GetParam();
    auto& bundle = c.probe ? rawhost::probeBundle() : rawhost::productBundle();
    ASSERT_TRUE (bundle.isLoaded()) << bundle.error();
    rawhost::Plugin plugin (bundle.createComponent());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.setArrangement (2, 2));
    ASSERT_TRUE (plugin.start (goodRate, c.announced));
    plugin.state(); // the probe forgets the calls noted so far

    rawhost::EventList inputEvents, outputEvents;
    for (const int offset : { 0, c.numSamples - 1 })
        inputEvents.events.push_back (noteOnAt (offset, 60));
    rawhost::ProcessExtras extras;
    extras.inputEvents = &inputEvents;
    extras.outputEvents = &outputEvents;

    if (c.taken)
    {
        StereoBlock block (c.numSamples);
        if (c.probe)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.numSamples; ++i)
                    block.in[(size_t) ch][(size_t) i] = (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f);
        else
            block.fillTone (0);

        ASSERT_EQ (block.processIn (plugin, extras), kResultOk);

        if (! c.probe)
        {
            EXPECT_EQ (block.countNonFinite(), 0);
            EXPECT_GT (block.peak(), 0.01f);
            return;
        }

        EXPECT_TRUE (block.out == block.in) << "the probe's output is not its input";

        const auto calls = parseProbeState (plugin.state());
        long long handed = 0;
        for (const auto& call : calls)
        {
            EXPECT_GT (call.numSamples, 0);
            EXPECT_LE (call.numSamples, largestPreparedBlock);
            handed += call.numSamples;
        }
        EXPECT_EQ (handed, c.numSamples) << "in " << calls.size() << " calls";
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.front().events, (std::vector<std::pair<int, int>> { { 0, 60 } }));
        EXPECT_EQ (calls.back().events, (std::vector<std::pair<int, int>> { { calls.back().numSamples - 1, 60 } }));
        EXPECT_EQ (outputEvents.events.size(), 2u);
        return;
    }

    // The host's channels hold markers, and end at a page no one may touch. Just over a bound they are as long as
    // the block; far over it, as a host that got the length wrong would pass them, they are short, and reading or
    // writing the block's length stops the test at their end.
    constexpr float inputMarker = 0.25f, outputMarker = -3.0f;
    const auto channelLength = (size_t) (c.numSamples <= longestBlock + 1 ? c.numSamples : 4096);
    GuardedChannels in (2, channelLength, inputMarker), out (2, channelLength, outputMarker);
    rawhost::ParameterChanges changes;
    changes.set (hostBypassId, 1.0);
    extras.parameterChanges = &changes;

    const auto callStart = std::chrono::steady_clock::now();
    const auto result = plugin.process (in.channels.data(), 2, out.channels.data(), 2, c.numSamples, extras);
    const std::chrono::duration<double> call = std::chrono::steady_clock::now() - callStart;
    RecordProperty ("callMilliseconds", std::to_string (call.count() * 1000.0));

    EXPECT_EQ (result, kInvalidArgument);
    EXPECT_LT (call.count(), 5.0) << "a refusal kept the host waiting";
    EXPECT_TRUE (in.allAre (inputMarker)) << "an input channel was written";
    EXPECT_TRUE (out.allAre (outputMarker)) << "an output channel was written";
    EXPECT_TRUE (outputEvents.events.empty());

    if (c.probe)
    {
        EXPECT_TRUE (parseProbeState (plugin.state()).empty()) << "the plug-in was handed the block";

        StereoBlock next (goodBlock);
        next.fillTone (0);
        ASSERT_EQ (next.processIn (plugin), kResultOk);
        EXPECT_TRUE (next.out == next.in) << "the next block did not pass";
        return;
    }

    EXPECT_GT (peakOfTone (plugin), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (HostRules, LongestBlock, testing::ValuesIn (blockLengths),
                          [] (const testing::TestParamInfo<BlockLength>& info) { return std::string (info.param.name); });
