/*
 * Keeps two parameter snapshots for comparison, each with a name and reference values. Edits
 * change the live parameters and not the stored snapshot, so switchSlot() captures them before it
 * leaves a slot.
 */
#include "engine/ABSlotStore.h"

#include "engine/PluginProcessor.h"

std::map<juce::String, float> ABSlotStore::currentReference() const
{
    std::map<juce::String, float> reference;
    for (auto* parameter : owner.getParameters())
        if (auto* withID = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            reference[withID->getParameterID()] = withID->convertFrom0to1 (withID->getValue());
    return reference;
}

void ABSlotStore::captureSlot (const juce::String& name)
{
    const auto snapshot = owner.captureWithoutBypass();
    const auto reference = currentReference();

    for (int i = 0; i < 2; ++i)
    {
        slots[i] = snapshot;
        hasState[i] = true;
        names[i] = name;
        referenceMaps[i] = reference;
    }
}

int ABSlotStore::switchSlot (int target)
{
    if (target == current || (target != 0 && target != 1))
        return 0;

    // Must come before the target is applied, which overwrites the live parameters. From slot 0, a
    // first switch to an empty slot 1 returns 1, and switching back returns 2.
    slots[current] = owner.captureWithoutBypass();
    hasState[current] = true;

    int result;
    if (hasState[target])
    {
        owner.applyParameterValues (slots[target]);
        result = 2;
    }
    else
    {
        slots[target] = slots[current];
        hasState[target] = true;
        names[target] = names[current];
        referenceMaps[target] = referenceMaps[current];
        result = 1;
    }

    current = target;
    return result;
}

void ABSlotStore::copySlotToOther()
{
    const int other = 1 - current;
    // Captured live, so edits made since the last switch are included.
    slots[other] = owner.captureWithoutBypass();
    hasState[other] = true;
    names[other] = names[current];
    referenceMaps[other] = referenceMaps[current];
}
