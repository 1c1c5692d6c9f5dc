#pragma once

#include "engine/ModelState.h"

// The converter units' filter designs, all from the unit's record and host rate (Hz).
// Designs allocate: they run only inside prepareModelState, under the callback lock.

// Rebuilds the SP-1200 chain, the four M.93 chains, the M.93 emphasis pair and the Linear
// oversampling chain from unit.sampleRate and unit.record.
void designAntiAliasChain (ModelState& unit);

// Fifth-order Cauer (elliptic) low-pass, passband edge at cutoff (Hz), by pole/zero placement
// with Jacobi elliptic functions and the bilinear transform. Ripple and attenuation are
// positive dB. Returns three second-order sets, each with gain 1 at 0 Hz.
CoefficientChain designElliptic5 (double cutoff, double sampleRate, double passbandRippleDb,
                                  double stopbandAttenuationDb);

// First-order high shelf with gain 1 at 0 Hz, shelfGain at half the sample rate and the power
// ratio cornerPower at cornerHz; post is the exact inverse of pre.
void designEmphasisPair (double cornerHz, double cornerPower, double shelfGain, double sampleRate,
                         juce::dsp::IIR::Coefficients<double>::Ptr& pre,
                         juce::dsp::IIR::Coefficients<double>::Ptr& post);

// The Linear model's anti-alias / reconstruction chain for a host rate (empty below 11 kHz):
// an elliptic design from the record's d0..d4 at the oversampled rate.
CoefficientChain designLinearChain (const VktcBlock& record, double sampleRate, bool oversamplingAllowed);

// A first-order set becomes {b0, b1, 0, 1, a1, 0}; any other set is returned unchanged.
juce::dsp::IIR::Coefficients<double>::Ptr promoteToBiquad (const juce::dsp::IIR::Coefficients<double>::Ptr& set);

// Points the first min(chain size, 6) pre and post filters of every channel at the chain's sets.
// audio thread (pointer swaps only)
void setFilterChain (ModelState& unit, const CoefficientChain& chain);

// The Linear oversampling factor for a host rate: doubled from 1 while below 88 kHz, at most 8.
int linearOversamplingFactor (double sampleRate);
