#pragma once

#include <juce_core/juce_core.h>

#include <map>

#include "presets/PresetData.h"
#include "presets/VelkStrings.h"

class PluginProcessor;

// The two A/B snapshots the editor switches between and copies. Never saved with the state.
// Message thread only, no lock: a restore off the message thread seeds through the slot seeder.
class ABSlotStore
{
public:
    explicit ABSlotStore (PluginProcessor& ownerToUse) : owner (ownerToUse) {}

    // Seeds both slots from the current parameters under one name.
    void captureSlot (const juce::String& name);

    // 0 refused, 1 switched to an empty slot (now a copy of the one left), 2 applied a snapshot.
    int switchSlot (int target);

    // The other slot becomes the current settings, with this slot's name and reference.
    void copySlotToOther();

    PluginProcessor& owner;
    PresetData slots[2];
    bool hasState[2] { false, false };
    int current = 0;
    juce::String names[2] { VelkStrings::initName, VelkStrings::initName };
    std::map<juce::String, float> referenceMaps[2];

private:
    std::map<juce::String, float> currentReference() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSlotStore)
};
