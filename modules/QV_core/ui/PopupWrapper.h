#pragma once

#include "modules/QV_core/ui/PopupWindows.h"

/** The picture close button of a popup wrapper; hover and press change nothing. */
class QuitButton : public FloatPrecisionTextButton
{
public:
    QuitButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::Image image;
};

/** Turns one component into a popup: the content sits along the wrapper's bottom at a height proportional to
    its width, the body is a thin outlined panel, a click on the wrapper's own surface closes it, and the close
    button's size and offset come from four factors that subclasses set. */
class PopupWrapper : public QVPopupWindow
{
public:
    explicit PopupWrapper (std::unique_ptr<FloatPrecisionComponent> contentToWrap);
    ~PopupWrapper() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void placeComponents() override;
    void placeQuitButton() override;

    /** Content height = factor x the wrapper's width. */
    float contentHeightFactor = 0.1f;
    /** Close-button side s = factor x the wrapper's width. */
    float quitSizeFactor = 0.06f;
    /** Close-button x = right edge + factor x s (negative: left of the edge). */
    float quitXFactor = 0.5f;
    /** Close-button y = top edge + factor x s (negative: above the top). */
    float quitYFactor = 0.18f;
    bool drawFrame = true;

private:
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;

public:
    std::unique_ptr<FloatPrecisionComponent> content;
};
