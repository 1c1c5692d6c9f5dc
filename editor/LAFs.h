#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The control panel's look-and-feels. The knob bodies, box outlines and captions are part of
// the panel's background image, so these draw only what moves. Sizes are pixels of the
// component drawn; angles are radians from twelve o'clock, clockwise. Message thread.
namespace LAFs
{
    // Text-only choice boxes: no body, a bold label, a dark popup menu. One per box.
    class ComboBoxLAF : public juce::LookAndFeel_V4
    {
    public:
        ComboBoxLAF();

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
    };

    // Rotary knobs: a glowing value arc over 270 degrees and a pointer. Linear sliders keep
    // the framework's drawing. One per knob.
    class SliderLAF : public juce::LookAndFeel_V4
    {
    public:
        SliderLAF();

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
    };

    // The BYPASS toggle: a lit red frame while on, nothing while off (the caption is artwork).
    class ButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        ButtonLAF() = default;

        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
    };
}
