// A test plug-in on the same patched VST3 wrapper as the product, which notes what every processBlock call is
// handed: its length, the transport position its play head reports and its MIDI events. The product uses no
// MIDI and reads only the tempo, so it cannot show what the wrapper gives each piece of a long block; this can.
// The notes come back to the host as the component's state, one line per call, and are then forgotten:
//   <samples> <time in samples> <ppq or -> <last bar start or -> <host time in ns or -> | <offset>:<note> ...
// So does what the last state restored handed it, as a line of its own: "restored <bytes> <FNV-1a of them>".
// The audio passes unchanged, and every event received is left in the buffer, so the host gets it back.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace
{
class PieceProbe : public juce::AudioProcessor
{
public:
    PieceProbe()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Tonedial Piece Probe"; }
    void prepareToPlay (double, int) override { numCalls = 0; }
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (numCalls >= calls.size())
            return;

        auto& call = calls[numCalls++];
        call = {};
        call.numSamples = buffer.getNumSamples();

        if (auto* head = getPlayHead())
        {
            if (const auto position = head->getPosition())
            {
                call.timeInSamples = position->getTimeInSamples().orFallback (-1);
                call.ppq = position->getPpqPosition();
                call.lastBarStart = position->getPpqPositionOfLastBarStart();
                call.hostTimeNs = position->getHostTimeNs();
            }
        }

        for (const auto metadata : midi)
        {
            if (call.numEvents == call.events.size())
                break;

            const auto message = metadata.getMessage();
            call.events[call.numEvents++] = { metadata.samplePosition, message.isNoteOn() ? message.getNoteNumber() : -1 };
        }
    }

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        juce::String text;

        for (size_t i = 0; i < numCalls; ++i)
        {
            const auto& call = calls[i];
            const auto optional = [] (const auto& value) { return value.hasValue() ? juce::String (*value, 9) : juce::String ("-"); };
            text << call.numSamples << " " << call.timeInSamples << " " << optional (call.ppq) << " " << optional (call.lastBarStart)
                 << " " << (call.hostTimeNs.hasValue() ? juce::String ((juce::int64) *call.hostTimeNs) : juce::String ("-")) << " |";

            for (size_t e = 0; e < call.numEvents; ++e)
                text << " " << call.events[e].offset << ":" << call.events[e].note;

            text << "\n";
        }

        if (restoredBytes >= 0)
            text << "restored " << restoredBytes << " " << juce::String::toHexString ((juce::int64) restoredHash) << "\n";

        numCalls = 0;
        restoredBytes = -1;
        destination.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    void setStateInformation (const void* data, int size) override
    {
        restoredBytes = size;
        restoredHash = 0xcbf29ce484222325ull;
        for (int i = 0; i < size; ++i)
            restoredHash = (restoredHash ^ static_cast<const unsigned char*> (data)[i]) * 0x100000001b3ull;
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

private:
    struct Event
    {
        int offset = 0, note = 0;
    };

    struct Call
    {
        int numSamples = 0;
        juce::int64 timeInSamples = -1;
        juce::Optional<double> ppq, lastBarStart;
        juce::Optional<juce::uint64> hostTimeNs;
        std::array<Event, 16> events {};
        size_t numEvents = 0;
    };

    // Room enough for every test's blocks; the audio thread never allocates for its notes.
    std::array<Call, 256> calls {};
    size_t numCalls = 0;
    int restoredBytes = -1;
    juce::uint64 restoredHash = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PieceProbe)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PieceProbe();
}
