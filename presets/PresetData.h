#pragma once

#include <juce_core/juce_core.h>

#include <map>

// One preset in memory: a name, a description, tags and plain (not normalised) parameter
// values keyed by parameter ID in code-point order. A value type; any thread.
struct PresetData
{
    juce::String name;
    juce::String description;
    juce::StringArray tags;
    int format = 1;
    std::map<juce::String, float> params;
};
