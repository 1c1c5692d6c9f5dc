#include "presets/PresetSummary.h"

#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/VelkStrings.h"
#include "presets/XmlNesting.h"

#include <cstring>
#include <limits>
#include <string>

// The reader below follows JUCE 7.0.5's XmlDocument where it decides; another version must be
// re-read (as XmlNesting is).
static_assert (JUCE_VERSION == 0x070005, "PresetSummary follows JUCE 7.0.5's XML reader: re-check it for this version");

namespace
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    // The framework's XML name characters below U+0080.
    bool isNameByte (unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isSpaceByte (unsigned char c)
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    bool equalsIgnoreAsciiCase (const std::string& text, const char* other)
    {
        const auto length = std::strlen (other);
        if (text.size() != length)
            return false;
        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[i])
                != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) other[i]))
                return false;
        return true;
    }

    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        char bytes[8] = {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write ((juce::juce_wchar) c);
        out.append (bytes, (size_t) (writer.getAddress() - bytes));
    }

    // The framework's case-blind comparison for a text of ASCII letters and ";".
    bool startsWithIgnoreAsciiCase (const char* text, const char* end, const char* lowerCase)
    {
        for (; *lowerCase != 0; ++text, ++lowerCase)
        {
            if (text == end)
                return false;
            auto c = (unsigned char) *text;
            if (c >= 'A' && c <= 'Z')
                c = (unsigned char) (c - 'A' + 'a');
            if (c != (unsigned char) *lowerCase)
                return false;
        }
        return true;
    }

    // Reads the description and tags of a preset's XML text the way the framework's XmlDocument
    // would, in one forward pass with a count of open elements instead of recursion. Wherever
    // the framework's reader would take a path of its own (an error it may carry on from, a
    // character class that depends on the C library's locale, an entity it looks up in a document
    // type, text that could expand into markup), the walk stops undecided.
    class SummaryReader
    {
    public:
        SummaryReader (const char* text, size_t numBytes)
            : pos (text), end (static_cast<const char*> (std::memchr (text, 0, numBytes)))
        {
            if (end == nullptr)
                end = text + numBytes;
        }

        SummaryRead read (PresetSummary& out)
        {
            if (! skipSpace() || startsWith ("<!DOCTYPE"))
                return SummaryRead::undecided;

            // Anything but an element first: the framework finds no document element.
            if (*pos != '<')
                return SummaryRead::refused;

            Head root;
            if (! readHead (root, false))
                return SummaryRead::undecided;

            PresetSummary summary;
            int open = root.open ? 1 : 0;   // elements whose children are being read

            while (open > 0)
            {
                const auto* const beforeSpace = pos;
                if (! skipSpace())
                    return SummaryRead::undecided;

                if (*pos == '<')
                {
                    if (peek (1) == '/')
                    {
                        // The framework takes any close tag as the end of the open element.
                        const auto* close = find (">");
                        if (close == nullptr)
                            return SummaryRead::undecided;
                        pos = close + 1;
                        --open;
                        continue;
                    }

                    if (startsWith ("<![CDATA["))
                    {
                        pos += 9;
                        const auto* close = find ("]]>");
                        if (close == nullptr)
                            return SummaryRead::undecided;
                        pos = close + 3;
                        continue;
                    }

                    Head child;
                    if (! readHead (child, open == 1))
                        return SummaryRead::undecided;

                    if (open == 1 && equalsIgnoreAsciiCase (child.tag, VelkStrings::extraTag.toRawUTF8()))
                    {
                        if (child.id == VelkStrings::presetNoteId)
                            summary.description = juce::String::fromUTF8 (child.value.data(), (int) child.value.size());
                        else if (child.id == VelkStrings::presetTagsId)
                            summary.tags = splitTags (juce::String::fromUTF8 (child.value.data(), (int) child.value.size()));
                    }

                    if (child.open)
                        ++open;
                    continue;
                }

                // Text between elements, read from before its leading blanks; comments inside
                // it are skipped. An entity could expand into markup: left to the framework.
                pos = beforeSpace;
                for (;;)
                {
                    if (pos == end || *pos == '&')
                        return SummaryRead::undecided;

                    if (*pos == '<')
                    {
                        if (! startsWith ("<!--"))
                            break;
                        pos += 4;
                        const auto* close = find ("-->");
                        if (close == nullptr)
                            return SummaryRead::undecided;
                        pos = close + 3;
                        continue;
                    }

                    ++pos;
                }

                // No progress (text after a processing instruction): the framework never returns.
                if (pos == beforeSpace)
                    return SummaryRead::undecided;
            }

            if (! equalsIgnoreAsciiCase (root.tag, VelkStrings::treeType.toRawUTF8()))
                return SummaryRead::refused;

            out = std::move (summary);
            return SummaryRead::read;
        }

    private:
        // An element's start tag: its name, whether children follow, and (when asked for) the
        // first "id" and "value" attributes, their entities decoded.
        struct Head
        {
            std::string tag, id, value;
            bool hasId = false, hasValue = false;
            bool open = false;
        };

        char peek (size_t ahead) const
        {
            return (size_t) (end - pos) > ahead ? pos[ahead] : 0;
        }

        bool startsWith (const char* text) const
        {
            const auto length = std::strlen (text);
            return (size_t) (end - pos) >= length && std::memcmp (pos, text, length) == 0;
        }

        // The first occurrence of text at or after pos, or nullptr.
        const char* find (const char* text) const
        {
            const auto length = std::strlen (text);
            for (const auto* p = pos; (size_t) (end - p) >= length; ++p)
            {
                p = static_cast<const char*> (std::memchr (p, text[0], (size_t) (end - p)));
                if (p == nullptr || (size_t) (end - p) < length)
                    return nullptr;
                if (std::memcmp (p, text, length) == 0)
                    return p;
            }
            return nullptr;
        }

        // The framework's skipNextWhiteSpace: blanks, comments and processing instructions.
        // False where it would run out of text, or stop at a byte whose class it takes from the
        // locale (a control character it may count as a blank, anything from U+0080).
        bool skipSpace()
        {
            for (;;)
            {
                while (pos != end && isSpaceByte ((unsigned char) *pos))
                    ++pos;

                if (pos == end)
                    return false;

                const auto c = (unsigned char) *pos;
                if (c >= 0x80 || c < 0x20)
                    return false;

                if (c == '<' && peek (1) == '!' && peek (2) == '-' && peek (3) == '-')
                {
                    pos += 4;
                    const auto* close = find ("-->");
                    if (close == nullptr)
                        return false;
                    pos = close + 3;
                    continue;
                }

                if (c == '<' && peek (1) == '?')
                {
                    pos += 2;
                    const auto* close = find ("?>");
                    if (close == nullptr)
                        return false;
                    pos = close + 2;
                    continue;
                }

                return true;
            }
        }

        // A name of XML name characters below U+0080; false when there is none or a byte from
        // U+0080 follows (the framework's test of those depends on the locale).
        bool readName (std::string& name)
        {
            const auto* start = pos;
            while (pos != end && isNameByte ((unsigned char) *pos))
                ++pos;
            if (pos == start || (pos != end && (unsigned char) *pos >= 0x80))
                return false;
            name.assign (start, pos);
            return true;
        }

        // One entity of an attribute value (pos at its "&"): the five named ones in any letter
        // case and character numbers of a code point the framework appends as it is.
        bool readEntity (std::string& value)
        {
            ++pos;
            static const struct { const char* name; char c; } named[] = {
                { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
            };
            for (const auto& n : named)
            {
                if (startsWithIgnoreAsciiCase (pos, end, n.name))
                {
                    pos += std::strlen (n.name);
                    value += n.c;
                    return true;
                }
            }

            if (peek (0) != '#')
                return false;

            ++pos;
            const bool hex = peek (0) == 'x' || peek (0) == 'X';
            if (hex)
                ++pos;

            juce::uint64 code = 0;
            int digits = 0;
            for (; peek (0) != ';'; ++pos, ++digits)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) peek (0))
                                       : (peek (0) >= '0' && peek (0) <= '9' ? peek (0) - '0' : -1);
                if (digit < 0 || digits >= 7)
                    return false;
                code = code * (hex ? 16 : 10) + (juce::uint64) digit;
            }
            ++pos;

            if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            appendUtf8 (value, (juce::uint32) code);
            return true;
        }

        // The framework's readNextElement up to the end of the start tag (pos at its "<").
        bool readHead (Head& head, bool wantAttributes)
        {
            ++pos;
            if (! readName (head.tag))
                return false;

            for (;;)
            {
                if (! skipSpace())
                    return false;

                if (*pos == '/' && peek (1) == '>')
                {
                    pos += 2;
                    head.open = false;
                    return true;
                }

                if (*pos == '>')
                {
                    ++pos;
                    head.open = true;
                    return true;
                }

                std::string name;
                if (! readName (name) || ! skipSpace() || *pos != '=')
                    return false;

                ++pos;
                if (! skipSpace() || (*pos != '"' && *pos != '\''))
                    return false;

                const auto quote = *pos++;
                std::string value;
                for (;;)
                {
                    if (pos == end)
                        return false;
                    if (*pos == quote)
                    {
                        ++pos;
                        break;
                    }
                    if (*pos == '&')
                    {
                        if (! readEntity (value))
                            return false;
                        continue;
                    }
                    value += *pos++;
                }

                if (! wantAttributes)
                    continue;

                if (name == "id" && ! head.hasId)
                {
                    head.id = std::move (value);
                    head.hasId = true;
                }
                else if (name == "value" && ! head.hasValue)
                {
                    head.value = std::move (value);
                    head.hasValue = true;
                }
            }
        }

        const char* pos;
        const char* end;
    };
}

SummaryRead readPresetSummaryBytes (const void* data, size_t numBytes, PresetSummary& out)
{
    // As the framework's getXmlFromBinary takes a block, and readPresetXml its nesting.
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || numBytes <= 8 || numBytes > (size_t) std::numeric_limits<int>::max()
        || juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return SummaryRead::refused;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return SummaryRead::refused;

    if (xmlNestingDepth (data, numBytes) > maxXmlNestingDepth)
        return SummaryRead::refused;

    return SummaryReader (bytes + 8, juce::jmin (numBytes - 8, (size_t) length)).read (out);
}

bool readPresetSummary (const juce::File& file, PresetSummary& out)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock data;
    if (! readPresetFileBytes (file, data))
        return false;

    switch (readPresetSummaryBytes (data.getData(), data.getSize(), out))
    {
        case SummaryRead::read:    return true;
        case SummaryRead::refused: return false;
        case SummaryRead::undecided: break;
    }

    PresetData preset;
    if (! readPresetFile (file, preset))
        return false;

    out.description = preset.description;
    out.tags = preset.tags;
    return true;
}
