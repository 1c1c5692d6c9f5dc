#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The scope in the top centre of the panel: the input trace (aligned in time with the output)
// and the output trace drawn in steps, triggered on a rising zero crossing of the input, with
// the held IN and OUT peak levels (dB) as readouts. The panel fills the fields; message thread.
class MBitScope : public juce::Component
{
public:
    MBitScope() = default;

    void paint (juce::Graphics&) override;

    // A readout level: "-inf" below -99 dB, else the number with one decimal place.
    static juce::String formatLevel (float levelDb);

    juce::Array<float> inSamples;
    juce::Array<float> outSamples;
    bool hasData = false;      // nothing is drawn until the panel's first scope update
    float inLevelDb = -120.0f;
    float outLevelDb = -120.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBitScope)
};
