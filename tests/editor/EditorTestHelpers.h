#pragma once

#include <JuceHeader.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "modules/QV_core/editor/TessikEditorBase.h"
#include "product/ToneDialProcessor.h"

namespace editortest
{
/** A display of this user-area size and scale under every rectangle. */
qv::DisplayFinder fixedDisplay (int width, int height, double scale = 1.0);

/** A processor as the given wrapper makes it; the standalone case also sets the running wrapper type, which
    the returned guard puts back. */
struct ProcessorUnderTest
{
    explicit ProcessorUnderTest (bool standalone);
    ~ProcessorUnderTest();

    std::unique_ptr<ToneDialProcessor> processor;
};

/** An editor on the base as a product editor sets it up: the product's canvas ratio and size list, every hook
    recorded with what the base had done when it ran. */
class TestEditor : public TessikEditorBase
{
public:
    struct Options
    {
        bool gateSettings = true;
        bool qualitySetting = true;
        qv::DisplayFinder display = fixedDisplay (2560, 2048);
    };

    TestEditor (ToneDialProcessor& processor, Options options);
    explicit TestEditor (ToneDialProcessor& processor) : TestEditor (processor, Options {}) {}

    void setBitmapSizeAndOffset() override;
    void connectComponents() override;
    void setLambdas() override;
    void addAlwaysVisibleComponents() override;
    void addHiddenComponents() override;
    void addAlwaysVisibleComponentsOnTop() override;
    void addPopupComponents() override;
    void getUIState() override;
    void placeComponents() override;
    void onPopupOpenOrClose (bool opened) override;
    void setRetinaValueForAllComponents() override;
    void setDisplayScaleForAllComponents() override;
    void hideExtraPopups() override { ++extraPopupHides; }

    std::vector<std::string> hooks;
    std::vector<bool> popupOpenOrClose;
    int placeCount = 0;
    int retinaPushes = 0;
    int extraPopupHides = 0;
    std::vector<double> scalePushes;
};

/** Runs the message loop for a while, so posted calls arrive. */
void pumpMessages (int milliseconds = 50);

/** Keeps what is logged while it exists. A processor installs a logger of its own when it is made: make this
    after it. */
struct LogCapture : juce::Logger
{
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    bool contains (const juce::String& text) const
    {
        for (const auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    juce::Logger* previous;
    juce::StringArray lines;
};

/** Draws the component and writes the picture as a PNG file of this name into the build folder; returns it. */
juce::Image writeSnapshot (juce::Component& component, const juce::String& name);

/** 3:07 in the afternoon of 9 May 2024, for the save popup's proposal: "riff_2024_05_09_03-07PM_". */
std::tm may9At1507();
} // namespace editortest
