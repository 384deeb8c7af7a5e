#include "SettingsWindows.h"

QVSettingsSectionComponent::QVSettingsSectionComponent (const juce::String& titleText)
    : FloatPrecisionComponent (titleText), title (titleText)
{
    setTitle (titleText);
}

bool QVSettingsSectionComponent::addRow (const juce::String& rowTitle)
{
    if (hasRow (rowTitle))
        return false;
    rowTitles.add (rowTitle);
    return true;
}

QVSettingsComponent::QVSettingsComponent (bool recordingSection, bool dspQuality)
    : FloatPrecisionComponent ("SettingsComponent"), showRecordingSection (recordingSection), showDspQuality (dspQuality)
{
    updateSection ("Audio", isStereoAvailable || showDspQuality);
    if (showDspQuality)
        findSection ("Audio")->addRow ("DSP quality:");
    if (showRecordingSection)
    {
        updateSection ("Recording", true);
        findSection ("Recording")->addRow ("Format:");
        findSection ("Recording")->addRow ("Save to:");
    }
}

QVSettingsSectionComponent* QVSettingsComponent::findSection (const juce::String& title) const
{
    for (auto* section : sections)
        if (section->getTitleText() == title)
            return section;
    return nullptr;
}

void QVSettingsComponent::updateSection (const juce::String& title, bool shouldShow)
{
    auto* section = findSection (title);
    if (section == nullptr && shouldShow)
        addAndMakeVisible (sections.add (new QVSettingsSectionComponent (title)));
    else if (section != nullptr && ! shouldShow)
        sections.removeObject (section);

    // "Recording" last, the others in natural order of their titles.
    std::stable_sort (sections.begin(), sections.end(), [] (const auto* a, const auto* b) {
        const bool aLast = a->getTitleText() == "Recording", bLast = b->getTitleText() == "Recording";
        if (aLast != bLast)
            return bLast;
        return a->getTitleText().compareNatural (b->getTitleText(), true) < 0;
    });
}

void QVSettingsComponent::setIsStereoAvailable (bool isAvailable)
{
    isStereoAvailable = isAvailable;
    updateSection ("Audio", isAvailable || showDspQuality);
    if (auto* audio = findSection ("Audio"))
    {
        if (isAvailable)
            audio->addRow ("Input mode:");
        else
            audio->removeSetting ("Input mode:");
    }
    resized();
}

void QVSettingsComponent::refreshMonoStereoButtons (bool isMono)
{
    if (auto* audio = findSection ("Audio"); audio != nullptr && audio->hasRow ("Input mode:"))
        monoShown = isMono;
}

void QVSettingsComponent::setLastQualityState (bool isHigh)
{
    if (showDspQuality)
        highQualityShown = isHigh;
}

void QVSettingsComponent::addShowValuePopupsSettingsOption()
{
    updateSection ("Preferences", true);
    findSection ("Preferences")->addRow ("Show values:");
}

QVTabbedSettingsWindow::QVTabbedSettingsWindow (bool showRecordingSection, bool showDspQuality)
    : settingsComponent (showRecordingSection, showDspQuality)
{
    setName ("Settings");
    drawShadow = false;
    drawLogo = false;
    addAndMakeVisible (settingsComponent);
    quitButton->toFront (false);
    setOpaque (false);
}

void QVTabbedSettingsWindow::placeComponents()
{
    const auto area = localFloatBounds;
    settingsComponent.setBoundsFloat (area.getX() + 0.19f * area.getWidth(), area.getY(), 0.81f * area.getWidth(), area.getHeight());
}

QVPreferencesComponent::QVPreferencesComponent (bool showRecordingSection, bool showDspQuality)
    : FloatPrecisionComponent ("Preferences"), settingsComponent (showRecordingSection, showDspQuality)
{
    addAndMakeVisible (settingsComponent);
}

void QVPreferencesComponent::resized()
{
    const auto area = localFloatBounds;
    settingsComponent.setBoundsFloat (0.0f, -0.015f * area.getWidth(), area.getWidth(), area.getHeight() + 0.015f * area.getWidth());
}

QVPreferencesWindow::QVPreferencesWindow (bool showRecordingSection, bool showDspQuality)
    : PopupWrapper (std::make_unique<QVPreferencesComponent> (showRecordingSection, showDspQuality))
{
    setName ("Preferences");
    preferencesComponent = static_cast<QVPreferencesComponent*> (content.get());
    const bool oneSection = preferencesComponent->settingsComponent.sections.size() == 1;
    quitSizeFactor = 3.0f / 70.0f;
    quitXFactor = -0.2f;
    quitYFactor = oneSection ? -1.1f : -0.7f;
    contentHeightFactor = oneSection ? 0.2f : 0.33f;
}
