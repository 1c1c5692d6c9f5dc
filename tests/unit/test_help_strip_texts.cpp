/*
 * Checks the two functions behind the help strip's words without building a panel. choiceHelpText
 * turns a parameter id, a choice index and a list of filter cut-offs into a sentence, and
 * splitHelpText breaks a sentence into at most two lines of a given width. The cut-offs are an
 * argument, so the tests can pass their own; one test also compares a processor's cut-offs with
 * the default coefficient record. An id or index without a text gives an empty string, not an
 * error.
 */
#include <gtest/gtest.h>

#include "editor/HelpStripTexts.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "engine/VktcBlock.h"
#include "ui/Look.h"

namespace
{
    // Finds a choice by its label, so the rows that use it do not depend on the order of the
    // choices. A missing label throws and fails the test by name; a -1 passed on would only show
    // up as an empty text.
    int indexOf (const juce::StringArray& choices, const char* label)
    {
        const auto i = choices.indexOf (label);
        if (i < 0)
            throw std::runtime_error (std::string ("no choice ") + label);
        return i;
    }

    // In Hz, indexed by the MULTIPLY choice 0 to 3.
    const juce::Array<double> shippedCutoffs { 12000.0, 6000.0, 3000.0, 1500.0 };
}

// Neighbouring depths share a sentence behind their own label, such as 24 and 20 bit. The two
// lowest also quote their number of steps, 2 to the power of the depth: 8 for 3 bit, 4 for 2 bit.
TEST (ChoiceHelpText, BitsPicksTheRowOfItsDepth)
{
    const struct { const char* label; const char* text; } cases[] = {
        { "24 bit", "24 bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word." },
        { "20 bit", "20 bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word." },
        { "16 bit", "16 bit: clean, a little grain on the quietest tails. The crush begins under 12 bit." },
        { "14 bit", "14 bit: clean, a little grain on the quietest tails. The crush begins under 12 bit." },
        { "12 bit", "12 bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean." },
        { "10 bit", "10 bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean." },
        { "6 bit", "6 bit: the sound of early samplers and computers. Grit and hiss on everything quiet." },
        { "4 bit", "4 bit: a handful of steps. The sound breaks up into noise and crackle." },
        { "3 bit", "3 bit: 8 steps in all. A distortion box more than a converter." },
        { "2 bit", "2 bit: 4 steps in all. A distortion box more than a converter." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (choiceHelpText (ParamIDs::bits, indexOf (bitsChoices, c.label), shippedCutoffs), juce::String (c.text)) << c.label;
}

// The limit is half the held rate. In these rows it is in kHz with one decimal from 11.0 kHz up
// and in whole Hz from 8000 Hz down. Half of 44.1 kHz is 22.05 and shows as 22.1 kHz, while half
// of 11.025 kHz is 5512.5 Hz and shows as 5512 Hz.
TEST (ChoiceHelpText, RateQuotesItsLabelAndTheLimitOfItsBand)
{
    const struct { const char* label; const char* text; } cases[] = {
        { "Host", "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler." },
        { "44.1 kHz", "Held at 44.1 kHz: nothing above 22.1 kHz, a little of the top end goes. Almost clean." },
        { "32 kHz", "Held at 32 kHz: nothing above 16.0 kHz, a little of the top end goes. Almost clean." },
        { "26.04 kHz", "Held at 26.04 kHz: nothing above 13.0 kHz. The top end goes, the grain of the old samplers comes." },
        { "22.05 kHz", "Held at 22.05 kHz: nothing above 11.0 kHz. The top end goes, the grain of the old samplers comes." },
        { "16 kHz", "Held at 16 kHz: nothing above 8000 Hz. The top end goes, the grain of the old samplers comes." },
        { "11.025 kHz", "Held at 11.025 kHz: nothing above 5512 Hz. Telephone band, the classic lo-fi." },
        { "8 kHz", "Held at 8 kHz: nothing above 4000 Hz. Telephone band, the classic lo-fi." },
        { "6 kHz", "Held at 6 kHz: nothing above 3000 Hz. Muffled and rough, the sound of a toy." },
        { "2 kHz", "Held at 2 kHz: nothing above 1000 Hz. Muffled and rough, the sound of a toy." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (choiceHelpText (ParamIDs::rate, indexOf (rateChoices, c.label), shippedCutoffs), juce::String (c.text)) << c.label;
}

TEST (ChoiceHelpText, MultiplyQuotesTheEnginesFilterCutoffs)
{
    PluginProcessor processor;
    const auto cutoffs = m93Cutoffs (processor);
    const auto record = defaultCoefficientRecord();
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    ASSERT_EQ (cutoffs, (juce::Array<double> { record.d[6], record.d[7], record.d[8], record.d[9] }));

    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 0, shippedCutoffs), "1x: the M.93 at 32 kHz, its filters at 12.0 kHz. The full band of the unit.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 1, shippedCutoffs), "2x: 16 kHz, filters at 6.0 kHz. Darker, the top end gone, as the unit at its longer delays.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 2, shippedCutoffs), "4x: 8 kHz, filters at 3.0 kHz. Telephone band, grainy.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 3, shippedCutoffs), "8x: 4 kHz, filters at 1.5 kHz. Muffled and gritty, the longest delay of the unit.");

    // One decimal, rounded half up on the magnitude.
    const juce::Array<double> other { 22050.0, 5449.9, 2950.0, 1549.0 };
    // 22050 Hz is 22.05 kHz and goes up to 22.1, 5449.9 Hz falls just short of 5.45 and goes down
    // to 5.4. The unit's rate in the text stays the same whatever cut-offs are passed.
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 0, other), "1x: the M.93 at 32 kHz, its filters at 22.1 kHz. The full band of the unit.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 1, other), "2x: 16 kHz, filters at 5.4 kHz. Darker, the top end gone, as the unit at its longer delays.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 2, other), "4x: 8 kHz, filters at 3.0 kHz. Telephone band, grainy.");
    EXPECT_EQ (choiceHelpText (ParamIDs::multiply, 3, other), "8x: 4 kHz, filters at 1.5 kHz. Muffled and gritty, the longest delay of the unit.");

    // Index 2 is a valid choice, but this list ends at index 1, so the whole sentence is left out.
    EXPECT_TRUE (choiceHelpText (ParamIDs::multiply, 2, { 12000.0, 6000.0 }).isEmpty()) << "no cut-off for that index";
}

TEST (ChoiceHelpText, DivisionModelHoldAndChannels)
{
    // The divisions cover a dotted, a triplet and a straight label. The other rows use plain
    // indices and so also pin the order of those choices.
    const struct { juce::String id; int index; const char* text; } cases[] = {
        { ParamIDs::division, indexOf (divisionChoices, "1/8."), "A grab every dotted 1/8 of your tempo: a swung, off-grid stutter." },
        { ParamIDs::division, indexOf (divisionChoices, "1/16T"), "A grab every 1/16T of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits." },
        { ParamIDs::division, indexOf (divisionChoices, "1/4"), "A grab every 1/4 of your tempo, locked to the grid." },
        { ParamIDs::model, 0, "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise." },
        { ParamIDs::model, 1, "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch." },
        { ParamIDs::model, 2, "Lexicon's Prime Time M.93: a 10 bit delay with gain ranging and emphasis. MULTIPLY lowers its rate and its filters. Warm and grainy." },
        { ParamIDs::model, 3, "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails." },
        { ParamIDs::hold, 0, "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them." },
        { ParamIDs::hold, 1, "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab." },
        { ParamIDs::hold, 2, "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT." },
        { ParamIDs::zxChannels, 0, "Mono: the original design. The 128 mixed its chip to one channel, so both sides play the same." },
        { ParamIDs::zxChannels, 1, "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (choiceHelpText (c.id, c.index, shippedCutoffs), juce::String (c.text)) << c.id << " " << c.index;
}

TEST (ChoiceHelpText, OtherIdentifiersAndIndicesOutsideATableHaveNone)
{
    // The indices tried are -1 and the count itself, the first one past the end. The id with the
    // capital M comes with an index that is valid for the model, so the match has to be
    // case-sensitive.
    const struct { juce::String id; int index; } cases[] = {
        { ParamIDs::bits, -1 }, { ParamIDs::bits, numBitDepths }, { ParamIDs::rate, numRates },
        { ParamIDs::multiply, -1 }, { ParamIDs::multiply, numM93Rates }, { ParamIDs::division, numDivisions },
        { ParamIDs::division, -1 }, { ParamIDs::mix, 0 }, { ParamIDs::bypass, 1 }, { "zv_velk_Model_s", 1 }, { {}, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (choiceHelpText (c.id, c.index, shippedCutoffs).isEmpty()) << c.id << " " << c.index;
}

TEST (SplitHelpText, FillsLineOneThenLineTwoThenEllipsis)
{
    const auto font = makeFont (16.0f, true);
    // Widths are measured with the same font that is passed to the split, so no pixel widths of
    // words are fixed here.
    const auto width = [&font] (const juce::String& s) { return font.getStringWidthFloat (s); };
    // Each call has to replace both strings: the last one finds the words of the call before in
    // them and must leave both empty.
    juce::String line1, line2;

    splitHelpText (font, "Short text", 1000.0f, line1, line2);
    EXPECT_EQ (line1, "Short text");
    EXPECT_TRUE (line2.isEmpty());

    // Room for two of these words on a line, never three.
    const auto room = juce::jmax (width ("alpha beta"), width ("gamma delta")) + 1.0f;
    // If three words fitted in this font, the lines expected below would not apply, so the test
    // stops here.
    ASSERT_GT (width ("alpha beta gamma"), room);
    ASSERT_GT (width ("gamma delta epsilon"), room);
    splitHelpText (font, "alpha  beta gamma delta", room, line1, line2);
    EXPECT_EQ (line1, "alpha beta") << "double spaces give no empty word";
    EXPECT_EQ (line2, "gamma delta");

    // epsilon and zeta are dropped and the dots follow the last word that fitted. The room was
    // measured without the dots, and delta does not give way to them.
    splitHelpText (font, "alpha beta gamma delta epsilon zeta", room, line1, line2);
    EXPECT_EQ (line1, "alpha beta");
    EXPECT_EQ (line2, "gamma delta...");

    // A word wider than the strip still stands whole on line 1; the next one starts line 2.
    splitHelpText (font, "Incomprehensibilities ok", 20.0f, line1, line2);
    EXPECT_EQ (line1, "Incomprehensibilities");
    EXPECT_EQ (line2, "ok");

    splitHelpText (font, "   ", 100.0f, line1, line2);
    EXPECT_TRUE (line1.isEmpty());
    EXPECT_TRUE (line2.isEmpty());
}
