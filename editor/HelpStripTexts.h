#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

// The texts of the control panel's help strip that depend on a control's current choice, and
// the strip's two-line wrap. Message thread.

// The M.93 filter cut-offs in Hz, by Multiply index: d6..d9 of the engine's coefficient record.
juce::Array<double> m93Cutoffs (const PluginProcessor& processor);

// The text for a choice control's current index (by parameter identifier); empty for another
// identifier or an index outside its table. m93Cutoffs gives the MULTIPLY filter texts (Hz).
juce::String choiceHelpText (const juce::String& controlId, int index, const juce::Array<double>& m93Cutoffs);

// Greedy two-line wrap at single spaces: line 1 always takes the first word and then what fits
// in maxWidth (pixels, measured in font); line 2 starts with the first word that did not fit
// and ends in "..." when the rest does not fit either.
void splitHelpText (const juce::Font& font, const juce::String& text, float maxWidth,
                    juce::String& line1, juce::String& line2);
