#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/HoldFft.h"

// The timing HOLD needs for one block: Free rate or Sync grid, and the host's transport.
// Filled by the engine for each chunk (audio thread). rateHz in Hz, quarterNotes the Sync
// division length, segment a fraction of the period, ppqPosition in quarter notes.
struct HoldTiming
{
    bool sync = false;
    double rateHz = 8.0;
    double quarterNotes = 0.25;
    double segment = 0.5;
    bool tempoKnown = false;
    double bpm = 120.0;
    bool positionKnown = false;
    double ppqPosition = 0.0;
    bool playing = false;
};

// HOLD window size N in samples for a sample rate: 2^round (log2 (max (0.0427 fs, 64))).
// Any thread.
int holdWindowSize (double sampleRate);

// HOLD hop, crossfade length and delay of the live signal in samples: N/4. Any thread.
int holdLatencySamples (double sampleRate);

// Periodic spectral freeze: at each trigger the signal plays live for the segment, then fades
// over H = N/4 samples into a phase-vocoder resynthesis of the spectrum taken at that moment.
// The live path is delayed by H samples. Driven by the free functions below on the audio
// thread; historyAt and historyCount may be read from any thread.
class HoldUnit
{
public:
    HoldUnit();

    // Transient positions recorded in Sync mode, in periods (entry i mod 64; i >= 0).
    float historyAt (int i) const;
    // Entries written since the last reset.
    int historyCount() const;

    static constexpr int queueSize = 64;
    static constexpr int historySize = 64;
    static constexpr int outputRingSize = 1024;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int windowSize = 2048;
    int hop = 512;
    int fadeLength = 512;
    int inputMask = 4 * 2048 - 1;
    int outputMask = outputRingSize - 1;

    juce::Array<double> window;      // periodic Hann, N values
    HoldFftTables fft;               // cos/sin tables and bit reversal for N
    juce::Array<double> fadeTable;   // sin^2 (i (pi/2) / H), i < H
    juce::Array<double> workReA, workImA, workReB, workImB; // two frames, N each

    juce::AudioBuffer<double> inputRing;   // channels x 4N: the live input
    juce::AudioBuffer<double> outputRing;  // channels x 1024: HOLD's output history
    juce::AudioBuffer<double> magnitude;   // (2 x channels) x (N/2 + 1), per slot and channel
    juce::AudioBuffer<double> frequency;   // true bin frequency, radians per sample (not read by the resynthesis)
    juce::AudioBuffer<double> phasorRe;    // running synthesis phase as a unit phasor
    juce::AudioBuffer<double> phasorIm;
    juce::AudioBuffer<double> rotationRe;  // the phasor's turn per hop: exp (j H frequency)
    juce::AudioBuffer<double> rotationIm;
    juce::AudioBuffer<double> accumulator; // (2 x channels) x 4N overlap-add rings

    int64_t counter = 0;   // input samples taken since the last reset
    int outputIndex = 0;

    juce::Array<double> grabTimes;     // queued grab times (counter units)
    juce::Array<int64_t> grabLengths;  // queued grab lengths (samples)
    int queueHead = 0;
    int queueCount = 0;

    bool slotActive[2] = { false, false };
    bool slotAnalysed[2] = { false, false };
    int64_t grabStart[2] = { 0, 0 };
    int64_t grabLength[2] = { 0, 0 };
    int64_t synthTime[2] = { 0, 0 };
    int hopCount[2] = { 0, 0 };
    int currentSlot = -1;
    int previousSlot = -1;

    double beatPosition = 0.0;  // Sync: quarter notes
    double bpm = 120.0;         // last known tempo
    double freeCountdown = 0.0; // Free: samples until the next trigger
    double gridIndex = -1.0e18; // Sync: last grid cell

    double fastEnvelope = 0.0;
    double slowEnvelope = 0.0;
    double fastDecay = 0.0;
    double slowCoeff = 0.0;
    int64_t lastOnset = -1000000;
    double lastTrigger = -1.0;
    double periodMemory = 0.0;

    std::array<std::atomic<float>, historySize> history;
    std::atomic<int> historyCountValue { 0 };

    double lastScheduled = -1.0e18;

    // False while primeHold runs: its analyses leave out the stored frequency.
    bool storeFrequencies = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldUnit)
};

// Sizes every table, ring and spectrum for the rate and channel count, then resets.
// Set-up thread (inside prepareToPlay); allocates only when a size changed.
void prepareHold (HoldUnit& unit, double sampleRate, int numChannels);

// Frees every table and ring. Set-up thread.
void releaseHold (HoldUnit& unit);

// Clears the rings, spectra, queue and slots and restarts the clocks; keeps the tempo and the
// history entries. Audio or set-up thread; no allocation.
void resetHold (HoldUnit& unit);

// resetHold, then processHoldBlock over numSamples, with the same output and the same state
// from then on; leaves out the clears of what the run and what follows never read, and the
// stored frequency of the run's analyses (which only the tests read). audio thread
void primeHold (HoldUnit& unit, juce::AudioBuffer<double>& buffer, int numSamples, const HoldTiming& timing);

// Runs HOLD over numSamples of channels 0 .. min (numChannels, buffer channels) - 1 in place.
// audio thread
void processHoldBlock (HoldUnit& unit, juce::AudioBuffer<double>& buffer, int numSamples,
                       const HoldTiming& timing);

// The newest min (count, 1024) output samples of each channel, oldest first, into dest
// from sample 0. audio thread
void readHoldOutput (const HoldUnit& unit, juce::AudioBuffer<double>& dest, int count);

// The grab analysis's per-bin work and the synthesis's per-bin phasor turn run in the AVX
// encoding where the processor has it (same output bit for bit); false keeps them to the
// baseline build, for the tests that compare the two. Any thread.
void allowAvxAnalysis (bool allowed);

// Internal steps of processHoldBlock, declared for the tests. All audio thread.
void scheduleGrab (HoldUnit& unit, double time, int64_t length);
void startSlot (HoldUnit& unit, double time, int64_t length);
void analyseSlot (HoldUnit& unit, int slot);
void synthesiseHop (HoldUnit& unit, int slot, int64_t t);
void detectOnset (HoldUnit& unit, double magnitude, double period);
double fadeOutWeight (const HoldUnit& unit, int slot, int64_t t);
double fadeInWeight (const HoldUnit& unit, int slot, int64_t t);
