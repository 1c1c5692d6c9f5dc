#pragma once

#include <juce_core/juce_core.h>

#include "presets/NumberText.h"
#include "presets/VelkStrings.h"

// The 13 parameter IDs, the choice lists and the value tables behind the choice indices.
// Process-wide constants, built once when the module loads and never changed; any thread.
namespace ParamIDs
{
    extern const juce::String bypass;      // "zv_velk_bypass_b"
    extern const juce::String model;       // "zv_velk_model_s"
    extern const juce::String bits;        // "zv_velk_bits_s"
    extern const juce::String rate;        // "zv_velk_rate_s"
    extern const juce::String multiply;    // "zv_velk_multiply_s"
    extern const juce::String zxChannels;  // "zv_velk_zxchannels_s"
    extern const juce::String hold;        // "zv_velk_hold_s"
    extern const juce::String holdRate;    // "zv_velk_holdrate_s"
    extern const juce::String division;    // "zv_velk_division_s"
    extern const juce::String holdSegment; // "zv_velk_holdsegment_s"
    extern const juce::String input;       // "zv_velk_input_s"
    extern const juce::String mix;         // "zv_velk_mix_s"
    extern const juce::String output;      // "zv_velk_output_s"
}

extern const juce::StringArray modelChoices;
extern const juce::StringArray bitsChoices;
extern const juce::StringArray rateChoices;
extern const juce::StringArray multiplyChoices;
extern const juce::StringArray zxChannelChoices;
extern const juce::StringArray holdChoices;
extern const juce::StringArray divisionChoices;

constexpr int numBitDepths = 12;
constexpr int numRates = 11;
constexpr int numM93Rates = 4;
constexpr int numDivisions = 11;

extern const int bitDepthTable[numBitDepths];          // bits, by Bits index
extern const double rateTable[numRates];               // Hz by Rate index; 0 = the host's own rate
extern const double m93RateTable[numM93Rates];         // Hz, by Multiply index
extern const double divisionLengthTable[numDivisions]; // quarter notes, by Division index

// Parameter value texts. Locale-independent; the framework's maximum-length argument is ignored.
juce::String oneDecimalText(float value, const juce::String& suffix); // 8 -> "8.0 Hz"
juce::String decibelText(float value);                                // -3.5 -> "-3.50 dB"
juce::String generalNumberText(float value, const juce::String& suffix); // 12.5 -> "12.5% D"

// The number parser of the float parameters: the leading number of the trimmed text (0 without one).
float parseLeadingNumber(const juce::String& text);
