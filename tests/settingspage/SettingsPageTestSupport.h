#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/editor/SettingsComponent.h"
#include "modules/QV_core/settings/SettingsManager.h"

#include <gtest/gtest.h>
#include "common/WaitFor.h"

namespace settingstest
{
/** The section titles of the page, in order. */
inline juce::StringArray sectionTitles (const QVSettingsComponent& page)
{
    juce::StringArray titles;
    for (auto* section : page.sections)
        titles.add (section->getTitleText());
    return titles;
}

/** The row titles of a section, in order. */
inline juce::StringArray rowTitles (const QVSettingsSectionComponent& section)
{
    juce::StringArray titles;
    for (auto* row : section.settings)
        titles.add (row->getTitle());
    return titles;
}

/** A click as the user makes it: JUCE delivers it from the message loop. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    testwait::pumpAndDrain (20);
}

inline SettingsManager& store()
{
    return *SettingsManager::getInstance();
}

/** The store's file as text, to tell whether anything was written. */
inline juce::String storedText()
{
    return store().getSettingsFile().loadFileAsString();
}
} // namespace settingstest
