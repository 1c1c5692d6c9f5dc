/*
 * Turns a choice control's identifier and index into one help text, and breaks such a text into
 * two lines for display. choiceHelpText picks the function for the control. Some of these
 * functions quote values from the parameter tables, so the numbers follow a table change, while
 * the wording around them is tied to fixed index positions or value thresholds and has to be kept
 * in step by hand. splitHelpText knows nothing of the controls: it measures words in the given
 * font through lineWidth. No state is kept between calls.
 */
#include "editor/HelpTexts.h"

#include "engine/Parameters.h"

#include <charconv>
#include <cmath>

namespace
{
    // |value| rounded half up to one decimal, always showing it, with a minus sign for
    // negative values; integer arithmetic keeps it free of the C locale. 22.05 -> "22.1".
    juce::String oneDecimal (double value)
    {
        // Works in whole tenths, so the carry into the integer part comes by itself: 9.96 gives
        // 99.6 + 0.5, floored to 100 tenths, shown as "10.0".
        const auto tenths = (long long) std::floor (std::abs (value) * 10.0 + 0.5);
        juce::String text = value < 0.0 ? "-" : "";
        text << juce::String (tenths / 10) << "." << juce::String (tenths % 10);
        return text;
    }

    // The shortest plain decimal form that reads back as the same double: 32, 16.5.
    juce::String shortestPlain (double value)
    {
        // to_chars writes no terminator, so one byte of the buffer is held back for the zero set
        // at result.ptr.
        char buffer[64] = {};
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::fixed);
        *result.ptr = 0;
        return juce::String (buffer);
    }

    // The nearest integer, halves to even, whatever the floating-point rounding mode.
    long long nearestEven (double value)
    {
        // floor goes down for negative values too, so the fraction is never negative: 5512.5 stays
        // at 5512, which is even, while -2.5 starts from -3, which is odd, and goes up to -2.
        const double below = std::floor (value);
        const double fraction = value - below;
        auto n = (long long) below;
        if (fraction > 0.5 || (fraction == 0.5 && (n % 2) != 0))
            ++n;
        return n;
    }

    juce::String modelText (int index)
    {
        // Index 0 shares the default text with any index outside 1 to 3, so this function never
        // returns an empty string.
        switch (index)
        {
            case 1:  return "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch.";
            case 2:  return "Lexicon's Prime Time M.93: a 10 bit delay with gain ranging and emphasis. MULTIPLY lowers its rate and its filters. Warm and grainy.";
            case 3:  return "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails.";
            default: return "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise.";
        }
    }

    juce::String bitsText (int index)
    {
        if (index < 0 || index >= numBitDepths)
            return {};

        const int b = bitDepthTable[index];
        juce::String text (b);

        // The tests run from the highest depth down and the first match returns, so each needs
        // only its lower limit: 12 fails 20 and 14 and takes the text for 10 and up. Reordering
        // them would give high depths the wrong text.
        if (b >= 20)
            return text + " bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word.";
        if (b >= 14)
            return text + " bit: clean, a little grain on the quietest tails. The crush begins under 12 bit.";
        if (b >= 10)
            return text + " bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean.";
        if (b >= 6)
            return text + " bit: the sound of early samplers and computers. Grit and hiss on everything quiet.";
        if (b >= 4)
            return text + " bit: a handful of steps. The sound breaks up into noise and crackle.";

        // Only depths under 4 get here, few enough steps to quote: 3 bits give 1 << 3 = 8. jmax
        // keeps the shift count from going negative.
        const auto steps = (long long) 1 << juce::jmax (0, b);
        return text + " bit: " + juce::String (steps) + " steps in all. A distortion box more than a converter.";
    }

    juce::String rateText (int index)
    {
        // The rate and its label come from two separate lists, so the index has to lie inside
        // both.
        if (index < 0 || index >= numRates || index >= rateChoices.size())
            return {};

        const double r = rateTable[index];
        // A table entry of zero or less stands for the session's own rate, which has no fixed
        // figure to quote. It has to return before the limit is worked out from r.
        if (! (r > 0.0))
            return "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler.";

        // The limit is half the held rate. Rates under 20000 quote it in whole Hz, higher ones in
        // kHz with one decimal: 8000 gives "4000 Hz", 32000 gives "16.0 kHz".
        const juce::String limit = r < 20000.0 ? juce::String (nearestEven (r / 2.0)) + " Hz"
                                               : oneDecimal (r / 2000.0) + " kHz";
        juce::String text = "Held at " + rateChoices[index] + ": nothing above " + limit;

        if (r >= 32000.0)
            return text + ", a little of the top end goes. Almost clean.";
        if (r >= 16000.0)
            return text + ". The top end goes, the grain of the old samplers comes.";
        if (r >= 8000.0)
            return text + ". Telephone band, the classic lo-fi.";
        return text + ". Muffled and rough, the sound of a toy.";
    }

    juce::String multiplyText (int index, const juce::Array<double>& m93Cutoffs)
    {
        // The cut-offs come from the caller, so an array that is still empty or too short gives an
        // empty text instead of a wrong figure.
        if (index < 0 || index >= numM93Rates || index >= m93Cutoffs.size())
            return {};

        // The rate is shown with as many decimals as it needs, the cut-off always with one.
        const juce::String rate = shortestPlain (m93RateTable[index] / 1000.0) + " kHz";
        const juce::String filter = oneDecimal (m93Cutoffs[index] / 1000.0) + " kHz";

        switch (index)
        {
            case 0:  return "1x: the M.93 at " + rate + ", its filters at " + filter + ". The full band of the unit.";
            case 1:  return "2x: " + rate + ", filters at " + filter + ". Darker, the top end gone, as the unit at its longer delays.";
            case 2:  return "4x: " + rate + ", filters at " + filter + ". Telephone band, grainy.";
            default: return "8x: " + rate + ", filters at " + filter + ". Muffled and gritty, the longest delay of the unit.";
        }
    }

    juce::String zxChannelsText (int index)
    {
        if (index < 1)
            return "Mono: the original design. The 128 mixed its chip to one channel, so both sides play the same.";
        return "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides.";
    }

    juce::String holdText (int index)
    {
        switch (index)
        {
            case 1:  return "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab.";
            case 2:  return "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT.";
            default: return "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them.";
        }
    }

    juce::String divisionText (int index)
    {
        if (index < 0 || index >= divisionChoices.size())
            return {};

        const juce::String label = divisionChoices[index];
        // Labels are told apart by their spelling: a capital T marks a triplet, a dot a dotted
        // value. A new label containing either character for another reason would get the wrong
        // text.
        if (label.contains ("T"))
            return "A grab every " + label + " of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits.";
        // The dot is taken to be the last character, so "1/8." is quoted as "dotted 1/8".
        if (label.contains ("."))
            return "A grab every dotted " + label.dropLastCharacters (1) + " of your tempo: a swung, off-grid stutter.";
        return "A grab every " + label + " of your tempo, locked to the grid.";
    }

    float lineWidth (const juce::Font& font, const juce::String& line)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, line, 0.0f, 0.0f);
        // A count of -1 takes in all glyphs to the end of the line, and true counts white space as
        // well.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }
}

juce::String choiceHelpText (const juce::String& controlId, int index, const juce::Array<double>& m93Cutoffs)
{
    // Only the MULTIPLY texts need the cut-offs; for the other controls the array may be empty.
    if (controlId == ParamIDs::model)      return modelText (index);
    if (controlId == ParamIDs::bits)       return bitsText (index);
    if (controlId == ParamIDs::rate)       return rateText (index);
    if (controlId == ParamIDs::multiply)   return multiplyText (index, m93Cutoffs);
    if (controlId == ParamIDs::zxChannels) return zxChannelsText (index);
    if (controlId == ParamIDs::hold)       return holdText (index);
    if (controlId == ParamIDs::division)   return divisionText (index);
    return {};
}

void splitHelpText (const juce::Font& font, const juce::String& text, float maxWidth,
                    juce::String& line1, juce::String& line2)
{
    // Both results are emptied before the text is read, so the text must not be the same string
    // object as either line. An empty text leaves both lines empty.
    line1.clear();
    line2.clear();

    juce::StringArray words;
    // No quote characters are given, so quoted passages are split at spaces like the rest. Runs of
    // spaces leave empty tokens, which the next call removes.
    words.addTokens (text, " ", {});
    words.removeEmptyStrings (false);

    if (words.isEmpty())
        return;

    // The first word goes in unmeasured, so a word wider than maxWidth still shows on its own line
    // and the loop always moves on.
    line1 = words[0];
    int next = 1;

    for (; next < words.size(); ++next)
    {
        const auto candidate = line1 + " " + words[next];
        if (lineWidth (font, candidate) > maxWidth)
            break;
        line1 = candidate;
    }

    if (next >= words.size())
        return;

    line2 = words[next++];

    for (; next < words.size(); ++next)
    {
        const auto candidate = line2 + " " + words[next];
        if (lineWidth (font, candidate) > maxWidth)
        {
            line2 << "...";
            return;
        }
        line2 = candidate;
    }
}
