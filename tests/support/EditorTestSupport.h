#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"

// Small helpers shared by the editor tests.
namespace editortest
{
    // Sets a parameter to a plain value through the host path (notifying the listeners).
    inline void setPlain (PluginProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    inline float plainOf (PluginProcessor& processor, const juce::String& id)
    {
        return processor.valueTreeState.getRawParameterValue (id)->load();
    }

    using ::countPixelsLike;
    using ::mouseAt;

    // Counts the processor's host notifications that report a change of its non-parameter state.
    struct HostNotifications : juce::AudioProcessorListener
    {
        explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostNotifications() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++stateChanges;
        }

        juce::AudioProcessor& processor;
        int stateChanges = 0;
    };

    // A state block of a processor whose tree carries the given width (0 = none) and loaded name.
    inline juce::MemoryBlock stateWith (double width, const juce::String& loadedName = {})
    {
        PluginProcessor source;
        if (width > 0.0)
            source.valueTreeState.state.setProperty ("zv_velk_wwidth", width, nullptr);
        else
            source.valueTreeState.state.removeProperty ("zv_velk_wwidth", nullptr);
        {
            const juce::ScopedLock lock (source.stateLock);
            source.loadedPreset.name = loadedName;
        }
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }
}
