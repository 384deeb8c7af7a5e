// Restoring a plug-in state as a host does on project load, for the product's own state and for the worst
// states a host project can carry under the size limit: element and attribute names that JUCE's reader would
// enter into the process's string pool (a million different ones once took 70 s), millions of attributes, and a
// value of millions of entities.
// The worst states still taken, one for each kind of piece the reader builds (attributes under the most names,
// elements, runs of text, entities), must restore within 1 s; the smallest refused ones must be refused within
// 0.2 s.
#include "modules/QV_core/processor/UntrustedXml.h"
#include "product/ToneDialProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

namespace
{
// JUCE's binary XML block, as AudioProcessor::copyXmlToBinary writes it, around a text of our choice.
juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The product's state with text added right after the start tag's name of its parameters.
juce::MemoryBlock stateWith (ToneDialProcessor& processor, const std::function<void (juce::MemoryOutputStream&)>& addition)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    const auto text = xml->toString();
    const auto at = text.indexOf ("<PARAMETERS") + (int) std::strlen ("<PARAMETERS");

    juce::MemoryOutputStream added;
    addition (added);
    return binaryXml (text.substring (0, at) + added.toString() + text.substring (at));
}

void timeRestore (benchmark::State& state, const std::function<void (juce::MemoryOutputStream&)>& addition)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ToneDialProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto blob = stateWith (processor, addition);

    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

    state.counters["bytes"] = (double) blob.getSize();
}

void restoreOwnState (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream&) {});
}

void restoreAMillionAttributeNames (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        for (int i = 0; i < 1000000; ++i)
            out << " n" << i << "=\"\"";
    });
}

void restoreAMillionElementNames (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << "><x>";
        for (int i = 0; i < 1000000; ++i)
            out << "<e" << i << "/>";
        out << "</x";
    });
}

void restoreMillionsOfAttributesOfOneName (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        while (out.getDataSize() < 15 * 1000 * 1000)
            out << " a=\"1\"";
    });
}

// A value JUCE's reader would build from three million pieces, copying all it holds at each: hours.
void restoreAValueOfThreeMillionEntities (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << " v=\"";
        for (int i = 0; i < 3000000; ++i)
            out << "&lt;";
        out << "\"";
    });
}

// The state's own pieces (its elements, attributes and runs of text) are far fewer than this; the rest of the
// limit is the addition's.
constexpr int ownPiecesAtMost = 1000;
constexpr int piecesLeft = qv::maxUntrustedXmlPieces - ownPiecesAtMost;

// As many different names and attributes as are still read, on the parameters' element: the tree made of it
// looks each attribute up among the names before it, the most a host may keep the plug-in busy with.
void restoreTheMostAttributesStillTaken (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        const auto ownNames = 64;
        const auto names = qv::maxUntrustedXmlNames - ownNames;
        for (int i = 0; i < names; ++i)
            out << " n" << i << "=\"\"";
        for (int i = names; i < piecesLeft; ++i)
            out << " a=\"1\"";
    });
}

// As many elements as are still read, inside the parameters.
void restoreTheMostElementsStillTaken (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << "><x>";
        for (int i = 0; i < piecesLeft - 1; ++i)
            out << "<a/>";
        out << "</x";
    });
}

// As many runs of text (between as many elements) as are still read, inside the parameters.
void restoreTheMostTextStillTaken (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << "><x>";
        for (int i = 0; i < piecesLeft / 2 - 1; ++i)
            out << "t<a/>";
        out << "</x";
    });
}

// As many entities as are still read, in one run of text inside the parameters.
void restoreTheMostEntitiesStillTaken (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << "><x>";
        for (int i = 0; i < piecesLeft - 2; ++i)
            out << "&lt;";
        out << "</x";
    });
}

// The smallest states refused for their pieces: whatever the state itself holds, one more than the limit.
void restoreOneAttributeTooMany (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        for (int i = 0; i < qv::maxUntrustedXmlPieces; ++i)
            out << " a=\"1\"";
    });
}

void restoreOneRunOfTextTooMany (benchmark::State& state)
{
    timeRestore (state, [] (juce::MemoryOutputStream& out) {
        out << "><x>";
        for (int i = 0; i < qv::maxUntrustedXmlPieces / 2; ++i)
            out << "t<a/>";
        out << "</x";
    });
}
} // namespace

BENCHMARK (restoreOwnState)->Unit (benchmark::kMillisecond);
BENCHMARK (restoreAMillionAttributeNames)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreAMillionElementNames)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreMillionsOfAttributesOfOneName)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreAValueOfThreeMillionEntities)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreTheMostAttributesStillTaken)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreTheMostElementsStillTaken)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreTheMostTextStillTaken)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreTheMostEntitiesStillTaken)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreOneAttributeTooMany)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreOneRunOfTextTooMany)->Unit (benchmark::kMillisecond)->Iterations (3);
