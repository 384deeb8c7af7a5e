/*
 * Checks that a processor accepts state documents in an older layout. Each test reads a document
 * from the data folder, puts in a response path where it needs one, wraps it as a state block and
 * restores it through the ordinary restore call; two tests also run the conversion alone and
 * inspect the XML it returns. Response files live in a temporary folder and are deleted before a
 * newly saved state is reopened, so the audio must then come out of the state itself.
 */
#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"

using namespace statetest;

namespace
{
// A hand-written old document from tests/data/state, with @IR_PATH@ replaced by irPath.
juce::MemoryBlock legacyBlob (const char* name, const juce::String& irPath = {})
{
    const auto file = juce::File (TESSIK_TEST_DATA_DIR).getChildFile ("state").getChildFile (name);
    // The path is inserted as raw text before parsing, so it must not contain characters that XML
    // would need escaped. A file that cannot be read gives an empty string, which then fails to
    // parse.
    const auto text = file.loadFileAsString().replace ("@IR_PATH@", irPath);
    const auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << name;
    return xml != nullptr ? wrap (*xml) : juce::MemoryBlock();
}

// Turns the stored 0 to 1 value into the parameter's own range. An unknown id gives NaN, which
// equals nothing, so a comparison with it fails instead of passing by chance.
float plainValue (ToneDialProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : std::nanf ("");
}

void restore (ToneDialProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}
} // namespace

TEST (LegacyState, SelectedCustomResponseIsEmbeddedAndSettingsAndParametersConvert)
{
    TempFolder temp;
    const auto irFile = writeWav (temp.folder.getChildFile ("old.wav"), 48000.0, 1, 12000);

    auto processor = makePrepared();
    const auto legacy = legacyBlob ("legacy-custom-ir.xml", irFile.getFullPathName());
    const auto converted = processor->setLegacyStateInformation (legacy.getData(), (int) legacy.getSize());
    ASSERT_NE (converted, nullptr);
    EXPECT_EQ (converted->getTagName(), "ToneDialState");
    EXPECT_EQ (converted->getIntAttribute ("cabIrValue"), 2);
    EXPECT_TRUE (converted->getStringAttribute ("customIrWavData").isNotEmpty());
    EXPECT_EQ (converted->getDoubleAttribute ("customIrSampleRate"), 48000.0);
    ASSERT_NE (converted->getChildByName ("PARAMETERS"), nullptr);
    // Other children are ignored; the quality attribute also becomes the quality parameter.
    EXPECT_EQ (converted->getChildByName ("PARAMETERS")->getNumChildElements(), 5);
    const auto* quality = converted->getChildByName ("PARAMETERS")->getChildByAttribute ("id", "DSP-Quality");
    ASSERT_NE (quality, nullptr);
    // The fallback of -1 keeps a missing attribute from passing as the expected 0.
    EXPECT_EQ (quality->getDoubleAttribute ("value", -1.0), 0.0);

    auto fresh = makePrepared();
    restore (*fresh, legacy);
    EXPECT_FLOAT_EQ (plainValue (*fresh, "Amp-Gain"), 7.25f);
    EXPECT_FLOAT_EQ (plainValue (*fresh, "Input-Volume"), -3.5f);
    EXPECT_FLOAT_EQ (plainValue (*fresh, "Channel"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (*fresh, "Delay-On"), 0.0f);
    EXPECT_EQ (fresh->uiWidth, 1134);
    EXPECT_FALSE (fresh->getIsMono());
    EXPECT_FALSE (fresh->getIsUltraQualityOn());
    EXPECT_EQ (fresh->cabIrValue.load(), 2);
    EXPECT_EQ (fresh->customIrBuffer.getNumSamples(), 12000);
    EXPECT_EQ (fresh->customIrSampleRate, 48000.0);
    EXPECT_FALSE (fresh->customIrLoadError.load());

    // Saved again, it is a current document that no longer needs the file.
    const auto saved = saveState (*fresh);
    // Deleting the file before the second restore proves that the 12000 samples come from the
    // saved document.
    irFile.deleteFile();
    auto later = makePrepared();
    restore (*later, saved);
    EXPECT_EQ (later->cabIrValue.load(), 2);
    EXPECT_EQ (later->customIrBuffer.getNumSamples(), 12000);
}

TEST (LegacyState, SelectedCustomResponseThatIsGoneFallsBackToNoCabinet)
{
    TempFolder temp;
    auto processor = makePrepared();
    restore (*processor, legacyBlob ("legacy-custom-ir.xml", temp.folder.getChildFile ("gone.wav").getFullPathName()));

    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::noCab);
    EXPECT_TRUE (processor->customIrLoadError.load());
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
    // The rest of the document still applies when its response cannot be found.
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 7.25f);
}

TEST (LegacyState, NamedPathsThatAreNoWavFileAreNotLoaded)
{
    TempFolder temp;
    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio\n");
    const auto folderPath = temp.folder.getFullPathName();

    // Covers a text file with a WAV name, a folder, a device that on Unix yields zeros without
    // end, and a path with no root. The explicit juce::String values give the braced list one
    // element type, which the loop needs.
    for (const auto& path : { text.getFullPathName(), folderPath, juce::String ("/dev/zero"), juce::String ("relative/room.wav") })
    {
        SCOPED_TRACE (path);
        auto processor = makePrepared();
        restore (*processor, legacyBlob ("legacy-custom-ir.xml", path));
        EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::noCab);
        EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
        // Either flag will do, since the four paths may fail at different stages; what matters is
        // that one is raised.
        EXPECT_TRUE (processor->customIrLoadError.load() || processor->customIrReadError.load());
        // A restore suspends processing while it works, so a failed response must not leave it
        // suspended.
        EXPECT_FALSE (processor->isSuspended());
    }
}

// The old document chose a built-in cabinet but names a response file: the response is embedded (with every
// check of a user's load) and the choice kept, so "Custom IR" plays it later, also after a save and reload
// without the file; nothing is loaded into the cabinet meanwhile. A file that cannot be used leaves no path.
TEST (LegacyState, UnselectedCustomResponseIsEmbeddedAndTheChoiceKept)
{
    TempFolder temp;
    const auto irFile = writeWav (temp.folder.getChildFile ("unused.wav"), 48000.0, 1, 4800);

    auto processor = makePrepared();
    const auto legacy = legacyBlob ("legacy-builtin-cab.xml", irFile.getFullPathName());
    const auto converted = processor->setLegacyStateInformation (legacy.getData(), (int) legacy.getSize());
    ASSERT_NE (converted, nullptr);
    EXPECT_EQ (converted->getIntAttribute ("cabIrValue"), 0);
    EXPECT_EQ (converted->getStringAttribute ("customIrPath"), irFile.getFullPathName());
    EXPECT_TRUE (converted->getStringAttribute ("customIrWavData").isNotEmpty());
    EXPECT_EQ (converted->getDoubleAttribute ("customIrSampleRate"), 48000.0);
    // Conversion alone only returns a document: the processor's own buffer and choice stay as they
    // were until the restore below.
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
    EXPECT_EQ (processor->cabIrValue.load(), 0);

    restore (*processor, legacy);
    EXPECT_EQ (processor->cabIrValue.load(), 0);
    EXPECT_EQ (processor->getCustomIRPath(), irFile.getFullPathName());
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 4800);
    EXPECT_FALSE (processor->customIrLoadError.load());
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 2.5f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "Output-Volume"), -6.0f);
    EXPECT_TRUE (processor->getIsMono());

    // The player picks "Custom IR"; the project is saved and reopened where the file no longer exists.
    processor->setCabIrValue (CabProcessor::customCab);
    const auto saved = saveState (*processor);
    irFile.deleteFile();
    auto reopened = makePrepared();
    restore (*reopened, saved);
    EXPECT_EQ (reopened->cabIrValue.load(), CabProcessor::customCab);
    EXPECT_EQ (reopened->customIrBuffer.getNumSamples(), 4800);
    EXPECT_FALSE (reopened->customIrLoadError.load());

    // Paths to nothing, to what is no WAV file and to a response over 15 s are dropped, the choice kept.
    const auto notAudio = temp.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio\n");
    // 8000 * 16 samples at 8000 Hz last 16 seconds, one past the limit; the low rate keeps the
    // file small.
    const auto tooLong = writeWav (temp.folder.getChildFile ("long.wav"), 8000.0, 1, 8000 * 16);
    for (const auto& path : { temp.folder.getChildFile ("nothing.wav").getFullPathName(), notAudio.getFullPathName(),
                              tooLong.getFullPathName(), temp.folder.getFullPathName() })
    {
        SCOPED_TRACE (path);
        const auto unusable = legacyBlob ("legacy-builtin-cab.xml", path);
        // The processor still holds the 4800-sample response from above, so a missing attribute
        // also shows that conversion does not fill in the path from the processor's current state.
        const auto withoutPath = processor->setLegacyStateInformation (unusable.getData(), (int) unusable.getSize());
        ASSERT_NE (withoutPath, nullptr);
        EXPECT_FALSE (withoutPath->hasAttribute ("customIrPath"));
        EXPECT_FALSE (withoutPath->hasAttribute ("customIrWavData"));
        EXPECT_EQ (withoutPath->getIntAttribute ("cabIrValue"), 0);
    }
}

TEST (LegacyState, DocumentWithoutResponseConvertsWithMissingValuesAsZero)
{
    auto processor = makePrepared();
    restore (*processor, legacyBlob ("legacy-no-ir.xml"));
    EXPECT_EQ (processor->cabIrValue.load(), 4);
    EXPECT_EQ (processor->uiWidth, 891);
    EXPECT_FLOAT_EQ (plainValue (*processor, "Amp-Gain"), 9.0f);
    auto* threshold = processor->parameters.getParameter ("Gate-Threshold");
    // The expected value is 0 passed through the parameter's range and back, because 0 may lie
    // outside that range and is then moved to the nearest legal value. In a range from -80 to -10,
    // for example, it would become -10.
    EXPECT_FLOAT_EQ (plainValue (*processor, "Gate-Threshold"), threshold->convertFrom0to1 (threshold->convertTo0to1 (0.0f)));
    EXPECT_FALSE (processor->customIrLoadError.load());
}
