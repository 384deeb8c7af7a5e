#pragma once

/** The interface's pictures, drawings and fonts live in a resource table of their own, apart from the
    audio data. The shared code only declares the lookup: the program that links it chooses the table
    (the plug-in and the app the product's art, most tests flat-colour stand-ins with the same names).
*/
namespace UiArt
{
/** The bytes of the resource with this identifier (JUCE's resource naming, e.g. "background_jpg") and
    their size, or nullptr and 0 when the linked table has no such resource. */
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
} // namespace UiArt
