#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "modules/QV_core/practice/ui/MetronomeDots.h"
#include "modules/QV_core/practice/ui/MetronomeWidgets.h"
#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** The toolbar button of the metronome: a left click opens its popup, a right click starts or stops it.
    While the metronome runs the owner flips animationFrame at every beat and the icon swings. */
class MetronomeAnimatedIconButton : public SVGToggleButton
{
public:
    MetronomeAnimatedIconButton();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    std::function<void()> additionalOnMouseDown = [] {};
    std::function<void()> onRightClick = [] {};
    std::unique_ptr<juce::Drawable> activeRightDrawable;
    bool animationFrame = false;
    bool isAnimating = false;
};

/** The metronome's control panel. It never touches the engine: every action leaves through a callback and
    the owner writes the engine's state back into the public controls. */
class MetronomePopupWindow : public QVPopupWindow
{
public:
    MetronomePopupWindow();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void addComponents() override;
    void placeComponents() override;
    void placeQuitButton() override;

    /** Enables the beats -/+ by numberOfBeats (2 and 13 are the ends) and shows the count. */
    void refreshBeatsButtons();
    /** Folds the volume fader away and unlights its button, when it is out. */
    void closeVolumeSlider();

    std::function<void()> backgroundClicked = [] {};
    std::function<void()> tapTempoButtonClicked = [] {};
    std::function<void()> noteButtonClicked = [] {};
    std::function<void()> trainerButtonClicked = [] {};
    std::function<void()> soundButtonClicked = [] {};
    std::function<void()> volumeButtonClicked = [] {};
    std::function<void()> playButtonClicked = [] {};
    std::function<void()> pauseButtonClicked = [] {};
    std::function<void (int)> bpmSliderValueChanged = [] (int) {};
    std::function<void (int)> beatsButtonClicked = [] (int) {};
    std::function<void (int)> accentDotClicked = [] (int) {};
    std::function<void (float)> volumeValueChanged = [] (float) {};

    juce::SharedResourcePointer<MetronomeFonts> metronomeFonts;
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;

    static constexpr int minimumBpm = 40;
    static constexpr int maximumBpm = 300;

    int numberOfBeats = 4;
    HalcyraCentredLabel bpmTextLabel { "bpmTextLabel", "BPM" };
    MetronomeVerticalTextSlider bpmValueSlider { minimumBpm, maximumBpm, 120, 3 };
    HalcyraCentredLabel bpmValueLabel { "bpmValueLabel", "---" };
    MetronomeTapTempoButton tapTempoButton;
    MetronomePopupPlayButton playButton;
    MetronomePopupPauseButton pauseButton;
    MetronomeBpmHorizontalSlider bpmSlider;
    MetronomePopupMinusButton bpmMinusButton;
    MetronomePopupPlusButton bpmPlusButton;
    MetronomePopupDotsComponent dotsComponent;
    HalcyraCentredLabel beatsLabel { "beatsLabel", "_" };
    HalcyraCentredLabel beatsTxtLabel { "beatsTxtLabel", "BEATS" };
    MetronomePopupMinusButton beatsMinusButton;
    MetronomePopupPlusButton beatsPlusButton;
    MetronomeNoteButton noteButton;
    MetronomeTrainerButton trainerButton;
    MetronomeSoundButton soundButton;
    MetronomeVolumeButton volumeButton;
    MetronomePopupSlider volumeSlider;

private:
    void setAccessibilityTexts();
    void installActions();
    void stepBpm (int delta);
    void deselectTrainerButton();
};

/** The tick box of the speed trainer. */
class MetronomeTrainerTickToggleButton : public FloatPrecisionToggleButton
{
public:
    MetronomeTrainerTickToggleButton() { tick.preallocateSpace (12); }

    void resized() override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    juce::Path tick;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
};

/** The speed trainer's panel, one sentence: [x] INCREASE SPEED BY n BPM EVERY m BAR(S). It reports through
    callbacks; the owner writes the engine's values back. */
class MetronomeTrainerPopupWindow : public QVPopupWindow
{
public:
    MetronomeTrainerPopupWindow();

    void paint (juce::Graphics&) override;
    void addComponents() override;
    void placeComponents() override;

    /** Lights or dims the sentence and enables the number fields by the tick box. */
    void refreshLook();

    std::function<void (int)> jumpValueChanged = [] (int) {};
    std::function<void (int)> intervalValueChanged = [] (int) {};
    std::function<void (bool)> isOnValueChanged = [] (bool) {};

    juce::SharedResourcePointer<MetronomeFonts> metronomeFonts;
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;

    MetronomeVerticalTextSlider jumpSlider { 1, 99, 10, 2 };
    MetronomeVerticalTextSlider intervalSlider { 1, 50, 1, 2 };
    HalcyraLabel firstLabel { "firstLabel", "INCREASE SPEED BY", juce::Justification::centredLeft };
    HalcyraLabel secondLabel { "secondLabel", "BPM EVERY", juce::Justification::centredLeft };
    HalcyraLabel thirdLabel { "thirdLabel", "BAR(S)", juce::Justification::centredLeft };
    // The value labels share the captions' component names; tests and screen readers go by their titles.
    HalcyraCentredLabel jumpValueLabel { "firstLabel", "-" };
    HalcyraCentredLabel intervalValueLabel { "secondLabel", "-" };
    MetronomeTrainerTickToggleButton tickButton;
};
