#include "dsp/utility/PannerProcessor.h"

#include "dsp/utility/PannerComponent.h"

namespace qv
{

const juce::ParameterID PannerProcessor::PAN_ID { "pan", 1 };

// Positive values pan left (the range runs backwards): the arrow points at the side the sound goes.
juce::String PannerProcessor::panValueToText (float value, const juce::String& centreText)
{
    if (value > 0.0f)
        return "<" + juce::String (std::abs (value));
    if (value < 0.0f)
        return juce::String (std::abs (value)) + ">";
    return centreText;
}

float PannerProcessor::panTextToValue (const juce::String& text)
{
    // Typed by a user into a host's field: the host's own text ("<35", "35>", ">C<") or the usual forms,
    // where a letter on either side of the number names the side ("L35", "35L", "R35", "35R", "C"). An
    // arrow points at the side, whichever end it stands at.
    const auto upper = text.trim().toUpperCase();
    const bool left = upper.containsAnyOf ("<L"), right = upper.containsAnyOf (">R");
    if (left && right) // ">C<"
        return 0.0f;
    if (! left && ! right) // "C" or a plain number, which is the value itself
        return upper.getFloatValue();

    const auto amount = std::abs (upper.removeCharacters ("<>LR").trim().getFloatValue());
    return amount == 0.0f ? 0.0f : (left ? amount : -amount);
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> PannerProcessor::getParameters()
{
    juce::NormalisableRange<float> range (
        -100.0f, 100.0f,
        [] (float start, float end, float normalised) { return (start - end) * normalised + end; },
        [] (float start, float end, float value) { return (value - end) / (start - end); });
    range.interval = 1.0f;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        PAN_ID, "Pan", range, 0.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int) { return panValueToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return panTextToValue (text); })));
    return list;
}

namespace
{
// The mono source is lowered by 3 dB before it is spread over both sides.
const float monoScale = std::pow (10.0f, -0.15f);
} // namespace

PannerProcessor::PannerProcessor (juce::AudioParameterFloat& pan)
    : TessikProcessorModuleBase ("Panner", 0, BusesProperties()
                                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      panParameter (pan)
{
    panParameter.addListener (this);
    panner.setRule (juce::dsp::PannerRule::squareRoot3dB);
    reset();
}

PannerProcessor::~PannerProcessor()
{
    panParameter.removeListener (this);
}

void PannerProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);
    panner.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), 2 });

    // Start at the present position instead of gliding to it.
    panChanged.store (false);
    panner.setPan (targetPan.load());
    panner.reset();
}

void PannerProcessor::releaseResources()
{
    reset();
}

void PannerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isBypassed())
        return;

    applyPendingPan();

    // A mono bus cannot be widened: leave it as it is.
    if (buffer.getNumChannels() < 2)
        return;

    const auto numSamples = buffer.getNumSamples();
    buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    buffer.applyGain (monoScale);

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, 2);
    panner.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void PannerProcessor::reset()
{
    // The panner follows the parameter and never moves it: hosts reset and release us at every activation,
    // restore and teardown, and telling them the value again there reads as an edit nobody made.
    follow (panParameter.convertTo0to1 (panParameter.get()));
}

void PannerProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex == panParameter.getParameterIndex())
        follow (newValue);
}

void PannerProcessor::follow (float normalisedPan) noexcept
{
    targetPan.store (juce::jlimit (-1.0f, 1.0f, (normalisedPan - 0.5f) * 2.0f));
    panChanged.store (true);
}

void PannerProcessor::applyPendingPan() noexcept
{
    if (panChanged.exchange (false))
        panner.setPan (targetPan.load());
}

juce::AudioProcessorEditor* PannerProcessor::createEditor()
{
    return new PannerComponent (*this, panParameter);
}

} // namespace qv
