#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>

#include "engine/VktcBlock.h"

// A chain of second-order coefficient sets in processing order, shared by every channel's filters.
using CoefficientChain = juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<double>>;

// Model numbers (the Model choice index) and the fixed figures of the converter units.
namespace ConverterModel
{
    constexpr int linear = 0;
    constexpr int sp1200 = 1;
    constexpr int m93 = 2;
    constexpr int zx = 3;

    constexpr double sp1200Rate = 26040.310400499973; // Hz
    constexpr double zxRate = 8000.0;                  // Hz
    constexpr int maxChainStages = 6;
    constexpr int numM93Chains = 4;
    constexpr double linearOversampledMinimum = 88000.0; // Hz
    constexpr int maxOversamplingFactor = 8;
    constexpr int maxChannels = 2; // a unit runs channels 0 and 1; the plug-in's buses are mono or stereo
}

// One second-order section of a channel's filter chain: the shared coefficient set and this
// channel's two state values, run in the transposed direct form II of the framework's IIR filter.
struct FilterSection
{
    juce::dsp::IIR::Coefficients<double>::Ptr coefficients;
    double state[2] = { 0.0, 0.0 };
};

// One converter unit: emulates "Linear", "SP-1200", "M.93" or "ZX Spectrum 128" on a block of
// samples in place (values in full-scale units, rates in Hz). Prepared under the callback lock,
// configured and run on the audio thread. Owns its filters; the members are read by the engine.
struct ConverterScratch;

struct ModelState
{
    ModelState();
    ~ModelState();

    VktcBlock record;
    double sampleRate = 44100.0;
    double oversampledRate = 44100.0;
    int oversamplingFactor = 1;
    bool oversamplingAllowed = true;
    int numChannels = 2;
    int model = ConverterModel::linear;
    bool dither = false;
    double levels = 32768.0;
    double rate = 44100.0;
    bool decimating = false;
    int quietHold = 1;
    double envelopeAmount = 0.0;
    double attackMs = 10.0, releaseMs = 50.0;
    juce::SmoothedValue<double> amountSmoother;
    double attackCoeff = 0.0, releaseCoeff = 0.0;
    double envelope = 0.0;
    double envelopeGain = 1.0;
    int bits = 16;
    double phase = 0.0;
    double phaseIncrement = 1.0;
    juce::Array<double> previousInput;
    juce::Array<double> heldOutput;
    juce::Array<double> currentInput;
    juce::Array<double> zxLevels;
    double zxCentre = 0.0;
    bool zxMono = true;
    double zxScale = 1.0;
    std::int64_t sampleCounter = 0;
    int subStep = 0;
    juce::Array<int> m93Range;
    juce::Array<int> m93StepDown;
    juce::Array<int> m93QuietCount;
    bool preChainOn = false, postChainOn = false;
    int chainStages = 0;
    juce::dsp::IIR::Coefficients<double>::Ptr identity;
    CoefficientChain sp1200Chain, linearChain;
    std::array<CoefficientChain, ConverterModel::numM93Chains> m93Chains;
    juce::OwnedArray<FilterSection> preFilters, postFilters; // [channel * 6 + stage]
    bool emphasisOn = false;
    juce::dsp::IIR::Coefficients<double>::Ptr emphasisPre, emphasisPost;
    juce::OwnedArray<FilterSection> emphasisPreFilters, emphasisPostFilters;
    std::array<double, 16> zxOutputs {}; // the ZX output value of each level, from prepareModelState
    std::unique_ptr<ConverterScratch> scratch; // processConverter's work arrays, made with the unit

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelState)
};

// Sizes the unit for a host rate (Hz) and channel count, builds the ZX levels from the record,
// creates every filter and designs the chains. Allocates: callback lock, never while processing.
void prepareModelState (ModelState& unit, double sampleRate, int numChannels);

// Frees every filter, coefficient set and array.
void releaseModelState (ModelState& unit);

// Selects a model: option1 = Linear bits index or ZX channels index, option2 = Linear rate index,
// option3 = M.93 multiply index; indices are clamped. Swaps coefficient pointers and clears
// the running state, allocates nothing.
// audio thread
void configureConverterModel (ModelState& unit, int model, int option1, int option2, int option3, bool ditherOn);

// Linear envelope normalisation: amount in percent, attack and release in ms.
// audio thread
void setDynamics (ModelState& unit, double amountPercent, double attackMs, double releaseMs);

// Runs the configured model over channels 0 .. min(numChannels, buffer channels, 2) - 1 in place,
// both channels in one register.
// audio thread
void processConverter (ModelState& unit, juce::AudioBuffer<double>& buffer, int numSamples);

// The converter loops run in the AVX encoding where the processor has it (same output bit for
// bit); false keeps them to the baseline build, for the tests that compare the two. Any thread.
void allowAvxConverter (bool allowed);

// Hands the Linear envelope level from one unit to another (crossfades).
// audio thread
void copyEnvelopeState (ModelState& to, const ModelState& from);

// Clears the phase, envelope, counters, M.93 range state and every filter state.
// audio thread
void resetConverter (ModelState& unit);

// One-pole envelope coefficients from attackMs / releaseMs at the oversampled rate.
// audio thread
void updateTimeConstants (ModelState& unit);

// Normalising gain of the Linear model from the envelope level and amount.
// audio thread
void updateEnvelopeGain (ModelState& unit);

// Follows a peak level (full-scale units) with the attack / release coefficients.
// audio thread
void trackEnvelope (ModelState& unit, double peak);

// The three quantisers; each returns the held output value for one converter tick.
// audio thread
double quantiseLinear (ModelState& unit, int channel, double x);
double quantiseM93 (ModelState& unit, int channel, double x);
double quantiseZx (const ModelState& unit, double x);

// Triangular dither in (-1, 1) code steps, a pure function of counter, sub-step and channel.
// audio thread
double ditherNoise (const ModelState& unit, int channel);
