#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/HoldUnit.h"
#include "engine/ModelState.h"
#include "engine/TransportSnapshot.h"
#include "engine/VktcBlock.h"

// The signal processor owned by PluginProcessor: input gain, HOLD, one of four converter models
// (crossfaded over 20 ms on a change), a dry path delayed by the measured latency, mix, output
// gain and bypass. Double precision, in place. Parameters arrive as denormalised values in an
// atomic block written from any thread; scope, peaks and latency are published lock-free.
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

        // The field a parameter ID drives; nullptr for any other ID. Any thread, lock-free.
        std::atomic<float>* fieldFor (const juce::String& parameterID);
    };

    static constexpr int numLatencyEntries = 17;
    static constexpr int scopeRingSize = 8192;
    static constexpr int scopeMaxRead = 4096;

    // Installs the chosen coefficient record, so that the help texts and the first preparation
    // find it.
    DspEngine();

    // Under the framework's callback lock: sizes every buffer, designs the units' filters,
    // measures the latency table and snaps to the parameters.
    void prepareEngine (const juce::dsp::ProcessSpec& setup);
    void snapToParameters();
    void resetEngine();
    void releaseEngine();

    // Set-up code, never while processing: keeps the record for the next preparation when
    // isUsableCoefficientRecord accepts it (returns true); else refuses it (returns false) and
    // the previous record stays. Without a usable record the converter stage passes its input.
    bool installCoefficients (const VktcBlock& record);
    const VktcBlock& coefficientRecord() const { return masterRecord; }
    // The M.93 anti-alias cut-off (Hz) of a Multiply index (clamped), from the installed record.
    double m93CutoffHz (int multiply) const { return masterRecord.m93CutoffHz (juce::jlimit (0, ConverterModel::numM93Chains - 1, multiply)); }
    bool hasUsableCoefficients() const { return coefficientsUsable; }

    // Any thread: one atomic exchange into the parameter block; unknown IDs change nothing.
    void setEngineParameter (const juce::String& parameterID, float value);

    // Any thread: latency in samples of the parameter block's settings (HOLD included), and of
    // one model configuration (HOLD excluded); lock-free reads of the measured table.
    int currentLatency() const;
    int latencyFor (int model, int option2, int option3) const;

    // Audio thread. processInChunks runs the host buffer in chunks of at most the prepared block
    // size. Host channels beyond the prepared count are left untouched.
    void setTransport (const TransportSnapshot& snapshot, int samplePosition);
    void processInChunks (juce::AudioBuffer<double>& buffer);

    // Audio thread: the HOLD timing of a chunk that starts at samplePosition in the host block.
    HoldTiming makeHoldTiming (int samplePosition) const;

    // Message thread: published scope samples (at most 4096, the input trace lagging by the
    // published latency) and HOLD history, lock-free.
    void readScopeRings (float* in, float* out, int count) const;
    float holdHistoryAt (int i) const;
    int holdHistoryCount() const;

    ParameterBlock parameterBlock;

private:
    friend struct DspEngineProbe; // tests read the crossfade and scope bookkeeping

    void processChunk (juce::AudioBuffer<double>& chunk, int samplePosition);
    void writeDryPath (const juce::AudioBuffer<double>& chunk, int channels, int n);
    void startCrossfade (int channels);
    void applyInputGain (juce::AudioBuffer<double>& chunk, int channels, int n);
    void writeScope (std::array<float, scopeRingSize>& ring, const juce::AudioBuffer<double>& source,
                     std::uint32_t position, int n);
    void runHeardUnit (juce::AudioBuffer<double>& chunk, int channels, int n);
    void mixToOutput (juce::AudioBuffer<double>& chunk, int channels, int n);
    void setSmootherTargets();
    void setUnitDynamics();
    // The converter settings the parameter block asks for: the model, its options (0 where the
    // model has none) and whether HOLD is on.
    struct ModelSettings
    {
        int model = -1, option1 = -1, option2 = -1, option3 = -1;
        bool hold = false;
    };
    ModelSettings requestedModelSettings() const;
    void applyModelSettings (ModelState& unit);
    bool modelSettingsChanged() const;
    void primeIncomingUnit (int channels);
    void settle();
    void buildLatencyTable();
    int configuredLatency() const;

    ModelState& activeUnit() { return units[activeIndex]; }
    ModelState& incomingUnit() { return units[1 - activeIndex]; }

    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;

    juce::AudioBuffer<double> crossfadeBuffer, primeBuffer, holdBuffer;

    // Per-sample values of the smoothers and the crossfade for one chunk.
    enum { rampInputGain, rampWet, rampOutputGain, rampBypass, rampCrossfade, numRamps };
    juce::AudioBuffer<double> rampBuffer;

    HoldUnit holdUnit;

    bool holdActive = false;
    bool holdIncoming = false;
    std::atomic<int> holdDelay { 512 };
    bool holdRequested = false;

    TransportSnapshot transport;
    int hostSamplePosition = 0;
    int chunkPosition = 0;
    int preparedBlockSize = 0;

    juce::AudioBuffer<double> dryDelay;
    int dryMask = 0;
    int dryWritePosition = 0;

    // Rebuilt whole in a local table by each preparation, then stored entry by entry, so that a
    // message-thread reader never sees a half-sized table.
    std::array<std::atomic<int>, numLatencyEntries> latencyTable {};
    int currentDelay = 0;
    int incomingDelay = 0;

    std::array<float, scopeRingSize> scopeInRing {};
    std::array<float, scopeRingSize> scopeOutRing {};
    std::atomic<std::uint32_t> scopeWritePosition { 0 }; // wraps; used & (scopeRingSize - 1)
    std::atomic<int> publishedLatency { 0 };

    juce::SmoothedValue<double> wetSmoother, outputGainSmoother, inputGainSmoother, bypassSmoother;

    // dbToGain of a gain parameter (dB), worked out again only when the value changes.
    struct GainOfDb
    {
        double operator() (float dB);
        float lastDb = std::numeric_limits<float>::quiet_NaN();
        double lastGain = 1.0;
    };
    GainOfDb outputGainOf, inputGainOf;

    // The envelope settings both units were last given; valid until a unit is configured again.
    std::array<float, 3> unitDynamics {};
    bool unitDynamicsCurrent = false;

    ModelState units[2];
    VktcBlock masterRecord;
    bool coefficientsUsable = false;
    bool prepared = false;   // buffers, HOLD unit and latency table sized
    bool unitsReady = false; // both units prepared from a usable record

    int activeIndex = 0;
    bool crossfading = false;
    double crossfadePosition = 0.0;
    double crossfadeIncrement = 0.01;

    int configuredModel = -1;
    int configuredOption1 = -1;
    int configuredOption2 = -1;
    int configuredOption3 = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspEngine)
};
