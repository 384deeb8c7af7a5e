/*
 * Builds the processors, editors and small fixtures that editor tests share. A processor is made
 * under a chosen wrapper type, and a TestEditor is then built on it. Its constructor fills in the
 * settings a product editor would supply before it runs the base's setup, during which the
 * overrides append text to a shared list or bump counters. A test later reads that list to check
 * the order of the hooks and what already existed at each one.
 */
#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include "common/WaitFor.h"

namespace editortest
{
qv::DisplayFinder fixedDisplay (int width, int height, double scale)
{
    // Captures by value, so the finder stays valid after this function has returned; the rectangle
    // asked about is ignored.
    return [=] (juce::Rectangle<int>) { return std::optional<qv::DisplayDetails> ({ { 0, 0, width, height }, scale }); };
}

ProcessorUnderTest::ProcessorUnderTest (bool standalone)
{
    const auto wrapper = standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    processor = std::make_unique<ToneDialProcessor>();
    // The type is set for one construction only; left in place, it would also mark processors made
    // later.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

ProcessorUnderTest::~ProcessorUnderTest()
{
    // The processor is destroyed while its wrapper type is still in force; only then is the global
    // cleared.
    processor.reset();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

TestEditor::TestEditor (ToneDialProcessor& processorToEdit, Options options)
    : TessikEditorBase (processorToEdit, processorToEdit.parameters, options.gateSettings, options.qualitySetting)
{
    findDisplay = std::move (options.display);
    heightToWidthRatio = 1740.0f / 2430.0f;
    // With the ratio above, a width of 972 gives a height of 972 * 1740 / 2430 = 696.
    supportedSizes = getProportionalSizes (486, 4860);
    // Called from this constructor's body, so virtual calls reach the overrides here and the
    // vectors they append to already exist.
    initEditor();
}

void TestEditor::setBitmapSizeAndOffset()
{
    bitmapWidth = 2430;
    hooks.push_back ("setBitmapSizeAndOffset");
}

static const char* flag (bool b)
{
    return b ? "1" : "0";
}

void TestEditor::connectComponents()
{
    hooks.push_back (std::string ("connectComponents showValues=")
                     + flag (preferencesWindow.preferencesComponent->settingsComponent.findSection ("Preferences") != nullptr));
}

void TestEditor::setLambdas()
{
    hooks.push_back (std::string ("setLambdas showValues=")
                     + flag (preferencesWindow.preferencesComponent->settingsComponent.findSection ("Preferences") != nullptr)
                     + " menu=" + flag ((bool) burgerMenu.aboutButton.onClick));
}

void TestEditor::addAlwaysVisibleComponents()
{
    hooks.push_back (std::string ("addAlwaysVisibleComponents veil=") + flag (veil.getParentComponent() == this));
}

void TestEditor::addHiddenComponents()
{
    hooks.push_back ("addHiddenComponents");
}

void TestEditor::addAlwaysVisibleComponentsOnTop()
{
    hooks.push_back (std::string ("addAlwaysVisibleComponentsOnTop tuner=") + flag (tunerButton.getParentComponent() == this));
}

void TestEditor::addPopupComponents()
{
    hooks.push_back (std::string ("addPopupComponents tuner=") + flag (tunerButton.getParentComponent() == this)
                     + " menu=" + flag (burgerMenu.getParentComponent() == this));
}

void TestEditor::getUIState()
{
    hooks.push_back (std::string ("getUIState tunerPopup=") + flag (tunerPopup.getParentComponent() == this));
}

void TestEditor::placeComponents()
{
    ++placeCount;
}

void TestEditor::onPopupOpenOrClose (bool opened)
{
    popupOpenOrClose.push_back (opened);
}

void TestEditor::setRetinaValueForAllComponents()
{
    ++retinaPushes;
}

void TestEditor::setDisplayScaleForAllComponents()
{
    scalePushes.push_back (getScale());
}

void pumpMessages (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

juce::Image writeSnapshot (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile (name);
    // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return image;
}

std::tm may9At1507()
{
    std::tm t {};
    // tm counts years from 1900 and months from 0, so 4 is May.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 9;
    t.tm_hour = 15;
    t.tm_min = 7;
    return t;
}
} // namespace editortest
