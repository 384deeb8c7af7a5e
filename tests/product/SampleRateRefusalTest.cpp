#include "ProcessorTestHelpers.h"

#include <limits>

using namespace producttest;

namespace
{
// Keeps the log lines written while it is the current logger (the processor installs one that drops them).
struct CapturedLog : juce::Logger
{
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
    juce::Logger* previous;
};

float peakOfGuitar (ToneDialProcessor& processor, double rate, int blockSize, int numBlocks)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        fillGuitarLike (block, b * blockSize, rate);
        processor.processBlock (block, midi);
        peak = juce::jmax (peak, peakOrNaN (block));
    }
    return peak;
}
} // namespace

// A prepare at a rate the signal chain is not built for (outside 8 kHz to 768 kHz, or not a number) changes
// nothing the modules hold and says why in the log; the processor is silent until a prepare at a usable rate,
// which then plays as usual.
TEST (SampleRateRefusal, AnUnusableRateIsLoggedLeavesTheModulesAloneAndIsSilentUntilAUsableOne)
{
    constexpr double preparedRate = 48000.0;
    constexpr int blockSize = 512;

    for (const auto rate : { 0.0, 1.0, 4000.0, 7999.9, 768000.5, 1.0e12, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (2, 2, preparedRate, blockSize);
        ASSERT_GT (peakOfGuitar (*processor, preparedRate, blockSize, 20), 0.01f);
        const auto latency = processor->getLatencySamples();

        {
            CapturedLog log;
            processor->prepareToPlay (rate, blockSize);
            EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("refused the sample rate")) << log.lines.joinIntoString ("\n");
        }

        EXPECT_EQ (processor->processorGraph->graph.getSampleRate(), preparedRate) << "the modules were prepared for the refused rate";
        EXPECT_EQ (processor->getLatencySamples(), latency);
        EXPECT_EQ (peakOfGuitar (*processor, preparedRate, blockSize, 10), 0.0f);

        processor->prepareToPlay (44100.0, blockSize);
        const auto peak = peakOfGuitar (*processor, 44100.0, blockSize, 20);
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_GT (peak, 0.01f);
    }
}

// The edges of the range are usable rates.
TEST (SampleRateRefusal, TheEdgesOfTheRangeArePrepared)
{
    for (const auto rate : { 8000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (2, 2, rate, 512);
        const auto peak = peakOfGuitar (*processor, rate, 512, 40);
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_GT (peak, 0.01f);
    }
}
