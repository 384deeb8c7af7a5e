// The check of outside XML, with JUCE's reader after it: whatever the check accepts, the reader gets through (a
// hang is the fuzzer's timeout) and builds no more than the check allows, and what the routes do next with the
// document (the binary attributes looked at, the tree made) holds too.
#include "FuzzHarness.h"

#include "modules/QV_core/processor/UntrustedXml.h"

#include <set>
#include <string>

namespace
{
struct Built
{
    int depth = 0, pieces = 0;
    std::set<juce::String> names;
};

// The depth is the reader's: it goes a level down for an element's children, so an element without children
// at the deepest level the check allows is read without nesting any further.
void measure (const juce::XmlElement& element, int level, Built& built)
{
    ++built.pieces;

    if (element.isTextElement())
        return;

    if (element.getFirstChildElement() != nullptr)
        built.depth = juce::jmax (built.depth, level);

    built.names.insert (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        ++built.pieces;
        built.names.insert (element.getAttributeName (i));
    }

    for (const auto* child : element.getChildIterator())
        measure (*child, child->isTextElement() ? level : level + 1, built);
}
} // namespace

TESSIK_FUZZ_TARGET (untrusted_xml)
{
    // As every route makes a text of outside bytes: copied as they are.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    if (qv::checkUntrustedXml (text).failed())
        return 0;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return 0;

    Built built;
    measure (*xml, 1, built);
    TESSIK_FUZZ_REQUIRE (built.depth <= qv::maxUntrustedXmlDepth);
    TESSIK_FUZZ_REQUIRE (built.pieces <= qv::maxUntrustedXmlPieces);
    TESSIK_FUZZ_REQUIRE ((int) built.names.size() <= qv::maxUntrustedXmlNames);

    juce::String whyRefused;
    const auto tree = qv::untrustedValueTreeFromXml (*xml, whyRefused);
    TESSIK_FUZZ_REQUIRE (tree.isValid() == whyRefused.isEmpty());

    // What JUCE writes of it is read again the same way (the app's properties file goes round like this).
    const auto written = xml->toString();
    TESSIK_FUZZ_REQUIRE (qv::parseUntrustedXml (written, "the written document") != nullptr || qv::checkUntrustedXml (written).failed());
    return 0;
}
