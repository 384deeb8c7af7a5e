#include "product/CustomIrDropdownItem.h"

namespace tonedial
{
juce::String shortenedIrName (const juce::String& name)
{
    if (name.length() <= 60)
        return name;
    return name.substring (0, 9) + "..." + name.getLastCharacters (9);
}

juce::StringArray listImpulseResponseFiles (const juce::File& folder, int maxEntries)
{
    // JUCE's wildcards match case on Linux, so "*.wav" would miss "X.WAV": the extension is compared here.
    juce::StringArray names;
    int seen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        if (++seen > maxEntries)
            break;
        const auto name = entry.getFile().getFileName();
        if (name.endsWithIgnoreCase (".wav"))
            names.add (name);
    }
    names.sort (true);
    return names;
}

void NativeIrFileChooser::choose (juce::Component& parent, const juce::File& start, std::function<void (const juce::File&)> onResult)
{
    // Both spellings of the extension are offered; whether a file is read is decided after the pick.
    chooser = std::make_unique<juce::FileChooser> ("Choose a file to open...", start, "*.wav;*.WAV", true, false, &parent);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [callback = std::move (onResult)] (const juce::FileChooser& finished) {
                              const auto results = finished.getResults();
                              callback (results.isEmpty() ? juce::File() : results.getFirst());
                          });
}
} // namespace tonedial
