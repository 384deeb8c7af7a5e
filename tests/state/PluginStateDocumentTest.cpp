// The product plug-in's state, the document a host keeps in its project: its layout, the graph it holds, that
// it comes back whole in a fresh instance, and what a restore hands the modules and the editor.
#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/eq/SimpleEQProcessor.h"
#include "product/ProcessorTestHelpers.h"

using namespace statetest;

namespace
{
// Keeps the names in document order, so comparing with a list checks the order as well as the set.
std::vector<juce::String> attributeNames (const juce::XmlElement& xml)
{
    std::vector<juce::String> names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.push_back (xml.getAttributeName (i));
    return names;
}

// Looks through the direct PROPERTY children, which hold a name and a value each. -1 stands for a
// property that is missing or has no value; if a name occurs twice, the last one counts.
int intProperty (const juce::XmlElement& filter, const juce::String& name)
{
    int value = -1;
    for (auto* property : filter.getChildWithTagNameIterator ("PROPERTY"))
        if (property->getStringAttribute ("name") == name)
            value = property->getIntAttribute ("value", -1);
    return value;
}
} // namespace

TEST (StateDocument, IsJuceBinaryXmlWithTheRootAttributesAndChildrenInOrder)
{
    auto processor = makePrepared();
    processor->additionalState.setProperty ("goToElevenButtonState", true, nullptr);
    const auto blob = saveState (*processor);

    ASSERT_GT (blob.getSize(), 8u);
    // JUCE's wrapper: a magic number, the text length, then the UTF-8 text.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.getData()), 0x21324356u);
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    // Two 4-byte header fields and one closing byte make 9: a text of 1000 bytes gives a block of
    // 1009.
    EXPECT_EQ (textLength + 9, blob.getSize()); // the text and its terminating zero

    const auto xml = documentOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ToneDialState");

    const std::vector<juce::String> expected { "versionNumber", "uiWidth", "monoOn", "cabIrValue", "ultraQualityOn",
                                               "customIrPath", "customIrWavData", "customIrSampleRate", "childState" };
    EXPECT_EQ (attributeNames (*xml), expected);
    EXPECT_EQ (xml->getStringAttribute ("versionNumber"), "1.0.204");
    EXPECT_EQ (xml->getStringAttribute ("customIrWavData"), "");
    // With -1 as the fallback, a stored 0 can be told from a missing attribute.
    EXPECT_EQ (xml->getDoubleAttribute ("customIrSampleRate", -1.0), 0.0);

    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), (int) static_cast<juce::AudioProcessor&> (*processor).getParameters().size());
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "FILTERGRAPH");
}

TEST (StateDocument, HoldsTheDefaultGraphOfTenNodesAndItsConnections)
{
    auto processor = makePrepared();
    const auto xml = documentOf (saveState (*processor));
    ASSERT_NE (xml, nullptr);
    const auto* graph = xml->getChildByName ("FILTERGRAPH");
    ASSERT_NE (graph, nullptr);

    // A multiset keeps repeated ids, so a second node of one kind would show up in the comparison
    // below.
    std::multiset<int> factoryIds;
    std::map<int, int> factoryOfNode;
    for (auto* filter : graph->getChildWithTagNameIterator ("FILTER"))
    {
        factoryIds.insert (intProperty (*filter, "factoryId"));
        // Connections name their ends by node uid. This map turns a uid into the factory id, so
        // connections can be compared by kind of module, whatever uids the graph gave out.
        factoryOfNode[intProperty (*filter, "uid")] = intProperty (*filter, "factoryId");
        EXPECT_NE (filter->getChildByName ("STATE"), nullptr);
    }
    EXPECT_EQ (factoryIds, (std::multiset<int> { 0, 1, 2, 3, 4, 5, 7, 8, 10, 11 }));

    std::set<std::tuple<int, int, int, int>> saved;
    for (auto* c : graph->getChildWithTagNameIterator ("CONNECTION"))
        saved.emplace (factoryOfNode[c->getIntAttribute ("srcFilter")], c->getIntAttribute ("srcChannel"),
                       factoryOfNode[c->getIntAttribute ("dstFilter")], c->getIntAttribute ("dstChannel"));

    EXPECT_FALSE (saved.empty());
    EXPECT_EQ (saved, producttest::connectionsByFactoryId (*processor));
}

TEST (StateRoundTrip, FreshInstanceGetsTheSameValuesAndSavesTheSameBytes)
{
    TempFolder temp;
    const auto irFile = writeWav (temp.folder.getChildFile ("room.wav"), 44100.0, 2, 30000);

    auto source = makePrepared();
    // The fixed seed gives the same values in each run, so a failure can be repeated. nextFloat
    // returns 0 up to but not including 1, which fits the normalised range the parameters take.
    juce::Random random (20261216);
    for (auto* parameter : static_cast<juce::AudioProcessor&> (*source).getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    // The power stays on so that both instances process.
    producttest::setParameter (*source, "Bypass", 1.0f);

    ASSERT_TRUE (source->setCustomIRPath (irFile.getFullPathName()));
    source->setMonoOn (false);
    source->setUltraQualityOn (false);
    source->uiWidth = 1215;
    source->additionalState.setProperty ("goToElevenButtonState", true, nullptr);
    source->cabProcessor->setTrimDB (2.5f);
    ASSERT_NE (source->postEqProcessor, nullptr);
    const auto eqState = source->postEqProcessor->getModuleState();
    ASSERT_GT (eqState.getNumProperties(), 0);
    // The first property will do, whatever it is called, so the test does not depend on a name.
    // Its old value plus 0.5 differs from what a fresh instance starts with, so finding it after
    // the restore shows that it was carried over.
    const auto eqProperty = eqState.getPropertyName (0);
    source->postEqProcessor->getModuleState().setProperty (eqProperty, (double) eqState[eqProperty] + 0.5, nullptr);
    processSome (*source);

    const auto blob = saveState (*source);

    auto restored = makePrepared();
    restored->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FALSE (restored->isSuspended());
    EXPECT_EQ (parameterValues (*restored), parameterValues (*source));
    EXPECT_EQ (restored->cabIrValue.load(), 2);
    EXPECT_EQ (restored->getCustomIRPath(), irFile.getFullPathName());
    EXPECT_EQ (restored->customIrSampleRate, 44100.0);
    ASSERT_EQ (restored->customIrBuffer.getNumSamples(), source->customIrBuffer.getNumSamples());
    EXPECT_EQ (restored->customIrBuffer.getNumChannels(), 1); // the first channel is what a state carries
    // Compared for exact equality, since the embedded audio must lose nothing. The fatal check
    // ends the test at the first differing sample instead of reporting each one.
    for (int i = 0; i < restored->customIrBuffer.getNumSamples(); ++i)
        ASSERT_EQ (restored->customIrBuffer.getSample (0, i), source->customIrBuffer.getSample (0, i)) << i;
    EXPECT_FALSE (restored->getIsMono());
    EXPECT_FALSE (restored->getIsUltraQualityOn());
    EXPECT_EQ (restored->uiWidth, 1215);
    EXPECT_TRUE ((bool) restored->additionalState["goToElevenButtonState"]);
    EXPECT_EQ (restored->postEqProcessor->getModuleState()[eqProperty], source->postEqProcessor->getModuleState()[eqProperty]);

    // The cabinet takes the restored choice and response at its next block.
    EXPECT_TRUE (std::isfinite (processSome (*restored)));
    EXPECT_EQ (restored->cabProcessor->getRequestedImpulseResponse(), CabProcessor::customCab);
    EXPECT_TRUE (restored->cabProcessor->hasCustomImpulseResponse());

    // Saving again and comparing bytes catches what the single checks above leave out, such as a
    // changed order or a number written differently. On failure both documents are printed as
    // text.
    const auto again = saveState (*restored);
    EXPECT_EQ (again, blob) << documentOf (again)->toString() << "\n-----\n" << documentOf (blob)->toString();
}

TEST (StateRoundTrip, SameSettingsGiveTheSameSound)
{
    // Without the cabinet, whose convolution engines are built in the background, the chain is deterministic.
    auto source = makePrepared();
    producttest::setParameter (*source, "Amp-Gain", 8.0f);
    producttest::setParameter (*source, "Delay-On", 0.0f);
    producttest::setParameter (*source, "reverbOn", 0.0f);
    source->setCabIrValue (CabProcessor::noCab);
    const auto blob = saveState (*source);

    auto a = makePrepared();
    auto b = makePrepared();
    a->setStateInformation (blob.getData(), (int) blob.getSize());
    b->setStateInformation (blob.getData(), (int) blob.getSize());
    // The amplifier's engine has tests of its own; the comparison is about what the state sets up.
    for (auto* p : { a.get(), b.get() })
        p->guiState.setProperty ("ampDspBypass", true, nullptr);

    juce::AudioBuffer<float> bufferA (2, 512), bufferB (2, 512);
    juce::MidiBuffer midi;
    float difference = 0.0f, peak = 0.0f;
    // 150 blocks of 512 are 76800 samples, 1.6 seconds at 48000 Hz. The offset moves on by one
    // block each time, so block 3 starts at sample 1536 and the test signal continues from block
    // to block.
    for (int block = 0; block < 150; ++block)
    {
        bufferA.clear();
        producttest::fillGuitarLike (bufferA, block * 512, 48000.0);
        // The copy gives both instances identical input; it has to be taken before processBlock,
        // which overwrites the buffer with its output.
        bufferB.makeCopyOf (bufferA);
        a->processBlock (bufferA, midi);
        b->processBlock (bufferB, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                difference = juce::jmax (difference, std::abs (bufferA.getSample (ch, i) - bufferB.getSample (ch, i)));
                peak = juce::jmax (peak, std::abs (bufferA.getSample (ch, i)));
            }
    }

    // Two silent outputs would also match, so the peak must first show that sound came through.
    // The allowed difference is a thousandth of that minimum peak.
    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_LT (difference, 1.0e-6f);
}

TEST (StateRestore, ChildStateIsInPlaceWhenTheEditorIsTold)
{
    auto source = makePrepared();
    source->additionalState.setProperty ("goToElevenButtonState", true, nullptr);
    // A different input mode, so the restore reshapes the graph's modules on its way.
    source->setMonoOn (! source->getIsMono());
    const auto blob = saveState (*source);

    auto restored = makePrepared();
    int calls = 0;
    bool lampSeenByEditor = false, suspendedThroughout = false;
    // Runs inside setStateInformation, as the count checked right after the call shows. It notes
    // what an editor would find at that moment: the child state and whether processing is still
    // suspended.
    restored->onSetStateUpdate = [&] {
        ++calls;
        lampSeenByEditor = (bool) restored->additionalState["goToElevenButtonState"];
        suspendedThroughout = restored->isSuspended();
    };
    restored->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (lampSeenByEditor);
    EXPECT_TRUE (suspendedThroughout);
    EXPECT_FALSE (restored->isSuspended());
    EXPECT_EQ (restored->getIsMono(), source->getIsMono());
}

TEST (StateRestore, SavedModuleStateReachesOnlyALiveModuleOfTheSameType)
{
    auto source = makePrepared();
    auto& eq = source->postEqProcessor->getModuleState();
    const auto property = eq.getPropertyName (0);
    // Taken by value before the change, so it keeps the default that a fresh instance has.
    const auto original = eq[property];
    eq.setProperty (property, (double) original + 1.0, nullptr);
    auto xml = documentOf (saveState (*source));
    ASSERT_NE (xml, nullptr);

    // The saved post equaliser keeps its node id but claims to be a gainer.
    auto* graph = xml->getChildByName ("FILTERGRAPH");
    bool changed = false;
    // Only the factory id of node type 4 is rewritten, to 10; its uid and STATE stay, so the
    // restore finds a live node with that uid but of another type.
    for (auto* filter : graph->getChildWithTagNameIterator ("FILTER"))
        if (intProperty (*filter, "factoryId") == 4)
            for (auto* p : filter->getChildWithTagNameIterator ("PROPERTY"))
                if (p->getStringAttribute ("name") == "factoryId")
                {
                    p->setAttribute ("value", 10);
                    changed = true;
                }
    // Shows that the document really was altered; otherwise a failure below could be mistaken for
    // a fault in the restore.
    ASSERT_TRUE (changed);

    auto restored = makePrepared();
    const auto blob = wrap (*xml);
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (restored->postEqProcessor->getModuleState()[property], original);

    // Unchanged, the same document does carry the equaliser's state.
    auto intact = makePrepared();
    // The edit above changed the parsed XML, not the source, so saving again gives an unaltered
    // document. Without this second half, a restore that never touched module state would pass as
    // well.
    const auto intactBlob = saveState (*source);
    intact->setStateInformation (intactBlob.getData(), (int) intactBlob.getSize());
    EXPECT_EQ ((double) intact->postEqProcessor->getModuleState()[property], (double) original + 1.0);
}
