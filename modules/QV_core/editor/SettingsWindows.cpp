/*
 * Builds the standalone's tabbed settings window and the plug-in's preferences popup, both around
 * the same kind of settings page. In the tabbed window two radio tabs swap which of two equally
 * placed pages is visible; the window owns the settings page and lends it to the tabbed component
 * by reference. Layout is worked out in the resized and place methods as fractions of the current
 * bounds, and the tabbed component's painting uses the thickness and radius its last layout left
 * behind.
 */
#include "SettingsWindows.h"

//==============================================================================
void QVSettingsTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Only the toggle state changes the tab's colour; hovering and pressing do not.
    g.setColour ((*colours)[getToggleState() ? 9 : 0]);
    g.fillRect (localFloatBounds);
    paintText (g);
}

void QVSettingsTabButton::paintLine (juce::Graphics& g, const juce::String& line, float yFactor)
{
    const auto area = localFloatBounds;
    const auto a = 0.28f * area.getHeight();
    // On a tab 100 high the text is 28 high, so "Input" at 0.35 covers 21 to 49 and "Output" at
    // 0.65 covers 51 to 79, without touching.
    const auto centre = area.getY() + yFactor * area.getHeight();

    g.setFont ((*fonts)[2].withHeight (a));
    g.setColour ((*colours)[11]);
    g.drawText (line, (int) area.getX(), (int) (centre - a / 2.0f), (int) area.getWidth(), (int) a, juce::Justification::centred, true);
}

void QVInOutTabButton::paintText (juce::Graphics& g)
{
    paintLine (g, "Input", 0.35f);
    paintLine (g, "Output", 0.65f);
}

void QVPreferencesTabButton::paintText (juce::Graphics& g)
{
    paintLine (g, "Settings", 0.5f);
}

//==============================================================================
QVTabbedSettingsComponent::QVTabbedSettingsComponent (QVSettingsComponent& settings)
    : FloatPrecisionComponent ("TabbedSettings"), settingsComponent (settings)
{
    for (auto* tab : { static_cast<QVSettingsTabButton*> (&inOutTab), static_cast<QVSettingsTabButton*> (&settingsTab) })
    {
        addAndMakeVisible (tab);
        // The shared radio group switches one tab off when the other goes on.
        tab->setRadioGroupId (522);
        tab->onClick = [this] {
            // Reads the settings tab's state rather than that of the clicked tab, so the result is
            // the same whichever of the two tabs runs the handler.
            const auto showSettings = settingsTab.getToggleState();
            inOutComponent.setVisible (! showSettings);
            settingsComponent.setVisible (showSettings);
        };
    }
    // Set without notification, so the click handler does not run; the visibility given to the two
    // pages below has to match this starting tab.
    inOutTab.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (inOutComponent);
    // Only a reference is held: the page belongs to the window and has to outlive this component,
    // which the window ensures by declaring the page first.
    addChildComponent (settingsComponent);
}

juce::Rectangle<float> QVTabbedSettingsComponent::bodyArea() const
{
    // Pulled in by half the outline, so that the stroke centred on this edge stays inside the
    // component.
    return localFloatBounds.reduced (outlineThickness / 2.0f);
}

void QVTabbedSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[0]);
    g.fillRoundedRectangle (bodyArea(), cornerRadius);
}

void QVTabbedSettingsComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so that the square corners of tabs and pages cannot cover the
    // rounded outline.
    g.setColour ((*colours)[1]);
    g.drawRoundedRectangle (bodyArea(), cornerRadius, outlineThickness);
}

void QVTabbedSettingsComponent::resized()
{
    const auto area = localFloatBounds;
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The member is set here for bodyArea and the painting. At 1000 x 800 the outline is 2 thick,
    // each tab is 190 x 104, and the pages start at x 192 with 806 x 796, ending one outline short
    // of the right and bottom edges.
    const auto t = outlineThickness = 0.0025f * h;
    cornerRadius = 0.005f * h;
    const auto tabWidth = 0.19f * w, tabHeight = 0.13f * h;

    inOutTab.setBoundsFloat (x0 + t, y0 + t, tabWidth, tabHeight);
    settingsTab.setBoundsFloat (x0 + t, y0 + t + tabHeight, tabWidth, tabHeight);

    // The hidden page is laid out as well, so switching tabs needs no new layout.
    for (auto* page : { static_cast<FloatPrecisionComponent*> (&inOutComponent), static_cast<FloatPrecisionComponent*> (&settingsComponent) })
        page->setBoundsFloat (x0 + t + tabWidth, y0 + t, w - 2.0f * t - tabWidth, h - 2.0f * t);
}

//==============================================================================
QVTabbedSettingsWindow::QVTabbedSettingsWindow (bool showRecordingSection, bool showDspQuality)
    : settingsComponent (showRecordingSection, showDspQuality),
      tabbedComponent (settingsComponent),
      inOutSettings (&tabbedComponent.inOutComponent)
{
    setName ("Settings");
    drawShadow = false;
    drawLogo = false;

    tabbedComponent.inOutTab.setName (names->inOutTab.name);
    tabbedComponent.inOutTab.setDescription (names->inOutTab.description);
    tabbedComponent.inOutTab.setHelpText (names->inOutTab.helpText);
    tabbedComponent.settingsTab.setName (names->settingsTabSecond.name);
    tabbedComponent.settingsTab.setDescription (names->settingsTabSecond.description);
    tabbedComponent.settingsTab.setHelpText (names->settingsTabSecond.helpText);

    addAndMakeVisible (tabbedComponent);
    // Adding the pages put them at the front of the child order; the quit button goes back above
    // them without taking the focus.
    quitButton->toFront (false);
    // paint is empty, so the strip above the pages and the margin beside them let the editor
    // behind show through.
    setOpaque (false);
}

void QVTabbedSettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::mouseDown (e);
    // Only a press on the window's own bare area counts, not one passed on from another component.
    // triggerClick delivers the click later by message, so the window does not close while this
    // handler is still running.
    if (e.eventComponent == this)
        quitButton->triggerClick();
}

void QVTabbedSettingsWindow::placeComponents()
{
    const auto area = localFloatBounds;
    // A window of 1000 x 720 gives pages of 975 x 691.2 starting at y 28.8; the free 25 pixels on
    // the right are the width of the quit button.
    tabbedComponent.setBoundsFloat (area.getX(), area.getY() + 0.04f * area.getHeight(), 0.975f * area.getWidth(), 0.96f * area.getHeight());
}

void QVTabbedSettingsWindow::placeQuitButton()
{
    const auto area = localFloatBounds;
    const auto side = 0.025f * area.getWidth();
    quitButton->setBoundsFloat (area.getRight() - side, area.getY(), side, side);
}

//==============================================================================
QVPreferencesComponent::QVPreferencesComponent (bool showRecordingSection, bool showDspQuality)
    : FloatPrecisionComponent ("Preferences"), settingsComponent (showRecordingSection, showDspQuality)
{
    addAndMakeVisible (headerLabel);
    addAndMakeVisible (settingsComponent);
}

void QVPreferencesComponent::resized()
{
    const auto area = localFloatBounds;
    const auto w = area.getWidth();
    // Starts higher by 1.5 % of the width and grows by the same amount, so the bottom edge stays
    // where it was.
    settingsComponent.setBoundsFloat (area.getX(), area.getY() - 0.015f * w, w, area.getHeight() + 0.015f * w);

    // Measured on the parent's height, or on the page's own while it has no parent. A parent 1000
    // high gives m = 38 and a label 19 high, starting 9.5 down.
    const auto m = 0.038f * (float) (getParentComponent() != nullptr ? getParentComponent()->getHeight() : getHeight());
    headerLabel.setBoundsFloat (area.getX() + 0.375f * w, area.getY() + 0.25f * m, 0.25f * w, 0.5f * m);
    headerLabel.setFont ((*fonts)[2].withHeight (0.5f * m));
}

//==============================================================================
QVPreferencesWindow::QVPreferencesWindow (bool showRecordingSection, bool showDspQuality)
    : PopupWrapper (std::make_unique<QVPreferencesComponent> (showRecordingSection, showDspQuality))
{
    setName ("Preferences");
    // The base class owns the page; this is a typed pointer to the same object and is valid only
    // as long as content is not replaced.
    preferencesComponent = static_cast<QVPreferencesComponent*> (content.get());

    // These are starting values: the editor's updatePreferencesWindowBounds sets all four factors
    // again when it places the visible window.
    const bool oneSection = preferencesComponent->settingsComponent.sections.size() == 1;
    quitSizeFactor = 3.0f / 70.0f;
    quitXFactor = -0.2f;
    quitYFactor = oneSection ? -1.1f : -0.7f;
    contentHeightFactor = oneSection ? 0.2f : 0.33f;
}
