#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"
#include "common/CraftedWavs.h"
#include "common/ScratchSpace.h"
#include "common/Screen.h"
#include "state/StateTestHelpers.h"

using namespace producteditortest;

namespace
{
/** The face with the pictures where the product's art puts them (the product editor's own placement). */
class ArtPlacedEditor : public ProductFaceEditor
{
public:
    using ProductFaceEditor::ProductFaceEditor;

    void placeSkeuomorphicComponents() override
    {
        const auto W = (float) getWidth() / 2430.0f, H = (float) getHeight() / 1740.0f;
        const auto place = [W, H] (FloatPrecisionPositioner& c, float x, float y, float w, float h) {
            c.setBoundsFloat (x * W, y * H, w * W, h * H);
        };
        place (*pedalLamp1, 0, 0, 2430, 1740);
        place (*pedalLamp2, 0, 0, 2430, 1740);
        place (*powerButton, 314, 597, 464, 583);
        place (*switch1, 946, 840, 240, 236);
        place (*switch2, 1266, 840, 252, 236);
        place (mainKnob, 1658, 664, 588, 546);
    }
};
} // namespace

// The face with the product's pictures at the plug-in's start size, written to
// build/product_editor_base_810.png for people to look at.
TEST (ProductEditorRealArt, TheFaceAtThePlugInSize)
{
    ProcessorUnderTest plugin;
    ArtPlacedEditor editor (*plugin);
    editor.switch2->setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (editor.getWidth(), 810);
    ASSERT_EQ (editor.getHeight(), 580);
    editor.placeComponents();
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    // Resampled pictures are drawn: the background is not the black the window fills with.
    EXPECT_NE (snapshot.getPixelAt (405, 100), juce::Colours::black);

    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("product_editor_base_810.png");
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));
}

// The open impulse-response drop-down with the product's pictures at the plug-in's start size, written to
// build/cabinet_menu_real_art_810.png for people to look at.
TEST (ProductEditorRealArt, TheOpenCabinetMenu)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    scratch::Folder temp;
    const auto ir = statetest::writeWav (temp.folder.getChildFile ("Closed back 4x12 edge.wav"), 8000.0, 1, 800);
    ProcessorUnderTest plugin;
    ASSERT_TRUE (plugin.processor->setCustomIRPath (ir.getFullPathName()));
    ArtPlacedEditor editor (*plugin);
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (true); // JUCE closes the menus of a window without the focus
    pumpMessages (100);

    editor.irComboBox.openPopup();
    for (int i = 0; i < 100 && ! editor.cabMenu.isShowing(); ++i)
        pumpMessages (10);
    EXPECT_NE (editor.cabMenu.technologyLogo, nullptr);
    pumpMessages (300);
    ASSERT_TRUE (editor.cabMenu.isShowing());

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("cabinet_menu_real_art_810.png");
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    editor.removeFromDesktop();
}

// The popup that says why a custom impulse response was refused, here one whose samples never reach -80 dB,
// with the product's pictures at the plug-in's start size, written to build/cabinet_error_popup_810.png.
TEST (ProductEditorRealArt, TheCabinetErrorPopup)
{
    scratch::Folder temp;
    const auto silent = temp.folder.getChildFile ("Silent room.wav");
    {
        juce::AudioBuffer<float> zeros (1, 4800);
        zeros.clear();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (silent.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (zeros, 0, 4800);
    }

    ProcessorUnderTest plugin;
    ArtPlacedEditor editor (*plugin);
    editor.stopTimer();
    editor.placeComponents();
    EXPECT_FALSE (plugin.processor->setCustomIRPath (silent.getFullPathName()));
    editor.timerCallback();
    ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "File holds no sound");

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("cabinet_error_popup_810.png");
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));

    // The longest of these messages: build/cabinet_float64_popup_810.png.
    editor.onVeilClicked();
    editor.loadExternalIR (statetest::writeWav64Bit (temp.folder.getChildFile ("Cathedral room 64.wav"), 3, false).getFullPathName(), false);
    editor.timerCallback();
    ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(),
               "64-bit float WAV not supported, use 16/24/32-bit WAV");
    const auto longest = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream longestOut (juce::File (TESSIK_BINARY_DIR).getChildFile ("cabinet_float64_popup_810.png"));
    longestOut.setPosition (0);
    longestOut.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (longest, longestOut));

    // A WAV the cabinet does not read names the reason and the file: build/cabinet_unusable_wav_popup_810.png.
    editor.onVeilClicked();
    using namespace craftedwav;
    const auto bytes = riff (chunk ("fmt ", fmtBody (3, 1441, rate, 32)) + chunk ("data", floatSamples (2, 1441)));
    const auto manyChannels = temp.folder.getChildFile ("Hall 1441 mics.wav");
    ASSERT_TRUE (manyChannels.replaceWithData (bytes.data(), bytes.size()));
    editor.loadExternalIR (manyChannels.getFullPathName(), false);
    editor.timerCallback();
    ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "WAV of 1441 channels not supported: Hall 1441 mics.wav");
    const auto unusable = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream unusableOut (juce::File (TESSIK_BINARY_DIR).getChildFile ("cabinet_unusable_wav_popup_810.png"));
    unusableOut.setPosition (0);
    unusableOut.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (unusable, unusableOut));

    // 24-bit samples in 4-byte containers, the longest reason with a file's name:
    // build/cabinet_padded_wav_popup_810.png.
    editor.onVeilClicked();
    const auto paddedBytes = riff (chunk ("fmt ", fmtBody (1, 2, rate, 24, 8)) + chunk ("data", pcm24In32Samples (2 * frames)));
    const auto padded = temp.folder.getChildFile ("Studio B 24 in 32.wav");
    ASSERT_TRUE (padded.replaceWithData (paddedBytes.data(), paddedBytes.size()));
    editor.loadExternalIR (padded.getFullPathName(), false);
    editor.timerCallback();
    ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "24-bit in 32-bit WAV not supported: Studio B 24 in 32.wav");
    const auto paddedSnapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream paddedOut (juce::File (TESSIK_BINARY_DIR).getChildFile ("cabinet_padded_wav_popup_810.png"));
    paddedOut.setPosition (0);
    paddedOut.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (paddedSnapshot, paddedOut));
}
