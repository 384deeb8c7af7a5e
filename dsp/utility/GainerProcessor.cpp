/*
 * Scales a stereo buffer by a decibel parameter and can then invert its sign. The parameter
 * callback converts each gain change to a linear factor and leaves it in atomics; processBlock and
 * reset collect it through applyPendingGain. Polarity needs no such hand-over, as its parameter is
 * read in every block that isn't bypassed.
 */
#include "dsp/utility/GainerProcessor.h"

namespace qv
{

const juce::String GainerProcessor::gainId ("gainDB");
const juce::String GainerProcessor::flipPolarityId ("flipPolarity");

namespace
{
float toGain (float dB)
{
    // At or below -100 dB the factor is exactly 0, so the bottom is silence; 0 dB gives 1.
    return juce::Decibels::decibelsToGain (dB, -100.0f);
}
} // namespace

GainerProcessor::GainerProcessor (juce::NormalisableRange<float> range, float defaultDb)
    : TessikProcessorModuleBase ("Gainer", 0, BusesProperties()
                                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    gainStage.setRampDurationSeconds (0.0);

    auto gain = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { gainId, 0 }, "Gain (dB)", range, defaultDb);
    gainParameter = gain.get();
    // The processor takes ownership here; gainParameter stays as a plain pointer, valid as long as
    // the processor lives.
    addParameter (gain.release());
    gainParameter->addListener (this);

    auto polarity = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { flipPolarityId, 0 }, "Flip Polarity", false);
    polarityParameter = polarity.get();
    addParameter (polarity.release());

    targetGain.store (toGain (gainParameter->get()));
}

GainerProcessor::~GainerProcessor()
{
    gainParameter->removeListener (this);
}

void GainerProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);

    preparedSampleRate = sampleRate;
    gainStage.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), 2 });
    targetGain.store (toGain (gainParameter->get()));
    // Raised after the store, so whoever sees the flag also finds the new factor; reset() then
    // applies it.
    gainChanged.store (true);
    reset();
}

void GainerProcessor::releaseResources()
{
    reset();
}

void GainerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isBypassed())
        return;

    applyPendingGain();

    juce::dsp::AudioBlock<float> block (buffer);
    gainStage.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (polarityParameter->get())
        buffer.applyGain (-1.0f); // a buffer marked clear stays untouched
}

void GainerProcessor::reset()
{
    // Before the first prepareToPlay the stage has no sample rate, so a pending change stays
    // flagged.
    if (preparedSampleRate > 0.0)
    {
        applyPendingGain();
        gainStage.reset();
    }
}

juce::AudioProcessorEditor* GainerProcessor::createEditor()
{
    auto* editor = new juce::GenericAudioProcessorEditor (*this);
    editor->setLookAndFeel (&lookAndFeel);
    return editor;
}

void GainerProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex != gainParameter->getParameterIndex())
        return;

    // newValue is normalised: in a linear range of -20..20 dB, 0.75 means 10 dB, a factor of about
    // 3.16.
    targetGain.store (toGain (gainParameter->convertFrom0to1 (newValue)));
    gainChanged.store (true);
}

void GainerProcessor::applyPendingGain() noexcept
{
    // Clearing the flag before loading means a change arriving in between raises it again and
    // isn't lost.
    if (gainChanged.exchange (false))
        gainStage.setGainLinear (targetGain.load());
}

} // namespace qv
