/*
 * Reduces text to a plain form in which case, Latin accents and typographic punctuation no longer
 * matter, then tests search words against it. foldForSearch sends each code point through
 * foldCodePoint, which uses fixed rules, the Latin table or the lower-case runs. searchTerms folds
 * a query the same way and splits it into words, and matchesSearchTerm tests one such word at a
 * time. The comparison is exact, so the search text and tags passed in must have been folded by
 * foldForSearch too. The tables are constant and no state is kept between calls.
 */
#include "presets/SearchFolding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    // The lower-case base letter of every code point U+00C0..U+017F, from its canonical
    // decomposition or, for letters without one, its usual plain spelling. '?' marks the
    // code points folded by their own rule (ligatures, sharp s, multiplication and division
    // signs).
    constexpr const char* latinBaseLetters =
        "aaaaaa?ceeeeiiiidnooooo?ouuuuyt?"   // U+00C0
        "aaaaaa?ceeeeiiiidnooooo?ouuuuyty"   // U+00E0
        "aaaaaaccccccccddddeeeeeeeeeegggg"   // U+0100
        "gggghhhhiiiiiiiiiijjjjkkklllllll"   // U+0120
        "lllnnnnnnnnnoooooo??rrrrrrssssss"   // U+0140
        "ssttttttuuuuuuuuuuuuwwyyyzzzzzzs";  // U+0160

    // Simple lower-case mappings of the Basic Multilingual Plane outside U+0000..U+017F, as
    // runs: every stride-th code point from first to last maps to itself plus delta. Built
    // from the Unicode 14 character database, so the result does not depend on the C
    // library's locale (towlower lowers only ASCII in the "C" locale).
    struct LowerCaseRun
    {
        // Both ends are inclusive. With stride 2 the code points in between are left alone, which
        // suits alphabets where capital and small letters alternate: the run 0x0182 to 0x0184 maps
        // 0x0182 to 0x0183 and 0x0184 to 0x0185, but leaves 0x0183 as it is.
        juce::juce_wchar first, last;
        int delta, stride;
    };

    // The runs must stay sorted by first and must not overlap, because lowerCaseOf finds its run
    // by binary search and looks at one run only. The stride must not be 0, as it is used as a
    // divisor.
    constexpr LowerCaseRun lowerCaseRuns[] =
    {
        { 0x0181, 0x0181, 210, 1 },
        { 0x0182, 0x0184, 1, 2 },
        { 0x0186, 0x0186, 206, 1 },
        { 0x0187, 0x0187, 1, 1 },
        { 0x0189, 0x018A, 205, 1 },
        { 0x018B, 0x018B, 1, 1 },
        { 0x018E, 0x018E, 79, 1 },
        { 0x018F, 0x018F, 202, 1 },
        { 0x0190, 0x0190, 203, 1 },
        { 0x0191, 0x0191, 1, 1 },
        { 0x0193, 0x0193, 205, 1 },
        { 0x0194, 0x0194, 207, 1 },
        { 0x0196, 0x0196, 211, 1 },
        { 0x0197, 0x0197, 209, 1 },
        { 0x0198, 0x0198, 1, 1 },
        { 0x019C, 0x019C, 211, 1 },
        { 0x019D, 0x019D, 213, 1 },
        { 0x019F, 0x019F, 214, 1 },
        { 0x01A0, 0x01A4, 1, 2 },
        { 0x01A6, 0x01A6, 218, 1 },
        { 0x01A7, 0x01A7, 1, 1 },
        { 0x01A9, 0x01A9, 218, 1 },
        { 0x01AC, 0x01AC, 1, 1 },
        { 0x01AE, 0x01AE, 218, 1 },
        { 0x01AF, 0x01AF, 1, 1 },
        { 0x01B1, 0x01B2, 217, 1 },
        { 0x01B3, 0x01B5, 1, 2 },
        { 0x01B7, 0x01B7, 219, 1 },
        { 0x01B8, 0x01B8, 1, 1 },
        { 0x01BC, 0x01BC, 1, 1 },
        { 0x01C4, 0x01C4, 2, 1 },
        { 0x01C5, 0x01C5, 1, 1 },
        { 0x01C7, 0x01C7, 2, 1 },
        { 0x01C8, 0x01C8, 1, 1 },
        { 0x01CA, 0x01CA, 2, 1 },
        { 0x01CB, 0x01DB, 1, 2 },
        { 0x01DE, 0x01EE, 1, 2 },
        { 0x01F1, 0x01F1, 2, 1 },
        { 0x01F2, 0x01F4, 1, 2 },
        { 0x01F6, 0x01F6, -97, 1 },
        { 0x01F7, 0x01F7, -56, 1 },
        { 0x01F8, 0x021E, 1, 2 },
        { 0x0220, 0x0220, -130, 1 },
        { 0x0222, 0x0232, 1, 2 },
        { 0x023A, 0x023A, 10795, 1 },
        { 0x023B, 0x023B, 1, 1 },
        { 0x023D, 0x023D, -163, 1 },
        { 0x023E, 0x023E, 10792, 1 },
        { 0x0241, 0x0241, 1, 1 },
        { 0x0243, 0x0243, -195, 1 },
        { 0x0244, 0x0244, 69, 1 },
        { 0x0245, 0x0245, 71, 1 },
        { 0x0246, 0x024E, 1, 2 },
        { 0x0370, 0x0372, 1, 2 },
        { 0x0376, 0x0376, 1, 1 },
        { 0x037F, 0x037F, 116, 1 },
        { 0x0386, 0x0386, 38, 1 },
        { 0x0388, 0x038A, 37, 1 },
        { 0x038C, 0x038C, 64, 1 },
        { 0x038E, 0x038F, 63, 1 },
        { 0x0391, 0x03A1, 32, 1 },
        { 0x03A3, 0x03AB, 32, 1 },
        { 0x03CF, 0x03CF, 8, 1 },
        { 0x03D8, 0x03EE, 1, 2 },
        { 0x03F4, 0x03F4, -60, 1 },
        { 0x03F7, 0x03F7, 1, 1 },
        { 0x03F9, 0x03F9, -7, 1 },
        { 0x03FA, 0x03FA, 1, 1 },
        { 0x03FD, 0x03FF, -130, 1 },
        { 0x0400, 0x040F, 80, 1 },
        { 0x0410, 0x042F, 32, 1 },
        { 0x0460, 0x0480, 1, 2 },
        { 0x048A, 0x04BE, 1, 2 },
        { 0x04C0, 0x04C0, 15, 1 },
        { 0x04C1, 0x04CD, 1, 2 },
        { 0x04D0, 0x052E, 1, 2 },
        { 0x0531, 0x0556, 48, 1 },
        { 0x10A0, 0x10C5, 7264, 1 },
        { 0x10C7, 0x10C7, 7264, 1 },
        { 0x10CD, 0x10CD, 7264, 1 },
        { 0x13A0, 0x13EF, 38864, 1 },
        { 0x13F0, 0x13F5, 8, 1 },
        { 0x1C90, 0x1CBA, -3008, 1 },
        { 0x1CBD, 0x1CBF, -3008, 1 },
        { 0x1E00, 0x1E94, 1, 2 },
        { 0x1E9E, 0x1E9E, -7615, 1 },
        { 0x1EA0, 0x1EFE, 1, 2 },
        { 0x1F08, 0x1F0F, -8, 1 },
        { 0x1F18, 0x1F1D, -8, 1 },
        { 0x1F28, 0x1F2F, -8, 1 },
        { 0x1F38, 0x1F3F, -8, 1 },
        { 0x1F48, 0x1F4D, -8, 1 },
        { 0x1F59, 0x1F5F, -8, 2 },
        { 0x1F68, 0x1F6F, -8, 1 },
        { 0x1F88, 0x1F8F, -8, 1 },
        { 0x1F98, 0x1F9F, -8, 1 },
        { 0x1FA8, 0x1FAF, -8, 1 },
        { 0x1FB8, 0x1FB9, -8, 1 },
        { 0x1FBA, 0x1FBB, -74, 1 },
        { 0x1FBC, 0x1FBC, -9, 1 },
        { 0x1FC8, 0x1FCB, -86, 1 },
        { 0x1FCC, 0x1FCC, -9, 1 },
        { 0x1FD8, 0x1FD9, -8, 1 },
        { 0x1FDA, 0x1FDB, -100, 1 },
        { 0x1FE8, 0x1FE9, -8, 1 },
        { 0x1FEA, 0x1FEB, -112, 1 },
        { 0x1FEC, 0x1FEC, -7, 1 },
        { 0x1FF8, 0x1FF9, -128, 1 },
        { 0x1FFA, 0x1FFB, -126, 1 },
        { 0x1FFC, 0x1FFC, -9, 1 },
        { 0x2126, 0x2126, -7517, 1 },
        { 0x212A, 0x212A, -8383, 1 },
        { 0x212B, 0x212B, -8262, 1 },
        { 0x2132, 0x2132, 28, 1 },
        { 0x2160, 0x216F, 16, 1 },
        { 0x2183, 0x2183, 1, 1 },
        { 0x24B6, 0x24CF, 26, 1 },
        { 0x2C00, 0x2C2F, 48, 1 },
        { 0x2C60, 0x2C60, 1, 1 },
        { 0x2C62, 0x2C62, -10743, 1 },
        { 0x2C63, 0x2C63, -3814, 1 },
        { 0x2C64, 0x2C64, -10727, 1 },
        { 0x2C67, 0x2C6B, 1, 2 },
        { 0x2C6D, 0x2C6D, -10780, 1 },
        { 0x2C6E, 0x2C6E, -10749, 1 },
        { 0x2C6F, 0x2C6F, -10783, 1 },
        { 0x2C70, 0x2C70, -10782, 1 },
        { 0x2C72, 0x2C72, 1, 1 },
        { 0x2C75, 0x2C75, 1, 1 },
        { 0x2C7E, 0x2C7F, -10815, 1 },
        { 0x2C80, 0x2CE2, 1, 2 },
        { 0x2CEB, 0x2CED, 1, 2 },
        { 0x2CF2, 0x2CF2, 1, 1 },
        { 0xA640, 0xA66C, 1, 2 },
        { 0xA680, 0xA69A, 1, 2 },
        { 0xA722, 0xA72E, 1, 2 },
        { 0xA732, 0xA76E, 1, 2 },
        { 0xA779, 0xA77B, 1, 2 },
        { 0xA77D, 0xA77D, -35332, 1 },
        { 0xA77E, 0xA786, 1, 2 },
        { 0xA78B, 0xA78B, 1, 1 },
        { 0xA78D, 0xA78D, -42280, 1 },
        { 0xA790, 0xA792, 1, 2 },
        { 0xA796, 0xA7A8, 1, 2 },
        { 0xA7AA, 0xA7AA, -42308, 1 },
        { 0xA7AB, 0xA7AB, -42319, 1 },
        { 0xA7AC, 0xA7AC, -42315, 1 },
        { 0xA7AD, 0xA7AD, -42305, 1 },
        { 0xA7AE, 0xA7AE, -42308, 1 },
        { 0xA7B0, 0xA7B0, -42258, 1 },
        { 0xA7B1, 0xA7B1, -42282, 1 },
        { 0xA7B2, 0xA7B2, -42261, 1 },
        { 0xA7B3, 0xA7B3, 928, 1 },
        { 0xA7B4, 0xA7C2, 1, 2 },
        { 0xA7C4, 0xA7C4, -48, 1 },
        { 0xA7C5, 0xA7C5, -42307, 1 },
        { 0xA7C6, 0xA7C6, -35384, 1 },
        { 0xA7C7, 0xA7C9, 1, 2 },
        { 0xA7D0, 0xA7D0, 1, 1 },
        { 0xA7D6, 0xA7D8, 1, 2 },
        { 0xA7F5, 0xA7F5, 1, 1 },
        { 0xFF21, 0xFF3A, 32, 1 },    };

    juce::juce_wchar lowerCaseOf (juce::juce_wchar c) noexcept
    {
        const auto* end = std::end (lowerCaseRuns);
        // upper_bound gives the first run that starts after c, so the run before it is the only
        // one that can hold c. For U+0416 that is 0x0410 to 0x042F, whose delta of 32 gives
        // U+0436.
        const auto* run = std::upper_bound (std::begin (lowerCaseRuns), end, c,
                                            [] (juce::juce_wchar value, const LowerCaseRun& r)
                                            { return value < r.first; });
        // c lies before the first run, as U+00B5 does; stepping back from here would leave the
        // table.
        if (run == std::begin (lowerCaseRuns))
            return c;

        --run;
        // Finding a run is not enough, since c may lie in the gap after it or between two strides.
        // U+0430 is past the end of the run 0x0410 to 0x042F, and U+0461 is one step off in a run
        // of stride 2; both are returned unchanged.
        if (c <= run->last && (c - run->first) % (juce::juce_wchar) run->stride == 0)
            return (juce::juce_wchar) ((int) c + run->delta);

        return c;
    }

    // Appends one or two code points and drops none, so the output can be longer than the input
    // but not shorter.
    void foldCodePoint (juce::juce_wchar c, std::vector<juce::juce_wchar>& out)
    {
        // ASCII is lowered by arithmetic, independent of the locale. Signs such as '#' pass
        // unchanged, which matchesSearchTerm needs to recognise a tag word.
        if (c < 0x80)
        {
            out.push_back (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            return;
        }

        // These cases have to come before the table lookup below: the ligatures, the sharp s and
        // the two signs hold only the placeholder '?' in latinBaseLetters and would otherwise all
        // fold to a question mark.
        switch (c)
        {
            case 0x00DF:                out.push_back ('s'); out.push_back ('s'); return;
            case 0x00C6: case 0x00E6:   out.push_back ('a'); out.push_back ('e'); return;
            case 0x0152: case 0x0153:   out.push_back ('o'); out.push_back ('e'); return;
            case 0x00D7: case 0x00F7:   out.push_back (c); return;

            case 0x2018: case 0x2019: case 0x201B:
                out.push_back ('\''); return;

            case 0x201C: case 0x201D: case 0x201E:
                out.push_back ('"'); return;

            // The em dash is U+2014, so a name containing " — " can be found with the hyphen on a
            // keyboard.
            case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
            case 0x2212:
                out.push_back ('-'); return;

            // As ordinary spaces these also separate words once searchTerms splits the folded
            // query.
            case 0x00A0: case 0x2007: case 0x202F:
                out.push_back (' '); return;

            default:
                break;
        }

        // The bounds match the table's 192 letters, index 0 to 191; widening the range means
        // extending the string. U+00E9 has index 41, which holds 'e', so an accented and a plain e
        // fold alike. Outside this range accents stay and only case is folded, and code points
        // from U+10000 up are kept as they are.
        if (c >= 0x00C0 && c <= 0x017F)
            out.push_back ((juce::juce_wchar) (unsigned char) latinBaseLetters[c - 0x00C0]);
        else if (c < 0x10000)
            out.push_back (lowerCaseOf (c));
        else
            out.push_back (c);
    }
}

juce::String foldForSearch (const juce::String& text)
{
    std::vector<juce::juce_wchar> folded;
    // The 8 spare places cover the terminator and a few letters that fold to two; with more of
    // them the vector simply grows.
    folded.reserve ((size_t) text.length() + 8);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        foldCodePoint (p.getAndAdvance(), folded);

    // The string constructor reads up to a zero, so the terminator must be in place before the
    // pointer is handed over. For empty text it is the only element and the result is an empty
    // string.
    folded.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (folded.data()));
}

juce::StringArray searchTerms (const juce::String& query)
{
    juce::StringArray words;
    // Folding comes before splitting so that no-break spaces already count as separators here. A
    // run of spaces yields empty tokens, which are removed below; a query of spaces alone gives an
    // empty list.
    words.addTokens (foldForSearch (query), " \t\r\n", {});
    words.trim();
    words.removeEmptyStrings();
    return words;
}

namespace
{
    // Exact substring test on the UTF-8 bytes: for valid UTF-8 the same answer as a test code
    // point by code point, without decoding (the search runs it for every entry per keystroke).
    bool containsText (const juce::String& text, const juce::String& part)
    {
        // In UTF-8 the first byte of a character cannot be mistaken for a continuation byte, so a
        // match cannot start in the middle of a character.
        return std::strstr (text.toRawUTF8(), part.toRawUTF8()) != nullptr;
    }
}

bool matchesSearchTerm (const juce::String& word,
                        const juce::String& searchText,
                        const juce::StringArray& foldedTags)
{
    // A word starting with '#' is looked up in the tags alone, not in the search text. Part of a
    // tag is enough: "#as" matches the tag "bass".
    if (word.startsWithChar ('#'))
    {
        if (foldedTags.isEmpty())
            return false;

        const auto tagPart = word.substring (1);
        // A lone '#' matches every entry that has at least one tag; entries without tags were
        // turned away above, so the order of the two tests matters.
        if (tagPart.isEmpty())
            return true;

        for (const auto& tag : foldedTags)
            if (containsText (tag, tagPart))
                return true;

        return false;
    }

    // An empty word sets no condition and matches anything.
    return word.isEmpty() || containsText (searchText, word);
}
