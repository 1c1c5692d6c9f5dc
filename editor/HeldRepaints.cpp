#include "editor/HeldRepaints.h"

HeldRepaints::HeldRepaints (juce::Component& controlToHold)
    : control (controlToHold)
{
}

void HeldRepaints::paint (juce::Graphics& g)
{
    // Whatever asked for this paint (a held repaint's flush or the panel's own), the control is
    // now drawn as it is.
    held = false;
    control.paintEntireComponent (g, false);
}

bool HeldRepaints::passes() const
{
    return flushing || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || control.isMouseOver();
}

bool HeldRepaints::invalidateAll()
{
    if (passes())
        return true;
    held = true;
    return false;
}

bool HeldRepaints::invalidate (const juce::Rectangle<int>&)
{
    return invalidateAll();
}

void HeldRepaints::flush()
{
    if (! held)
        return;

    held = false;
    const juce::ScopedValueSetter<bool> letThrough (flushing, true);
    control.repaint();
}
