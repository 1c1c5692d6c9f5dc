#include "engine/PluginProcessor.h"

#include "engine/Parameters.h"

// State save and restore, the loaded-preset record, and preset apply and capture.

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    auto state = valueTreeState.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);
    if (sizeInBytes < 1 || sizeInBytes > 65536)
        return;
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->getTagName().equalsIgnoreCase (VelkStrings::treeType))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
    ++stateChangeCount;
}

void PluginProcessor::setLoadedPresetInfo (const juce::File& file, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    loadedPreset.path = file;
    loadedPreset.modTime = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    loadedPreset.name = name;
    loadedPreset.missingPath = juce::File();
    loadedPreset.missingName.clear();
}

juce::String PluginProcessor::getLoadedPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return loadedPreset.name;
}

juce::File PluginProcessor::getLoadedPresetPath() const
{
    const juce::ScopedLock lock (stateLock);
    return loadedPreset.path;
}

void PluginProcessor::clearLoadedPresetInfo()
{
    const juce::ScopedLock lock (stateLock);
    loadedPreset.path = juce::File();
    loadedPreset.modTime = 0;
    loadedPreset.missingPath = juce::File();
    loadedPreset.missingName.clear();
}

void PluginProcessor::writeStartupDefaultIfMissing()
{
    // The preset file store is not built yet.
}

void PluginProcessor::loadStartupDefaultOnce()
{
    if (startupDefaultLoaded)
        return;
    startupDefaultLoaded = true;
}

void PluginProcessor::applyPreset (const PresetData& preset, const juce::String& seedName)
{
    auto copy = preset;
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getParameterID() == ParamIDs::bypass)
            continue;
        if (copy.params.count (ranged->getParameterID()) == 0)
        {
            const auto& range = ranged->getNormalisableRange();
            const float normalised = juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue());
            copy.params[ranged->getParameterID()] = range.snapToLegalValue (range.convertFrom0to1 (normalised));
        }
    }

    applyParameterValues (copy);
    abSlots.captureSlot (seedName);
}

void PluginProcessor::applyParameterValues (const PresetData& preset)
{
    for (const auto& [id, value] : preset.params)
    {
        auto* parameter = valueTreeState.getParameter (id);
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        if (parameter->convertFrom0to1 (parameter->getValue()) == value)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        parameter->endChangeGesture();
    }
}

PresetData PluginProcessor::captureCurrentPreset (const juce::String& name, const juce::String& description) const
{
    PresetData preset;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            preset.params[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    preset.name = name;
    preset.description = description;
    return preset;
}

PresetData PluginProcessor::captureWithoutBypass() const
{
    auto preset = captureCurrentPreset ({}, {});
    preset.params.erase (ParamIDs::bypass);
    return preset;
}
