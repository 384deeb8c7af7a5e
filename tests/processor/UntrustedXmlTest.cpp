#include "modules/QV_core/processor/UntrustedXml.h"
#include "modules/QV_core/processor/Utf8Text.h"

#include "common/HangWatch.h"
#include "common/HostileXml.h"
#include "common/SavedState.h"
#include "common/ScratchSpace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Deep enough to overflow the stack of JUCE's recursive reader (about 30,000 levels do).
constexpr int hostileDepth = 40000;

juce::String repeated (const juce::String& piece, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}

// The smallest limit the check accepts the text with: how deep the reader would nest.
int probedDepth (const juce::String& text)
{
    for (int limit = 0; limit < 1000; ++limit)
        if (qv::checkUntrustedXml (text, limit).wasOk())
            return limit;
    return -1;
}

int treeDepth (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, treeDepth (*child));
    return deepest + 1;
}

// Bytes as a route from outside makes them a text: copied as they are, whatever they hold.
juce::String textOf (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

} // namespace

TEST (UntrustedXml, NestingUpToTheLimitIsReadAndOneLevelMoreIsRefused)
{
    for (const auto& [open, close] : { std::pair<juce::String, juce::String> { "<a>", "</a>" },
                                       { "<a id=\"x\" v='1'>", "</a>" },
                                       { "<a>text &amp; more<!-- c --><b/>", "</a>" },
                                       { "\n  < a\n>", "</a >" } })
    {
        SCOPED_TRACE (open.toStdString());
        for (const auto depth : { 1, 10, qv::maxUntrustedXmlDepth, qv::maxUntrustedXmlDepth + 1 })
        {
            const auto text = "<?xml version=\"1.0\"?>\n" + repeated (open, depth) + repeated (close, depth);
            const bool accepted = depth <= qv::maxUntrustedXmlDepth;
            EXPECT_EQ (qv::checkUntrustedXml (text).wasOk(), accepted) << depth;
            EXPECT_EQ (probedDepth (text), depth);

            const auto xml = qv::parseUntrustedXml (text, "test document");
            EXPECT_EQ (xml != nullptr, accepted) << depth;
            if (xml != nullptr)
                EXPECT_GE (treeDepth (*xml), depth);
        }
    }
}

TEST (UntrustedXml, EveryWayOfNestingDeeplyIsRefused)
{
    // Each of these makes JUCE's reader recurse once per repetition; some hide their elements from a
    // reader that only counts tags, in quotes the reader does not take as quotes, or behind an error
    // after which the reader goes on.
    struct Case
    {
        const char* name;
        juce::String text;
    };

    const Case cases[] = {
        { "plain elements", repeated ("<a>", hostileDepth) },
        { "elements with attributes", repeated ("<PARAM id=\"x\" value=\"1.0\">", hostileDepth) },
        { "a gap after each '<'", repeated ("< \n a>", hostileDepth) },
        { "a comment inside each tag", repeated ("<<!-- x -->a>", hostileDepth) },
        { "'/>' inside a quoted value", repeated ("<a x=\"/>\">", hostileDepth) },
        { "single quotes around a double quote", repeated ("<a x='\"'>", hostileDepth) },
        { "a stray quote the reader takes as text", "<r><a \">" + repeated ("<b>", hostileDepth) },
        { "an unquoted value", "<r>" + repeated ("<b><c x=y>", hostileDepth) },
        { "text between the levels", repeated ("<a>\"'&amp;/> ]]>", hostileDepth) },
        { "CDATA between the levels", repeated ("<a><![CDATA[</a>]]>", hostileDepth) },
        { "inside the header's element", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ToneDialState>" + repeated ("<x>", hostileDepth) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto check = qv::checkUntrustedXml (c.text);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains ("nested deeper")) << check.getErrorMessage();
        EXPECT_EQ (qv::parseUntrustedXml (c.text, "test document"), nullptr);
    }
}

TEST (UntrustedXml, WhatTheReaderWouldMisuseIsRefusedAtAnyDepth)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };

    const Case cases[] = {
        { "document type naming a file", "<!DOCTYPE a SYSTEM \"/dev/zero\"><a>&x;</a>" },
        { "document type with entities", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"&x;&x;\">]><a>&x;</a>" },
        { "markup inside an entity name", "<a>&<b><b><b>;</a>" },
        { "character reference cut off by the end", "<a v=\"&#x" },
        { "character reference cut off in text", "<a>&#x1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (qv::checkUntrustedXml (c.text).failed());
        EXPECT_EQ (qv::parseUntrustedXml (c.text, "test document"), nullptr);
    }
}

TEST (UntrustedXml, WideFlatAndDamagedDocumentsAreLeftToTheReader)
{
    // Many siblings, markup the reader skips, and damage that ends the document early are no reason to
    // refuse: the reader copes with them (and refuses the damaged ones itself).
    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };

    const Case cases[] = {
        { "many siblings", "<PARAMETERS>" + repeated ("<PARAM id=\"Amp-Gain\" value=\"5.0\"/>", 30000) + "</PARAMETERS>", true },
        { "commented-out levels", "<a>" + repeated ("<!-- <b> -->", hostileDepth) + "</a>", true },
        { "levels inside CDATA", "<a><![CDATA[" + repeated ("<b>", hostileDepth) + "]]></a>", true },
        { "levels inside a quoted value", "<a v=\"" + repeated ("&lt;b&gt;<b>", 1000) + "\"/>", true },
        { "many unquoted values", "<r>" + repeated ("<c x=y>", hostileDepth) + "</r>", true },
        { "cut inside a tag", "<a><b x=\"1", false },
        { "cut inside a comment", "<a><!-- <b><b>", false },
        { "not XML", "\x01\x02 nothing here", false },
        { "empty", "", false },
        { "entity without a name", "<a>&;</a>", true },
        { "lone ampersand", "<a>& <b/></a>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (qv::checkUntrustedXml (c.text).wasOk()) << qv::checkUntrustedXml (c.text).getErrorMessage();
        EXPECT_EQ (qv::parseUntrustedXml (c.text, "test document") != nullptr, c.parses);
    }
}

TEST (UntrustedXml, BinaryBlobsAreCheckedOnTheTextTheReaderWouldRead)
{
    juce::XmlElement root ("ToneDialState");
    root.setAttribute ("versionNumber", "1.0.204");
    auto* inner = &root;
    for (int i = 0; i < 10; ++i)
        inner = inner->createNewChildElement ("x");

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    const auto read = qv::untrustedXmlFromBinary (blob.getData(), (int) blob.getSize(), "test state");
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&root, false));

    // The same wrapper around a text nested far too deep.
    const auto deepText = repeated ("<a>", hostileDepth);
    const auto deep = tessiktest::binaryXmlOf (deepText.toStdString());
    EXPECT_EQ (qv::untrustedXmlFromBinary (deep.getData(), (int) deep.getSize(), "test state"), nullptr);

    EXPECT_EQ (qv::untrustedXmlFromBinary (nullptr, 100, "test state"), nullptr);
    EXPECT_EQ (qv::untrustedXmlFromBinary (blob.getData(), 8, "test state"), nullptr);
    EXPECT_FALSE (qv::untrustedValueTreeFromXml (deepText, "test tree").isValid());
    EXPECT_TRUE (qv::untrustedValueTreeFromXml ("<Cab convolutionOut=\"5.0\"/>", "test tree").hasType ("Cab"));
}

// juce::ValueTree::fromXml decodes every attribute named "base64:..." holding a '.', allocating the byte count
// written before the dot: a negative one throws, a large one allocates what the text never fills.
TEST (UntrustedXml, BinaryAttributesAreConvertedOnlyWhenTheirTextHoldsTheirSize)
{
    juce::MemoryBlock bytes (3);
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    const auto written = bytes.toBase64Encoding();

    struct Case
    {
        const char* name;
        juce::String value;
        bool refused;
    };

    const Case cases[] = {
        { "as JUCE writes it", written, false },
        { "empty block as JUCE writes it", juce::MemoryBlock().toBase64Encoding(), false },
        { "no dot: kept as text by JUCE", "AAAA", false },
        { "negative count", "-5.AAAA", true },
        { "count beyond an int", "4000000000.AAAA", true },
        { "count beyond the payload", "100000.AAAA", true },
        { "count of eleven digits", "12345678901.AAAA", true },
        { "count that is no number", "abc.AAAA", true },
        { "count with a sign", "+3.AQID", true },
        { "payload longer than the count needs", "1.AAAAAAAA", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Deep inside, after many ordinary attributes, as a state's parameters would carry it.
        juce::XmlElement root ("PARAMETERS");
        auto* param = root.createNewChildElement ("PARAM")->createNewChildElement ("inner");
        for (int i = 0; i < 20; ++i)
            param->setAttribute ("a" + juce::String (i), i);
        param->setAttribute ("base64:blob", c.value);

        EXPECT_EQ (qv::checkBinaryAttributes (root).failed(), c.refused);

        juce::String whyRefused;
        const auto tree = qv::untrustedValueTreeFromXml (root, whyRefused);
        EXPECT_EQ (tree.isValid(), ! c.refused);
        EXPECT_EQ (whyRefused.contains ("base64:blob"), c.refused) << whyRefused;

        // The text form refuses the same documents.
        EXPECT_EQ (qv::untrustedValueTreeFromXml (root.toString(), "test tree").isValid(), ! c.refused);
    }

    juce::String whyRefused;
    juce::XmlElement valid ("Tree");
    valid.setAttribute ("base64:blob", written);
    const auto tree = qv::untrustedValueTreeFromXml (valid, whyRefused);
    ASSERT_NE (tree["blob"].getBinaryData(), nullptr);
    EXPECT_EQ (*tree["blob"].getBinaryData(), bytes);

    // The element looked at is left as it was.
    EXPECT_EQ (valid.getNumAttributes(), 1);
}

// A document may hold as many attributes on one element as it may hold pieces at all (JUCE's reader keeps
// repeated names), and the one that matters is the last. (The raw host's oversized states time such a state
// through the plug-in.)
TEST (UntrustedXml, TheLastOfVeryManyAttributesIsChecked)
{
    constexpr int numAttributes = qv::maxUntrustedXmlPieces - 2; // beside the element and the last one
    juce::String text;
    {
        juce::MemoryOutputStream stream;
        stream << "<Tree";
        for (int i = 0; i < numAttributes; ++i)
            stream << " a=\"1\"";
        stream << " base64:x=\"-5.AAAA\"/>";
        text = stream.toString();
    }

    const auto xml = qv::parseUntrustedXml (text, "test tree");
    ASSERT_NE (xml, nullptr);

    const auto check = qv::checkBinaryAttributes (*xml);
    EXPECT_TRUE (check.failed());
    EXPECT_TRUE (check.getErrorMessage().contains ("base64:x"));
}

// JUCE's reader enters every element and attribute name into the process's string pool, each new name costing
// time in proportion to those already there (a million took over a minute), and builds every element, run of
// text, attribute and entity (a million took seconds, the host waiting). A document is taken up to the limits and
// refused one name or one piece past them, however the names are spread and whatever the pieces are.
TEST (UntrustedXml, NamesAndPiecesUpToTheLimitsAreReadAndOneMoreIsRefused)
{
    const auto names = [] (const juce::String& before, const juce::String& after, int count, int from = 0)
    {
        juce::MemoryOutputStream out;
        for (int i = from; i < from + count; ++i)
            out << before << i << after;
        return out.toString();
    };

    const auto maxNames = qv::maxUntrustedXmlNames;
    const auto maxPieces = qv::maxUntrustedXmlPieces;

    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };

    // Each document's own names: its root "r" (and "a" where used).
    const Case cases[] = {
        { "attribute names up to the limit", "<r" + names (" n", "=\"\"", maxNames - 1) + "/>", true },
        { "one attribute name more", "<r" + names (" n", "=\"\"", maxNames) + "/>", false },
        { "element names up to the limit", "<r>" + names ("<e", "/>", maxNames - 1) + "</r>", true },
        { "one element name more", "<r>" + names ("<e", "/>", maxNames) + "</r>", false },
        { "names spread over elements and attributes", "<r>" + names ("<e", "/>", maxNames / 2) + "<a" + names (" n", "='1'", maxNames / 2) + "/></r>", false },
        { "the same names again and again", "<r>" + repeated ("<e" + names (" n", "=\"\"", 100) + "/>", 900) + "</r>", true },
        { "names in the values do not count", "<r v=\"" + names ("<e", "/>", maxNames) + "\"/>", true },
        { "names in comments do not count", "<r><!--" + names ("<e", "/>", maxNames) + "--></r>", true },

        // Pieces, counting the root "r".
        { "attributes up to the limit", "<r" + repeated (" x=\"\"", maxPieces - 1) + "/>", true },
        { "one attribute more", "<r" + repeated (" x=\"\"", maxPieces) + "/>", false },
        { "attributes spread over elements up to the limit", "<r>" + repeated ("<a" + repeated (" x=\"\"", 999) + "/>", (maxPieces - 1) / 1000) + "</r>", true },
        // (The reader leaves the element at "y", and reads "y/>" as a run of text.)
        { "an attribute without a quoted value is none", "<r" + repeated (" x=\"\"", maxPieces - 3) + "><a x=y/></r>", true },
        { "elements up to the limit", "<r>" + repeated ("<a/>", maxPieces - 1) + "</r>", true },
        { "one element more", "<r>" + repeated ("<a/>", maxPieces) + "</r>", false },
        { "runs of text between elements up to the limit", "<r>" + repeated ("t<a/>", (maxPieces - 1) / 2) + "t</r>", true },
        { "one run of text more", "<r><a/>" + repeated ("t<a/>", (maxPieces - 1) / 2) + "t</r>", false },
        { "white space before markup is no run", "<r>" + repeated ("\n <a/>", maxPieces - 1) + "\n</r>", true },
        { "CDATA sections up to the limit", "<r>" + repeated ("<![CDATA[c]]>", maxPieces - 1) + "</r>", true },
        { "one CDATA section more", "<r>" + repeated ("<![CDATA[c]]>", maxPieces) + "</r>", false },
        { "entities in text up to the limit", "<r>" + repeated ("&lt;", maxPieces - 2) + "</r>", true },
        { "one entity in text more", "<r>" + repeated ("&lt;", maxPieces - 1) + "</r>", false },
        { "comments and instructions are no pieces", "<r>" + repeated ("<!--c--><?p?>", maxPieces) + "</r>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto check = qv::checkUntrustedXml (c.text);
        EXPECT_EQ (check.wasOk(), c.accepted) << check.getErrorMessage();
        EXPECT_EQ (qv::parseUntrustedXml (c.text, "test document") != nullptr, c.accepted);
    }
}

// JUCE's reader builds an attribute value piece by piece, each entity a piece, and copies all the value holds at
// every piece: one value of a million entities kept it busy for hours. Values such as ours (a path with a few
// accented letters, a device setup stored as text) are read; values whose pieces would cost more are refused,
// one value or many.
TEST (UntrustedXml, AttributeValuesOfVeryManyEntitiesAreRefused)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };

    const auto value = [] (const juce::String& piece, int times) { return "\"" + repeated (piece, times) + "\""; };

    juce::String storedSetup;
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        for (int i = 0; i < 256; ++i)
        {
            auto* input = setup.createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", juce::String (juce::CharPointer_UTF8 ("Cl\xc3\xa9 ")) + juce::String (i));
            input->setAttribute ("identifier", juce::String (i));
        }
        juce::XmlElement root ("PROPERTIES");
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "audioSetup");
        entry->setAttribute ("val", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        storedSetup = root.toString();
    }

    const Case cases[] = {
        { "a path of accented letters", "<r p=" + value ("/&#233;t&#233;", 200) + "/>", true },
        { "a device setup stored as text", storedSetup, true },
        { "a long value without entities", "<r v=" + value ("abcdefgh", 1000000) + "/>", true },
        { "fifty thousand entities in one value", "<r v=" + value ("&lt;", 50000) + "/>", false },
        { "entities between runs of text", "<r v=" + value ("abcdefgh&amp;", 20000) + "/>", false },
        { "many values of some thousand entities each", "<r>" + repeated ("<a v=" + value ("&#10;", 3000) + "/>", 100) + "</r>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto check = qv::checkUntrustedXml (c.text);
        EXPECT_EQ (check.wasOk(), c.accepted) << check.getErrorMessage();
        if (c.accepted)
        {
            EXPECT_NE (qv::parseUntrustedXml (c.text, "test document"), nullptr);
        }
    }
}

// JUCE's reader skips a processing instruction while looking for markup, and when text follows it goes back to
// read the text, stops at once at the instruction's '<' and starts again, for ever; the check, which takes the
// reader's turns, did the same. Now each document is answered at once, wherever the shape stands: those the
// reader cannot get past are refused, the rest are read.
TEST (UntrustedXml, MarkupAroundTextIsAnsweredAtOnceAtEveryDepth)
{
    using hostilexml::nestedAround;

    struct Placement
    {
        const char* name;
        std::function<std::string (const std::string&)> place;
    };

    const Placement placements[] = {
        { "in the root", [] (const std::string& shape) { return "<r>" + shape + "</r>"; } },
        { "after the header, in the root", [] (const std::string& shape) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<r a=\"1\">" + shape + "</r>"; } },
        { "between siblings", [] (const std::string& shape) { return "<r><a/>\n  " + shape + "\n  <a/></r>"; } },
        { "one level down", [] (const std::string& shape) { return "<r><a>" + shape + "</a></r>"; } },
        { "as deep as is read", [] (const std::string& shape) { return nestedAround ("d", qv::maxUntrustedXmlDepth - 2, shape); } },
    };

    for (const auto& shape : hostilexml::contentShapes())
    {
        for (const auto& placement : placements)
        {
            SCOPED_TRACE (shape.name + ", " + placement.name);
            const auto text = textOf (placement.place (shape.bytes));
            const tessiktest::HangWatch watch (shape.name + ", " + placement.name);

            const auto check = qv::checkUntrustedXml (text);
            EXPECT_EQ (check.failed(), shape.refused) << check.getErrorMessage();
            if (shape.refused)
                EXPECT_EQ (qv::parseUntrustedXml (text, "test document"), nullptr);
            else
                qv::parseUntrustedXml (text, "test document"); // the reader gets through it
        }
    }

    // Outside the root element the reader only skips markup: nothing there is refused.
    for (const auto* text : { "<?p?>x<r/>", "<?p?> <r/>", "<r/><?p?>x", "<!--c--><?p?><r>x</r>" })
    {
        SCOPED_TRACE (text);
        const tessiktest::HangWatch watch (text);
        EXPECT_TRUE (qv::checkUntrustedXml (text).wasOk());
        qv::parseUntrustedXml (text, "test document");
    }
}

// A lead byte without the bytes it announces, at the end of a text, made JUCE's character pointer step over the
// terminating zero: the check, then the reader, read on through the heap (the address sanitizer sees it). Text
// that is not UTF-8 is now refused before anything walks it, wherever it stands and by whichever way it comes.
TEST (UntrustedXml, TextThatIsNotUtf8IsRefusedBeforeAnythingWalksIt)
{
    const std::pair<const char*, std::function<std::string (const std::string&)>> places[] = {
        { "ending the text", [] (const std::string& bad) { return "<a>" + bad; } },
        { "ending a value", [] (const std::string& bad) { return "<a v=\"" + bad; } },
        { "ending a comment", [] (const std::string& bad) { return "<a><!--" + bad; } },
        { "ending a name", [] (const std::string& bad) { return "<a b" + bad; } },
        { "before the last '>'", [] (const std::string& bad) { return "<a>" + bad + ">"; } },
        { "inside a closed document", [] (const std::string& bad) { return "<a v=\"" + bad + "\">" + bad + "</a>"; } },
        { "before the root", [] (const std::string& bad) { return bad + "<a/>"; } },
    };

    for (const auto& bad : hostilexml::invalidUtf8())
    {
        for (const auto& [place, make] : places)
        {
            SCOPED_TRACE (bad.name + ", " + place);
            const auto bytes = make (bad.bytes);
            ASSERT_LT (qv::findInvalidUtf8 (bytes.data(), bytes.size()), bytes.size());

            const auto check = qv::checkUntrustedXml (textOf (bytes));
            EXPECT_TRUE (check.failed());
            EXPECT_TRUE (check.getErrorMessage().contains ("UTF-8")) << check.getErrorMessage();
            EXPECT_EQ (qv::parseUntrustedXml (textOf (bytes), "test document"), nullptr);
            EXPECT_FALSE (qv::untrustedValueTreeFromXml (textOf (bytes), "test tree").isValid());

            const auto blob = tessiktest::binaryXmlOf (bytes);
            EXPECT_EQ (qv::untrustedXmlFromBinary (blob.getData(), (int) blob.getSize(), "test state"), nullptr);
        }
    }

    // Every character UTF-8 has, up to the very end of the text, is read.
    for (const auto* good : { "\x7f", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
                              "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf" })
    {
        SCOPED_TRACE (juce::String::toHexString (good, (int) std::strlen (good)));
        const auto text = textOf (std::string ("<a v=\"") + good + "\">" + good + "</a>");
        EXPECT_TRUE (qv::checkUntrustedXml (text).wasOk()) << qv::checkUntrustedXml (text).getErrorMessage();
        const auto xml = qv::parseUntrustedXml (text, "test document");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("v"), juce::String::fromUTF8 (good));
    }
}

// A file's bytes are the text JUCE's file reader reads: after a UTF-8 byte-order mark, which editors write (one;
// a second is text, and no document). The check refused every file with a mark.
TEST (UntrustedXml, FilesAreReadAsJucesFileReaderReadsThem)
{
    const std::string mark = "\xef\xbb\xbf";
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"\xc3\xa9\"><b>text</b></a>\n";
    const std::string crlf = juce::String (document).replace ("\n", "\r\n").toStdString();

    const std::pair<const char*, std::string> files[] = {
        { "no mark", document },
        { "CRLF line ends", crlf },
        { "a mark", mark + document },
        { "a mark and CRLF line ends", mark + crlf },
        { "a mark, then white space", mark + "\n  " + document },
        { "two marks", mark + mark + document },
        { "a mark alone", mark },
        { "a mark without the header", mark + "<a/>" },
    };

    const scratch::Folder folder;

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const auto file = folder.folder.getChildFile ("file.xml");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto juces = juce::XmlDocument::parse (file);
        const auto checked = qv::parseUntrustedXmlFile (juce::MemoryBlock (bytes.data(), bytes.size()), "test file");

        ASSERT_EQ (checked != nullptr, juces != nullptr);
        if (juces != nullptr)
            EXPECT_TRUE (checked->isEquivalentTo (juces.get(), false));
    }
}

// JUCE's properties file first reads only a file's first 8192 bytes, looking for the root; what that look needs
// is measured in bytes, the mark, header, comments and instructions before the root included.
TEST (UntrustedXml, TheBytesReadToFindTheRootEndWithItsStartTag)
{
    struct Row
    {
        const char* name;
        std::string before, startTag, after;
    };

    const Row found[] = {
        { "an element", "", "<a>", "text</a>" },
        { "an empty element", "", "<a/>", "" },
        { "as JUCE writes a properties file", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n", "<PROPERTIES>",
          "\r\n  <VALUE name=\"x\" val=\"1\"/>\r\n</PROPERTIES>\r\n" },
        { "after a byte-order mark", "\xef\xbb\xbf", "<a>", "</a>" },
        { "after comments and instructions", "<!-- <b> inside -->\n<?p x?>\n<!---->", "<a>", "</a>" },
        { "characters and entities in attributes", "",
          "<a v=\"\xc3\xa9 &amp; &#x1F3B8; > \xf0\x9f\x8e\xb8\" w='2'>", "</a>" },
        { "a start tag over lines", "  ", "<a\n v=\"1\"\n/>", "" },
    };

    const scratch::Folder folder;

    for (const auto& row : found)
    {
        SCOPED_TRACE (row.name);
        const auto bytes = row.before + row.startTag + row.after;
        EXPECT_EQ (qv::bytesReadToFindTheRoot (juce::MemoryBlock (bytes.data(), bytes.size())),
                   (juce::int64) (row.before.size() + row.startTag.size()));

        // JUCE's first look at a file that holds no more than those bytes finds the root the whole file has.
        const auto file = folder.folder.getChildFile ("file.xml");
        const auto look = row.before + row.startTag;
        ASSERT_TRUE (file.replaceWithData (look.data(), look.size()));
        const auto root = juce::XmlDocument (file).getDocumentElement (true);
        const auto whole = juce::parseXML (juce::String::fromUTF8 (bytes.data() + row.before.size(), (int) (bytes.size() - row.before.size())));
        ASSERT_NE (root, nullptr);
        ASSERT_NE (whole, nullptr);
        whole->deleteAllChildElements();
        EXPECT_TRUE (root->isEquivalentTo (whole.get(), false));
    }

    const std::pair<const char*, std::string> none[] = {
        { "nothing", "" },
        { "text only", "text" },
        { "a header only", "<?xml version=\"1.0\"?>" },
        { "a header without its end", "<?xml version=\"1.0\"<a/>" },
        { "a comment without its end", "<!-- <a/>" },
        { "a document type", "<!DOCTYPE d><a/>" },
        { "not UTF-8", "<a v=\"\xff\"/>" },
    };

    for (const auto& [name, bytes] : none)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (qv::bytesReadToFindTheRoot (juce::MemoryBlock (bytes.data(), bytes.size())), -1);
    }
}
