#include "presets/XmlNesting.h"

#include <juce_core/juce_core.h>

#include <limits>

// The walk below mirrors JUCE 7.0.5's XmlDocument line by line; another version must be re-read.
static_assert (JUCE_VERSION == 0x070005, "XmlNesting mirrors JUCE 7.0.5's XML reader: re-check it for this version");

namespace
{
    constexpr int unboundedDepth = std::numeric_limits<int>::max();

    // Walks XML text the way the framework's XmlDocument does (same character pointer, same
    // skipping rules, same error paths), counting how deep its recursive element reader would go
    // instead of building elements. The walk itself is iterative, so no input can make it deep.
    // Input it cannot measure or the framework cannot finish (entities from an internal subset,
    // which expand into markup; text after a processing instruction, on which the framework loops
    // for ever; a reference that runs it past the end of the text) counts as unbounded.
    class NestingWalker
    {
    public:
        using Ptr = juce::String::CharPointerType;

        explicit NestingWalker (Ptr text) : input (text) {}

        int documentDepth()
        {
            if (input.isEmpty() || ! parseHeader() || ! parseDocumentType())
                return 0;

            parseElements (0, false);
            return unbounded ? unboundedDepth : maxDepth;
        }

    private:
        enum class Head { none, closed, open };

        static bool isIdentifierChar (juce::juce_wchar c) noexcept
        {
            static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

            if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
                return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static Ptr findEndOfToken (Ptr p) noexcept
        {
            while (isIdentifierChar (*p))
                ++p;

            return p;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            auto c = input.getAndAdvance();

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

        bool parseHeader()
        {
            skipNextWhiteSpace();

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

                if (headerEnd.isEmpty())
                    return false;

                input = headerEnd + 2;
                skipNextWhiteSpace();
            }

            return true;
        }

        // Entities defined in an internal subset expand into markup of their own: such a document
        // has no bound on its nesting that the text shows.
        bool parseDocumentType()
        {
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            {
                input += 9;
                const auto start = input;

                for (int n = 1; n > 0;)
                {
                    const auto c = readNextChar();

                    if (outOfData)
                        return false;

                    if (c == '<')
                        ++n;
                    else if (c == '>')
                        --n;
                }

                if (juce::String (start, input).containsChar ('['))
                    unbounded = true;
            }

            return true;
        }

        void readEntity (juce::String& result)
        {
            ++input;

            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0
                || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0
                || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
            {
                input += input[0] == 'a' || input[0] == 'A' ? 4 : 3;
                result = "&";
            }
            else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0
                     || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
            {
                input += 5;
                result = "&";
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
                        if (input[0] == 0)
                        {
                            // The framework steps past the end of the text here.
                            unbounded = true;
                            outOfData = true;
                            return;
                        }

                        if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                            break;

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
                            return;

                        if (firstChar == ';' || ++numChars > 12)
                            break;

                        ++input;
                    }

                    ++input;
                }

                result = "&";
            }
            else
            {
                const auto nameStart = input;
                const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

                if (closingSemiColon < 0)
                {
                    outOfData = true;
                    result = "&";
                }
                else
                {
                    input += closingSemiColon + 1;
                    result = juce::String (nameStart, (size_t) closingSemiColon); // an unknown entity reads as its name
                }
            }
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData)
            {
                const auto c = readNextChar();

                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    juce::String ignored;
                    readEntity (ignored);
                }
                else
                {
                    for (;;)
                    {
                        const auto character = *input;

                        if (character == quote)
                        {
                            ++input;
                            return;
                        }

                        if (character == '&')
                            break;

                        if (character == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        ++input;
                    }
                }
            }
        }

        // The start of the framework's element reader: the tag and its attributes, up to the end
        // of an empty tag, the ">" before its children, or the point where it gives up.
        Head readElementHead (int depth)
        {
            skipNextWhiteSpace();

            if (outOfData || *input != '<')
                return Head::none;

            ++input;
            auto endOfToken = findEndOfToken (input);

            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                endOfToken = findEndOfToken (input);

                if (endOfToken == input)
                    return Head::none;
            }

            maxDepth = juce::jmax (maxDepth, depth);
            input = endOfToken;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Head::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return Head::open;
                }

                if (isIdentifierChar (c))
                {
                    input = findEndOfToken (input);
                    skipNextWhiteSpace();

                    if (readNextChar() == '=')
                    {
                        skipNextWhiteSpace();
                        const auto nextChar = *input;

                        if (nextChar == '"' || nextChar == '\'')
                        {
                            readQuotedString();
                            continue;
                        }
                    }
                }

                return Head::closed;
            }
        }

        enum class Children { next, element, end };

        // One pass of the framework's child loop for the element whose children are at `level`.
        Children readChildStep (int level)
        {
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();

            if (outOfData)
                return Children::end;

            if (*input == '<')
            {
                const auto c1 = input[1];

                if (c1 == '/')
                {
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                    if (closeTag >= 0)
                        input += closeTag + 1;

                    return Children::end;
                }

                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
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

                    return Children::next;
                }

                return Children::element;
            }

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
                            return Children::end;
                        }

                        input += closeComment + 3;
                        continue;
                    }

                    break;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Children::end;
                }

                if (c == '&')
                {
                    juce::String entity;
                    readEntity (entity);

                    if (unbounded)
                        return Children::end;

                    // The framework parses an entity that reads as markup as elements in place.
                    if (entity.startsWithChar ('<') && entity[1] != 0)
                    {
                        NestingWalker inner (entity.getCharPointer());
                        inner.parseElements (level, true);
                        maxDepth = juce::jmax (maxDepth, inner.maxDepth);
                        unbounded = unbounded || inner.unbounded;
                    }
                }
                else
                {
                    for (;; ++input)
                    {
                        const auto nextChar = *input;

                        if (nextChar == '<' || nextChar == '&')
                            break;

                        if (nextChar == 0)
                        {
                            outOfData = true;
                            return Children::end;
                        }
                    }
                }
            }

            return Children::next;
        }

        // The framework's element reader, with its recursion into child lists replaced by a level
        // count. base is the number of elements open around the first one; with `repeat`, elements
        // are read one after another until none is found (as for an entity that holds markup).
        void parseElements (int base, bool repeat)
        {
            int level = base;       // child lists open
            bool atElement = true;  // reading an element head, else a child-list step

            for (;;)
            {
                if (unbounded)
                    return;

                if (atElement)
                {
                    const auto head = readElementHead (level + 1);

                    if (head == Head::open)
                    {
                        ++level;
                        atElement = false;
                        continue;
                    }

                    if (head == Head::none && level > base)
                    {
                        // The child list ends; its element returns to the list around it.
                        if (--level == base)
                        {
                            if (repeat) { atElement = true; continue; }
                            return;
                        }

                        atElement = false;
                        continue;
                    }

                    if (level == base)
                    {
                        if (repeat && head != Head::none) { atElement = true; continue; }
                        return;
                    }

                    atElement = false;
                    continue;
                }

                const auto before = input;
                const auto step = readChildStep (level);

                // A text step that ends where it began (text after a processing instruction) makes
                // the framework's child loop spin for ever.
                if (step == Children::next && input == before)
                {
                    unbounded = true;
                    return;
                }

                if (step == Children::element)
                {
                    atElement = true;
                }
                else if (step == Children::end)
                {
                    if (--level == base)
                    {
                        if (repeat) { atElement = true; continue; }
                        return;
                    }
                }
            }
        }

        Ptr input;
        bool outOfData = false;
        bool unbounded = false;
        int maxDepth = 0;
    };
}

namespace
{
    // UTF-8 as the standard defines it, up to the first zero byte: no overlong forms, no
    // surrogates, nothing above U+10FFFF, no cut-off sequence. The framework's own check lets
    // overlong forms through, and its reader and writer then disagree on how many characters
    // such a name holds, so a text that passes it can still change on every round trip.
    bool isStrictUtf8 (const char* text, int numBytes)
    {
        const auto* s = reinterpret_cast<const unsigned char*> (text);

        for (int i = 0; i < numBytes && s[i] != 0;)
        {
            const unsigned lead = s[i];
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            int extra = 0;
            unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
            if (lead >= 0xC2 && lead <= 0xDF)      extra = 1;
            else if (lead == 0xE0)                 { extra = 2; low = 0xA0; }
            else if (lead == 0xED)                 { extra = 2; high = 0x9F; }
            else if (lead >= 0xE1 && lead <= 0xEF) extra = 2;
            else if (lead == 0xF0)                 { extra = 3; low = 0x90; }
            else if (lead == 0xF4)                 { extra = 3; high = 0x8F; }
            else if (lead >= 0xF1 && lead <= 0xF3) extra = 3;
            else                                   return false;

            if (numBytes - i <= extra)
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const unsigned next = s[i + k];
                if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu))
                    return false;
            }
            i += extra + 1;
        }
        return true;
    }
}

int xmlNestingDepth (const void* bytes, size_t numBytes)
{
    if (bytes == nullptr || numBytes < 2)
        return 0;

    auto* data = static_cast<const char*> (bytes);
    auto numTextBytes = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());

    // A binary XML block: the framework parses min(size - 8, length) bytes after the header.
    if (numBytes > 8 && juce::ByteOrder::littleEndianInt (data) == 0x21324356)
    {
        const auto length = (int) juce::ByteOrder::littleEndianInt (data + 4);

        if (length <= 0)
            return 0;

        data += 8;
        numTextBytes = juce::jmin ((int) (numBytes - 8), length);
    }

    // The framework's character pointer steps over as many bytes as a lead byte announces, so
    // on broken UTF-8 its parser (and this walk) can run past the end of the text.
    if (! isStrictUtf8 (data, numTextBytes))
        return unboundedDepth;

    const auto text = juce::String::fromUTF8 (data, numTextBytes);
    return NestingWalker (text.getCharPointer()).documentDepth();
}
