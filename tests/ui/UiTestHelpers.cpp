/*
 * Supplies the UI tests with their shared tools: the manifest as rows, hand-made mouse events, and
 * pictures painted off screen. The painting helpers return images for pixel checks, and such an
 * image can also be saved for viewing when an environment variable names a folder.
 */
#include "UiTestHelpers.h"

#include <cstdlib>

namespace uitest
{
std::vector<ManifestRow> readManifest()
{
    const juce::File file (juce::String (TESSIK_SOURCE_DIR) + "/tools/uiart/manifest.csv");
    juce::StringArray lines;
    file.readLines (lines);
    // Blank lines go first, so that index 0 is the heading, which the loop skips, and a trailing
    // blank line does not become an empty row.
    lines.removeEmptyStrings();

    std::vector<ManifestRow> rows;
    for (int i = 1; i < lines.size(); ++i)
    {
        // Fields are taken by position, and an empty field keeps its place. Quotes have no special
        // meaning, so a value must not contain a comma. An empty or missing number reads as 0 and
        // any flag other than "yes" as false.
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
        ManifestRow row;
        row.identifier = fields[0];
        row.format = fields[1];
        row.width = fields[2].getDoubleValue();
        row.height = fields[3].getDoubleValue();
        row.alpha = fields[4] == "yes";
        row.bundle = fields[5];
        row.x = fields[6].getDoubleValue();
        row.y = fields[7].getDoubleValue();
        row.present = fields[8] == "yes";
        rows.push_back (row);
    }
    return rows;
}

// Only builds the event; the caller passes it to a handler. Positions are relative to the
// component and may lie outside it. The event counts as dragged exactly when the position differs
// from the press position.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> downPosition, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition,
             now,
             numberOfClicks,
             position != downPosition };
}

juce::Image paintToImage (juce::Component& component)
{
    // An image needs at least one pixel each way, so a component without a size gives a 1 x 1
    // picture.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& drawing)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawing (g);
    return image;
}

void keepPicture (const juce::Image& image, const juce::String& name)
{
    if (const auto* folder = std::getenv ("TESSIK_UI_PICTURES"))
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        // A JUCE file stream appends to an existing file, so an earlier picture has to be deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace uitest
