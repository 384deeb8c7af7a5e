#include "UntrustedXml.h"

#include "Base64Text.h"
#include "Utf8Text.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv
{
namespace
{
// A walk over the text that takes every turn juce::XmlDocument (JUCE 7) takes while reading it, without
// building anything: it refuses what that reader could not get through safely (nesting deeper than the
// limit, where the reader keeps a stack frame per open element; a turn that makes no progress; more pieces
// or more distinct names than any of our documents) and can tell how far the reader's first look at a file
// reaches. Errors do not stop that reader (it reads on and only drops the result at the end), so they do not
// stop the walk either; only running out of text does. It counts the elements, text runs, attributes and
// entities the reader would make and the different names it would enter into the string pool (tags and
// attribute names alike).
class XmlReaderWalk
{
public:
    XmlReaderWalk (juce::String::CharPointerType text, int maxDepthIn) : input (text), maxDepth (maxDepthIn) {}

    juce::Result run()
    {
        const auto start = readRootStart();
        if (start != Start::open)
            return result (start);

        for (int depth = 1; depth > 0;)
        {
            if (depth > maxDepth)
                return juce::Result::fail ("its elements are nested deeper than " + juce::String (maxDepth) + " levels");

            const auto stepStart = input;

            switch (readChildStep())
            {
                case Step::next:
                    // A turn that leaves the reader where it started is taken again, and again, for ever: text
                    // after a processing instruction does that (the reader skips the instruction looking
                    // for markup, finds text, goes back to read it as text and stops at once at the
                    // instruction's '<').
                    if (input == stepStart)
                        return juce::Result::fail ("the reader would never get past the processing instruction before some text");

                    break;
                case Step::enter: ++depth; break;
                case Step::leave: --depth; break;
                case Step::refuse: return juce::Result::fail (refusal);
            }
        }

        return juce::Result::ok();
    }

    // Walks as far as the reader does when it looks only for the root element (the header, whatever comes before
    // the root and the root's start tag); false when it finds none or the text is refused on the way.
    bool runToEndOfRootStartTag()
    {
        const auto start = readRootStart();
        return start == Start::open || start == Start::closed;
    }

    juce::String::CharPointerType position() const noexcept { return input; }

private:
    enum class Start
    {
        none,   // the reader returns no element
        closed, // an element without children (or one cut short by an error)
        open,   // the reader goes on to read its children
        refuse
    };

    Start readRootStart()
    {
        if (input.isEmpty())
            return Start::none;

        // The header.
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return Start::none; // the reader gives up: malformed header

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            refusal = "it declares a document type";
            return Start::refuse;
        }

        return readElementStart();
    }

    enum class Step
    {
        next,
        enter,
        leave,
        refuse
    };

    juce::Result result (Start start) const
    {
        return start == Start::refuse ? juce::Result::fail (refusal) : juce::Result::ok();
    }

    // The reader's own table of name characters: letters, digits, '_', '-', ':' and '.'; above the table,
    // whatever the C library calls a letter or digit.
    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static constexpr juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        const auto code = (juce::uint32) c;

        if (code < std::size (legalChars) * 32)
            return (legalChars[code >> 5] & (1u << (code & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeComment + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeBracket + 2;
                    continue;
                }
            }

            break;
        }
    }

    // False when the text must be refused; inText tells whether the entity stands in element content,
    // where the reader parses an unknown entity's name that starts with '<' as elements.
    bool readEntity (bool inText)
    {
        if (! notePiece())
            return false;

        ++input; // the ampersand

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
        {
            input += 4;
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
        {
            input += 5;
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
        {
            input += 3;
        }
        else if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                    {
                        // The reader steps over the character that stopped it, even the end of the text.
                        if (input[0] == 0)
                        {
                            refusal = "it ends inside a character reference";
                            return false;
                        }

                        break;
                    }

                    ++input;
                }

                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto firstChar = input[0];

                    if (firstChar == 0)
                        return true;

                    if (firstChar == ';' || ++numChars > 12)
                        break;

                    ++input;
                }

                ++input;
            }
        }
        else
        {
            const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

            if (closingSemiColon < 0)
            {
                outOfData = true;
            }
            else
            {
                if (inText && *input == '<' && closingSemiColon > 1)
                {
                    refusal = "it holds markup inside an entity";
                    return false;
                }

                input += closingSemiColon + 1;
            }
        }

        return true;
    }

    // The reader builds a value in a juce::String piece by piece, a piece for each entity and each run of text
    // between them, and every piece copies all that the string holds so far: a value of many entities costs
    // time in proportion to its length times their number. That cost is what is counted here.
    bool readQuotedString()
    {
        const auto quote = readNextChar();
        size_t valueBytes = 0; // at most what the reader's string holds so far

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                const auto entityStart = input;

                if (! readEntity (false) || ! noteValuePiece (valueBytes))
                    return false;

                valueBytes += (size_t) (input.getAddress() - entityStart.getAddress());
            }
            else
            {
                const auto runStart = input;

                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return noteValuePiece (valueBytes);
                    }

                    if (character == '&')
                    {
                        if (! noteValuePiece (valueBytes))
                            return false;

                        valueBytes += (size_t) (input.getAddress() - runStart.getAddress());
                        break;
                    }

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }
        }

        return true;
    }

    // Notes a piece added to a value holding so many bytes; false, with the refusal set, past the budget.
    bool noteValuePiece (size_t bytesHeld)
    {
        valueBytesCopied += bytesHeld;

        if (valueBytesCopied <= (size_t) maxUntrustedXmlValueCopyBytes)
            return true;

        refusal = "its attribute values are made of so many pieces that the reader would copy more than "
                  + juce::String (maxUntrustedXmlValueCopyBytes / (1024 * 1024)) + " MB to build them";
        return false;
    }

    // juce::XmlDocument::readNextElement up to the point where it would read the children.
    Start readElementStart()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Start::none;

        ++input;
        auto endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return Start::none;
        }

        if (! notePiece() || ! noteName (input, endOfToken))
            return Start::refuse;

        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Start::closed;
            }

            if (c == '>')
            {
                ++input;
                return Start::open;
            }

            if (isIdentifierChar (c))
            {
                const auto nameStart = input;
                const auto nameEnd = findEndOfToken (input);
                input = nameEnd;
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    return Start::closed;

                skipNextWhiteSpace();
                const auto nextChar = *input;

                if (nextChar == '"' || nextChar == '\'')
                {
                    // The reader makes the attribute here, before reading its value.
                    if (! notePiece() || ! noteName (nameStart, nameEnd) || ! readQuotedString())
                        return Start::refuse;

                    continue;
                }
            }

            return Start::closed;
        }
    }

    // One turn of juce::XmlDocument::readChildElements' loop.
    Step readChildStep()
    {
        const auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
            return Step::leave;

        if (*input == '<')
        {
            const auto c1 = input[1];

            if (c1 == '/')
            {
                const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                if (closeTag >= 0)
                    input += closeTag + 1;

                return Step::leave;
            }

            if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                if (! notePiece())
                    return Step::refuse;

                input += 9;

                for (;;)
                {
                    const auto c0 = *input;

                    if (c0 == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    if (c0 == ']' && input[1] == ']' && input[2] == '>')
                    {
                        input += 3;
                        break;
                    }

                    ++input;
                }

                return Step::next;
            }

            switch (readElementStart())
            {
                case Start::none: return Step::leave;
                case Start::closed: return Step::next;
                case Start::open: return Step::enter;
                case Start::refuse: return Step::refuse;
            }

            return Step::refuse;
        }

        // A run of text.
        if (! notePiece())
            return Step::refuse;

        input = preWhitespaceInput;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return Step::leave;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return Step::next;
            }

            if (c == 0)
            {
                outOfData = true;
                return Step::leave;
            }

            if (c == '&')
            {
                if (! readEntity (true))
                    return Step::refuse;

                continue;
            }

            for (;; ++input)
            {
                const auto nextChar = *input;

                if (nextChar == '<' || nextChar == '&')
                    break;

                if (nextChar == 0)
                {
                    outOfData = true;
                    return Step::leave;
                }
            }
        }
    }

    // Notes a piece the reader would build; false, with the refusal set, past the last piece allowed.
    bool notePiece()
    {
        if (++numPieces <= maxUntrustedXmlPieces)
            return true;

        refusal = "it would make the reader build more than " + juce::String (maxUntrustedXmlPieces)
                  + " elements, runs of text, attributes and entities";
        return false;
    }

    // Notes a name the reader would pool; false, with the refusal set, past the last name allowed.
    bool noteName (juce::String::CharPointerType start, juce::String::CharPointerType end)
    {
        const auto* first = start.getAddress();
        names.emplace (first, (size_t) (end.getAddress() - first));

        if ((int) names.size() <= maxUntrustedXmlNames)
            return true;

        refusal = "its elements and attributes have more than " + juce::String (maxUntrustedXmlNames) + " different names";
        return false;
    }

    juce::String::CharPointerType input;
    const int maxDepth;
    bool outOfData = false;
    juce::String refusal;
    int numPieces = 0;
    size_t valueBytesCopied = 0;
    // Views into the text, which outlives the walk.
    std::unordered_set<std::string_view> names;
};

void logRefusal (const juce::String& what, const juce::Result& check)
{
    juce::Logger::writeToLog ("Error: " + what + " is not read: " + check.getErrorMessage());
}

// The bytes of a UTF-8 byte-order mark at the start of a file's bytes: 3 or none.
size_t byteOrderMarkBytes (const juce::MemoryBlock& bytes) noexcept
{
    return bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes.getData()) ? 3 : 0;
}

// A file's bytes after its byte-order mark, as text.
juce::String textAfterByteOrderMark (const juce::MemoryBlock& bytes)
{
    const auto mark = byteOrderMarkBytes (bytes);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + mark, (int) (bytes.getSize() - mark));
}
} // namespace

juce::Result checkUntrustedXml (const juce::String& text, int maxDepth)
{
    // Before anything walks it as characters, the walk included.
    if (const auto whyNot = whyTextIsNotUtf8 (text); whyNot.isNotEmpty())
        return juce::Result::fail (whyNot);

    return XmlReaderWalk (text.getCharPointer(), maxDepth).run();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const juce::String& what)
{
    const auto check = checkUntrustedXml (text);

    if (check.failed())
    {
        logRefusal (what, check);
        return nullptr;
    }

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::MemoryBlock& bytes, const juce::String& what)
{
    return parseUntrustedXml (textAfterByteOrderMark (bytes), what);
}

juce::int64 bytesReadToFindTheRoot (const juce::MemoryBlock& bytes)
{
    const auto mark = byteOrderMarkBytes (bytes);
    const auto text = textAfterByteOrderMark (bytes);

    // The walk is only safe on well-formed text, which ends where the reader stops: at a zero byte, if any.
    if (whyTextIsNotUtf8 (text).isNotEmpty())
        return -1;

    XmlReaderWalk walk (text.getCharPointer(), maxUntrustedXmlDepth);

    if (! walk.runToEndOfRootStartTag())
        return -1;

    // The text holds the file's bytes as they are.
    return (juce::int64) mark + (juce::int64) (walk.position().getAddress() - text.getCharPointer().getAddress());
}

std::unique_ptr<juce::XmlElement> untrustedXmlFromBinary (const void* data, int sizeInBytes, const juce::String& what)
{
    // The same text juce::AudioProcessor::getXmlFromBinary hands to the reader.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return nullptr;

    return parseUntrustedXml (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, stringLength)),
                              what);
}

juce::Result checkBinaryAttributes (const juce::XmlElement& xml)
{
    // XmlElement finds an attribute by index by walking its list from the start, which is quadratic in an
    // element's attributes, and a document from outside may hold millions of them. So a copy is taken apart
    // instead: its first attribute is read and removed, each step constant. The copy shares the texts.
    juce::XmlElement copy (xml);
    std::vector<juce::XmlElement*> pending { &copy };

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        // Counting the attributes walks the list too; the parser never makes an attribute without a name.
        while (element->getAttributeName (0).isNotEmpty())
        {
            const juce::Identifier name (element->getAttributeName (0));
            const auto& nameText = name.toString();

            if (nameText.startsWith ("base64:"))
                if (const auto whyNot = whyBase64TextIsUnsafeToDecode (element->getAttributeValue (0)); whyNot.isNotEmpty())
                    return juce::Result::fail ("the attribute \"" + nameText + "\" cannot be decoded safely: " + whyNot);

            element->removeAttribute (name);
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return juce::Result::ok();
}

juce::ValueTree untrustedValueTreeFromXml (const juce::XmlElement& xml, juce::String& whyRefused)
{
    whyRefused.clear();

    if (const auto check = checkBinaryAttributes (xml); check.failed())
    {
        whyRefused = check.getErrorMessage();
        return {};
    }

    return juce::ValueTree::fromXml (xml);
}

juce::ValueTree untrustedValueTreeFromXml (const juce::String& text, const juce::String& what)
{
    const auto xml = parseUntrustedXml (text, what);

    if (xml == nullptr)
        return {};

    juce::String whyRefused;
    auto tree = untrustedValueTreeFromXml (*xml, whyRefused);

    if (whyRefused.isNotEmpty())
        logRefusal (what, juce::Result::fail (whyRefused));

    return tree;
}
} // namespace qv
