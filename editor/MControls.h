#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The control panel's knob, choice box and toggle. Each is named by the identifier of the
// parameter it controls; their look comes from the LAFs classes. Message thread.

// A rotary knob; the mouse wheel behaves as in the framework slider.
class MSlider : public juce::Slider
{
public:
    explicit MSlider (const juce::String& parameterId);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
};

// A text-only choice box: its body is part of the panel's background image.
class MComboBox : public juce::ComboBox
{
public:
    explicit MComboBox (const juce::String& parameterId);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MComboBox)
};

// The BYPASS toggle; the panel names it after the bypass parameter.
class MToggleButton : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
};
