#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The help text of a choice control for its current index, by parameter identifier; the
// M.93 filter cut-offs (Hz, by Multiply index) are quoted by the MULTIPLY texts. Empty for
// any other identifier or an index outside its table. Message thread.
juce::String choiceHelpText (const juce::String& controlId, int index, const juce::Array<double>& m93Cutoffs);

// Greedy two-line wrap of a help text at single spaces: line 1 takes the first word and every
// next word that keeps it within maxWidth pixels in this font; line 2 takes the rest while it
// fits and ends in "..." when words had to be dropped. Message thread.
void splitHelpText (const juce::Font& font, const juce::String& text, float maxWidth,
                    juce::String& line1, juce::String& line2);
