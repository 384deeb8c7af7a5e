/*
 * Paints the metronome's sliders and buttons and supplies their pictures and font. Painting reads
 * the component's current state each time, with colours taken by index from the shared
 * MetronomeColors. The text slider is the exception to plain drawing: it paints nothing and works
 * through a label, with attachValueLabel wiring value changes in both directions. The round icon
 * buttons hold a loaded drawing, so after a state field changes, resetIcon must run before the
 * next repaint shows it.
 */
#include "modules/QV_core/practice/ui/MetronomeWidgets.h"

#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/SvgWidgets.h"
#include "modules/QV_core/ui/UiArtResources.h"

#include <cstring>

namespace
{
constexpr const char* metronomeBundle = "@qv_metronome_assets";

// The hover and active-left roles share one picture, though each is cached under its own role
// name.
constexpr std::pair<const char*, const char*> metronomePictures[] = {
    { "metronome", "metronome_button_off_png" },
    { "metronome_hover", "metronome_button_on_png" },
    { "metronome_active_right", "metronome_active_right_png" },
    { "metronome_active_left", "metronome_button_on_png" },
    { "FaderHandle", "FaderHandle_metronome_png" },
    { "FaderHoverHandle", "FaderHandle_metronome_hover_png" },
};

juce::Colour entry (const MetronomeColors& colours, size_t index) { return colours[index]; }
} // namespace

MetronomeFonts::MetronomeFonts()
{
    // Without the embedded typeface textFont stays a default juce::Font, so text is still drawn.
    if (auto typeface = qv::createEmbeddedTypeface ("Montserrat_Regular_ttf"))
        textFont = juce::Font (typeface);
}

juce::Image getMetronomeImageFromAssets (const char* name)
{
    if (name == nullptr)
        return {};
    // Paint code asks for pictures by name on every repaint, so the cache is tried before any
    // decoding. juce::ImageCache may drop an image nobody else holds, in which case the code below
    // decodes it again.
    const auto key = qv::imageCacheKey (name, metronomeBundle);
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;

    for (const auto& [role, identifier] : metronomePictures)
    {
        if (std::strcmp (role, name) != 0)
            continue;
        int size = 0;
        const auto* data = UiArt::getNamedResource (identifier, size);
        if (data == nullptr || size <= 0)
            return {};
        auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        // A failed decode is not cached, so the next call tries again and callers must check
        // isValid.
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
        return image;
    }
    return {};
}

//==============================================================================
MetronomeVerticalTextSlider::MetronomeVerticalTextSlider (int minimum, int maximum, int defaultVal, int digits)
    : minimumValue (minimum), maximumValue (maximum), defaultValue (defaultVal), maxDigits (digits)
{
    setWantsKeyboardFocus (true);
    // An interval of 0 makes the value continuous, so a drag can leave 120.7 in the slider while
    // the label, which casts to int, shows 120.
    setRange (minimum, maximum, 0.0);
    setValue (defaultVal, juce::sendNotificationAsync);
}

// The label is captured by raw pointer in the slider's callbacks, and the slider in the label's,
// so neither may be used after the other is gone. Text is written with dontSendNotification in
// both directions, which keeps the label's onTextChange from calling itself or answering the
// slider.
void MetronomeVerticalTextSlider::attachValueLabel (HalcyraLabel* label)
{
    jassert (label != nullptr);
    const auto setLabelColour = [this, label] (size_t index) {
        // While the slider is disabled, mouse movement leaves the label in whatever colour it was
        // given for that state.
        if (isEnabled())
            label->setColour (juce::Label::textColourId, (*colours)[index]);
    };

    onDoubleClick = [this, label] {
        if (! isEnabled())
            return;
        label->showEditor();
        // The editor exists only while the label is being edited, so its limits and colours are
        // set anew at each opening. The text is already in it by then, hence the recolouring of
        // all of it.
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->setInputRestrictions (maxDigits, "0123456789");
            editor->setColour (juce::TextEditor::textColourId, (*colours)[9]);
            editor->applyColourToAllText ((*colours)[9]);
        }
    };
    onMouseEnter = [setLabelColour] { setLabelColour (10); };
    onMouseExit = [setLabelColour] { setLabelColour (9); };
    onMouseDown = [setLabelColour] { setLabelColour (11); };
    onMouseUp = [setLabelColour] { setLabelColour (9); };

    onValueChange = [this, label] {
        label->setText (juce::String ((int) getValue()), juce::dontSendNotification);
        onValueChangeExtra();
    };
    label->onTextChange = [this, label] {
        // Empty text reads as 0 and so becomes the minimum. With a range of 40 to 300, an empty
        // entry gives 40 and 999 gives 300.
        const auto value = juce::jlimit (minimumValue, maximumValue, label->getText().getIntValue());
        // Shown at once: when the slider already holds the clamped value it sends nothing back.
        label->setText (juce::String (value), juce::dontSendNotification);
        setValue (value, juce::sendNotificationAsync);
        label->setColour (juce::Label::textColourId, (*colours)[9]);
    };
    // Shows the starting value now, because onValueChange runs only when the value changes after
    // this wiring.
    label->setText (juce::String ((int) getValue()), juce::dontSendNotification);
}

void MetronomeVerticalTextSlider::mouseEnter (const juce::MouseEvent& e)
{
    onMouseEnter();
    juce::Slider::mouseEnter (e);
}

void MetronomeVerticalTextSlider::mouseExit (const juce::MouseEvent& e)
{
    // A drag that leaves the area keeps its pressed colour; the release then restores the resting
    // one through onMouseUp.
    if (! isMouseOverOrDragging())
        onMouseExit();
    juce::Slider::mouseExit (e);
}

// A right-button press would start a drag in juce::Slider, so it goes nowhere.
void MetronomeVerticalTextSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    onMouseDown();
    FloatPrecisionMinimalSlider::mouseDown (e);
}

void MetronomeVerticalTextSlider::mouseUp (const juce::MouseEvent& e)
{
    // Matches mouseDown, so the base class gets no release for a press it never saw.
    if (e.mods.isRightButtonDown())
        return;
    onMouseUp();
    FloatPrecisionMinimalSlider::mouseUp (e);
}

// The base class is not called, so juce::Slider's own double-click reset to a return value plays
// no part here.
void MetronomeVerticalTextSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        onDoubleClick();
}

//==============================================================================
void MetronomeBpmHorizontalSlider::paint (juce::Graphics& g)
{
    const auto r = floatBounds;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto c = 0.065f * h;
    // The track's centre line lies at 35 % of the height. The grey copy sits 0.35 of a track
    // thickness lower, so only its bottom edge shows under the black one.
    const auto t = y + 0.35f * h - c / 2.0f;

    g.setColour (entry (*colours, 30));
    g.fillRoundedRectangle (x, t + 0.35f * c, w, c, c / 2.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (x + 0.175f * c, t, w - 0.35f * c, c, c / 2.0f);

    const auto handle = getMetronomeImageFromAssets (isMouseOverOrDragging() ? "FaderHoverHandle" : "FaderHandle");
    const auto p = (float) valueToProportionOfLength (getValue());
    // The handle is a square of side h, so it travels w - h and stays inside the bounds. With w =
    // 400 and h = 40, the middle value puts its left edge at 180 and its centre at 200.
    if (handle.isValid())
        g.drawImage (handle, { x + (w - h) * p, y, h, h }, juce::RectanglePlacement::stretchToFit);
}

void MetronomePopupSlider::paint (juce::Graphics& g)
{
    const auto r = floatBounds;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (juce::Colours::white);
    g.fillRect (x, y + 0.45f * h, w, 0.1f * h);

    const auto p = (float) valueToProportionOfLength (getValue());
    // The thumb is 0.55 h wide, so its centre keeps half of that from either end. With w = 200 and
    // h = 20 it runs from 5.5 to 194.5.
    const auto cx = x + 0.275f * h + (w - 0.55f * h) * p;
    const auto top = y + h / 2.0f - 0.4675f / 2.0f * h;
    thumb.clear();
    thumb.addTriangle (cx - 0.275f * h, top, cx + 0.275f * h, top, cx, top + 0.4675f * h);
    g.fillPath (thumb);
}

void MetronomeTapTempoButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = floatBounds;
    g.setColour (entry (*colours, isDown ? 4 : isHighlighted ? 3 : 2));
    g.fillRoundedRectangle (r, 0.06f * r.getHeight());
    g.setColour (entry (*colours, 1));
    g.setFont (fonts->textFont.withHeight (0.59f * r.getHeight()));
    g.drawFittedText ("TAP TEMPO", r.toNearestInt(), juce::Justification::centred, 1, 1.0f);
}

void MetronomeSymbolButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = floatBounds;
    const auto h = r.getHeight();
    const auto centre = r.getCentre();
    // Play and pause have no disabled shade; only minus and plus use entry 5.
    const bool isTransport = symbol == Symbol::play || symbol == Symbol::pause;
    // The disabled grey comes first: a disabled - or + stays dim whatever the mouse does.
    const size_t colour = ! isTransport && ! isEnabled() ? 5
                          : isDown                       ? (isTransport ? 27 : 8)
                          : isHighlighted                ? (isTransport ? 26 : 7)
                                                         : (isTransport ? 25 : 6);
    g.setColour (entry (*colours, colour));

    switch (symbol)
    {
        case Symbol::play:
        {
            // The factor 0.866 is about half the square root of 3, which makes the sides equal:
            // for h = 50 the triangle is 20 high and 17.3 wide.
            const auto height = 0.4f * h, width = 0.866f * height;
            juce::Path triangle;
            triangle.addTriangle (centre.x - width / 2.0f, centre.y - height / 2.0f, centre.x - width / 2.0f,
                                  centre.y + height / 2.0f, centre.x + width / 2.0f, centre.y);
            g.fillPath (triangle);
            break;
        }
        case Symbol::pause:
            // Bar positions follow the button's width but bar sizes follow its height, so a wider
            // button spreads the bars without thickening them.
            for (const auto fraction : { 0.35f, 0.65f })
                g.fillRect (juce::Rectangle<float> (0.1f * h, 0.4f * h)
                                .withCentre ({ r.getX() + fraction * r.getWidth(), centre.y }));
            break;
        case Symbol::plus:
            // Draws the upright bar only; the minus case below adds the crossing one.
            g.fillRect (juce::Rectangle<float> (0.06f * h, 0.4f * h).withCentre (centre));
            [[fallthrough]];
        case Symbol::minus:
            g.fillRect (juce::Rectangle<float> (0.4f * h, 0.06f * h).withCentre (centre));
            break;
    }
}

//==============================================================================
MetronomePopupCircleTextButton::MetronomePopupCircleTextButton() : hoverFrame (qv::drawableFromResource ("button_hover_svg"))
{
}

// Loads the drawing again on each call and does not repaint. The name is stored even when no
// drawing comes back, and paintButton skips a null icon.
void MetronomePopupCircleTextButton::setIcon (const juce::String& resourceName)
{
    iconName = resourceName;
    icon = qv::drawableFromResource (resourceName);
}

void MetronomePopupCircleTextButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    if (icon != nullptr)
        icon->drawWithin (g, floatBounds, juce::RectanglePlacement::centred, 1.0f);
    if ((isHighlighted || isDown) && hoverFrame != nullptr)
        hoverFrame->drawWithin (g, floatBounds, juce::RectanglePlacement::centred, 1.0f);
}

void MetronomeNoteButton::resetIcon()
{
    static constexpr const char* icons[] = { "note_quarter_svg", "note_eight_svg", "note_sixteenth_svg" };
    // The range check guards the array: 0 to 2 pick an entry, and any other value, negative ones
    // included, shows the triplet.
    setIcon (notesValue >= 0 && notesValue < 3 ? icons[notesValue] : "note_triplet_svg");
}

void MetronomeTrainerButton::resetIcon()
{
    // Either flag lights the icon, so clearing isSelected alone leaves it lit while isTrainerOn is
    // set.
    setIcon (isTrainerOn || isSelected ? "speed_trainer_button_on_svg" : "speed_trainer_button_svg");
}

void MetronomeSoundButton::resetIcon()
{
    static constexpr const char* icons[] = { "sound_1_button_svg", "sound_2_button_svg" };
    // Values 0 and 1 index the array; any other value shows the third icon.
    setIcon (chosenSound >= 0 && chosenSound < 2 ? icons[chosenSound] : "sound_3_button_svg");
}

void MetronomeVolumeButton::resetIcon()
{
    setIcon (isSelected ? "volume_button_on_svg" : "volume_button_svg");
}
