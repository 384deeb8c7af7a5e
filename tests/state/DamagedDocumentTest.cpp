// Damaged and hostile documents at every entry point of the plug-in state: the outer document, the module
// documents inside it (Base64 text, which a fuzzer of the outer document never reaches), the product's child
// state and documents from before the version number. Each must leave the plug-in running with finite,
// bounded output and with either the values it had or values inside their ranges.
#include "StateTestHelpers.h"

#include "common/HangWatch.h"
#include "common/HostileXml.h"
#include "common/SavedState.h"

#include "dsp/amp/AmpProcessor.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "dsp/eq/SimpleEQProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "dsp/reverb/Wendrel93Reverb.h"
#include "product/ProcessorTestHelpers.h"

using namespace statetest;

namespace
{
// Deep enough to overflow the stack of JUCE's recursive XML reader.
constexpr int hostileDepth = 40000;

void restore (ToneDialProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

float plainValue (ToneDialProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

juce::String nested (const juce::String& tag, int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out << "<" << tag << ">";
    return out.toString();
}

// A processor whose paths all sound: delay and reverb on, so damage to their modules is heard.
std::unique_ptr<ToneDialProcessor> makeSounding()
{
    auto processor = makePrepared();
    producttest::setParameter (*processor, "Delay-On", 1.0f);
    producttest::setParameter (*processor, "reverbOn", 1.0f);
    return processor;
}

juce::XmlElement* filterOf (juce::XmlElement& document, int factoryId)
{
    for (auto* filter : document.getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
        for (auto* property : filter->getChildWithTagNameIterator ("PROPERTY"))
            if (property->getStringAttribute ("name") == "factoryId" && property->getIntAttribute ("value") == factoryId)
                return filter;
    return nullptr;
}

juce::String moduleText (juce::XmlElement& document, int factoryId)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (filterOf (document, factoryId)->getChildByName ("STATE")->getAllSubText());
    return block.toString();
}

// The module's blob as the given bytes, whatever they hold.
void setModuleBytes (juce::XmlElement& document, int factoryId, const std::string& bytes)
{
    auto* state = filterOf (document, factoryId)->getChildByName ("STATE");
    state->deleteAllTextElements();
    state->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
}

void setModuleText (juce::XmlElement& document, int factoryId, const juce::String& text)
{
    setModuleBytes (document, factoryId, text.toStdString());
}

// Sets a value wherever the module document keeps it: an attribute of its root or of a child (the reverb's
// "DevValues"), or the value of the "PARAM" child with that id (the delay's and reverb's parameter trees).
bool setValueIn (juce::XmlElement& element, const juce::String& name, const juce::String& value)
{
    if (element.hasAttribute (name))
    {
        element.setAttribute (name, value);
        return true;
    }

    if (element.hasTagName ("PARAM") && element.getStringAttribute ("id") == name)
    {
        element.setAttribute ("value", value);
        return true;
    }

    for (auto* child : element.getChildIterator())
        if (setValueIn (*child, name, value))
            return true;

    return false;
}

// Every value of the live module document as a number, by attribute or parameter id.
std::map<juce::String, double> numbersIn (const juce::XmlElement& element)
{
    std::map<juce::String, double> numbers;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        numbers[element.getAttributeName (i)] = element.getAttributeValue (i).getDoubleValue();
    if (element.hasTagName ("PARAM"))
        numbers = { { element.getStringAttribute ("id"), element.getDoubleAttribute ("value") } };
    for (const auto* child : element.getChildIterator())
        for (const auto& entry : numbersIn (*child))
            numbers.insert (entry);
    return numbers;
}

std::map<juce::String, double> liveModuleNumbers (ToneDialProcessor& processor, int factoryId)
{
    auto document = documentOf (saveState (processor));
    return numbersIn (*juce::parseXML (moduleText (*document, factoryId)));
}

// The module documents' values this product's tests damage, with their ranges.
struct ModuleValue
{
    int factoryId;
    const char* name;
    double minimum, maximum;
};

const ModuleValue moduleValues[] = {
    { 5, "convolutionOut", -100.0, 12.0 },
    { 2, "ampClipperIn", -100.0, 6.0 },
    { 2, "ampClipperOut", -100.0, 6.0 },
    { 2, "ampDspOut", -100.0, 6.0 },
    { 3, "ostrelDrive", 0.0, 30.0 },
    { 3, "ostrelAmount", 0.0, 1.0 },
    { 3, "ostrelOutBoost", -100.0, 6.0 },
    { 4, "lowShelfGain", -100.0, 12.0 },
    { 4, "midMidPeakGain", -100.0, 12.0 },
    { 4, "highShelfFreq", 1000.0, 22000.0 },
    { 8, "Delay-Cutoff", 500.0, 5000.0 },
    { 8, "Delay-Ping-Pong-Offset", -6.0, 6.0 },
    { 11, "reverbWetSlope", 0.5, 1.5 },
    { 11, "reverbWetGain", 0.0, 1.0 },
    { 11, "reverbRt20_max", 0.01, 5.0 },
    { 11, "reverbRoomMs_min", 10.0, 200.0 },
};
} // namespace

TEST (DamagedModuleDocuments, NonFiniteOrAbsurdValuesNeitherCrashNorReachTheSound)
{
    auto source = makeSounding();
    const auto good = documentOf (saveState (*source));
    ASSERT_NE (good, nullptr);

    auto reference = makeSounding();
    restore (*reference, wrap (*good));
    const auto referencePeak = processSome (*reference, 8);
    ASSERT_TRUE (std::isfinite (referencePeak));
    ASSERT_GT (referencePeak, 0.0f);

    for (const auto& module : moduleValues)
    {
        for (const auto* value : { "nan", "inf", "-inf", "1e300", "-1e300", "1e30", "199", "-7e5" })
        {
            SCOPED_TRACE (juce::String (module.name) + " = " + value);
            auto document = std::make_unique<juce::XmlElement> (*good);
            auto moduleXml = juce::parseXML (moduleText (*document, module.factoryId));
            ASSERT_NE (moduleXml, nullptr);
            ASSERT_TRUE (setValueIn (*moduleXml, module.name, value));
            setModuleText (*document, module.factoryId, moduleXml->toString());

            auto processor = makeSounding();
            const auto before = liveModuleNumbers (*processor, module.factoryId).at (module.name);
            restore (*processor, wrap (*document));
            EXPECT_FALSE (processor->isSuspended());

            // The value in use is finite and in its range; a value that is no number changed nothing.
            const auto after = liveModuleNumbers (*processor, module.factoryId).at (module.name);
            // (Parameters keep single-precision values: a range end may come back rounded to float.)
            EXPECT_TRUE (std::isfinite (after));
            EXPECT_GE (after, module.minimum - 1.0e-6 * std::abs (module.minimum));
            EXPECT_LE (after, module.maximum + 1.0e-6 * std::abs (module.maximum));
            if (! std::isfinite (juce::String (value).getDoubleValue()))
                EXPECT_EQ (after, before);

            // Finite output, within 18 dB of the undamaged state's (the ranges allow a few dB of boost).
            const auto peak = processSome (*processor, 8);
            ASSERT_TRUE (std::isfinite (peak));
            EXPECT_LT (peak, referencePeak * 8.0f);
        }
    }
}

TEST (DamagedModuleDocuments, ValuesWrittenStraightIntoTheModuleTreesSettleAtOnce)
{
    // The product's own trims are written back by the modules' setters into the trees whose listeners call
    // them. No value may keep that going: each write below returns, leaving a finite value in range.
    auto processor = makePrepared();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Target
    {
        TessikProcessorModuleBase* module;
        const juce::Identifier& property;
        double minimum, maximum;
    };

    const Target targets[] = {
        { processor->cabProcessor, CabProcessor::convolutionOutId, -100.0, 12.0 },
        { processor->ampProcessor, AmpProcessor::ampClipperInId, -100.0, 6.0 },
        { processor->ampProcessor, AmpProcessor::ampClipperOutId, -100.0, 6.0 },
        { processor->ampProcessor, AmpProcessor::ampDspOutId, -100.0, 6.0 },
        { processor->ostrelProcessor, Ostrel1Processor::ostrelDriveId, 0.0, 30.0 },
        { processor->ostrelProcessor, Ostrel1Processor::ostrelAmountId, 0.0, 1.0 },
        { processor->ostrelProcessor, Ostrel1Processor::ostrelOutBoostId, -100.0, 6.0 },
    };

    for (const auto& target : targets)
    {
        for (const auto value : { nan, inf, -inf, 1.0e300, -1.0e300, 2.5 })
        {
            SCOPED_TRACE (target.property.toString() + " = " + juce::String (value));
            auto& tree = target.module->getModuleState();
            const auto before = (double) tree[target.property];
            tree.setProperty (target.property, value, nullptr);

            const auto now = (double) tree[target.property];
            if (std::isfinite (value))
            {
                EXPECT_GE (now, target.minimum);
                EXPECT_LE (now, target.maximum);
            }
            else
            {
                // Refused: the module kept what it had; the tree may hold the refused value until it is
                // written again, but the next restore refuses it too.
                tree.setProperty (target.property, before, nullptr);
            }
        }
    }

    // The setters the GUI-state tree calls refuse and clamp the same way.
    processor->cabProcessor->setTrimDB (std::numeric_limits<float>::quiet_NaN());
    processor->cabProcessor->setTrimDB (1.0e30f);
    EXPECT_FLOAT_EQ ((float) (double) processor->cabProcessor->getModuleState()[CabProcessor::convolutionOutId], 12.0f);
    processor->ostrelProcessor->setTrimDB (std::numeric_limits<float>::infinity(), 1.0e30f);
    EXPECT_TRUE (std::isfinite (processor->ostrelProcessor->getInputGain()));
    EXPECT_LE (processor->ostrelProcessor->getOutputGain(), 10.0f);
    processor->ampProcessor->setGainParameters (0.0f, 300.0f);
    EXPECT_FLOAT_EQ (processor->ampProcessor->getDsp (0).getOutputGainDb(), 6.0f);

    const auto peak = processSome (*processor, 8);
    ASSERT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 16.0f);
}

TEST (DamagedModuleDocuments, AGoodStateRestoredAfterDamageSoundsAsItShould)
{
    auto source = makeSounding();
    const auto good = saveState (*source);

    auto reference = makeSounding();
    restore (*reference, good);
    const auto referencePeak = processSome (*reference, 8);

    // Filters and lines left non-finite by whatever reached them before (here fed NaN straight), as a
    // damaged state once left them: the restore of a good state sounds as it should, at most one block late.
    auto processor = makeSounding();
    juce::AudioBuffer<float> poison (2, 512);
    juce::MidiBuffer midi;
    for (auto* module : std::initializer_list<juce::AudioProcessor*> { processor->postEqProcessor, processor->delayProcessor,
                                                                       processor->reverbProcessor })
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                poison.setSample (ch, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
        module->processBlock (poison, midi);
    }

    restore (*processor, good);
    processSome (*processor, 1); // the block in which the chain is found non-finite and cleared
    const auto peak = processSome (*processor, 8);
    ASSERT_TRUE (std::isfinite (peak));
    EXPECT_NEAR (peak, referencePeak, referencePeak * 0.5f);
}

//==============================================================================
TEST (DamagedPluginDocuments, AParameterThatIsNoNumberKeepsAndSavesTheValueInUse)
{
    auto processor = makePrepared();
    producttest::setParameter (*processor, "Amp-Gain", 6.5f);
    producttest::setParameter (*processor, "Output-Volume", -4.0f);
    auto document = documentOf (saveState (*processor));

    for (auto* param : document->getChildByName ("PARAMETERS")->getChildIterator())
    {
        if (param->getStringAttribute ("id") == "Amp-Gain")
            param->setAttribute ("value", "nan");
        if (param->getStringAttribute ("id") == "Output-Volume")
            param->setAttribute ("value", "-inf");
        if (param->getStringAttribute ("id") == "Input-Volume")
            param->setAttribute ("value", "1e300");
        if (param->getStringAttribute ("id") == "Gate-Threshold")
            param->removeAttribute ("value");
    }

    // Unknown entries are not kept (they would be saved again for ever).
    for (int i = 0; i < 100; ++i)
    {
        auto* extra = document->getChildByName ("PARAMETERS")->createNewChildElement ("PARAM");
        extra->setAttribute ("id", "unknown-" + juce::String (i));
        extra->setAttribute ("value", i);
    }

    const auto thresholdBefore = plainValue (*processor, "Gate-Threshold");
    restore (*processor, wrap (*document));
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 6.5f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "Output-Volume"), -4.0f);
    auto* input = processor->parameters.getParameter ("Input-Volume");
    EXPECT_FLOAT_EQ (plainValue (*processor, "Input-Volume"), input->getNormalisableRange().end);
    EXPECT_FLOAT_EQ (plainValue (*processor, "Gate-Threshold"), thresholdBefore);

    // Saved and opened again, as a host reopens the project: the values in use, every parameter named once.
    const auto saved = saveState (*processor);
    const auto savedDocument = documentOf (saved);
    const auto* parameters = savedDocument->getChildByName ("PARAMETERS");
    EXPECT_EQ (parameters->getNumChildElements(), (int) static_cast<juce::AudioProcessor&> (*processor).getParameters().size());
    for (const auto* param : parameters->getChildIterator())
        EXPECT_TRUE (param->hasAttribute ("value")) << param->getStringAttribute ("id");

    auto reopened = makePrepared();
    restore (*reopened, saved);
    EXPECT_FLOAT_EQ (plainValue (*reopened, "Amp-Gain"), 6.5f);
    EXPECT_FLOAT_EQ (plainValue (*reopened, "Output-Volume"), -4.0f);
    EXPECT_FLOAT_EQ (plainValue (*reopened, "Gate-Threshold"), thresholdBefore);
}

// Text of number characters that is no number: JUCE's reader took a threshold of "--45" for 0 dB, which gated the
// guitar away (a pluck's peak fell from 0.354 to 0.051), and "-4.5e4294967297" for -45, its exponent wrapped round.
// Such a threshold, in a state or in an old one, keeps the gate where it was and the guitar as loud as it was.
TEST (DamagedPluginDocuments, AGateThresholdThatIsNoNumberKeepsTheGateAndTheGuitar)
{
    constexpr float inUse = -70.0f;
    const auto prepared = []
    {
        auto processor = makePrepared();
        producttest::setParameter (*processor, "Gate-Enable", 1.0f);
        producttest::setParameter (*processor, "Gate-Threshold", inUse);
        return processor;
    };

    const auto current = documentOf (saveState (*prepared()));
    ASSERT_NE (current, nullptr);

    // The threshold as a state writes it, or as the old form without a version number did.
    const auto stateWith = [&current] (const juce::String& threshold, bool old)
    {
        if (old)
            return tessiktest::binaryXmlOf ("<TonedialLegacy uiWidth=\"1000\" cabIrValue=\"0\"><PARAM id=\"Gate-Enable\" value=\"1\"/>"
                                            "<PARAM id=\"Gate-Threshold\" value=\"" + threshold.toStdString() + "\"/></TonedialLegacy>");

        juce::XmlElement document (*current);
        for (auto* param : document.getChildByName ("PARAMETERS")->getChildIterator())
            if (param->getStringAttribute ("id") == "Gate-Threshold")
                param->setAttribute ("value", threshold);
        return wrap (document);
    };

    for (const auto old : { false, true })
    {
        auto reference = prepared();
        restore (*reference, stateWith (juce::String (inUse), old));
        ASSERT_FLOAT_EQ (plainValue (*reference, "Gate-Threshold"), inUse);
        const auto heard = processSome (*reference);
        ASSERT_GT (heard, 0.1f);

        for (const auto* text : { "--45", "-4.5e4294967297", "1-2", "+-3", "." })
        {
            SCOPED_TRACE (juce::String (old ? "old state, " : "state, ") + "threshold \"" + text + "\"");
            auto processor = prepared();
            restore (*processor, stateWith (text, old));
            EXPECT_FLOAT_EQ (plainValue (*processor, "Gate-Threshold"), inUse);
            EXPECT_NEAR (processSome (*processor), heard, heard * 0.01f);
        }
    }
}

TEST (DamagedPluginDocuments, HostileXmlIsRefusedAtEveryEntryPoint)
{
    // Each of these overflowed the stack of JUCE's XML reader, kept it (and the check before it) going round for
    // ever with the host waiting in setState, or made both read past the end of the text into the heap (the
    // address sanitizer sees that). Now each is refused at once and the rest goes on.
    auto source = makePrepared();
    producttest::setParameter (*source, "Amp-Gain", 3.0f);
    source->additionalState.setProperty ("goToElevenButtonState", true, nullptr);
    const auto good = documentOf (saveState (*source));
    const auto goodText = good->toString().toStdString();

    struct Hostile
    {
        std::string name, bytes;
    };

    std::vector<Hostile> hostile { { "nested far too deep", nested ("x", hostileDepth).toStdString() } };
    for (const auto& shape : hostilexml::contentShapes())
        if (shape.refused)
            hostile.push_back ({ shape.name, shape.bytes });
    for (const auto& bad : hostilexml::invalidUtf8())
        hostile.push_back ({ "not UTF-8: " + bad.name, bad.bytes });

    struct EntryPoint
    {
        const char* name;
        std::function<juce::MemoryBlock (const std::string&)> blob;
        bool restoresTheRest; // the damage is inside a part the restore skips
    };

    const auto insertBefore = [] (const std::string& text, const std::string& at, const std::string& bytes)
    {
        auto copy = text;
        return copy.insert (copy.find (at), bytes);
    };

    const EntryPoint entryPoints[] = {
        // Cut off right after the damage, but ending in '>' as a whole document does.
        { "the whole state, cut short", [] (const std::string& bytes) { return tessiktest::binaryXmlOf ("<ToneDialState versionNumber=\"1.0.204\">" + bytes + ">"); }, false },
        { "the whole state, before the parameters",
          [&] (const std::string& bytes) { return tessiktest::binaryXmlOf (insertBefore (goodText, "<PARAMETERS>", bytes)); },
          false },
        { "a state without version number", [] (const std::string& bytes) { return tessiktest::binaryXmlOf ("<Old uiWidth=\"900\">" + bytes + ">"); }, false },
        { "inside the parameters",
          [&] (const std::string& bytes) { return tessiktest::binaryXmlOf (insertBefore (goodText, "<PARAM ", bytes)); },
          false },
        { "a module state",
          [&good] (const std::string& bytes)
          {
              auto document = std::make_unique<juce::XmlElement> (*good);
              setModuleBytes (*document, 5, "<Cab convolutionOut=\"5.0\">" + bytes);
              return wrap (*document);
          },
          true },
        { "the child state",
          [&good] (const std::string& bytes)
          {
              auto document = std::make_unique<juce::XmlElement> (*good);
              document->setAttribute ("childState", tessiktest::binaryXmlOf ("<additionalState>" + bytes).toBase64Encoding());
              return wrap (*document);
          },
          true },
    };

    for (const auto& entryPoint : entryPoints)
    {
        // One processor for all the cases of an entry point: each starts from what the last left.
        auto processor = makePrepared();

        for (const auto& h : hostile)
        {
            const auto name = std::string (entryPoint.name) + ": " + h.name;
            SCOPED_TRACE (name);
            producttest::setParameter (*processor, "Amp-Gain", 8.0f);
            processor->additionalState.setProperty ("goToElevenButtonState", false, nullptr);
            const auto cabinetBefore = processor->cabProcessor->getModuleState().createCopy();

            {
                const tessiktest::HangWatch watch (name);
                restore (*processor, entryPoint.blob (h.bytes));
            }

            EXPECT_FALSE (processor->isSuspended());
            EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), entryPoint.restoresTheRest ? 3.0f : 8.0f);
            EXPECT_TRUE (processor->cabProcessor->getModuleState().isEquivalentTo (cabinetBefore));
            EXPECT_FALSE ((bool) processor->additionalState["goToElevenButtonState"] && entryPoint.name == juce::String ("the child state"));
            EXPECT_TRUE (std::isfinite (processSome (*processor, 2)));
        }
    }
}

TEST (DamagedPluginDocuments, ManyUnknownParametersAreNotKeptNorSavedAgain)
{
    // 200,000 entries no parameter knows once made an 8.6 MB state that every later save wrote again; so many
    // are now refused whole, and 30,000 (90,000 elements and attributes) are still read.
    auto source = makePrepared();
    const auto freshSize = saveState (*source).getSize();
    producttest::setParameter (*source, "Amp-Gain", 4.0f);
    auto document = documentOf (saveState (*source));
    auto* parameters = document->getChildByName ("PARAMETERS");
    for (int i = 0; i < 30000; ++i)
    {
        auto* extra = new juce::XmlElement ("PARAM");
        extra->setAttribute ("id", "junk" + juce::String (i));
        extra->setAttribute ("value", 1.0);
        parameters->prependChildElement (extra); // prepending keeps the test itself linear
    }

    auto processor = makePrepared();
    restore (*processor, wrap (*document));
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 4.0f) << "the state is read";
    EXPECT_LT (saveState (*processor).getSize(), freshSize + 1024);
}

//==============================================================================
namespace
{
// An old state (no version number): settings on the root, then `entries` "PARAM" children.
juce::MemoryBlock legacyWith (int entries, const std::function<juce::String (int)>& idOf)
{
    juce::MemoryOutputStream text;
    text << "<TonedialLegacy uiWidth=\"1134\" monoOn=\"0\" cabIrValue=\"3\" ultraQualityOn=\"1\">";
    for (int i = 0; i < entries; ++i)
        text << "<PARAM id=\"" << idOf (i) << "\" value=\"" << (i % 10) << "\"/>";
    text << "</TonedialLegacy>";
    return tessiktest::binaryXmlOf (text.toString().toStdString());
}
} // namespace

TEST (DamagedLegacyDocuments, OnlyKnownParametersAreConvertedOnceEach)
{
    // 900 entries, most of them unknown, Amp-Gain many times over: the last one counts, as a restore
    // would apply them, and the converted document holds no more entries than there are parameters, so
    // building it is bounded by the parameter count whatever the old document holds.
    const auto blob = legacyWith (900, [] (int i) { return i % 3 == 0 ? juce::String ("Amp-Gain") : "old-" + juce::String (i); });

    auto processor = makePrepared();
    const auto converted = processor->setLegacyStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_NE (converted, nullptr);
    const auto* parameters = converted->getChildByName ("PARAMETERS");
    ASSERT_NE (parameters, nullptr);
    EXPECT_LE (parameters->getNumChildElements(), (int) static_cast<juce::AudioProcessor&> (*processor).getParameters().size());
    for (const auto* param : parameters->getChildIterator())
        EXPECT_NE (processor->parameters.getParameter (param->getStringAttribute ("id")), nullptr);

    restore (*processor, blob);
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), (float) (897 % 10));
    EXPECT_EQ (processor->uiWidth, 1134);
    EXPECT_EQ (processor->cabIrValue.load(), 3);
}

TEST (DamagedLegacyDocuments, HugeOldDocumentsAreRefusedAndChangeNothing)
{
    // 25k to 100k entries took seconds to minutes to convert, the host waiting; these are not old states of ours.
    for (const auto entries : { 25000, 100000 })
    {
        SCOPED_TRACE (entries);
        auto processor = makePrepared();
        producttest::setParameter (*processor, "Amp-Gain", 8.0f);
        const auto before = saveState (*processor);

        const auto blob = legacyWith (entries, [] (int i) { return i % 2 == 0 ? juce::String ("Amp-Gain") : "old-" + juce::String (i); });
        EXPECT_EQ (processor->setLegacyStateInformation (blob.getData(), (int) blob.getSize()), nullptr);
        restore (*processor, blob);
        EXPECT_EQ (saveState (*processor), before);
        EXPECT_FALSE (processor->isSuspended());
    }
}
