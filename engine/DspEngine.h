#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "engine/TransportSnapshot.h"

// The signal processor owned by PluginProcessor: double precision, in place.
// Parameters arrive as denormalised values in an atomic block written from any thread.
// (Pass-through stage: the converter engine replaces processEngineBlock.)
class DspEngine
{
public:
    // One atomic float per parameter plus the published peaks. The initial values are the
    // parameters' defaults.
    struct ParameterBlock
    {
        std::atomic<float> bypass { 0.0f };
        std::atomic<float> mix { 0.0f };
        std::atomic<float> output { 0.0f };
        std::atomic<float> input { 0.0f };
        std::atomic<float> envelopeAmount { 100.0f };
        std::atomic<float> envelopeAttackMs { 10.0f };
        std::atomic<float> envelopeReleaseMs { 50.0f };
        std::atomic<float> hold { 0.0f };
        std::atomic<float> holdRate { 8.0f };
        std::atomic<float> division { 6.0f };
        std::atomic<float> holdSegment { 50.0f };
        std::atomic<float> inputPeak { 0.0f };
        std::atomic<float> outputPeak { 0.0f };
        std::atomic<float> model { 0.0f };
        std::atomic<float> bits { 2.0f };
        std::atomic<float> rate { 0.0f };
        std::atomic<float> multiply { 0.0f };
        std::atomic<float> zxChannels { 0.0f };
    };

    DspEngine() = default;

    void prepareEngine (const juce::dsp::ProcessSpec& spec);
    void snapToParameters();
    void resetEngine();
    void releaseEngine();

    // Any thread: one atomic exchange into the parameter block; unknown IDs change nothing.
    void setEngineParameter (const juce::String& parameterID, float value);

    // Message thread: latency of the current settings in samples.
    int currentLatency() const;

    // Audio thread.
    void setTransport (const TransportSnapshot& snapshot, int samplePosition);
    void processInChunks (juce::AudioBuffer<double>& buffer);
    void processEngineBlock (juce::AudioBuffer<double>& chunk, int samplePosition);

    // Message thread: published scope samples and HOLD history, lock-free.
    void readScopeRings (float* in, float* out, int count) const;
    float holdHistoryAt (int i) const;
    int holdHistoryCount() const;

    ParameterBlock parameterBlock;

private:
    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;

    TransportSnapshot transport;
    int hostSamplePosition = 0;
    int chunkPosition = 0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspEngine)
};
