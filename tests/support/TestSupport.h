#pragma once

#include <juce_core/juce_core.h>

// The private folder that stands in for the user's HOME in this test process.
juce::File testHomeFolder();

// Delivers the messages waiting for the message thread (async updates, async calls, timers
// that fired), for about this long. Call from the test's main thread.
void pumpMessageQueue (int milliseconds = 0);
