/*
 * Builds help sentences from a control's current choice and breaks a sentence into two lines for
 * display. choiceHelpText() selects by identifier and hands the bits, rate, multiply and division
 * controls to helpers that check the index, then read the engine's tables; the other texts are
 * fixed. The multiply text also needs the filter frequencies, which m93Cutoffs() reads from the
 * processor and the caller passes in. splitHelpText() knows nothing of the controls and works on
 * any text. No state is kept between calls.
 */
#include "editor/HelpStripTexts.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

#include <cmath>

namespace
{
    // Rounded half up on the magnitude, always with its one decimal: 22.05 -> "22.1", 16 -> "16.0".
    juce::String oneDecimal (double value)
    {
        // Working in whole tenths lets a carry reach the integer part: 9.96 becomes 100 tenths and
        // prints as "10.0".
        const auto tenths = (juce::int64) std::floor (std::abs (value) * 10.0 + 0.5);
        // The sign is dropped when the value rounds to zero, so -0.04 gives "0.0" and not "-0.0".
        const juce::String sign = value < 0.0 && tenths > 0 ? "-" : "";
        return sign + juce::String (tenths / 10) + "." + juce::String (tenths % 10);
    }

    // The plain form of the number: 32, 16, 31.25.
    juce::String noDecimals (double value)
    {
        return juce::String (value);
    }

    juce::String bitsText (int index)
    {
        if (! juce::isPositiveAndBelow (index, numBitDepths))
            return {};

        // The tests below run from high to low, so each band reaches up to the one before it: 12
        // falls under the 10 test, 18 under the 14 test. Under 4 the number of steps is worked out
        // as a power of two, so 3 bits give 8.
        const int b = bitDepthTable[index];
        juce::String continuation;
        if (b >= 20)
            continuation = " bit: more steps than any ear can find. The crush is in RATE alone; lower BITS to hear the word.";
        else if (b >= 14)
            continuation = " bit: clean, a little grain on the quietest tails. The crush begins under 12 bit.";
        else if (b >= 10)
            continuation = " bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean.";
        else if (b >= 6)
            continuation = " bit: the sound of early samplers and computers. Grit and hiss on everything quiet.";
        else if (b >= 4)
            continuation = " bit: a handful of steps. The sound breaks up into noise and crackle.";
        else
            continuation = " bit: " + juce::String ((juce::int64) 1 << juce::jmax (b, 0)) + " steps in all. A distortion box more than a converter.";

        return juce::String (b) + continuation;
    }

    juce::String rateText (int index)
    {
        if (! juce::isPositiveAndBelow (index, numRates))
            return {};

        const double r = rateTable[index];
        // Written as a negated comparison so that zero, negative values and NaN all take the
        // session-rate text.
        if (! (r > 0.0))
            return "Your session's rate: no hold, the word alone crushes. Lower rates lose the top end and add the grain of an old sampler.";

        // The limit is half the rate. Below 20000 it is given in whole Hz, so 8000 gives "4000
        // Hz"; from there on in kHz with one decimal, so 22050 gives "11.0 kHz".
        const auto limit = r < 20000.0 ? juce::String ((juce::int64) std::nearbyint (r / 2.0)) + " Hz"
                                       : oneDecimal (r / 2000.0) + " kHz";

        // Each ending brings its own punctuation because it follows the limit directly. The bounds
        // are inclusive: 16000 takes the second text.
        const char* ending = r >= 32000.0 ? ", a little of the top end goes. Almost clean."
                           : r >= 16000.0 ? ". The top end goes, the grain of the old samplers comes."
                           : r >= 8000.0  ? ". Telephone band, the classic lo-fi."
                                          : ". Muffled and rough, the sound of a toy.";

        // The name comes from rateChoices and the number from rateTable, so both must keep the
        // same order.
        return "Held at " + rateChoices[index] + ": nothing above " + limit + ending;
    }

    juce::String multiplyText (int index, const juce::Array<double>& cutoffs)
    {
        // The cutoffs come from the caller and may be fewer than the rates. Reading past the end
        // of a juce::Array yields 0, which would show as "0.0 kHz", so both sizes are checked.
        if (! juce::isPositiveAndBelow (index, numM93Rates) || ! juce::isPositiveAndBelow (index, cutoffs.size()))
            return {};

        const auto rate = noDecimals (m93RateTable[index] / 1000.0) + " kHz";
        const auto filter = oneDecimal (cutoffs[index] / 1000.0) + " kHz";
        switch (index)
        {
            case 0:  return "1x: the M.93 at " + rate + ", its filters at " + filter + ". The full band of the unit.";
            case 1:  return "2x: " + rate + ", filters at " + filter + ". Darker, the top end gone, as the unit at its longer delays.";
            case 2:  return "4x: " + rate + ", filters at " + filter + ". Telephone band, grainy.";
            default: return "8x: " + rate + ", filters at " + filter + ". Muffled and gritty, the longest delay of the unit.";
        }
    }

    juce::String divisionText (int index)
    {
        if (! juce::isPositiveAndBelow (index, divisionChoices.size()))
            return {};

        const auto& label = divisionChoices[index];
        // Triplets are tested before dotted values, so a label holding both marks would read as a
        // triplet. The dotted text removes the last character, which requires the dot to stand at
        // the end: "1/8." becomes "1/8".
        if (label.contains ("T"))
            return "A grab every " + label + " of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits.";
        if (label.contains ("."))
            return "A grab every dotted " + label.dropLastCharacters (1) + " of your tempo: a swung, off-grid stutter.";
        return "A grab every " + label + " of your tempo, locked to the grid.";
    }
}

juce::Array<double> m93Cutoffs (const PluginProcessor& processor)
{
    // The position in this array is the multiply index that multiplyText() looks up, so the order
    // matters.
    return { processor.m93CutoffHz (0), processor.m93CutoffHz (1), processor.m93CutoffHz (2), processor.m93CutoffHz (3) };
}

juce::String choiceHelpText (const juce::String& controlId, int index, const juce::Array<double>& cutoffs)
{
    if (controlId == ParamIDs::model)
    {
        // Index 0 has no case of its own and takes the default text; the hold switch further down
        // works the same way.
        switch (index)
        {
            case 1:  return "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch.";
            case 2:  return "Lexicon's Prime Time M.93: a 10 bit delay with gain ranging and emphasis. MULTIPLY lowers its rate and its filters. Warm and grainy.";
            case 3:  return "The ZX sound chip played as a sampler: 16 levels at 8 kHz, mono. Raw and buzzy. INPUT up traces the tone; down keeps the punch, with grittier tails.";
            default: return "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise.";
        }
    }

    if (controlId == ParamIDs::bits)
        return bitsText (index);
    if (controlId == ParamIDs::rate)
        return rateText (index);
    if (controlId == ParamIDs::multiply)
        return multiplyText (index, cutoffs);

    if (controlId == ParamIDs::zxChannels)
        return index < 1 ? "Mono: the original design. The 128 mixed its chip to one channel, so both sides play the same."
                         : "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides.";

    if (controlId == ParamIDs::hold)
    {
        switch (index)
        {
            case 1:  return "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab.";
            case 2:  return "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT.";
            default: return "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them.";
        }
    }

    if (controlId == ParamIDs::division)
        return divisionText (index);

    return {};
}

void splitHelpText (const juce::Font& font, const juce::String& text, float maxWidth,
                    juce::String& line1, juce::String& line2)
{
    // Both outputs are emptied before text is read, so text must not be the same object as line1
    // or line2.
    line1.clear();
    line2.clear();

    juce::StringArray words;
    words.addTokens (text, " ", "");
    // Repeated spaces leave empty tokens; removing them means words are always joined by one
    // space.
    words.removeEmptyStrings (false);
    if (words.isEmpty())
        return;

    const auto widthOf = [&font] (const juce::String& line)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, line, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };

    int i = 0;
    // The first word is taken without measuring, so a word wider than maxWidth still appears and
    // the wrap always moves forward.
    line1 = words[i++];
    for (; i < words.size(); ++i)
    {
        const auto candidate = line1 + " " + words[i];
        // Leaving the loop here keeps i on the word that did not fit. If "A B" fits but "A B C"
        // does not, line1 is "A B" and line2 starts with "C".
        if (widthOf (candidate) > maxWidth)
            break;
        line1 = candidate;
    }

    // Everything fitted on the first line, as it also does for a single word, so line2 stays
    // empty.
    if (i == words.size())
        return;

    line2 = words[i++];
    for (; i < words.size(); ++i)
    {
        const auto candidate = line2 + " " + words[i];
        if (widthOf (candidate) > maxWidth)
        {
            line2 += "...";
            return;
        }
        line2 = candidate;
    }
}
