#pragma once

#include <juce_core/juce_core.h>

// Text functions applied to preset names and descriptions. Stateless; any thread.

// Drops control and bidirectional-format characters, trims, and caps the text at 1,024 bytes of
// UTF-8 without splitting a character.
juce::String sanitiseText (const juce::String& text);

// The name without its trailing role endings (" — MID", " — SIDE", " — L", " — R").
juce::String withRoleSuffix (const juce::String& name);

// The description without its leading mode notes ("Saved in MID mode." and the like).
juce::String withModeNote (const juce::String& description);
