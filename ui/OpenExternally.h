#pragma once

#include <juce_core/juce_core.h>

// Hands a web address, a document or a folder to the desktop's opener (xdg-open), with the
// target as one argument and no shell in between. Message thread.

// The argument vector that opens target: the opener's name, then target unchanged.
juce::StringArray openCommandFor (const juce::String& target);

// Starts the opener for target without waiting for it; false when target is empty or the
// opener could not be started.
bool openWithSystem (const juce::String& target);
