#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The process-wide question "are help texts switched on?": empty until an editor installs an
// answer, and kept after that editor is gone. Callers treat an empty hook as on. Message thread.
std::function<bool()>& tooltipOnHook();

// Whether a short message whose deadline is messageUntil (a juce::Time::getMillisecondCounter
// value in ms; 0 = no message) is still due to show at the counter value now. The editor passes
// its messageUntil. Message thread.
bool isFlashing (juce::uint32 messageUntil, juce::uint32 now = juce::Time::getMillisecondCounter());
