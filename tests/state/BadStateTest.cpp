/*
 * Hands damaged saved states to a processor and checks how much of each goes in. A state that
 * cannot be read at all, or that holds a binary attribute which cannot be decoded, must leave the
 * processor saving exactly what it saved before; a readable one with a damaged part still restores
 * the rest and falls back for that part. Refusals are tried on a customised processor, where a
 * reset would show, and fallbacks on a freshly prepared one. The tests damage a saved document or
 * build a blob from nothing, pass it to restore, and also require that processing goes on.
 */
#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/ImpulseResponseData.h"
#include "product/ProcessorTestHelpers.h"

#include <functional>

using namespace statetest;

namespace
{
void restore (ToneDialProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// A processor with non-default settings, so that a refused restore is told apart from a reset.
std::unique_ptr<ToneDialProcessor> makeCustomised()
{
    auto processor = makePrepared();
    producttest::setParameter (*processor, "Amp-Gain", 6.5f);
    producttest::setParameter (*processor, "Output-Volume", -4.0f);
    processor->setCabIrValue (CabProcessor::leadCab);
    processor->uiWidth = 1296;
    return processor;
}

// Processing goes on after the restore: not suspended, finite output.
void expectStillProcessing (ToneDialProcessor& processor)
{
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_TRUE (std::isfinite (processSome (processor, 2)));
}

// The state of a freshly prepared processor as XML, for a test to damage. Callers check it for
// null before they copy or change it.
std::unique_ptr<juce::XmlElement> validDocument()
{
    auto processor = makePrepared();
    return documentOf (saveState (*processor));
}
} // namespace

// One processor takes all the cases in turn, so each must leave it as it was at the start.
// Comparing whole saves covers whatever is stored, not just the settings makeCustomised changes.
TEST (BadState, UnreadableDataChangesNothing)
{
    auto processor = makeCustomised();
    const auto before = saveState (*processor);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());

    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    juce::Random random (42);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    cases.emplace_back ("random bytes", noise);

    // JUCE's magic number followed by a length far beyond the data.
    juce::MemoryBlock lying (16);
    // The header fills the first 8 of the 16 bytes. Its length, 0x7fffffff or 2147483647, is the
    // largest an int holds, while at most 8 bytes of text can follow. The magic number is swapped
    // on big-endian machines so that its bytes lie in the same order everywhere.
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356), 0x7fffffffu };
    lying.copyFrom (header, 0, sizeof (header));
    cases.emplace_back ("lying length", lying);

    // This document has a version number and the foreign one below has none, so both a state that
    // claims to be current and one that could pass for an old state are tried.
    juce::XmlElement wrongRoot ("SomeOtherPlugin");
    wrongRoot.setAttribute ("versionNumber", "1.0.204");
    wrongRoot.createNewChildElement ("PARAMETERS");
    cases.emplace_back ("wrong root", wrap (wrongRoot));

    // Without a version number it would be an old state, but it holds no parameter and no setting.
    juce::XmlElement foreign ("SomeOtherPlugin");
    foreign.setAttribute ("gain", 3);
    foreign.createNewChildElement ("PARAMETERS");
    cases.emplace_back ("foreign document", wrap (foreign));

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        restore (*processor, blob);
        expectStillProcessing (*processor);
        EXPECT_EQ (saveState (*processor), before);
    }
    // Called directly because a MemoryBlock cannot pair a null pointer with a size of 100.
    processor->setStateInformation (nullptr, 100);
    expectStillProcessing (*processor);
}

TEST (BadState, BlobTruncatedAnywhereChangesNothing)
{
    // The cuts come from a freshly prepared processor and go into a customised one, so a cut that
    // was taken in, even partly, would show in the next save.
    const auto full = saveState (*makePrepared());
    auto processor = makeCustomised();
    const auto before = saveState (*processor);

    // Every cut that loses part of the document itself (after the root's closing tag come only a line end
    // and the text's terminating zero).
    const std::string_view bytes (static_cast<const char*> (full.getData()), full.getSize());
    // Sizes run 0, 10, 20 and so on below the start of the last closing tag, so even the longest
    // cut lacks that whole tag.
    const auto documentEnd = bytes.rfind ("</ToneDialState>");
    ASSERT_NE (documentEnd, std::string_view::npos);
    for (size_t size = 0; size < documentEnd; size += 10)
    {
        restore (*processor, juce::MemoryBlock (full.getData(), size));
        // These stop the test at the first cut that does harm: the processor is shared, so the
        // later comparisons would fail with it.
        ASSERT_FALSE (processor->isSuspended()) << size;
        ASSERT_EQ (saveState (*processor), before) << "cut at " << size;
    }

    expectStillProcessing (*processor);
}

TEST (BadState, UnusableCustomResponsesAreRefusedAndTheRestIsRestored)
{
    TempFolder temp;
    const auto irFile = writeWav (temp.folder.getChildFile ("ok.wav"), 48000.0, 1, 4800);
    auto source = makePrepared();
    ASSERT_TRUE (source->setCustomIRPath (irFile.getFullPathName()));
    // Marks the rest of the state: each case below must still bring this gain back although its
    // response is refused.
    producttest::setParameter (*source, "Amp-Gain", 3.0f);
    const auto good = documentOf (saveState (*source));
    ASSERT_NE (good, nullptr);
    const auto goodData = good->getStringAttribute ("customIrWavData");

    // Three channels of 32-bit float WAV, and a WAV twenty seconds long.
    auto wavText = [] (int channels, int numSamples, double rate)
    {
        juce::MemoryBlock block;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned int) channels, 32, {}, 0));
        juce::AudioBuffer<float> buffer (channels, numSamples);
        buffer.clear();
        // A single impulse in the first channel, so that the response is not silent.
        buffer.setSample (0, 0, 1.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        // The writer completes the WAV header, and its stream trims the block to the bytes
        // written, only when they are destroyed. Encoding the block before this would give an
        // unfinished file.
        writer.reset();
        return block.toBase64Encoding();
    };

    struct Case
    {
        const char* name;
        juce::String data;
        // Kept as text so that a case can store forms no double would print as, such as a wrapped
        // exponent.
        const char* rate;
    };
    // Each case breaks one thing and keeps the rest plausible. The exponent 4294967300 is 4 more
    // than 2^32, so wrapped round it reads as 4.8e4, or 48000. The payload over the cap has
    // 1100000 samples of 2 channels at 4 bytes, 8800000 bytes, yet lasts only about 1.4 seconds at
    // 768000; the twenty seconds at 8000 take just 640000 bytes. The declared payloads swap the
    // size before the first dot and keep the encoded text after it.
    const Case cases[] = {
        { "negative rate", goodData, "-48000.0" },
        { "zero rate", goodData, "0.0" },
        { "absurd rate", goodData, "1e12" },
        { "not a number rate", goodData, "nan" },
        // JUCE's reader wraps the exponent round and reads 48000, or reads number characters as 0.
        { "rate with an exponent past int", goodData, "4.8e4294967300" },
        { "rate of number characters that is no number", goodData, "--48000" },
        { "huge declared payload", "2000000000." + goodData.fromFirstOccurrenceOf (".", false, false), "48000.0" },
        { "negative declared payload", "-5." + goodData.fromFirstOccurrenceOf (".", false, false), "48000.0" },
        { "payload over the cap", wavText (2, 1100000, 768000.0), "768000.0" },
        { "three channels", wavText (3, 4800, 48000.0), "48000.0" },
        { "twenty seconds", wavText (1, 20 * 8000, 8000.0), "8000.0" },
        { "not a WAV", juce::MemoryBlock ("RIFFnonsense", 12).toBase64Encoding(), "48000.0" },
        { "not Base64", "garbage", "48000.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto document = std::make_unique<juce::XmlElement> (*good);
        // Both attributes are overwritten in a copy of the good document, so no case inherits the
        // damage of another.
        document->setAttribute ("customIrWavData", c.data);
        document->setAttribute ("customIrSampleRate", c.rate);

        auto processor = makePrepared();
        restore (*processor, wrap (*document));
        EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
        EXPECT_EQ (processor->customIrSampleRate, 0.0);
        // The state chose the custom response it cannot have: no cabinet, and the editor is told.
        EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::noCab);
        EXPECT_TRUE (processor->customIrLoadError.load());
        // getValue is normalised to 0..1, so it is converted back to the parameter's own range
        // before the comparison with 3.
        EXPECT_FLOAT_EQ (processor->parameters.getParameter ("Amp-Gain")->convertFrom0to1 (
                             processor->parameters.getParameter ("Amp-Gain")->getValue()),
                         3.0f);
        expectStillProcessing (*processor);
    }
}

// Each case pairs an edit of a valid document with a check of the one thing that edit could upset.
// The edits follow child elements without testing for null, so they depend on the layout a freshly
// saved state has.
TEST (BadState, DamagedPartsOfAReadableDocumentFallBackSafely)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> damage;
        std::function<void (ToneDialProcessor&)> check;
    };

    // The expected values are the fallbacks: a graph of 10 nodes whatever the document lists, a
    // width of 1000 in place of 2000000000, and cabinet choice 0 in place of 99.
    const Case cases[] = {
        { "bus index -1",
          [] (juce::XmlElement& xml) {
              for (auto* bus : xml.getChildByName ("FILTERGRAPH")->getChildByName ("FILTER")->getChildByName ("LAYOUT")
                                   ->getChildByName ("INPUTS")->getChildWithTagNameIterator ("BUS"))
                  bus->setAttribute ("index", -1);
          },
          [] (ToneDialProcessor& p) { EXPECT_EQ (p.processorGraph->graph.getNumNodes(), 10); } },
        { "flood of filters",
          [] (juce::XmlElement& xml) {
              auto* graph = xml.getChildByName ("FILTERGRAPH");
              // Copied by value before the loop, since the graph's first FILTER is one of the
              // clones once they are prepended. The 5000 clones stand ahead of the real filters,
              // and the graph owns them.
              const auto first = *graph->getChildByName ("FILTER");
              for (int i = 0; i < 5000; ++i)
                  graph->prependChildElement (new juce::XmlElement (first));
          },
          [] (ToneDialProcessor& p) { EXPECT_EQ (p.processorGraph->graph.getNumNodes(), 10); } },
        { "parameter value that is not a number",
          [] (juce::XmlElement& xml) {
              // The check asks only for a finite value, not for a particular one.
              for (auto* param : xml.getChildByName ("PARAMETERS")->getChildIterator())
                  if (param->getStringAttribute ("id") == "Amp-Gain")
                      param->setAttribute ("value", "nan");
          },
          [] (ToneDialProcessor& p) { EXPECT_TRUE (std::isfinite (p.parameters.getParameter ("Amp-Gain")->getValue())); } },
        { "editor width out of range",
          [] (juce::XmlElement& xml) { xml.setAttribute ("uiWidth", 2000000000); },
          [] (ToneDialProcessor& p) { EXPECT_EQ (p.uiWidth, 1000); } },
        { "cabinet choice out of range",
          [] (juce::XmlElement& xml) { xml.setAttribute ("cabIrValue", 99); },
          [] (ToneDialProcessor& p) { EXPECT_EQ (p.cabIrValue.load(), 0); } },
        { "child state with a huge declared size",
          [] (juce::XmlElement& xml) { xml.setAttribute ("childState", "1999999999.abcdef"); },
          [] (ToneDialProcessor& p) { EXPECT_FALSE ((bool) p.additionalState["goToElevenButtonState"]); } },
        { "module state that is not XML",
          [] (juce::XmlElement& xml) {
              for (auto* filter : xml.getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
                  {
                  // The new text is valid Base64, so decoding succeeds and it is the XML parsing
                  // of the decoded bytes that fails. The old text goes first, as addTextElement
                  // would otherwise append to it.
                  auto* state = filter->getChildByName ("STATE");
                  state->deleteAllTextElements();
                  state->addTextElement (juce::MemoryBlock ("<<<", 3).toBase64Encoding());
              }
          },
          [] (ToneDialProcessor& p) { EXPECT_NE (p.postEqProcessor, nullptr); } },
        { "no children at all",
          [] (juce::XmlElement& xml) { xml.deleteAllChildElements(); },
          [] (ToneDialProcessor& p) { EXPECT_EQ (p.processorGraph->graph.getNumNodes(), 10); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew for each case, because the damage is done in place.
        auto document = validDocument();
        ASSERT_NE (document, nullptr);
        c.damage (*document);

        auto processor = makePrepared();
        restore (*processor, wrap (*document));
        c.check (*processor);
        expectStillProcessing (*processor);
    }
}

// JUCE's tree reader decodes every attribute named "base64:..." by the size its text declares: a negative
// size throws (the host dies), a huge one allocates gigabytes. Such an attribute in any part of a state that
// becomes a tree refuses the whole state; one that JUCE wrote itself is read.
TEST (BadState, BinaryAttributesThatCannotBeDecodedRefuseTheWholeState)
{
    // Where the attribute goes: the parameters, one module's state or the child state (both as they are
    // stored, encoded inside the document).
    using Place = std::function<void (juce::XmlElement&, const juce::String&)>;

    // The first module whose state is an XML document (some keep binary states).
    const auto reencodeModuleState = [] (juce::XmlElement& document, const juce::String& value) {
        // Changes one module only and returns. A module without a STATE, with text that is not
        // Base64 or with a state that does not parse as XML is passed over; reaching the end means
        // the case could not be set up. FAIL leaves only this lambda, not the test.
        for (auto* filter : document.getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
        {
            auto* state = filter->getChildByName ("STATE");
            juce::MemoryBlock block;
            if (state == nullptr || ! block.fromBase64Encoding (state->getAllSubText().trim()))
                continue;

            if (auto xml = juce::parseXML (block.toString()))
            {
                xml->setAttribute ("base64:blob", value);
                const auto text = xml->toString();
                state->deleteAllTextElements();
                // The byte count leaves out the terminating zero, so the encoded state is the XML
                // text alone.
                state->addTextElement (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding());
                return;
            }
        }

        FAIL() << "no module keeps its state as XML";
    };

    // The child state is wrapped twice: XML in JUCE's binary form, then Base64 in an attribute.
    // Both layers are undone to add the attribute and put back in reverse order, so the outer
    // document stays well formed and only the inner one is bad.
    const auto reencodeChildState = [] (juce::XmlElement& document, const juce::String& value) {
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (document.getStringAttribute ("childState")));
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("base64:blob", value);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        document.setAttribute ("childState", changed.toBase64Encoding());
    };

    const std::pair<const char*, Place> places[] = {
        { "parameters", [] (juce::XmlElement& d, const juce::String& v) { d.getChildByName ("PARAMETERS")->setAttribute ("base64:blob", v); } },
        { "a parameter",
          [] (juce::XmlElement& d, const juce::String& v) { d.getChildByName ("PARAMETERS")->getFirstChildElement()->setAttribute ("base64:blob", v); } },
        { "a module state", reencodeModuleState },
        { "the child state", reencodeChildState },
    };

    // Each value has the form JUCE writes, a byte count, a dot and the encoded text. Four
    // characters of six bits hold 3 bytes, so a count of 100000 promises far more than AAAA gives,
    // and 4000000000 is above the largest int, 2147483647.
    const std::pair<const char*, const char*> values[] = {
        { "negative size", "-5.AAAA" },
        { "size beyond an int", "4000000000.AAAA" },
        { "size beyond its text", "100000.AAAA" },
        { "size that is no number", "abc.AAAA" },
    };

    const auto fresh = validDocument();
    ASSERT_NE (fresh, nullptr);
    // reencodeChildState needs this attribute to have something to decode.
    ASSERT_TRUE (fresh->hasAttribute ("childState"));

    for (const auto& [placeName, place] : places)
    {
        for (const auto& [valueName, value] : values)
        {
            SCOPED_TRACE (juce::String (placeName) + ", " + valueName);
            auto document = std::make_unique<juce::XmlElement> (*fresh);
            place (*document, value);

            // A new customised processor for each value, so a state wrongly let in by one case
            // cannot spoil the next comparison.
            auto processor = makeCustomised();
            const auto before = saveState (*processor);
            restore (*processor, wrap (*document));
            EXPECT_EQ (saveState (*processor), before);
            expectStillProcessing (*processor);
        }

        // What JUCE itself writes for three bytes is read: the rest of the state goes in.
        SCOPED_TRACE (juce::String (placeName) + ", as JUCE writes it");
        auto document = std::make_unique<juce::XmlElement> (*fresh);
        // The counterpart to the refusals: the same places with a count that matches the text,
        // which shows that it is the bad size and not the attribute's name that refuses a state.
        place (*document, "3.AQID");

        auto processor = makeCustomised();
        restore (*processor, wrap (*document));
        EXPECT_EQ (processor->uiWidth.load(), fresh->getIntAttribute ("uiWidth"));
        EXPECT_EQ (processor->cabIrValue.load(), fresh->getIntAttribute ("cabIrValue"));
        // Guards the width check above: if a fresh document also held 1296, the customised
        // processor would pass that check even when the state was refused.
        EXPECT_NE (processor->uiWidth.load(), 1296);
        expectStillProcessing (*processor);
    }
}
