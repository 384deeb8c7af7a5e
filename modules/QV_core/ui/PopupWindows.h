#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/QVComponentNames.h"
#include "modules/QV_core/ui/Sliders.h"

#include <functional>
#include <memory>

/** A translucent black veil: the editor's full-window veil, and the inner veil with which a popup dims its
    own body. Every press on it is reported. */
class HalcyraBackgroundVeil : public FloatPrecisionComponent
{
public:
    HalcyraBackgroundVeil (bool isRounded, bool hasFixedRadius, float factorOfRadius, float initialRadius, float veilAlpha)
        : rounded (isRounded), fixedRadius (hasFixedRadius), radiusFactor (factorOfRadius), radius (initialRadius), alpha (veilAlpha)
    {
    }

    void mouseDown (const juce::MouseEvent&) override { callbackOnMouseDown(); }
    void paint (juce::Graphics&) override;

    std::function<void()> callbackOnMouseDown = [] {};
    bool rounded;
    /** Off: the corner follows the veil's size (radiusFactor x its shorter side). */
    bool fixedRadius;
    float radiusFactor;
    float radius;
    float alpha;
};

/** The round red close button of a popup frame. */
class PopupQuitButton : public FloatPrecisionTextButton
{
public:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::SharedResourcePointer<PopupColors> colours;
};

/** The frame of every popup of the editor: a rounded dark body with an optional soft shadow and logo, a close
    button in its top-right corner and an inner veil that subclasses may lay over their body. Created hidden
    by its owner, shown with setVisible (true) followed by onWindowOpen. */
class QVPopupWindow : public FloatPrecisionComponent
{
public:
    QVPopupWindow();
    ~QVPopupWindow() override;

    /** Takes the button (deleting the previous one); a click on it hides the popup, then calls onWindowClose. */
    void setQuitButton (FloatPrecisionTextButton* button);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Subclasses add their children from their constructors through it. */
    virtual void addComponents() {}
    /** Lays out the subclass's children; margin, cornerRadius and the button sizes are fresh when it runs. */
    virtual void placeComponents() {}
    virtual void placeQuitButton();

    /** Hides the popup and tells the owner, as every way of closing it does. */
    void closeWindow();

    /** Where the logo is drawn, in the popup's own coordinates: its top-left corner, 0.69 x 0.38 of the
        editor's height wide (0.89 of that when smallLogo) and 1.088 times as high. A popup whose own
        children would lie under it puts it elsewhere. */
    virtual juce::Rectangle<float> logoArea() const;

    /** The logo picture's rows: its ring ends above emblemShare of the picture's height; the maker's name
        below it is captionHeightShare of the picture high. */
    static constexpr float emblemShare = 0.865f;
    static constexpr float captionHeightShare = 0.0585f;
    /** The least height, in screen pixels, at which the name under the ring is drawn: below it a
        scaled-down caption loses whole letters (the narrow I first), so the ring is drawn alone. */
    static constexpr float minimumCaptionPixels = 8.0f;

    /** Whether the logo, drawn into `area` at `pixelScale` screen pixels per unit, carries its caption. */
    static bool logoCaptionFits (juce::Rectangle<float> area, float pixelScale) noexcept;

    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};

    juce::SharedResourcePointer<QVComponentNames> names;
    juce::SharedResourcePointer<PopupColors> colours;
    juce::SharedResourcePointer<PopupFonts> fonts;

    float margin = 1.0f;
    float cornerRadius = 1.0f;
    /** The standard height of a popup button: a share of the editor's height. */
    float buttonHeight = 1.0f;
    float buttonWidth = 1.0f;
    juce::Rectangle<float> bodyRect { 0.0f, 0.0f, 1.0f, 1.0f };
    bool drawShadow = true;
    bool drawLogo = true;
    bool smallLogo = false;
    std::unique_ptr<FloatPrecisionTextButton> quitButton;
    HalcyraBackgroundVeil innerVeil { true, false, 0.025f, 1.0f, 0.8f };
    juce::Image logo;

protected:
    /** The height the frame scales its buttons and logo by: its parent's (the editor's), or its own while it
        has no parent. */
    float referenceHeight() const noexcept;
};

/** The kinds of popup button: neutral ("CANCEL"), confirming ("OK", "Save"), destructive ("YES, DELETE"). */
enum PopupButtonType : int
{
    neutralPopupButton = 0,
    confirmPopupButton = 1,
    destructivePopupButton = 2
};

/** A popup's push button: a rounded face on a black lower edge that it sinks into while pressed. */
class QVPopupButton : public FloatPrecisionTextButton
{
public:
    QVPopupButton (juce::String textToShow, PopupButtonType type);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    juce::String buttonText;
    juce::Rectangle<float> faceRect;
    int buttonType;

private:
    juce::SharedResourcePointer<PopupColors> colours;
    juce::SharedResourcePointer<PopupFonts> fonts;

public:
    juce::Colour faceHighlightColour, faceColour, faceDisabledColour, textColour, textDisabledColour;
};

/** A popup's single-line text field (file names): centred, at most 34 characters, optionally masked. */
class QVPopupTextEditor : public FloatPrecisionTextEditor
{
public:
    explicit QVPopupTextEditor (bool password);

    static constexpr int maximumLength = 34;

private:
    juce::SharedResourcePointer<PopupColors> colours;
};

/** Draws popup text fields as rounded black boxes without an outline. */
class QVPopupTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QVPopupTextEditorLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

private:
    juce::SharedResourcePointer<PopupColors> colours;
};

/** A caption label with centred text. */
class HalcyraCentredLabel : public HalcyraLabel
{
public:
    HalcyraCentredLabel (juce::String name, juce::String text)
        : HalcyraLabel (std::move (name), std::move (text), juce::Justification::centred)
    {
    }
};

/** A message with an "OK" button, the only way to close it: no logo, no close button. Below the message
    a smaller detail (a file's path, say) may follow, over as many as three lines. */
class UnidialInfoPopupWindow : public QVPopupWindow
{
public:
    explicit UnidialInfoPopupWindow (juce::StringRef message);

    /** Replaces the message and the detail under it (none when empty). */
    void setMessage (const juce::String& message, const juce::String& detail);

    void placeComponents() override;

    HalcyraLabel messageLabel { {}, {}, juce::Justification::centred };
    HalcyraLabel detailLabel { {}, {}, juce::Justification::centred };
    QVPopupButton okButton { "OK", confirmPopupButton };

private:
    juce::SharedResourcePointer<Fonts> productFonts;
};
