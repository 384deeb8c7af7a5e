#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"

using namespace producteditortest;

// The face with the product's pictures at the plug-in's start size, written to
// build/product_editor_base_810.png for people to look at.
TEST (ProductEditorRealArt, TheFaceAtThePlugInSize)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    ASSERT_EQ (editor.getWidth(), 810);
    ASSERT_EQ (editor.getHeight(), 580);
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    // Resampled pictures are drawn: the background is not the black the window fills with.
    EXPECT_NE (snapshot.getPixelAt (405, 100), juce::Colours::black);

    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("product_editor_base_810.png");
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));
}
