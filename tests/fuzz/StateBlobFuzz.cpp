// The plug-in state as a host hands it back (JUCE's binary XML block, or anything else): the whole restore, with
// the old form's conversion, the module states, the child state and the embedded impulse response it reaches.
// What a restore leaves must save and restore again.
#include "FuzzHarness.h"

#include "product/ToneDialProcessor.h"

namespace
{
// One processor for every input, as a host keeps one through many restores. It is never destroyed: the
// process ends with the fuzzer, and a static destroyed after JUCE has shut down would find it gone.
ToneDialProcessor& processor()
{
    static auto* instance = []
    {
        auto* p = new ToneDialProcessor();
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        return p;
    }();
    return *instance;
}
} // namespace

TESSIK_FUZZ_TARGET (state_blob)
{
    auto& plugin = processor();
    plugin.setStateInformation (data, (int) size);
    TESSIK_FUZZ_REQUIRE (! plugin.isSuspended());

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    TESSIK_FUZZ_REQUIRE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr);
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    plugin.getStateInformation (again);
    TESSIK_FUZZ_REQUIRE (again == saved);
    return 0;
}
