#pragma once

// Valid XML files in the shapes an editor leaves them, which JUCE's own file reader takes: a UTF-8 byte-order mark
// in front (editors write one), either line end, and characters of several bytes where JUCE's reader of properties
// files ends its first look at a file (byte 8192: it reads that much to find the root, then the whole file). Every
// reader of the app's settings files must read them as the documents they are.
#include "modules/QV_core/processor/QVIdentifiers.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace editedxml
{
/** Where a document holds the text a shape puts in, once and within the first 8192 bytes: inside an attribute's
    value, or a comment. */
inline const std::string filler = "@FILLER@";

/** The bytes JUCE's properties file reads first, looking for the root element. */
constexpr size_t firstLookBytes = 8192;

struct Shape
{
    std::string name;
    bool byteOrderMark;
    std::string lineEnd;
    std::string character = {}; // put where the filler is, after so many 'x' that its first bytes end the first look
    size_t bytesWithinFirstLook = 0;

    /** The document, written with any line ends, in this shape. */
    std::string apply (const std::string& document) const
    {
        auto text = withMarkAndLineEnds (document);
        return text.replace (text.find (filler), filler.size(), fillFor (document));
    }

    /** What takes the filler's place in the document, as text. */
    std::string fillFor (const std::string& document) const
    {
        if (character.empty())
            return {};

        const auto at = withMarkAndLineEnds (document).find (filler);
        if (at == std::string::npos || at + bytesWithinFirstLook > firstLookBytes)
            throw std::logic_error ("the document holds no filler within the first look");

        return std::string (firstLookBytes - bytesWithinFirstLook - at, 'x') + character;
    }

    /** The document with the shape's mark and line ends, the filler still in it. */
    std::string withMarkAndLineEnds (const std::string& document) const
    {
        std::string text = byteOrderMark ? "\xef\xbb\xbf" : "";

        for (size_t i = 0; i < document.size(); ++i)
        {
            if (document[i] == '\r' && i + 1 < document.size() && document[i + 1] == '\n')
                continue;

            text += document[i] == '\n' ? lineEnd : std::string (1, document[i]);
        }

        return text;
    }
};

inline std::vector<Shape> shapes()
{
    const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac", guitar = "\xf0\x9f\x8e\xb8";

    return {
        { "a byte-order mark", true, "\n" },
        { "a byte-order mark and CRLF line ends", true, "\r\n" },
        { "a 2-byte character across byte 8192", false, "\r\n", e, 1 },
        { "a 3-byte character across byte 8192, 1 byte before it", false, "\r\n", euro, 1 },
        { "a 3-byte character across byte 8192, 2 bytes before it", false, "\r\n", euro, 2 },
        { "a 4-byte character across byte 8192, 1 byte before it", false, "\r\n", guitar, 1 },
        { "a 4-byte character across byte 8192, 2 bytes before it", false, "\r\n", guitar, 2 },
        { "a 4-byte character across byte 8192, 3 bytes before it", false, "\r\n", guitar, 3 },
        { "a 4-byte character at the very end of the first 8192 bytes", false, "\r\n", guitar, 4 },
        { "a byte-order mark and a character across byte 8192", true, "\n", guitar, 2 },
    };
}

/** "Settings.xml" as an editor saves it, with the filler in a note: the recording folder (its characters as they
    are, where JUCE writes references for all but ASCII) and the takes' format, Ogg Vorbis. */
inline std::string settingsDocument (const std::string& recordingFolder)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<TonedialRZT450Gnarler note=\"" + filler + "\" "
           + REC_FOLDER_DIR.toStdString() + "=\"" + recordingFolder + "\" " + REC_OGG_FORMAT.toStdString() + "=\"1\"/>\n";
}
} // namespace editedxml
