#pragma once

// Markup that JUCE's XML reader cannot get past or reads beyond the end of, as bytes, for every route by which
// outside XML reaches the product (states, module states, presets, the app's properties file, "Settings.xml").
// Each route puts the shapes into a document of its own kind and must answer each within a bound, refusing
// what it must refuse.
#include <string>
#include <vector>

namespace hostilexml
{
struct Shape
{
    std::string name;
    std::string bytes;
    bool refused; ///< by the check before the reader; otherwise the reader may still find the document damaged
};

/** Content for an element, between its start and end tag. A processing instruction followed by text (after
    white space, comments or other instructions) kept JUCE's reader, and the check that walks the text the
    reader's way, going back and forth for ever; the rest of the markup around text is harmless. */
inline std::vector<Shape> contentShapes()
{
    return {
        { "instruction, then text", "<?p?>x", true },
        { "instruction, then white space and text", "<?p?> x", true },
        { "white space, instruction, text", "\n  <?p?>x", true },
        { "text, instruction, text", "x<?p?>y", true },
        { "comment, instruction, text", "<!--c--><?p?>x", true },
        { "instruction, comment, text", "<?p?><!--c-->x", true },
        { "two instructions, then text", "<?p?><?q r?>x", true },
        { "instruction, then an entity", "<?p?>&amp;", true },
        { "CDATA, instruction, text", "<![CDATA[c]]><?p?>x", true },
        { "instruction with markup inside, then text", "<?p <a>?>x", true },
        { "instruction in a nested element, then text", "<b><?p?>x</b>", true },
        { "instruction after text", "x<?p?>", false },
        { "instruction, then an element", "<?p?><b/>", false },
        { "instruction alone", " <?p?> ", false },
        { "comment, then text", "<!--c-->x", false },
        { "text, then a comment", "x<!--c-->", false },
        { "CDATA, then text", "<![CDATA[c]]>x", false },
        { "text, then CDATA", "x<![CDATA[c]]>", false },
        { "document type, then text", "<!DOCTYPE d>x", false },
        { "text, then a document type", "x<!DOCTYPE d>", false },
        { "accented text", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", false },
    };
}

/** Text that is not UTF-8. Cut off at the very end of a document (`cut` true), a lead byte 0xC0 to 0xFF made
    JUCE's character pointer step over the terminating zero, in the check and in the reader after it. */
struct Ending
{
    std::string name;
    std::string bytes;
};

inline std::vector<Ending> invalidUtf8()
{
    return {
        { "0xff after text", "x\xff" },
        { "a two-byte lead alone", "x\xc3" },
        { "a three-byte lead and one byte of three", "x\xe2\x82" },
        { "a four-byte lead and two bytes of four", "x\xf0\x9f\x8e" },
        { "a continuation byte without its lead", "x\x80y" },
        { "an overlong zero", "x\xc0\x80y" },
        { "a surrogate", "x\xed\xa0\x80y" },
        { "above U+10FFFF", "x\xf4\x90\x80\x80y" },
        { "Latin-1 text", "caf\xe9 au lait" },
    };
}

/** `open` elements named `tag`, nested, with `content` inside and every element closed again. */
inline std::string nestedAround (const std::string& tag, int levels, const std::string& content)
{
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += "<" + tag + ">";
    s += content;
    for (int i = 0; i < levels; ++i)
        s += "</" + tag + ">";
    return s;
}
} // namespace hostilexml
