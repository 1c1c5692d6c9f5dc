#include "engine/PluginProcessor.h"

#include <cmath>
#include <vector>

#include "engine/Parameters.h"
#include "presets/BankPaths.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/SafeFile.h"
#include "presets/XmlNesting.h"

// State save and restore, the loaded-preset record, the start-up Default, and preset apply and
// capture. Everything here but the two state calls runs on the message thread.

namespace
{
    const juce::Identifier versionKey { "zv_velk_version" };
    const juce::Identifier loadedNameKey { "velk_loadedname" };
    const juce::Identifier loadedPathKey { "velk_loadedpath" };
    const juce::Identifier loadedTimeKey { "velk_loadedmtime" };
    const juce::Identifier formatKey { "velkfmt" };
    const juce::Identifier windowWidthKey { VelkStrings::windowWidthKey };
    const juce::String abSlotsTag { "ABSlots" };

    constexpr int stateVersion = 14;
    constexpr int maxStateBytes = 65536;
    constexpr int maxStateNesting = 64;

    void removeABSlots (juce::XmlElement& xml)
    {
        for (auto* child = xml.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->getTagName().equalsIgnoreCase (abSlotsTag))
                xml.removeChildElement (child, true);
            child = next;
        }
    }

    // The framework's XML and value-tree code searches attributes one by one, so an element
    // with thousands of them costs seconds; no state of ours has more than a handful.
    constexpr int maxAttributesPerElement = 64;

    // An element may repeat an attribute. The restore reads the first copy, but the saved XML
    // would write the last one, so a restored state would not save what it restored. Keeps only
    // the first copy of each attribute, on every element; false (nothing kept) when an element
    // has more attributes than any state of ours.
    bool keepFirstAttributes (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> pending { &root };
        while (! pending.empty())
        {
            auto* element = pending.back();
            pending.pop_back();

            const int count = element->getNumAttributes();
            if (count > maxAttributesPerElement)
                return false;

            juce::StringArray names, values;
            for (int i = 0; i < count; ++i)
            {
                if (names.contains (element->getAttributeName (i)))
                    continue;
                names.add (element->getAttributeName (i));
                values.add (element->getAttributeValue (i));
            }

            if (names.size() < count)
            {
                element->removeAllAttributes();
                for (int i = 0; i < names.size(); ++i)
                    element->setAttribute (names[i], values[i]);
            }

            for (auto* child : element->getChildIterator())
                pending.push_back (child);
        }
        return true;
    }

    bool parsesToNonFinite (const juce::String& text)
    {
        const double v = leadingDoubleValue (text.trim());
        return ! std::isfinite (v) || ! std::isfinite ((float) v);
    }

    // The framework binds a parameter to any child carrying its "id", whatever the element's
    // name: every such child loses a non-finite value, and a parameter without any child gets an
    // empty one, so that it takes its default instead of keeping its current value.
    void prepareRestoredParameters (juce::XmlElement& xml, const juce::StringArray& parameterIDs)
    {
        juce::StringArray present;
        for (auto* child : xml.getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            if (! parameterIDs.contains (id))
                continue;
            present.addIfNotAlreadyThere (id);
            if (! child->hasAttribute ("value"))
                continue;
            const auto value = child->getStringAttribute ("value");
            if (parsesToNonFinite (value))
                child->removeAttribute ("value");
            else if (const auto safe = withSaturatedExponents (value); safe != value)
                child->setAttribute ("value", safe); // the framework reads the value text itself
        }

        for (const auto& id : parameterIDs)
            if (! present.contains (id))
                xml.createNewChildElement (VelkStrings::paramTag)->setAttribute ("id", id);
    }

    // The framework binds each parameter to the last child carrying its "id". Keeps that child
    // as its one "PARAM" element and drops the others, and every "PARAM" that names no parameter.
    void keepBoundParameterChildren (juce::XmlElement& xml, const juce::StringArray& parameterIDs)
    {
        std::vector<juce::XmlElement*> children;
        for (auto* child : xml.getChildIterator())
            children.push_back (child);

        juce::StringArray bound;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            auto* child = *it;
            const auto id = child->getStringAttribute ("id");
            if (parameterIDs.contains (id) && ! bound.contains (id))
            {
                bound.add (id);
                child->setTagName (VelkStrings::paramTag);
            }
            else if (parameterIDs.contains (id) || child->getTagName().equalsIgnoreCase (VelkStrings::paramTag))
            {
                xml.removeChildElement (child, true);
            }
        }
    }
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    auto state = valueTreeState.copyState();
    state.setProperty (versionKey, stateVersion, nullptr);
    state.setProperty (loadedNameKey, loadedPreset.name, nullptr);
    state.setProperty (loadedPathKey, favouriteKey (loadedPreset.path), nullptr);
    state.setProperty (loadedTimeKey, juce::String (loadedPreset.modTime), nullptr);
    state.setProperty (formatKey, 1, nullptr);

    if (auto xml = state.createXml())
    {
        removeABSlots (*xml);
        copyXmlToBinary (*xml, destData);
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    std::unique_ptr<juce::XmlElement> xml;
    if (data != nullptr && sizeInBytes >= 1 && sizeInBytes <= maxStateBytes
        && xmlNestingDepth (data, (size_t) sizeInBytes) <= maxStateNesting)
    {
        xml = getXmlFromBinary (data, sizeInBytes);
        if (xml != nullptr && (! xml->getTagName().equalsIgnoreCase (VelkStrings::treeType) || ! keepFirstAttributes (*xml)))
            xml.reset();
    }

    const bool accepted = xml != nullptr;
    if (accepted)
    {
        xml->setTagName (VelkStrings::treeType);
        removeABSlots (*xml);
        prepareRestoredParameters (*xml, parameterIDs);
        if (xml->hasAttribute (windowWidthKey)) // the editor reads it as a number
            xml->setAttribute (windowWidthKey, withSaturatedExponents (xml->getStringAttribute (windowWidthKey)));
        keepBoundParameterChildren (*xml, parameterIDs);
        valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));

        // The framework leaves a child's value as it found it when the parameter did not move (a
        // missing value, one out of range or between steps): the tree is installed once more with
        // each parameter's value as it now stands, which moves no parameter, so that the next
        // saved state records exactly what was restored.
        auto settled = juce::ValueTree::fromXml (*xml);
        for (auto child : settled)
            if (auto* parameter = valueTreeState.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        valueTreeState.replaceState (settled);

        // The loaded preset comes from the keys of the state just installed. A refused block
        // leaves the record alone: the parameters did not change, so the keys of an older
        // restore would name the wrong file.
        const auto tree = valueTreeState.state;
        loadedPreset.name = sanitiseText (tree.getProperty (loadedNameKey).toString());
        clearLoadedPresetInfo();

        const auto key = tree.getProperty (loadedPathKey).toString();
        const auto file = keyToFile (key);

        // Only a preset file can become the loaded preset: a saved-over "loaded preset" must
        // never be some other file of the bank folder.
        if (file != juce::File() && file.getFileExtension() == VelkStrings::presetExtension)
        {
            if (file.existsAsFile())
            {
                loadedPreset.path = file;
                loadedPreset.modTime = tree.getProperty (loadedTimeKey).toString().trim().getLargeIntValue();
            }
            else
            {
                loadedPreset.missingPath = file;
                loadedPreset.missingName = loadedPreset.name;
            }
        }
    }

    const auto seed = loadedPreset.name.isNotEmpty() ? loadedPreset.name : juce::String (VelkStrings::initName);
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        abSlots.captureSlot (seed);
    }
    else
    {
        pendingSeedName = seed;
        slotSeeder.triggerAsyncUpdate();
    }

    ++stateChangeCount;
}

//==============================================================================
void PluginProcessor::setLoadedPresetInfo (const juce::File& file, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    loadedPreset.path = file;
    loadedPreset.modTime = fileTimeMs (file);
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

//==============================================================================
void PluginProcessor::writeStartupDefaultIfMissing()
{
    const auto file = defaultPresetFile();
    if (file != juce::File() && file.existsAsFile())
        return;

    auto preset = captureCurrentPreset ("Default", "Loaded on every new instance of " + VelkStrings::productName
                                                       + ". An update replaces this preset.");
    for (auto& [id, value] : preset.params)
    {
        if (auto* parameter = valueTreeState.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            const float normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
            value = range.snapToLegalValue (range.convertFrom0to1 (normalised));
        }
    }

    if (! writePresetFile (file, preset, this))
    {
        auto reason = checkSaveTarget (file);
        if (reason.isEmpty())
            reason = "the preset bank could not be written to. Check the folder exists and that you can write to it.";
        const juce::ScopedLock lock (stateLock);
        pendingMessage = "The startup Default could not be written: " + reason;
    }
}

void PluginProcessor::loadStartupDefaultOnce()
{
    if (startupDefaultLoaded)
        return;
    startupDefaultLoaded = true;

    PresetData preset;
    if (! readPresetFile (defaultPresetFile(), preset) || preset.params.empty())
        return;

    if (auto* bypass = valueTreeState.getParameter (ParamIDs::bypass))
        preset.params[ParamIDs::bypass] = bypass->convertFrom0to1 (bypass->getValue());

    applyPreset (preset, "Default");

    const juce::ScopedLock lock (stateLock);
    loadedPreset.name = "Default";
}

//==============================================================================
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
        if (parameter->convertFrom0to1 (parameter->getValue()) == value)
            continue;

        const auto& range = parameter->getNormalisableRange();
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
    preset.name = withRoleSuffix (name);
    preset.description = withModeNote (description);
    return preset;
}

PresetData PluginProcessor::captureWithoutBypass() const
{
    auto preset = captureCurrentPreset ({}, {});
    preset.params.erase (ParamIDs::bypass);
    return preset;
}
