#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MSlider;

// The green arc over the SEGMENT knob that marks the safe part of a grab, from safeFraction
// (0..1 of a grab) to 0.9 along the knob's travel. Takes no mouse clicks. Message thread; the
// panel's timer writes the two counters.
class MSegmentArc : public juce::Component
{
public:
    explicit MSegmentArc (MSlider* segmentSliderToUse = nullptr);

    void paint (juce::Graphics&) override;

    // The knob angle of a grab fraction, radians from twelve o'clock, clockwise: -0.75 pi at the
    // start of travel, 0.75 pi at its end. The SEGMENT knob works in percent.
    float angleForFraction (float fraction) const;

    MSlider* segmentSlider = nullptr;
    float safeFraction = -1.0f;   // start of the safe part; -1 = nothing to show
    int lastHistoryCount = -1;    // HOLD history count safeFraction was computed for; -1 = none

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSegmentArc)
};
