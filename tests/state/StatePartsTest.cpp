// What a restored state may bring in: texts longer than anything the plug-in writes refuse the whole state
// before anything changes; parts that are not ours (a foreign child document, unknown elements and properties
// in module trees) are not kept and so not saved again; whole numbers are read as written or not at all; a
// refused embedded response takes its path along; a 64-bit float WAV is refused saying which files are read.
#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "product/ProcessorTestHelpers.h"

#include <climits>

using namespace statetest;

namespace
{
void restore (ToneDialProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Gives the parameter in its own units: getValue() is normalised to 0..1, and convertFrom0to1 maps
// it back, so a test can compare with 3.0f as it was set. The id has to name an existing
// parameter, because the pointer is used unchecked.
float plainValue (ToneDialProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// The log lines written while it lives. Made after the processor, which installs a logger of its own.
class LogLines : public juce::Logger
{
public:
    // Keeps the logger it replaces and puts it back in the destructor. As a local declared after
    // the processor it is destroyed first, so the processor finds its own logger current again
    // when it goes.
    LogLines() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock hold (lock);
        // Only the first 300 characters are kept, so a text searched for with contains() has to
        // lie within them. It also keeps a message that quotes megabytes of padding from being
        // stored whole.
        lines.add (message.substring (0, 300));
    }

    // Matches case-sensitively inside a single line; a text spread over two messages is not found.
    // The method can be const because JUCE's CriticalSection can be entered through a const
    // reference.
    bool contains (const juce::String& text) const
    {
        const juce::ScopedLock hold (lock);
        for (const auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;
};

// Walks FILTERGRAPH, its FILTER elements and their PROPERTY children, and returns the first FILTER
// whose factoryId property has the value asked for, or null. The element still belongs to the
// document, so changing it changes the document. The helpers below use the result unchecked and
// need an id that is in the graph.
juce::XmlElement* filterWithFactoryId (juce::XmlElement& document, int factoryId)
{
    for (auto* filter : document.getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
        for (auto* property : filter->getChildWithTagNameIterator ("PROPERTY"))
            if (property->getStringAttribute ("name") == "factoryId" && property->getIntAttribute ("value") == factoryId)
                return filter;
    return nullptr;
}

// A module's STATE text is JUCE's Base64 form of an XML text. This decodes it to that XML, which
// the checks then parse; setModuleStateText with base64Of goes the other way.
juce::String moduleStateText (juce::XmlElement& document, int factoryId)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (filterWithFactoryId (document, factoryId)->getChildByName ("STATE")->getAllSubText());
    return block.toString();
}

// Takes text that is already encoded. The old text is removed first because addTextElement
// appends: getAllSubText would otherwise give both texts joined.
void setModuleStateText (juce::XmlElement& document, int factoryId, const juce::String& base64)
{
    auto* state = filterWithFactoryId (document, factoryId)->getChildByName ("STATE");
    state->deleteAllTextElements();
    state->addTextElement (base64);
}

// JUCE's form starts with the byte count and a dot, so the declared size is true for whatever text
// is passed. "<x/>" is 4 bytes and becomes "4." followed by six characters.
juce::String base64Of (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding();
}

constexpr int cabinetId = 5, equaliserId = 4, reverbId = 11;

// A processor whose settings differ from a fresh one's in every part a restore touches.
std::unique_ptr<ToneDialProcessor> makeCustomised()
{
    auto processor = makePrepared();
    producttest::setParameter (*processor, "Amp-Gain", 6.5f);
    processor->setCabIrValue (CabProcessor::leadCab);
    processor->uiWidth = 1296;
    // The cabinet's trim is what its module state calls convolutionOut. A test that still finds
    // -2.0 there after a restore knows that the module kept its own state.
    processor->cabProcessor->setTrimDB (-2.0f);
    processor->additionalState.setProperty ("goToElevenButtonState", true, nullptr);
    return processor;
}
} // namespace

// Each case damages a copy of a fresh state and restores it into a customised processor. Since
// that processor differs from a fresh one in its parameter, cabinet, width, module state and child
// state, a restore that stopped halfway would show in the comparison of the two saves.
TEST (OversizedStateTexts, RefuseTheWholeStateBeforeAnythingChanges)
{
    const auto fresh = documentOf (saveState (*makePrepared()));
    ASSERT_NE (fresh, nullptr);
    // "A" belongs to JUCE's Base64 alphabet, so appended to encoded data it makes the text too
    // long without making it unreadable.
    const juce::String padding = juce::String::repeatedString ("A", 4 * 1024 * 1024);

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> damage;
        // Part of the message that has to be logged, so a state refused for another reason than
        // the one in the case fails the test.
        const char* logged;
    };

    // The sizes sit around the limits. 300 bytes encode to "300." and 400 characters, so one more
    // "A" makes 401. PATH_MAX counts the terminating null, so "/" plus PATH_MAX - 1 letters is one
    // byte more than can be opened: with 4096 that is 4096 bytes where 4095 fit. Five paddings of
    // 4 MiB are 20971520 characters, above the 16777216 allowed for a whole state.
    const Case cases[] = {
        { "impulse response longer than its declared 100 bytes",
          [&] (juce::XmlElement& d) { d.setAttribute ("customIrWavData", "100." + padding); }, "\"customIrWavData\" holds more text" },
        { "impulse response one character longer than its declared size",
          [&] (juce::XmlElement& d) { d.setAttribute ("customIrWavData", juce::MemoryBlock (300, true).toBase64Encoding() + "A"); },
          "\"customIrWavData\" holds more text" },
        { "child state padded", [&] (juce::XmlElement& d) { d.setAttribute ("childState", d.getStringAttribute ("childState") + padding); },
          "\"childState\" holds more text" },
        { "module state padded",
          [&] (juce::XmlElement& d) {
              auto* state = filterWithFactoryId (d, cabinetId)->getChildByName ("STATE");
              // The text is read before it is deleted. It keeps its leading byte count, so after
              // padding the count is smaller than what follows it.
              const auto text = state->getAllSubText() + padding;
              state->deleteAllTextElements();
              state->addTextElement (text);
          },
          "a module state holds more text" },
        { "path of 4 MB", [&] (juce::XmlElement& d) { d.setAttribute ("customIrPath", "/" + padding); }, "longer than any path" },
        { "path one byte longer than the system opens",
          [&] (juce::XmlElement& d) { d.setAttribute ("customIrPath", "/" + juce::String::repeatedString ("a", PATH_MAX - 1)); },
          "longer than any path" },
        { "editor width of a thousand digits",
          [&] (juce::XmlElement& d) { d.setAttribute ("uiWidth", juce::String::repeatedString ("9", 1000)); }, "\"uiWidth\" is longer" },
        { "state larger than any of ours",
          [&] (juce::XmlElement& d) { d.setAttribute ("padding", padding + padding + padding + padding + padding); },
          "more than the 16777216 any state of ours can take" },
        { "old state with a path of 4 MB",
          [&] (juce::XmlElement& d) {
              // Replaces the root with all its attributes and children, so only the old form's own
              // values are left and its path has to be measured as well.
              d = juce::XmlElement ("TonedialLegacy");
              d.setAttribute ("cabIrValue", 2);
              d.setAttribute ("customIrPath", "/" + padding);
          },
          "longer than any path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto document = std::make_unique<juce::XmlElement> (*fresh);
        c.damage (*document);
        const auto blob = wrap (*document);

        auto processor = makeCustomised();
        // Comparing complete blobs relies on a save being repeatable: two saves of an unchanged
        // processor have to give the same bytes.
        const auto before = saveState (*processor);
        LogLines log;
        restore (*processor, blob);

        // A refusal must not leave the processor suspended, or it would stay silent after a state
        // it never took.
        EXPECT_FALSE (processor->isSuspended());
        EXPECT_EQ (saveState (*processor), before);
        EXPECT_TRUE (log.contains ("Error: the state is refused")) << "the log says why";
        EXPECT_TRUE (log.contains (c.logged));
        // Stays false even where the impulse response data was the damaged part: the state is
        // turned down as a whole and not reported as a response that failed to load.
        EXPECT_FALSE (processor->customIrLoadError.load());
    }
}

TEST (OversizedStateTexts, ModuleStatesOverTheirCapAreRefusedAndTheRestIsRestored)
{
    // A module document of 80,000 elements declares its size truly, but no module's state is that large:
    // the module keeps its own, the rest of the state is restored.
    auto source = makePrepared();
    producttest::setParameter (*source, "Amp-Gain", 3.0f);
    auto document = documentOf (saveState (*source));
    juce::String cabinet ("<Cab convolutionOut=\"-7.0\">");
    // The document comes to 27 + 80000 * 4 + 6 = 320033 bytes. That is far below the limit for a
    // whole state, so it is the cap on a single module's state that refuses it.
    cabinet << juce::String::repeatedString ("<x/>", 80000) << "</Cab>";
    setModuleStateText (*document, cabinetId, base64Of (cabinet));

    auto processor = makeCustomised();
    LogLines log;
    restore (*processor, wrap (*document));
    // 3.0 comes from the document and 6.5 from makeCustomised, so this shows that the parameters
    // were restored although one module's state was refused. The cabinet shows the opposite: -2.0
    // is its own value, -7.0 would be the document's.
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 3.0f);
    EXPECT_DOUBLE_EQ ((double) processor->cabProcessor->getModuleState()["convolutionOut"], -2.0);
    EXPECT_EQ (processor->cabProcessor->getModuleState().getNumChildren(), 0);
    EXPECT_TRUE (log.contains ("saved module state refused"));
}

// Here the state is accepted and only the foreign parts are left out. Each check looks at the live
// processor, at the state it saves afterwards, or at both, since a part that was kept silently
// would come back with the next save. An ASSERT in a check leaves only that lambda, and the loop
// goes on with the next case.
TEST (ForeignStateParts, AreNotKeptNorSavedAgain)
{
    const auto fresh = documentOf (saveState (*makePrepared()));
    ASSERT_NE (fresh, nullptr);

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> damage;
        std::function<void (ToneDialProcessor&, juce::XmlElement& saved)> check;
    };

    const Case cases[] = {
        { "child state of another kind",
          [] (juce::XmlElement& d) {
              juce::XmlElement foreign ("Foo");
              // The same property name as ours with the opposite value: makeCustomised sets it to
              // true, so a foreign tree that was merged instead of dropped would turn it to false.
              foreign.setAttribute ("goToElevenButtonState", 0);
              foreign.setAttribute ("other", "x");
              d.setAttribute ("childState", wrap (foreign).toBase64Encoding());
          },
          [] (ToneDialProcessor& p, juce::XmlElement& saved) {
              EXPECT_EQ (p.additionalState.getType().toString(), "additionalState");
              EXPECT_TRUE ((bool) p.additionalState["goToElevenButtonState"]);
              juce::MemoryBlock child;
              ASSERT_TRUE (child.fromBase64Encoding (saved.getStringAttribute ("childState")));
              const auto xml = documentOf (child);
              ASSERT_NE (xml, nullptr);
              EXPECT_EQ (xml->getTagName(), "additionalState");
          } },
        { "unknown elements and properties in a module tree",
          [] (juce::XmlElement& d) {
              // The known property changes from -2.0 to -3.0 and has to arrive, which tells
              // filtering apart from refusing the whole module state.
              juce::String cabinet ("<Cab convolutionOut=\"-3.0\" junk=\"1\">");
              cabinet << juce::String::repeatedString ("<Extra a=\"1\"/>", 2000) << "</Cab>";
              setModuleStateText (d, cabinetId, base64Of (cabinet));
          },
          [] (ToneDialProcessor& p, juce::XmlElement& saved) {
              EXPECT_DOUBLE_EQ ((double) p.cabProcessor->getModuleState()["convolutionOut"], -3.0);
              const auto cabinet = juce::parseXML (moduleStateText (saved, cabinetId));
              ASSERT_NE (cabinet, nullptr);
              EXPECT_EQ (cabinet->getNumChildElements(), 0);
              EXPECT_EQ (cabinet->getNumAttributes(), 1);
              EXPECT_EQ (cabinet->getAttributeName (0), "convolutionOut");
          } },
        { "unknown elements and properties in the reverb's range tree",
          [] (juce::XmlElement& d) {
              // Edits the reverb's own saved text instead of writing a new one, so the range tree
              // has its real properties and the junk is added beside them.
              auto reverb = juce::parseXML (moduleStateText (d, reverbId));
              auto* ranges = reverb->getChildByName ("DevValues");
              ranges->setAttribute ("reverbRoomMs_max", 150.0);
              ranges->setAttribute ("junk", "1");
              for (int i = 0; i < 500; ++i)
                  ranges->createNewChildElement ("Extra");
              setModuleStateText (d, reverbId, base64Of (reverb->toString()));
          },
          [] (ToneDialProcessor&, juce::XmlElement& saved) {
              const auto reverb = juce::parseXML (moduleStateText (saved, reverbId));
              ASSERT_NE (reverb, nullptr);
              const auto* ranges = reverb->getChildByName ("DevValues");
              ASSERT_NE (ranges, nullptr) << "the range tree is the reverb's own and stays";
              EXPECT_EQ (ranges->getNumChildElements(), 0);
              // The attribute counts in these checks are exact. A property added to what a module
              // saves, here or in the equaliser's 26, has to be counted here too.
              EXPECT_EQ (ranges->getNumAttributes(), 4);
              EXPECT_DOUBLE_EQ (ranges->getDoubleAttribute ("reverbRoomMs_max"), 150.0);
          } },
        { "the equaliser's band switches are its own",
          [] (juce::XmlElement& d) {
              auto equaliser = juce::parseXML (moduleStateText (d, equaliserId));
              // The first band's switch: restoring it has to turn on band 0 as well as save it
              // again, so a filter that let through too few properties would fail.
              equaliser->setAttribute ("lowCutOn", 1);
              equaliser->setAttribute ("junk", 1);
              setModuleStateText (d, equaliserId, base64Of (equaliser->toString()));
          },
          [] (ToneDialProcessor& p, juce::XmlElement& saved) {
              EXPECT_TRUE (p.postEqProcessor->isBandOn (0));
              const auto equaliser = juce::parseXML (moduleStateText (saved, equaliserId));
              ASSERT_NE (equaliser, nullptr);
              EXPECT_EQ (equaliser->getIntAttribute ("lowCutOn", -1), 1);
              EXPECT_FALSE (equaliser->hasAttribute ("junk"));
              EXPECT_EQ (equaliser->getNumAttributes(), 26);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto document = std::make_unique<juce::XmlElement> (*fresh);
        c.damage (*document);

        auto processor = makeCustomised();
        restore (*processor, wrap (*document));
        auto saved = documentOf (saveState (*processor));
        ASSERT_NE (saved, nullptr);
        c.check (*processor, *saved);
    }
}

// The attribute under test is the only one that differs from a known document, and the expected
// values cover both attributes, so a bad cabinet must not disturb the width or the other way
// round.
TEST (StateIntegers, AreReadAsWrittenOrNotAtAll)
{
    const auto fresh = documentOf (saveState (*makePrepared()));

    struct Case
    {
        const char* attribute;
        const char* text;
        int cabinet, width; // what the restored processor holds
    };

    // A whole number however it is written ("3.0", "12e2"); nothing with a fraction, nothing JUCE would wrap round.
    const Case cases[] = {
        { "cabIrValue", "3", 3, 1000 },          { "cabIrValue", "4294967298", 0, 1000 }, { "cabIrValue", "2.9", 0, 1000 },
        { "cabIrValue", "3abc", 0, 1000 },       { "cabIrValue", " 3", 3, 1000 },         { "cabIrValue", "+3", 3, 1000 },
        { "cabIrValue", "0x3", 0, 1000 },        { "cabIrValue", "", 0, 1000 },           { "cabIrValue", "-0", 0, 1000 },
        { "cabIrValue", "3.0", 3, 1000 },        { "cabIrValue", "--3", 0, 1000 },        { "cabIrValue", "3e4294967296", 0, 1000 },
        { "uiWidth", "1296", 0, 1296 },          { "uiWidth", "1296.7", 0, 1000 },        { "uiWidth", "4294968296", 0, 1000 },
        { "uiWidth", "12e2", 0, 1200 },          { "uiWidth", "99999999999", 0, 1000 },   { "uiWidth", "1296.0", 0, 1296 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + " = \"" + c.text + "\"");
        auto document = std::make_unique<juce::XmlElement> (*fresh);
        // Both attributes get known values first, then the tested one is overwritten. For "12e2"
        // the document holds cabinet 0 and that text, so 0 and 1200 are expected.
        document->setAttribute ("cabIrValue", 0);
        document->setAttribute ("uiWidth", 1000);
        document->setAttribute (c.attribute, c.text);

        auto processor = makeCustomised();
        restore (*processor, wrap (*document));
        EXPECT_EQ (processor->cabIrValue.load(), c.cabinet);
        EXPECT_EQ (processor->uiWidth.load(), c.width);
        EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), plainValue (*makePrepared(), "Amp-Gain")) << "the rest is restored";
    }
}

// The WAV file stays on disk for the whole test, so a path that is empty after the restore was
// dropped because of the embedded data and not because its file is missing.
TEST (RefusedEmbeddedResponse, TakesItsPathAlong)
{
    TempFolder temp;
    const auto irFile = writeWav (temp.folder.getChildFile ("room.wav"), 48000.0, 1, 4800);
    auto source = makePrepared();
    ASSERT_TRUE (source->setCustomIRPath (irFile.getFullPathName()));
    const auto good = documentOf (saveState (*source));
    const auto goodData = good->getStringAttribute ("customIrWavData");

    struct Case
    {
        const char* name;
        juce::String data;
        double rate;
        int cabinet;
        bool restored; // the response is usable: it and its path stay
    };

    // The refusals come from different stages. "garbage" has no byte count and dot, so it does not
    // decode; "RIFFnonsense" decodes to 12 bytes that are no WAV; a rate of 0 spoils data that is
    // itself good. Selected and unselected cabinets are both tried, because the path has to go
    // even when the response is not in use.
    const Case cases[] = {
        { "usable, selected", goodData, 48000.0, CabProcessor::customCab, true },
        { "usable, not selected", goodData, 48000.0, CabProcessor::leadCab, true },
        { "not a WAV, selected", juce::MemoryBlock ("RIFFnonsense", 12).toBase64Encoding(), 48000.0, CabProcessor::customCab, false },
        { "not a WAV, not selected", juce::MemoryBlock ("RIFFnonsense", 12).toBase64Encoding(), 48000.0, CabProcessor::leadCab, false },
        { "unusable rate", goodData, 0.0, CabProcessor::leadCab, false },
        { "not Base64", "garbage", 48000.0, CabProcessor::vintageCab, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto document = std::make_unique<juce::XmlElement> (*good);
        document->setAttribute ("customIrWavData", c.data);
        document->setAttribute ("customIrSampleRate", c.rate);
        document->setAttribute ("cabIrValue", c.cabinet);

        auto processor = makePrepared();
        LogLines log;
        restore (*processor, wrap (*document));
        EXPECT_EQ (processor->getCustomIRPath(), c.restored ? irFile.getFullPathName() : juce::String());
        // The saved path has to agree with the live one, so a dropped path does not return with
        // the next restore.
        EXPECT_EQ (documentOf (saveState (*processor))->getStringAttribute ("customIrPath"), processor->getCustomIRPath());
        // Only a selected custom cabinet loses its selection, and only when its response is
        // refused: it falls back to noCab. A refused response with leadCab selected leaves
        // leadCab.
        EXPECT_EQ (processor->cabIrValue.load(), c.restored || c.cabinet != CabProcessor::customCab ? c.cabinet : CabProcessor::noCab);
        // Compared both ways: the message has to be there for a refused response and absent for a
        // usable one.
        EXPECT_EQ (log.contains ("The path of the refused IR is dropped"), ! c.restored);
    }
}


// A good response is loaded first, so the test also shows that a refused file leaves the earlier
// path in place.
TEST (CustomIrPath, Float64WavIsRefusedSayingWhichFilesAreRead)
{
    TempFolder temp;
    const auto good = writeWav (temp.folder.getChildFile ("good.wav"), 48000.0, 1, 4800);

    struct Case
    {
        const char* name;
        juce::uint16 formatTag;
        bool extensible, float64;
    };

    const Case cases[] = {
        { "64-bit float", 3, false, true },
        { "64-bit float, extensible header", 3, true, true },
        { "64-bit integer", 1, false, false }, // refused too, saying what it is
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeWav64Bit (temp.folder.getChildFile (juce::String (c.name).replace (" ", "_") + ".wav"), c.formatTag, c.extensible);
        juce::FileInputStream probe (file);
        EXPECT_EQ (qv::isFloat64Wav (probe), c.float64);

        auto processor = makePrepared();
        ASSERT_TRUE (processor->setCustomIRPath (good.getFullPathName()));
        // Clears what the first load may have left, so the flags read below belong to the refused
        // file.
        processor->resetNeedsToDisplayCustomIrError();
        LogLines log;
        EXPECT_FALSE (processor->setCustomIRPath (file.getFullPathName()));
        // The two flags exclude each other. 64-bit float has a flag of its own and no reason text;
        // 64-bit integer sets the general flag and gives its reason in words. The load error stays
        // false for both.
        EXPECT_EQ (processor->customIrFloat64Error.load(), c.float64);
        EXPECT_EQ (processor->customIrUnusableError.load(), ! c.float64);
        EXPECT_EQ (processor->getCustomIrRefusalReason(), c.float64 ? "" : "64-bit WAV not supported");
        EXPECT_FALSE (processor->customIrLoadError.load());
        EXPECT_EQ (log.contains ("64-bit float WAV, which is not supported (WAV files of 8, 16, 24 or 32 bits are)"), c.float64);
        EXPECT_EQ (processor->getCustomIRPath(), good.getFullPathName());

        processor->resetNeedsToDisplayCustomIrError();
        EXPECT_FALSE (processor->customIrFloat64Error.load());
    }

    // Only WAV files are taken apart; anything else is not one.
    for (const auto& bytes : { std::string(), std::string ("RIFF"), std::string ("RIFF\x10\0\0\0WAVEfmt ", 16),
                               std::string ("RIFF\x10\0\0\0WAVEfmt \x10\0\0\0\x03\0", 22), std::string ("not audio at all") })
    {
        // The stream refers to the bytes without copying them; they outlive it within the pass.
        // The cut headers are built with explicit lengths, 16 and 22, because a string made from a
        // plain literal would end at the first null. The longer one stops right after format tag
        // 3, before the bits per sample, so the tag alone must not count as 64-bit float.
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        EXPECT_FALSE (qv::isFloat64Wav (stream)) << bytes;
    }
}
