#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Holds the largest recent value (a linear peak magnitude) and lets it fall linearly to a rest
// value once a hold time has passed. One pushValue is one update; the setup's sample rate is the
// update rate (per second) and its block size the steps one update advances a fall. Paints
// nothing. Message thread.
class PeakHolder : public juce::Component,
                   public juce::MultiTimer
{
public:
    PeakHolder() = default;

    // Update rate and steps per update; a fall takes fallMs at that rate. Stops any fall.
    void prepare (const juce::dsp::ProcessSpec& newSetup);
    void setRestValue (float newRestValue);
    void setHoldTime (float ms);
    // Also puts the held value at rest.
    void setFallTime (float ms);

    // Values beyond the largest float count as that float; one that is not a number as 0.
    void pushValue (double v);
    double getValue() const;

    // Timer 0: the hold time has passed, so the value may fall.
    void timerCallback (int timerID) override;

private:
    static constexpr int holdTimerId = 0;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> value { 0.0 };
    juce::dsp::ProcessSpec setup { 44100.0, 256, 1 };
    bool releasing = false;
    float restValue = 0.0f;
    float fallMs = 1000.0f;
    float holdMs = 1000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakHolder)
};
