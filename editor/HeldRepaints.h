#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds back the repaints of a control while no mouse button is down and the mouse is not over
// it (a change from the host, such as automation, or from the panel's poll) and lets them
// through at the owner's next flush, so an automated knob redraws at the flush rate instead of
// on every value change. While the user drags, clicks or turns the wheel over it, repaints
// pass at once. Paints the
// control as it is (no picture is kept). Set on a control with setCachedComponentImage, which
// owns it. Message thread.
class HeldRepaints : public juce::CachedComponentImage
{
public:
    explicit HeldRepaints (juce::Component& control);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override {}

    // Repaints the control once when a repaint was held since the last flush.
    void flush();

    bool isHolding() const noexcept { return held; }

private:
    bool passes() const;

    juce::Component& control;
    bool held = false;
    bool flushing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeldRepaints)
};
