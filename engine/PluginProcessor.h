#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "engine/ABSlotStore.h"
#include "engine/DspEngine.h"
#include "engine/LoadedPresetInfo.h"
#include "engine/TransportSnapshot.h"
#include "presets/PresetData.h"

// Process-wide 0/1 switch for the help texts; read once per module from the global settings
// file by the first processor, toggled by the editor. Any thread, lock-free.
extern std::atomic<int> tooltipsOn;

// The object the host talks to: one per insert. Owns the parameters, the engine, the
// loaded-preset record and the A/B slots. processBlock runs on the audio thread and takes no
// lock of ours; everything else is message thread unless stated.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    // Loaded-preset record; each takes stateLock.
    void setLoadedPresetInfo (const juce::File& file, const juce::String& name);
    juce::String getLoadedPresetName() const;
    juce::File getLoadedPresetPath() const;
    void clearLoadedPresetInfo();

    // Start-up Default: the first call per instance loads the "Default" preset.
    void loadStartupDefaultOnce();

    // Preset apply and capture (message thread).
    void applyPreset (const PresetData& preset, const juce::String& seedName);
    void applyParameterValues (const PresetData& preset);
    PresetData captureCurrentPreset (const juce::String& name, const juce::String& description) const;
    PresetData captureWithoutBypass() const;

    // Control-panel accessors: lock-free reads of the engine (message thread).
    juce::AudioProcessorValueTreeState& getValueTreeState() { return valueTreeState; }
    float takeInputPeak();
    float takeOutputPeak();
    void copyScopeSamples (float* in, float* out, int count) const;
    float holdHistoryAt (int i) const;
    int holdHistoryCount() const;
    int getHoldMode() const;
    int getModelIndex() const;
    bool hasMultiChannelInput() const;
    double m93CutoffHz (int multiply) const { return engine.m93CutoffHz (multiply); } // Hz, help texts

    // Audio thread: the block driver shared by both precisions.
    virtual void renderBlock (juce::AudioBuffer<double>& buffer, int samplePosition);

    // A restore made off the message thread has handed its slot seeding to the message thread
    // and it has not run yet (message thread).
    bool isSlotSeedingPending() const { return slotSeeder.isUpdatePending(); }

    const juce::StringArray& getParameterIDs() const { return parameterIDs; }
    const TransportSnapshot& getTransport() const { return transport; }

    float panelHeight = 500.0f;
    juce::CriticalSection stateLock;
    LoadedPresetInfo loadedPreset;
    std::atomic<int> stateChangeCount { 0 };
    juce::String pendingMessage;

private:
    // Seeds the A/B slots on the message thread for a restore made on another thread.
    class SlotSeeder : public juce::AsyncUpdater
    {
    public:
        explicit SlotSeeder (PluginProcessor& ownerToUse) : owner (ownerToUse) {}
        void handleAsyncUpdate() override;

    private:
        PluginProcessor& owner;
    };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    std::atomic<float>& addParameterID (const juce::String& id);
    void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                           const juce::String& id, const juce::String& name,
                           std::function<juce::String (bool, int)> valueToText,
                           std::function<bool (const juce::String&)> textToValue);
    void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                             const juce::String& id, const juce::String& name,
                             const juce::StringArray& choices,
                             std::function<juce::String (int, int)> indexToText);
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& id, const juce::String& name,
                            float start, float end, float interval, float skew,
                            std::function<juce::String (float, int)> valueToText,
                            std::function<float (const juce::String&)> textToValue);

    void writeStartupDefaultIfMissing();
    void reportLatency();
    void captureTransport();
    static void initialiseTooltipSwitchOnce();

public:
    juce::StringArray parameterIDs;

private:
    friend struct PluginProcessorProbe; // tests reach the engine's parameter block and history
    DspEngine engine;
    TransportSnapshot transport;

public:
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    juce::AudioProcessorParameter* const bypassParameter; // found once: hosts ask for it per block
    bool startupDefaultLoaded = false;

public:
    ABSlotStore abSlots;

private:
    juce::String pendingSeedName;
    SlotSeeder slotSeeder;
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    juce::AudioBuffer<double> scratchBuffer;
    int scratchBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

// The plug-in window for a processor; defined with the editor, so the engine needs no editor
// header. Message thread.
juce::AudioProcessorEditor* createPluginEditor (PluginProcessor&);

// A text-to-value function that never yields a non-finite value: the parsed value when finite,
// else the parameter's current value when that is finite, else 0.
std::function<float (const juce::String&)> finiteOnly (std::function<float (const juce::String&)> parse,
                                                       std::atomic<float>& current);
