#pragma once

#include <JuceHeader.h>

namespace qv
{
/** The deepest element nesting accepted in a document from outside. Our own documents need fewer than ten
    levels; JUCE's XML reader recurses once per level and overflows the stack somewhere past tens of
    thousands, so everything from a host project, a settings file or a state file is checked first. */
constexpr int maxUntrustedXmlDepth = 64;

/** The most pieces JUCE's reader may build for a document from outside: elements, runs of text (and CDATA
    sections), attributes and entities, each an allocation or more, and later a tree node, a property or a
    lookup of ours. A host restoring a state waits for all of them: 100,000 take a few tenths of a second, a
    million took seconds. Our largest documents hold a few hundred (a device setup of 256 MIDI inputs under a
    thousand). */
constexpr int maxUntrustedXmlPieces = 100000;

/** The most different names a document's elements and attributes may have. JUCE's reader enters every name into
    the process's string pool, each new one costing time in proportion to the names already there (a million
    took over a minute), and a tree made of an element looks each attribute up among those before it, so an
    element's attributes cost their number times their names. Our documents use fewer than a hundred. */
constexpr int maxUntrustedXmlNames = 1024;

/** The most bytes JUCE's reader may copy to build a document's attribute values. It builds a value piece by
    piece, a piece for each entity ("&lt;", "&#65;", ...) and each run of text between them, copying all the
    value holds at every piece: one value of a million entities would keep it busy for hours. Values without
    entities cost nothing here; ours hold none or a few hundred. */
constexpr juce::int64 maxUntrustedXmlValueCopyBytes = 256 * 1024 * 1024;

/** Reads the text the way JUCE's XML reader will (juce::XmlDocument of JUCE 7), without building anything,
    and refuses what would make that reader nest deeper than maxDepth elements, build more than
    maxUntrustedXmlPieces pieces, meet more than maxUntrustedXmlNames different element and attribute names,
    or copy more than maxUntrustedXmlValueCopyBytes to build the attribute values. Also
    refused: text that is not UTF-8 (see findInvalidUtf8: every walk of it could step past its end), a
    document type declaration (JUCE's reader would load the files it names and expand its entities without
    limit), an entity whose name holds markup (the reader parses such a name as elements of its own), a
    character reference cut off by the end of the text (the reader would step past the end), and text after a
    processing instruction inside an element (the reader would go back and forth before it for ever). The
    check is linear in the length of the text and walks all of it the reader would walk. */
juce::Result checkUntrustedXml (const juce::String& text, int maxDepth = maxUntrustedXmlDepth);

/** juce::parseXML for text from outside: null, and a log line naming `what`, for a refused text. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const juce::String& what);

/** parseUntrustedXml for the bytes of a file, taken as juce::XmlDocument takes a file's: a UTF-8 byte-order mark
    at the start (editors write one) is no part of the text. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::MemoryBlock& bytes, const juce::String& what);

/** How many bytes of a file juce::XmlDocument reads when it looks for the root element only
    (getDocumentElement (true), which juce::PropertiesFile does on a file's first 8192 bytes): up to the end of the
    root's start tag, with the byte-order mark, the header and the comments and instructions before it. -1 when
    the reader would find no root element, or the text it reads (up to a zero byte, if any) is not well-formed
    UTF-8. Reads no further than that reader, within the limits of checkUntrustedXml. */
juce::int64 bytesReadToFindTheRoot (const juce::MemoryBlock& bytes);

/** juce::AudioProcessor::getXmlFromBinary for a blob from outside; the same text is checked before it is read. */
std::unique_ptr<juce::XmlElement> untrustedXmlFromBinary (const void* data, int sizeInBytes, const juce::String& what);

/** Looks at every attribute of the element and of all elements inside it that juce::ValueTree::fromXml would
    decode as binary data (a name starting "base64:"), and refuses the element when one of them is unsafe to
    decode (see whyBase64TextIsUnsafeToDecode): JUCE would allocate whatever size the text declares, and a
    negative one throws. Linear in the number of elements and attributes; the element is expected to come from
    a checked text (parseUntrustedXml), which bounds its nesting. */
juce::Result checkBinaryAttributes (const juce::XmlElement& xml);

/** juce::ValueTree::fromXml (element) for an element from outside: an invalid tree, and whyRefused set, when
    checkBinaryAttributes refuses it. Every conversion of an element from outside into a tree goes through here. */
juce::ValueTree untrustedValueTreeFromXml (const juce::XmlElement& xml, juce::String& whyRefused);

/** juce::ValueTree::fromXml (text) for text from outside: an invalid tree, and a log line naming `what`, for a
    refused text. */
juce::ValueTree untrustedValueTreeFromXml (const juce::String& text, const juce::String& what);
} // namespace qv
