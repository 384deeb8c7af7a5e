#pragma once

/** The interface's pictures, drawings and fonts live in a resource table of their own, apart from the
    audio data. The shared code only declares it: the program that links the shared code chooses the
    table (the plug-in and the app the product's art, most tests flat-colour stand-ins with the same
    identifiers). tools/uiart/make_table.py writes the tables; identifiers follow JUCE's resource naming.
*/
namespace UiArt
{
/** Identifiers of all resources, in the table's fixed order, and their original file names. */
extern const char* const namedResourceList[];
extern const char* const originalFilenames[];
extern const int namedResourceListSize;

/** The bytes of the resource with this identifier (e.g. "background_jpg") and their size, or nullptr
    and 0 when the linked table has no such resource. */
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
} // namespace UiArt
