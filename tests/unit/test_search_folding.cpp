/*
 * Checks the text rules behind preset search (folding, splitting into terms, matching) along with
 * path order and temporary file names, mostly through tables of inputs and expected results. The
 * fold table runs under the C locale and again under a UTF-8 one and must give the same results,
 * so folding cannot lean on the process locale. That locale is shared by the whole process, so
 * each fold test sets its own first and the UTF-8 test ends by going back to C.
 */
#include <gtest/gtest.h>

#include "presets/BankIndex.h"
#include "presets/SearchFolding.h"

#include <clocale>

namespace
{
    // Plain char text given to juce::String is meant to be ASCII, so literals with other
    // characters are decoded explicitly.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // One row of the fold table. Folding can lengthen text ("ß" gives "ss") and turns typographic
    // quotes, dashes and special spaces into ASCII, while Greek and Cyrillic are lowered but keep
    // their marks, as "ё" does.
    struct FoldCase
    {
        // A hex escape takes in every hex digit after it, so the row with "\xa0" before a "b"
        // closes the literal and opens a new one.
        const char* input;
        const char* expected;
    };

    // Hosts often leave the process in the "C" locale, where towlower lowers only ASCII.
    const FoldCase foldCases[] = {
        { "Ærøskøbing", "aeroskobing" },
        { "Straße", "strasse" },
        { "Œuvre œil", "oeuvre oeil" },
        { "It’s ‘ok’ ‛x", "it's 'ok' 'x" },
        { "“A” „B”", "\"a\" \"b\"" },
        { "Lo‐Fi – Hi—Fi ‒ ― −3", "lo-fi - hi-fi - - -3" },
        { "a\xc2\xa0" "b\xe2\x80\x87" "c\xe2\x80\xaf" "d", "a b c d" },
        { "ÀÉÎÕÜÝÿ Ąę", "aeiouyy ae" },
        { "ÐðĐđ ØøÞþŦŧ Ħħ ı Ĳĳ ĸ ĿŀŁł ŉŊŋ ſ", "dddd ootttt hh i jj k llll nnn s" },
        { "İstanbul", "istanbul" },
        { "2×3÷4", "2×3÷4" },
        { "ΑΒΓ Ωμέγα", "αβγ ωμέγα" },
        { "ЖЁЛТЫЙ", "жёлтый" },
        { "ǅ Ǆ", "ǆ ǆ" },
        { "Ａ", "ａ" },
        { "‚x", "‚x" },                       // U+201A is not a quote here
        { "😀 𐐀", "😀 𐐀" },                  // from U+10000 unchanged
        { "Mixed CASE 123 _-", "mixed case 123 _-" },
        { "", "" },
    };

    void expectFoldTable()
    {
        for (const auto& c : foldCases)
            EXPECT_EQ (foldForSearch (utf8 (c.input)), utf8 (c.expected)) << "folding \"" << c.input << "\"";
    }
}

TEST (SearchFolding, FoldsTheTableInTheCLocale)
{
    ASSERT_NE (std::setlocale (LC_ALL, "C"), nullptr);
    expectFoldTable();
}

TEST (SearchFolding, FoldsTheSameInAUtf8Locale)
{
    // The second name is tried only if the first is not installed; the test is skipped when both
    // are missing.
    if (std::setlocale (LC_ALL, "C.UTF-8") == nullptr && std::setlocale (LC_ALL, "en_US.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale installed";

    expectFoldTable();
    std::setlocale (LC_ALL, "C");
}

TEST (SearchFolding, SearchTermsSplitAtBlanksTabsAndLineEnds)
{
    // Terms come out folded, in order and with duplicates kept. The no-break space splits like a
    // blank, runs of separators give no empty terms, and "#" stays on its word.
    const auto terms = searchTerms (utf8 ("  Warm\tBASS\r\nwarm \xc2\xa0 #Dark\n\n"));
    EXPECT_EQ (terms, juce::StringArray ({ "warm", "bass", "warm", "#dark" }));
    EXPECT_TRUE (searchTerms ("  \t\r\n").isEmpty());
    // Quotes do not group words: they are folded to plain ones and stay attached to the terms.
    EXPECT_EQ (searchTerms (utf8 ("“Big Room”")), juce::StringArray ({ "\"big", "room\"" }));
}

TEST (SearchFolding, MatchesWordsAgainstTextAndTagWordsAgainstTags)
{
    const juce::StringArray warmTags { "warm", "pad" };
    const juce::StringArray noTags;

    // The tags are held by pointer, so rows share the two arrays above.
    struct Case { const char* word; const char* text; const juce::StringArray* tags; bool expected; };
    // A lone "#" asks for at least one tag, and "#war" is enough to match the tag "warm". An empty
    // word matches.
    const Case cases[] = {
        { "#", "lead", &warmTags, true },
        { "#", "lead", &noTags, false },
        { "#war", "lead", &warmTags, true },
        { "#pa", "lead", &warmTags, true },
        { "#warm", "warm lead", &noTags, false },   // tag words never look at the text
        { "#cold", "cold", &warmTags, false },
        { "warm", "pad sub warmth", &noTags, true },
        { "warm", "w a r m", &warmTags, false },    // plain words never look at the tags
        { "", "x", &noTags, true },
        { "Warm", "warm", &noTags, false },         // matching is exact on folded texts
    };

    for (const auto& c : cases)
        EXPECT_EQ (matchesSearchTerm (c.word, c.text, *c.tags), c.expected)
            << "word \"" << c.word << "\" against \"" << c.text << "\"";

    // Folded on both sides, a description holding WARMTH is found by the word warm.
    EXPECT_TRUE (matchesSearchTerm (searchTerms ("Warm")[0], foldForSearch ("Deep  WARMTH"), noTags));
}

TEST (PathOrder, ComparesPartByPartInNaturalOrder)
{
    struct Case { const char* a; const char* b; int sign; };
    // Digit runs compare as numbers, so "Bank2" precedes "Bank10" although "1" sorts before "2" as
    // text. Case is ignored, and a path that is the start of a longer one comes first.
    const Case cases[] = {
        { "A/B", "A/B/C", -1 },
        { "Bank2", "Bank10", -1 },
        { "a", "B", -1 },
        { "B", "a", 1 },
        { "A/b", "a/B", 0 },
        { "A B/x", "A/x", 1 },        // "A B" after "A": the parts are compared, not the text
        { "Root/Pads 9/z", "Root/Pads 10/a", -1 },
        { "x//y", "x/y", -1 },        // empty parts are kept
        { "", "", 0 },
    };

    for (const auto& c : cases)
    {
        const auto result = comparePathParts (c.a, c.b);
        // Only the sign is compared: a result of 7 becomes 1 - 0 = 1, and -7 becomes 0 - 1 = -1.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }

    // Entries follow the same natural order, 9 before 10 despite "Pads" and "pads". An entry is
    // not less than itself, which std::sort requires of a comparison.
    BankEntry a, b;
    a.path = "/bank/Pads 9.VELKPreset";
    b.path = "/bank/pads 10.VELKPreset";
    EXPECT_TRUE (entryLess (a, b));
    EXPECT_FALSE (entryLess (b, a));
    EXPECT_FALSE (entryLess (a, a));
}

TEST (TempFileNames, SkipsOnlySafeWriteTemporaries)
{
    struct Case { const char* name; bool temp; };
    // A match needs text before the last "_temp" and then one to eight lowercase hex digits up to
    // the end. "12345678" passes, a ninth digit fails, and so do "FF" and a bare "_temp12".
    const Case cases[] = {
        { "Bass_temp1a2b", true },
        { "Bass_tempff", true },
        { "Bass_temp12345678", true },
        { "Bass_temp_tempab", true },       // the last "_temp" counts
        { "Bass_temp", false },
        { "Bass_temp123456789", false },
        { "Bass_tempXY", false },
        { "Bass_tempFF", false },
        { "_temp12", false },
        { "Bass_temp1a_x", false },
        { "Plain", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isTempFileName (c.name), c.temp) << c.name;
}
