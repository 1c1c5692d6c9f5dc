/*
 * Holds the constants behind the choice parameters and turns parameter values into display text.
 * The label lists and number tables run in parallel, so one index reads a label such as "1/8T" and
 * its figure, and an entry must be added, removed or moved in both. The text functions format
 * through fixedText or std::to_chars, so the decimal sign is a point in every locale.
 */
#include "engine/Parameters.h"

#include <charconv>
#include <cmath>

namespace ParamIDs
{
    const juce::String bypass      { "zv_velk_bypass_b" };
    const juce::String model       { "zv_velk_model_s" };
    const juce::String bits        { "zv_velk_bits_s" };
    const juce::String rate        { "zv_velk_rate_s" };
    const juce::String multiply    { "zv_velk_multiply_s" };
    const juce::String zxChannels  { "zv_velk_zxchannels_s" };
    const juce::String hold        { "zv_velk_hold_s" };
    const juce::String holdRate    { "zv_velk_holdrate_s" };
    const juce::String division    { "zv_velk_division_s" };
    const juce::String holdSegment { "zv_velk_holdsegment_s" };
    const juce::String input       { "zv_velk_input_s" };
    const juce::String mix         { "zv_velk_mix_s" };
    const juce::String output      { "zv_velk_output_s" };
}

const juce::StringArray modelChoices     { "Linear", "SP-1200", "M.93", "ZX Spectrum 128" };
const juce::StringArray bitsChoices      { "24 bit", "20 bit", "16 bit", "14 bit", "12 bit", "10 bit",
                                           "8 bit", "6 bit", "5 bit", "4 bit", "3 bit", "2 bit" };
const juce::StringArray rateChoices      { "Host", "44.1 kHz", "32 kHz", "26.04 kHz", "22.05 kHz", "16 kHz",
                                           "11.025 kHz", "8 kHz", "6 kHz", "4 kHz", "2 kHz" };
// The figure divides the rate: "1x" pairs with 32000 Hz in m93RateTable and "8x" with 4000 Hz.
const juce::StringArray multiplyChoices  { "1x", "2x", "4x", "8x" };
const juce::StringArray zxChannelChoices { "Mono", "Stereo" };
const juce::StringArray holdChoices      { "Off", "Free", "Sync" };
// Plain, dotted and triplet lengths alternate down to 1/16; 1/32 has no dotted entry, so
// arithmetic on the index in steps of three fails at the end.
const juce::StringArray divisionChoices  { "1/4", "1/4.", "1/4T", "1/8", "1/8.", "1/8T",
                                           "1/16", "1/16.", "1/16T", "1/32", "1/32T" };

const int bitDepthTable[numBitDepths] = { 24, 20, 16, 14, 12, 10, 8, 6, 5, 4, 3, 2 };
const double rateTable[numRates] = { 0.0, 44100.0, 32000.0, 26040.2, 22050.0, 16000.0,
                                     11025.0, 8000.0, 6000.0, 4000.0, 2000.0 };
const double m93RateTable[numM93Rates] = { 32000.0, 16000.0, 8000.0, 4000.0 };
const double divisionLengthTable[numDivisions] = { 1.0, 1.5, 2.0 / 3, 0.5, 0.75, 1.0 / 3,
                                                   0.25, 0.375, 1.0 / 6, 0.125, 1.0 / 12 };

namespace
{
    // Fixed-point text of |value| rounded half up to `decimals` places, with a minus sign for
    // negative values. Integer arithmetic keeps it independent of the C locale.
    juce::String fixedText (double value, int decimals)
    {
        // Rounding acts on the magnitude, then the sign goes in front: -3.5 with two places gives
        // 350 units, whole 3 and frac 50, hence "-3.50".
        const double scale = decimals == 1 ? 10.0 : 100.0;
        const auto units = (long long) std::floor (std::abs (value) * scale + 0.5);
        const auto whole = units / (long long) scale;
        const auto frac = units % (long long) scale;

        juce::String text = value < 0.0 ? "-" : "";
        text << juce::String (whole) << ".";
        // Without the padding 5.07, which is 507 units, would read "5.7".
        if (decimals == 2 && frac < 10)
            text << "0";
        text << juce::String (frac);
        return text;
    }
}

juce::String oneDecimalText (float value, const juce::String& suffix)
{
    return fixedText ((double) value, 1) + suffix;
}

juce::String decibelText (float value)
{
    double v = (double) value;
    // A tiny negative remainder would otherwise keep its minus sign and show as "-0.00 dB".
    if (v > -0.000001 && v < 0.000001)
        v = 0.0;
    return fixedText (v, 2) + " dB";
}

juce::String generalNumberText (float value, const juce::String& suffix)
{
    // Six significant digits, no trailing zeros: the "%g" form, written without the locale.
    char buffer[64] = {};
    // The last byte is held back for the terminator, which to_chars does not write.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, (double) value,
                                       std::chars_format::general, 6);
    *result.ptr = 0;
    return juce::String (buffer) + suffix;
}

float parseLeadingNumber (const juce::String& text)
{
    return (float) leadingDoubleValue (text.trim());
}
