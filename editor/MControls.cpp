/*
 * Passes each control's parameter identifier on as its component name.
 */
#include "editor/MControls.h"

MSlider::MSlider (const juce::String& parameterId)
    : juce::Slider (parameterId)
{
}

MComboBox::MComboBox (const juce::String& parameterId)
    : juce::ComboBox (parameterId)
{
}
