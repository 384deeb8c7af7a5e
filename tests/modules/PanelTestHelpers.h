#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include "common/WaitFor.h"

/** Walking, driving and picturing module developer panels the way a user meets them. */
namespace paneltest
{

inline juce::Label* findLabel (juce::Component& panel, const juce::String& text)
{
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

/** The control a label names: the one it is attached to, or else the child added right after it. */
template <typename Control>
Control& controlNamed (juce::Component& panel, const juce::String& text)
{
    auto* label = findLabel (panel, text);

    if (label == nullptr)
        throw std::runtime_error ("no label \"" + text.toStdString() + "\"");

    juce::Component* control = label->getAttachedComponent();

    if (control == nullptr)
    {
        const int index = panel.getIndexOfChildComponent (label);
        control = panel.getChildComponent (index + 1);
    }

    if (auto* typed = dynamic_cast<Control*> (control))
        return *typed;

    throw std::runtime_error ("\"" + text.toStdString() + "\" names no control of the asked type");
}

inline juce::Slider& slider (juce::Component& panel, const juce::String& text) { return controlNamed<juce::Slider> (panel, text); }

/** What a slider's value box shows: it is redrawn only when the slider hears of a new value. */
inline juce::String shownText (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();
    return "(no value box)";
}

/** Lets asynchronous value notifications (bound properties) arrive. */
inline void turnMessageLoop()
{
    testwait::pumpAndDrain (30);
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downPosition, now, 1, dragged };
}

/** Presses the mouse at the control's centre, drags it `upwards` pixels up (down when negative), releases. */
inline void dragUpwards (juce::Component& control, float upwards)
{
    const auto start = control.getLocalBounds().getCentre().toFloat();
    const auto end = start.translated (0.0f, -upwards);
    control.mouseDown (mouseEvent (control, start, start, false));
    control.mouseDrag (mouseEvent (control, start.translated (0.0f, -0.5f * upwards), start, true));
    control.mouseDrag (mouseEvent (control, end, start, true));
    control.mouseUp (mouseEvent (control, end, start, true));
}

inline void doubleClick (juce::Component& control)
{
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    control.mouseDoubleClick (mouseEvent (control, centre, centre, false));
}

/** The panel as drawn, with its children. When TESSIK_PANEL_PICTURES names a folder the picture is also
    written there as <name>.png, to be looked at. */
inline juce::Image picture (juce::Component& panel, const juce::String& name)
{
    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

    if (const auto* folder = std::getenv ("TESSIK_PANEL_PICTURES"))
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    return image;
}

/** How many distinct colours a picture holds: a blank or single-colour panel has one. */
inline int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** Counts what a host hears from a processor: value changes and gesture begins and ends per parameter index. */
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gestureBegins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++gestureEnds[index]; }

    std::map<int, int> changes, gestureBegins, gestureEnds;
};

} // namespace paneltest
