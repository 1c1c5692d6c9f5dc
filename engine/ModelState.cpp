#include "engine/ModelState.h"

#include "engine/FilterDesign.h"
#include "engine/Parameters.h"

#include <cmath>

namespace
{
    // M.93 gain ranging: four 10 dB steps.
    constexpr double m93Gains[4] = { 1.0, 3.1622776601683795, 10.0, 31.622776601683793 };
    constexpr double m93StepDownLevel = 0.875;
    constexpr double m93QuietLevel = 0.25;
    constexpr double m93QuietSeconds = 0.025;

    constexpr double inputLimit = 16.0;
    constexpr double envelopeHeadroom = 0.99;
    constexpr std::uint64_t ditherSeed = 0x5eed2026ull;
    constexpr int numZxLevels = 16;

    double sanitiseInput (double x) noexcept
    {
        if (std::isnan (x))
            return 0.0;

        return juce::jlimit (-inputLimit, inputLimit, x);
    }

    // Model numbers other than the three named ones run the Linear model.
    bool isLinearModel (int model) noexcept
    {
        return model != ConverterModel::sp1200 && model != ConverterModel::m93 && model != ConverterModel::zx;
    }

    void zeroArray (juce::Array<double>& values) noexcept   { juce::FloatVectorOperations::clear (values.getRawDataPointer(), values.size()); }
    void zeroArray (juce::Array<int>& values) noexcept      { std::fill (values.begin(), values.end(), 0); }

    void fillLevels (ModelState& unit)
    {
        const auto& d = unit.record.d;
        const auto span = d[30] - d[15];

        unit.zxLevels.clearQuick();
        bool usable = std::isfinite (span) && span != 0.0;

        for (int i = 0; i < numZxLevels && usable; ++i)
        {
            const auto level = (d[15 + i] - d[15]) / span;
            usable = std::isfinite (level);
            unit.zxLevels.add (level);
        }

        // A record without a usable ladder falls back to 16 even steps, so the model still quantises.
        if (! usable)
        {
            unit.zxLevels.clearQuick();
            for (int i = 0; i < numZxLevels; ++i)
                unit.zxLevels.add (i / (double) (numZxLevels - 1));
        }

        unit.zxScale = d[31] > -100.0 && std::isfinite (d[31]) ? std::pow (10.0, d[31] / 20.0) : 0.0;

        unit.zxCentre = unit.zxLevels[0];
        auto best = std::abs (unit.zxCentre - 0.5);

        for (auto level : unit.zxLevels)
        {
            if (std::abs (level - 0.5) < best)
            {
                best = std::abs (level - 0.5);
                unit.zxCentre = level;
            }
        }
    }

    void makeFilters (juce::OwnedArray<juce::dsp::IIR::Filter<double>>& filters, int count,
                      const juce::dsp::IIR::Coefficients<double>::Ptr& identity)
    {
        filters.clear();
        filters.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
            filters.add (new juce::dsp::IIR::Filter<double> (identity));
    }

    void resetFilters (juce::OwnedArray<juce::dsp::IIR::Filter<double>>& filters) noexcept
    {
        for (auto* filter : filters)
            filter->reset();
    }
}

ModelState::ModelState() : record (makeVktcBlock()) {}

void initModelState (ModelState& unit)
{
    releaseModelState (unit);

    unit.record = makeVktcBlock();
    unit.sampleRate = 44100.0;
    unit.oversampledRate = 44100.0;
    unit.oversamplingFactor = 1;
    unit.oversamplingAllowed = true;
    unit.numChannels = 2;
    unit.model = ConverterModel::linear;
    unit.dither = false;
    unit.levels = 32768.0;
    unit.rate = 44100.0;
    unit.decimating = false;
    unit.quietHold = 1;
    unit.envelopeAmount = 0.0;
    unit.attackMs = 10.0;
    unit.releaseMs = 50.0;
    unit.amountSmoother.setCurrentAndTargetValue (0.0);
    unit.attackCoeff = unit.releaseCoeff = 0.0;
    unit.envelope = 0.0;
    unit.envelopeGain = 1.0;
    unit.bits = 16;
    unit.phase = 0.0;
    unit.phaseIncrement = 1.0;
    unit.zxCentre = 0.0;
    unit.zxMono = true;
    unit.zxScale = 1.0;
    unit.sampleCounter = 0;
    unit.subStep = 0;
    unit.preChainOn = unit.postChainOn = false;
    unit.chainStages = 0;
    unit.emphasisOn = false;
}

void prepareModelState (ModelState& unit, double sampleRate, int numChannels)
{
    numChannels = juce::jmax (0, numChannels);

    unit.oversamplingFactor = 1;
    unit.sampleRate = unit.oversampledRate = sampleRate;

    fillLevels (unit);

    unit.numChannels = numChannels;
    unit.attackCoeff = unit.releaseCoeff = 0.0;

    for (auto* values : { &unit.previousInput, &unit.heldOutput, &unit.currentInput })
    {
        values->clearQuick();
        values->insertMultiple (0, 0.0, numChannels);
    }

    for (auto* values : { &unit.m93Range, &unit.m93StepDown, &unit.m93QuietCount })
    {
        values->clearQuick();
        values->insertMultiple (0, 0, numChannels);
    }

    unit.identity = new juce::dsp::IIR::Coefficients<double> (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    makeFilters (unit.preFilters, numChannels * ConverterModel::maxChainStages, unit.identity);
    makeFilters (unit.postFilters, numChannels * ConverterModel::maxChainStages, unit.identity);
    makeFilters (unit.emphasisPreFilters, numChannels, unit.identity);
    makeFilters (unit.emphasisPostFilters, numChannels, unit.identity);
    unit.preChainOn = unit.postChainOn = unit.emphasisOn = false;
    unit.chainStages = 0;

    designAntiAliasChain (unit);
}

void releaseModelState (ModelState& unit)
{
    unit.preFilters.clear();
    unit.postFilters.clear();
    unit.emphasisPreFilters.clear();
    unit.emphasisPostFilters.clear();
    unit.sp1200Chain.clear();
    unit.linearChain.clear();
    for (auto& chain : unit.m93Chains)
        chain.clear();
    unit.emphasisPre = nullptr;
    unit.emphasisPost = nullptr;
    unit.identity = nullptr;

    unit.previousInput.clear();
    unit.heldOutput.clear();
    unit.currentInput.clear();
    unit.zxLevels.clear();
    unit.m93Range.clear();
    unit.m93StepDown.clear();
    unit.m93QuietCount.clear();

    unit.preChainOn = unit.postChainOn = unit.emphasisOn = false;
    unit.chainStages = 0;
}

// audio thread
void configureConverterModel (ModelState& unit, int model, int option1, int option2, int option3, bool ditherOn)
{
    unit.model = model;
    unit.oversamplingFactor = 1;

    if (isLinearModel (model) && ! unit.linearChain.isEmpty() && unit.oversamplingAllowed)
        unit.oversamplingFactor = linearOversamplingFactor (unit.sampleRate);

    unit.oversampledRate = unit.oversamplingFactor * unit.sampleRate;
    unit.dither = false;
    unit.preChainOn = unit.postChainOn = unit.emphasisOn = false;
    unit.chainStages = 0;

    if (model == ConverterModel::sp1200)
    {
        unit.preChainOn = true;
        unit.levels = 2048.0;
        unit.rate = ConverterModel::sp1200Rate;
        setFilterChain (unit, unit.sp1200Chain);
    }
    else if (model == ConverterModel::zx)
    {
        unit.levels = 16.0;
        unit.rate = ConverterModel::zxRate;
        unit.zxMono = (option1 == 0);
    }
    else if (model == ConverterModel::m93)
    {
        const auto i = juce::jlimit (0, numM93Rates - 1, option3);
        unit.levels = 512.0;
        unit.rate = m93RateTable[i];
        unit.preChainOn = unit.postChainOn = true;
        setFilterChain (unit, unit.m93Chains[(size_t) i]);

        if (unit.emphasisPre != nullptr && unit.emphasisPost != nullptr)
        {
            unit.emphasisOn = true;

            for (int c = 0; c < unit.emphasisPreFilters.size(); ++c)
            {
                unit.emphasisPreFilters.getUnchecked (c)->coefficients = unit.emphasisPre;
                unit.emphasisPostFilters.getUnchecked (c)->coefficients = unit.emphasisPost;
            }
        }
    }
    else
    {
        unit.bits = bitDepthTable[juce::jlimit (0, numBitDepths - 1, option1)];
        unit.levels = std::ldexp (1.0, unit.bits - 1);
        unit.dither = ditherOn;
        const auto r = rateTable[juce::jlimit (0, numRates - 1, option2)];
        unit.rate = r > 0.0 ? r : unit.oversampledRate;

        if (! unit.linearChain.isEmpty())
        {
            unit.preChainOn = unit.oversamplingFactor > 1;
            unit.postChainOn = true;
            setFilterChain (unit, unit.linearChain);
        }
    }

    unit.decimating = unit.oversampledRate > unit.rate;
    if (! unit.decimating)
        unit.rate = unit.oversampledRate;

    unit.phaseIncrement = unit.rate / unit.oversampledRate;
    unit.quietHold = juce::jmax (1, (int) std::round (m93QuietSeconds * unit.rate));

    unit.amountSmoother.reset ((int) std::floor (0.01 * unit.oversampledRate));
    unit.envelopeAmount = unit.amountSmoother.getTargetValue();

    updateTimeConstants (unit);
    resetConverter (unit);
}

// audio thread
void setDynamics (ModelState& unit, double amountPercent, double attackMs, double releaseMs)
{
    const auto a = std::isfinite (amountPercent) ? juce::jlimit (0.0, 1.0, amountPercent / 100.0) : 0.0;

    if (unit.sampleCounter == 0)
    {
        unit.amountSmoother.setCurrentAndTargetValue (a);
        unit.envelopeAmount = a;
    }
    else
    {
        unit.amountSmoother.setTargetValue (a);
    }

    if (attackMs == unit.attackMs && releaseMs == unit.releaseMs && unit.attackCoeff != 0.0)
        return;

    unit.attackMs = attackMs;
    unit.releaseMs = releaseMs;
    updateTimeConstants (unit);
}

// audio thread
void processConverter (ModelState& unit, juce::AudioBuffer<double>& buffer, int numSamples)
{
    const int numChannels = juce::jmin (unit.numChannels, buffer.getNumChannels(),
                                        unit.currentInput.size(), unit.emphasisPreFilters.size());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    const int factor = unit.oversamplingFactor;
    const int stages = unit.chainStages;
    const bool isLinear = isLinearModel (unit.model);
    const bool averageChannels = unit.model == ConverterModel::zx && unit.zxMono && numChannels >= 2;

    auto* current = unit.currentInput.getRawDataPointer();
    auto* previous = unit.previousInput.getRawDataPointer();
    auto* held = unit.heldOutput.getRawDataPointer();
    auto* const* preFilters = unit.preFilters.begin();
    auto* const* postFilters = unit.postFilters.begin();

    for (int s = 0; s < numSamples; ++s)
    {
        for (int k = 0; k < factor; ++k)
        {
            unit.subStep = k;
            bool tick = true;
            double frac = 1.0;
            unit.envelopeAmount = unit.amountSmoother.getNextValue();

            if (unit.decimating)
            {
                const auto p = unit.phase;
                unit.phase += unit.phaseIncrement;
                tick = unit.phase >= 1.0;

                if (tick)
                {
                    frac = (1.0 - p) / unit.phaseIncrement;
                    unit.phase -= 1.0;
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                auto x = sanitiseInput (channels[c][s]);

                if (factor > 1)
                    x = k == 0 ? x * factor : 0.0;

                if (unit.preChainOn)
                    for (int i = 0; i < stages; ++i)
                        x = preFilters[c * ConverterModel::maxChainStages + i]->processSample (x);

                if (unit.emphasisOn)
                    x = unit.emphasisPreFilters.getUnchecked (c)->processSample (x);

                current[c] = x;
            }

            if (averageChannels)
            {
                double sum = 0.0;
                for (int c = 0; c < numChannels; ++c)
                    sum += current[c];

                const auto mean = sum / numChannels;
                for (int c = 0; c < numChannels; ++c)
                    current[c] = mean;
            }

            if (isLinear && unit.envelopeAmount > 0.0)
            {
                double peak = 0.0;
                for (int c = 0; c < numChannels; ++c)
                    peak = juce::jmax (peak, std::abs (current[c]));

                trackEnvelope (unit, peak);
            }

            for (int c = 0; c < numChannels; ++c)
            {
                if (tick)
                {
                    const auto v = unit.decimating ? previous[c] + (current[c] - previous[c]) * frac
                                                   : current[c];

                    if (unit.model == ConverterModel::m93)
                        held[c] = quantiseM93 (unit, c, v);
                    else if (unit.model == ConverterModel::zx)
                        held[c] = quantiseZx (unit, v);
                    else
                        held[c] = quantiseLinear (unit, c, v);
                }

                previous[c] = current[c];
                auto y = held[c];

                if (unit.emphasisOn)
                    y = unit.emphasisPostFilters.getUnchecked (c)->processSample (y);

                if (unit.postChainOn)
                    for (int i = 0; i < stages; ++i)
                        y = postFilters[c * ConverterModel::maxChainStages + i]->processSample (y);

                if (k == factor - 1)
                    channels[c][s] = y;
            }
        }

        ++unit.sampleCounter;
    }
}

// audio thread
void copyEnvelopeState (ModelState& to, const ModelState& from)
{
    to.envelope = from.envelope;
    updateEnvelopeGain (to);
}

// audio thread
void resetConverter (ModelState& unit)
{
    unit.phase = 0.0;
    unit.envelope = 0.0;
    unit.envelopeGain = 1.0;
    unit.sampleCounter = 0;

    zeroArray (unit.previousInput);
    zeroArray (unit.heldOutput);
    zeroArray (unit.currentInput);
    zeroArray (unit.m93Range);
    zeroArray (unit.m93StepDown);
    zeroArray (unit.m93QuietCount);

    resetFilters (unit.preFilters);
    resetFilters (unit.postFilters);
    resetFilters (unit.emphasisPreFilters);
    resetFilters (unit.emphasisPostFilters);
}

// audio thread
void updateTimeConstants (ModelState& unit)
{
    unit.attackCoeff = std::exp (-1.0 / juce::jmax (1.0, unit.attackMs * 0.001 * unit.oversampledRate));
    unit.releaseCoeff = std::exp (-1.0 / juce::jmax (1.0, unit.releaseMs * 0.001 * unit.oversampledRate));
}

// audio thread
void updateEnvelopeGain (ModelState& unit)
{
    const auto L = unit.levels;
    unit.envelopeGain = std::pow ((L - 1.0) * envelopeHeadroom / L / juce::jmax (0.001, unit.envelope),
                                  unit.envelopeAmount);
}

// audio thread
void trackEnvelope (ModelState& unit, double peak)
{
    const auto coeff = peak > unit.envelope ? unit.attackCoeff : unit.releaseCoeff;
    unit.envelope = (unit.envelope - peak) * coeff + peak;
    updateEnvelopeGain (unit);
}

// audio thread
double quantiseLinear (ModelState& unit, int channel, double x)
{
    if (std::isnan (x))
        x = 0.0;

    const auto L = unit.levels;
    double g = 1.0;

    if (isLinearModel (unit.model) && unit.envelopeAmount > 0.0)
    {
        x = juce::jlimit (-1.0, (L - 1.0) / L, x);
        g = juce::jmin (((L - 1.0) * envelopeHeadroom / L) / juce::jmax (1e-12, std::abs (x)), unit.envelopeGain);
    }

    auto y = g * x * L;

    if (unit.dither)
        y += ditherNoise (unit, channel);

    const auto q = juce::jlimit (-L, L - 1.0, std::round (y));
    return q / L / g;
}

// audio thread
double quantiseM93 (ModelState& unit, int channel, double x)
{
    auto& range = unit.m93Range.getReference (channel);
    auto& stepDown = unit.m93StepDown.getReference (channel);
    auto& quietCount = unit.m93QuietCount.getReference (channel);

    if (stepDown == 1)
    {
        if (range >= 1)
            --range;

        stepDown = 0;
    }

    const auto g = m93Gains[range];
    const auto L = unit.levels;
    const auto y = std::isnan (x) ? 0.0 : juce::jlimit (-1.0, 1.0, g * x);
    const auto q = juce::jlimit (-1.0, (L - 1.0) / L, std::round (L * y) / L);

    if (std::abs (q) > m93StepDownLevel)
        stepDown = 1;

    if (std::abs (q) < m93QuietLevel)
    {
        if (++quietCount >= unit.quietHold)
        {
            if (range < 3)
                ++range;

            quietCount = 0;
        }
    }
    else
    {
        quietCount = 0;
    }

    return q / g;
}

// audio thread
double quantiseZx (const ModelState& unit, double x)
{
    if (unit.zxScale <= 0.0 || unit.zxLevels.isEmpty())
        return 0.0;

    const auto y = std::isnan (x) ? 0.0 : juce::jlimit (-1.0, 1.0, x * unit.zxScale);
    const auto u = (y + 1.0) * 0.5;

    auto v = unit.zxLevels.getUnchecked (0);
    auto best = std::abs (v - u);

    for (int i = 1; i < unit.zxLevels.size(); ++i)
    {
        const auto level = unit.zxLevels.getUnchecked (i);
        if (std::abs (level - u) < best)
        {
            best = std::abs (level - u);
            v = level;
        }
    }

    return 2.0 * (v - unit.zxCentre) / unit.zxScale;
}

// audio thread
double ditherNoise (const ModelState& unit, int channel)
{
    // splitmix64 output function over (counter, sub-step, channel); two 32-bit halves differenced
    // give a triangular value.
    const auto m = (std::uint64_t) juce::jmax (2, unit.oversamplingFactor);
    const auto position = m * (std::uint64_t) unit.sampleCounter + (std::uint64_t) unit.subStep;
    auto z = ((position << 6) | ((std::uint64_t) channel & 63u)) ^ ditherSeed;

    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);

    constexpr double scale = 1.0 / 4294967296.0;
    return (double) (z >> 32) * scale - (double) (z & 0xffffffffull) * scale;
}
