#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>

#include "modules/QV_core/practice/ui/MetronomeWidgets.h"
#include "modules/QV_core/ui/QVComponentNames.h"

/** One beat dot: a ring, a solid disc while its beat is the one just heard, and a ">" mark with an outer
    ring while the beat is accented. */
class MetronomeClickIndicator : public FloatPrecisionTextButton
{
public:
    explicit MetronomeClickIndicator (bool accented) : isAccented (accented) {}

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    bool isActive = false;
    bool isAccented;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
    juce::SharedResourcePointer<MetronomeFonts> fonts;
};

/** The row of up to 13 beat dots. It holds only what the owner writes into it: accents, the visible count
    and the beat to light; a click on a dot asks the owner to toggle that beat's accent. */
class MetronomePopupDotsComponent : public FloatPrecisionComponent
{
public:
    static constexpr int maxDots = 13;

    MetronomePopupDotsComponent();

    void resized() override;

    /** Shows dots 0 to numberOfVisibleDots - 1 and places them; the owner writes the count (2 to 13). */
    void refreshDotsVisibility();
    /** Lights dot activeDotIndex (dot 0 when the index is no longer shown) and no other. */
    void resetActiveDots();
    void setNoActiveDot();

    std::function<void (int)> accentDotClicked = [] (int) {};
    juce::SharedResourcePointer<QVComponentNames> names;

private:
    std::array<MetronomeClickIndicator, maxDots> dotStorage {
        MetronomeClickIndicator { true },  MetronomeClickIndicator { false }, MetronomeClickIndicator { false },
        MetronomeClickIndicator { false }, MetronomeClickIndicator { false }, MetronomeClickIndicator { false },
        MetronomeClickIndicator { false }, MetronomeClickIndicator { false }, MetronomeClickIndicator { false },
        MetronomeClickIndicator { false }, MetronomeClickIndicator { false }, MetronomeClickIndicator { false },
        MetronomeClickIndicator { false },
    };

public:
    std::array<MetronomeClickIndicator*, maxDots> dots;
    int numberOfVisibleDots = 7;
    int activeDotIndex = 0;
    float dotHeight = 1.0f, dotWidth = 1.0f, dotY = 1.0f, dotGap = 1.0f;

private:
    void placeDots();
};
