#include "engine/ModelState.h"

#include "engine/FilterDesign.h"
#include "engine/Parameters.h"
#include "engine/StereoLanes.h"

#include <atomic>
#include <cmath>
#include <type_traits>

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
    constexpr int numZxLevels = VktcBlock::numZxDacLevels;

    // Model numbers other than the three named ones run the Linear model.
    bool isLinearModel (int model) noexcept
    {
        return model != ConverterModel::sp1200 && model != ConverterModel::m93 && model != ConverterModel::zx;
    }

    void zeroArray (juce::Array<double>& values) noexcept   { juce::FloatVectorOperations::clear (values.getRawDataPointer(), values.size()); }
    void zeroArray (juce::Array<int>& values) noexcept      { std::fill (values.begin(), values.end(), 0); }

    void fillLevels (ModelState& unit)
    {
        const auto& record = unit.record;
        const auto bottom = record.zxDacLevel (0);
        const auto span = record.zxDacLevel (numZxLevels - 1) - bottom;

        unit.zxLevels.clearQuick();
        bool usable = std::isfinite (span) && span != 0.0;

        for (int i = 0; i < numZxLevels && usable; ++i)
        {
            const auto level = (record.zxDacLevel (i) - bottom) / span;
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

        const auto inputDb = record.zxInputLevelDb();
        unit.zxScale = inputDb > -100.0 && std::isfinite (inputDb) ? std::pow (10.0, inputDb / 20.0) : 0.0;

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

        for (int i = 0; i < numZxLevels; ++i)
            unit.zxOutputs[(size_t) i] = 2.0 * (unit.zxLevels[i] - unit.zxCentre) / unit.zxScale;
    }

    void makeFilters (juce::OwnedArray<FilterSection>& filters, int count,
                      const juce::dsp::IIR::Coefficients<double>::Ptr& identity)
    {
        filters.clear();
        filters.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
            filters.add (new FilterSection { identity });
    }

    void resetFilters (juce::OwnedArray<FilterSection>& filters) noexcept
    {
        for (auto* filter : filters)
            filter->state[0] = filter->state[1] = 0.0;
    }
}

// A converter call works through its block in pieces of at most this many steps (oversampled
// values); the arrays of a piece live with the unit, not on the audio thread's stack.
struct ConverterScratch
{
    static constexpr int stepsPerPiece = 512;

    lanes::Lanes pieces[2][stepsPerPiece], noises[stepsPerPiece];
    double amounts[stepsPerPiece], envelopeLevels[stepsPerPiece], gains[stepsPerPiece], fractions[stepsPerPiece];
    bool ticks[stepsPerPiece];
};

ModelState::ModelState() : record (makeVktcBlock()), scratch (std::make_unique<ConverterScratch>()) {}

ModelState::~ModelState() = default;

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

namespace
{
    // One M.93 converter tick of one channel: the gain range steps down after a tick above
    // 0.875 of full scale and up after quietHold ticks below 0.25; returns q / g.
    forcedinline double m93Tick (int& range, int& stepDown, int& quietCount, double L, int quietHold, double x) noexcept
    {
        if (stepDown == 1)
        {
            if (range >= 1)
                --range;

            stepDown = 0;
        }

        const auto g = m93Gains[range];
        const auto y = std::isnan (x) ? 0.0 : juce::jlimit (-1.0, 1.0, g * x);
        const auto q = juce::jlimit (-1.0, (L - 1.0) / L, lanes::roundHalfAway (L * y) * (1.0 / L));

        if (std::abs (q) > m93StepDownLevel)
            stepDown = 1;

        if (std::abs (q) < m93QuietLevel)
        {
            if (++quietCount >= quietHold)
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

    // (L - 1) 0.99 / L: the largest normalised level the envelope gain aims at.
    inline double envelopeHeadroomLevel (double L) noexcept { return (L - 1.0) * envelopeHeadroom / L; }

    // The Linear normalising gain from the envelope level. pow (b, 1) is b and pow (b, 0) is 1
    // exactly: the library call only while the amount glides.
    inline double envelopeGainFor (double headroomLevel, double envelope, double amount) noexcept
    {
        const auto base = headroomLevel / juce::jmax (0.001, envelope);
        return amount == 1.0 ? base : amount == 0.0 ? 1.0 : std::pow (base, amount);
    }

    // One step of the envelope follower towards a peak, in both lanes: both candidates are
    // worked out and one is selected, so whether the peak rises (as random as the signal) costs
    // no branch and adds nothing to the recursion.
    inline lanes::Lanes envelopeStep (lanes::Lanes envelope, lanes::Lanes peak, lanes::Lanes attackCoeff,
                                      lanes::Lanes releaseCoeff) noexcept
    {
        const auto difference = envelope - peak;
        return lanes::select (peak > envelope, difference * attackCoeff + peak, difference * releaseCoeff + peak);
    }

    inline double envelopeStep (double envelope, double peak, double attackCoeff, double releaseCoeff) noexcept
    {
        using lanes::splat;
        return envelopeStep (splat (envelope), splat (peak), splat (attackCoeff), splat (releaseCoeff))[0];
    }

    // jmax (jmax (0, |left|), |right|) in both lanes.
    inline lanes::Lanes peakOf (lanes::Lanes v) noexcept
    {
        using namespace lanes;
        const Lanes magnitude = abs (v);
        const Lanes left = maxOf (splat (0.0), magnitude);
        return maxOf (Lanes { left[0], left[0] }, Lanes { magnitude[1], magnitude[1] });
    }

    // splitmix64 output function over (counter, sub-step, channel); two 32-bit halves differenced
    // give a triangular value in (-1, 1).
    inline double ditherAt (std::uint64_t stepsPerSample, std::int64_t sampleCounter, int subStep, int channel) noexcept
    {
        const auto position = stepsPerSample * (std::uint64_t) sampleCounter + (std::uint64_t) subStep;
        auto z = ((position << 6) | ((std::uint64_t) channel & 63u)) ^ ditherSeed;

        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z = z ^ (z >> 31);

        constexpr double scale = 1.0 / 4294967296.0;
        return (double) (z >> 32) * scale - (double) (z & 0xffffffffull) * scale;
    }

    std::uint64_t ditherStepsPerSample (const ModelState& unit) noexcept
    {
        return (std::uint64_t) juce::jmax (2, unit.oversamplingFactor);
    }
}

namespace
{
    using lanes::Lanes;

    // One second-order section over the lanes of V, state in registers: the framework's
    // transposed direct form II, operation for operation. Values go by reference: a four-lane
    // value must not cross a call outside the AVX build.
    template <typename V>
    struct Section
    {
        V b0, b1, b2, a1, a2;
        V s0, s1;

        forcedinline void process (V& x) noexcept
        {
            const V out = b0 * x + s0;
            s0 = b1 * x - a1 * out + s1;
            s1 = b2 * x - a2 * out;
            x = out;
        }
    };

    // Two channels; and, in the AVX build, the two channels of two chains side by side.
    using StereoSection = Section<Lanes>;
    using Quad = double __attribute__ ((vector_size (32)));
    using QuadSection = Section<Quad>;

    forcedinline void join (Quad& out, Lanes a, Lanes b) noexcept { out = Quad { a[0], a[1], b[0], b[1] }; }

    forcedinline void split (const Quad& v, Lanes& low, Lanes& high) noexcept
    {
        low = Lanes { v[0], v[1] };
        high = Lanes { v[2], v[3] };
    }

    // One section of the left and right channels (right may repeat left for a mono unit: that
    // lane is computed and never stored).
    void loadSection (StereoSection& section, const FilterSection& left, const FilterSection& right) noexcept
    {
        const auto* l = left.coefficients->getRawCoefficients();
        const auto* r = right.coefficients->getRawCoefficients();
        section.b0 = lanes::make (l[0], r[0]);
        section.b1 = lanes::make (l[1], r[1]);
        section.b2 = lanes::make (l[2], r[2]);
        section.a1 = lanes::make (l[3], r[3]);
        section.a2 = lanes::make (l[4], r[4]);
        section.s0 = lanes::make (left.state[0], right.state[0]);
        section.s1 = lanes::make (left.state[1], right.state[1]);
    }

    void storeSection (const StereoSection& section, FilterSection& left, FilterSection& right, bool stereo) noexcept
    {
        left.state[0] = section.s0[0];
        left.state[1] = section.s1[0];
        if (stereo)
        {
            right.state[0] = section.s0[1];
            right.state[1] = section.s1[1];
        }
    }

    // A chain of sections over count values, skewed: in pass i section j works on value i - j,
    // so the sections of one pass depend only on the pass before and run side by side; each
    // section still sees its values in order with the same operations. load (i, v) gives value
    // i and store (i, v) takes the chain's output for it.
    template <int Stages, typename V, typename Load, typename Store>
    forcedinline void runSkewed (std::array<Section<V>, (size_t) Stages>& sections, int count, Load&& load, Store&& store) noexcept
    {
        constexpr int lead = Stages - 1;
        V carry[(size_t) Stages];

        auto pass = [&] (int i, auto edge) __attribute__ ((always_inline))
        {
            #pragma GCC unroll 8
            for (int j = Stages - 1; j >= 0; --j)
            {
                const int index = i - j;
                if (decltype (edge)::value && (index < 0 || index >= count))
                    continue;

                V value;
                if (j == 0)
                    load (index, value);
                else
                    value = carry[j - 1];

                sections[(size_t) j].process (value);

                if (j == lead)
                    store (index, value);
                else
                    carry[j] = value;
            }
        };

        for (int i = 0; i < count + lead; ++i)
        {
            if (i >= lead && i < count)
                pass (i, std::false_type {});
            else
                pass (i, std::true_type {});
        }
    }

    // Up to seven sections in processing order; Stages is fixed per instantiation so that the
    // loops unroll into straight-line code.
    template <int Stages>
    struct StereoChain
    {
        std::array<StereoSection, (size_t) Stages> sections;

        // The chain over count values in place. The sections work on a local copy: the stores
        // into values could otherwise alias their state and keep it in memory.
        forcedinline void runInPlace (Lanes* values, int count) noexcept
        {
            if constexpr (Stages > 0)
            {
                auto local = sections;
                runSkewed<Stages> (local, count, [values] (int i, Lanes& v) { v = values[i]; },
                                   [values] (int i, const Lanes& v) { values[i] = v; });
                sections = local;
            }
        }

        // Out of line in both builds: inlined into the converter loop, the chain's state no
        // longer stays in registers.
        __attribute__ ((noinline)) void processInPlace (Lanes* values, int count) noexcept { runInPlace (values, count); }
        __attribute__ ((noinline, target ("avx"))) void processInPlaceAvx (Lanes* values, int count) noexcept { runInPlace (values, count); }

        template <bool Avx>
        void processInPlaceIn (Lanes* values, int count) noexcept
        {
            if constexpr (Avx)
                processInPlaceAvx (values, count);
            else
                processInPlace (values, count);
        }

        void load (const juce::OwnedArray<FilterSection>& filters, int left, int right) noexcept
        {
            for (int i = 0; i < Stages; ++i)
                loadSection (sections[(size_t) i], *filters.getUnchecked (left * ConverterModel::maxChainStages + i),
                             *filters.getUnchecked (right * ConverterModel::maxChainStages + i));
        }

        void store (juce::OwnedArray<FilterSection>& filters, int left, int right, bool stereo) const noexcept
        {
            for (int i = 0; i < Stages; ++i)
                storeSection (sections[(size_t) i], *filters.getUnchecked (left * ConverterModel::maxChainStages + i),
                              *filters.getUnchecked (right * ConverterModel::maxChainStages + i), stereo);
        }
    };

    // Two chains of the same length over their own values at once, four lanes (AVX build):
    // every lane runs the operations of its own chain, so each gives what it gives alone.
    template <int Stages>
    __attribute__ ((noinline, target ("avx"))) void processChainPairAvx (StereoChain<Stages>& first, Lanes* a,
                                                                         StereoChain<Stages>& second, Lanes* b,
                                                                         int count) noexcept
    {
        if constexpr (Stages > 0)
        {
            std::array<QuadSection, (size_t) Stages> local;
            for (size_t j = 0; j < (size_t) Stages; ++j)
            {
                const auto& x = first.sections[j];
                const auto& y = second.sections[j];
                join (local[j].b0, x.b0, y.b0);
                join (local[j].b1, x.b1, y.b1);
                join (local[j].b2, x.b2, y.b2);
                join (local[j].a1, x.a1, y.a1);
                join (local[j].a2, x.a2, y.a2);
                join (local[j].s0, x.s0, y.s0);
                join (local[j].s1, x.s1, y.s1);
            }

            runSkewed<Stages> (local, count, [a, b] (int i, Quad& v) { join (v, a[i], b[i]); },
                               [a, b] (int i, const Quad& v) { split (v, a[i], b[i]); });

            for (size_t j = 0; j < (size_t) Stages; ++j)
            {
                split (local[j].s0, first.sections[j].s0, second.sections[j].s0);
                split (local[j].s1, first.sections[j].s1, second.sections[j].s1);
            }
        }
    }

    // The recursions of the tick side, step by step over a piece: the envelope amount's glide,
    // the converter clock (when it decimates) and the envelope follower; beside them the
    // dither of each step, integer work that fills the time the recursions wait on their
    // results. Out of line in both builds and on a local copy, so that the running values stay
    // in registers.
    struct TickRecursions
    {
        juce::SmoothedValue<double> amountSmoother;
        double amount = 0.0, phase = 0.0, phaseIncrement = 1.0;
        Lanes envelope {}, attack {}, release {};
        double gainLevel = 0.0, gainAmount = 0.0; // of the last step that moved the envelope
        bool gainMoved = false;

        // What the pass needs besides the filtered values, and where it puts its results.
        struct Piece
        {
            bool decimating, envelopeModel;
            bool gainsAhead;           // the envelope gains too (every step a tick)
            double headroomLevel;
            std::uint64_t ditherStepsPerSample;
            std::int64_t firstSample;  // the dither's sample counter at the first step
            int factor;
            double* amounts;
            bool* ticks;
            double* fractions;
            double* levels;
            double* gains;             // where the amount lies above 0
            Lanes* noises;
        };

        // Per step: the amount, the tick and its fraction (when decimating), the envelope
        // level, its gain (gainsAhead) and (Dither) the noise. True when the envelope ran at
        // every step. AtRest: the amount stands at 1 (the smoother is still, so every step's
        // value is 1), the envelope model without decimation: levels, gains and noise only.
        template <bool Dither, bool AtRest>
        forcedinline bool runPiece (const Lanes* filtered, int count, const Piece& piece) noexcept
        {
            auto r = *this;
            bool envelopeEverywhere = piece.envelopeModel;
            bool amountGlides = false;
            std::int64_t sample = piece.firstSample;
            int subStep = 0;

            for (int step = 0; step < count; ++step)
            {
                if constexpr (Dither)
                {
                    piece.noises[step] = lanes::make (ditherAt (piece.ditherStepsPerSample, sample, subStep, 0),
                                                      ditherAt (piece.ditherStepsPerSample, sample, subStep, 1));
                    if (++subStep == piece.factor)
                    {
                        subStep = 0;
                        ++sample;
                    }
                }

                if constexpr (AtRest)
                {
                    r.envelope = envelopeStep (r.envelope, peakOf (filtered[step]), r.attack, r.release);
                    piece.gains[step] = piece.headroomLevel / juce::jmax (0.001, r.envelope[0]);
                    piece.levels[step] = r.envelope[0];
                    continue;
                }

                r.amount = r.amountSmoother.getNextValue();
                piece.amounts[step] = r.amount;
                envelopeEverywhere = envelopeEverywhere && r.amount > 0.0;

                if (piece.decimating)
                {
                    const auto p = r.phase;
                    r.phase += r.phaseIncrement;
                    piece.ticks[step] = r.phase >= 1.0;

                    if (piece.ticks[step])
                    {
                        piece.fractions[step] = (1.0 - p) / r.phaseIncrement;
                        r.phase -= 1.0;
                    }
                }

                if (piece.envelopeModel && r.amount > 0.0)
                {
                    r.envelope = envelopeStep (r.envelope, peakOf (filtered[step]), r.attack, r.release);
                    r.gainLevel = r.envelope[0];
                    r.gainAmount = r.amount;
                    r.gainMoved = true;

                    // The power of a gliding amount is left to the loop below.
                    if (piece.gainsAhead)
                    {
                        if (r.amount == 1.0)
                            piece.gains[step] = piece.headroomLevel / juce::jmax (0.001, r.envelope[0]);
                        else
                            amountGlides = true;
                    }
                }

                piece.levels[step] = r.envelope[0];
            }

            if (AtRest && count > 0)
            {
                r.amount = 1.0;
                r.gainLevel = r.envelope[0];
                r.gainAmount = 1.0;
                r.gainMoved = true;
            }

            if (amountGlides)
                for (int step = 0; step < count; ++step)
                    if (piece.amounts[step] > 0.0 && piece.amounts[step] != 1.0)
                        piece.gains[step] = envelopeGainFor (piece.headroomLevel, piece.levels[step], piece.amounts[step]);

            *this = r;
            return envelopeEverywhere;
        }

        template <bool Dither, bool AtRest>
        __attribute__ ((noinline)) bool run (const Lanes* filtered, int count, const Piece& piece) noexcept
        {
            return runPiece<Dither, AtRest> (filtered, count, piece);
        }

        template <bool Dither, bool AtRest>
        __attribute__ ((noinline, target ("avx"))) bool runAvx (const Lanes* filtered, int count, const Piece& piece) noexcept
        {
            return runPiece<Dither, AtRest> (filtered, count, piece);
        }

        template <bool Avx, bool Dither>
        bool runIn (const Lanes* filtered, int count, const Piece& piece) noexcept
        {
            const bool atRest = piece.envelopeModel && piece.gainsAhead && ! piece.decimating
                                && ! amountSmoother.isSmoothing() && amountSmoother.getTargetValue() == 1.0;
            if constexpr (Avx)
                return atRest ? runAvx<Dither, true> (filtered, count, piece) : runAvx<Dither, false> (filtered, count, piece);
            else
                return atRest ? run<Dither, true> (filtered, count, piece) : run<Dither, false> (filtered, count, piece);
        }
    };

    enum class Quantiser { linear, m93, zx };

    // Steps in a piece when two pieces' chains run side by side.
    constexpr int pairedStepsPerPiece = 64;

    // The Linear quantiser over two channels: envelope-normalised gain g, optional dither,
    // round half away from zero, clamp, and back by L and g. Its constants are worked out once
    // (a division left in the loop would run on every tick). The divisions by g stay: the
    // result must round exactly as q / L / g does.
    struct LinearQuantiser
    {
        explicit LinearQuantiser (double L) noexcept
            : levels (lanes::splat (L)),
              inverseLevels (lanes::splat (1.0 / L)), // L is a power of two: exact
              bottom (lanes::splat (-L)),
              top (lanes::splat (L - 1.0)),
              inputTop (lanes::splat ((L - 1.0) / L)),
              headroom (lanes::splat (envelopeHeadroomLevel (L))),
              headroomMargin (lanes::splat (envelopeHeadroomLevel (L) * (1.0 - 0x1p-50)))
        {
        }

        forcedinline Lanes process (Lanes x, bool envelope, double envelopeGainValue, bool ditherOn, Lanes dither) const noexcept
        {
            using namespace lanes;
            x = nanToZero (x);

            if (envelope)
            {
                x = limit (splat (-1.0), inputTop, x);
                const Lanes magnitude = maxOf (splat (1e-12), abs (x));
                const Lanes envelopeGain = splat (envelopeGainValue);

                // g = min (headroom / |x|, envelopeGain). When envelopeGain |x| stays below the
                // headroom by more than the rounding of both sides, the quotient is certainly the
                // larger one and the division can be left out.
                const Mask quotientLarger = envelopeGain * magnitude < headroomMargin;
                const Lanes g = (quotientLarger[0] != 0 && quotientLarger[1] != 0)
                                    ? envelopeGain
                                    : minOf (headroom / magnitude, envelopeGain);
                Lanes y = g * x * levels;
                if (ditherOn)
                    y = y + dither;
                const Lanes q = limit (bottom, top, roundHalfAway (y));
                return q * inverseLevels / g;
            }

            Lanes y = x * levels;
            if (ditherOn)
                y = y + dither;
            const Lanes q = limit (bottom, top, roundHalfAway (y));
            return q * inverseLevels;
        }

        Lanes levels, inverseLevels, bottom, top, inputTop, headroom, headroomMargin;
    };

    // One host block of the configured model over channels 0 and 1 (or 0 alone), sub-step by
    // sub-step: input clamp, zero-stuffing, anti-alias chain, emphasis, sample-and-hold at the
    // converter rate, quantiser, de-emphasis, reconstruction chain.
    template <Quantiser Q, int Stages, bool Avx>
    forcedinline void runConverter (ModelState& unit, double* const* channels, int numChannels, int numSamples) noexcept
    {
        using namespace lanes;
        const bool stereo = numChannels >= 2;
        const int right = stereo ? 1 : 0;
        const int factor = unit.oversamplingFactor;
        const bool preOn = unit.preChainOn, postOn = unit.postChainOn, emphasisOn = unit.emphasisOn;
        const bool decimating = unit.decimating;
        const bool averageChannels = Q == Quantiser::zx && unit.zxMono && stereo;
        const bool envelopeModel = Q == Quantiser::linear && isLinearModel (unit.model);
        const double headroomLevel = envelopeHeadroomLevel (unit.levels);
        const LinearQuantiser quantiser (unit.levels);

        StereoChain<Stages> pre, post;
        pre.load (unit.preFilters, 0, right);
        post.load (unit.postFilters, 0, right);
        StereoChain<1> emphasisPre {}, emphasisPost {}; // one section each
        if (emphasisOn)
        {
            loadSection (emphasisPre.sections[0], *unit.emphasisPreFilters.getUnchecked (0), *unit.emphasisPreFilters.getUnchecked (right));
            loadSection (emphasisPost.sections[0], *unit.emphasisPostFilters.getUnchecked (0), *unit.emphasisPostFilters.getUnchecked (right));
        }

        // M.93: emphasis runs as the last section of the anti-alias chain and de-emphasis as the
        // first of the reconstruction chain, one skewed pass each (the same operations in order).
        const bool emphasisInChains = Q == Quantiser::m93 && emphasisOn && preOn && postOn && Stages > 0;
        StereoChain<Q == Quantiser::m93 ? Stages + 1 : 1> preAndEmphasis {}, deEmphasisAndPost {};
        if constexpr (Q == Quantiser::m93)
        {
            if (emphasisInChains)
            {
                for (size_t j = 0; j < (size_t) Stages; ++j)
                {
                    preAndEmphasis.sections[j] = pre.sections[j];
                    deEmphasisAndPost.sections[j + 1] = post.sections[j];
                }
                preAndEmphasis.sections[(size_t) Stages] = emphasisPre.sections[0];
                deEmphasisAndPost.sections[0] = emphasisPost.sections[0];
            }
        }

        auto* current = unit.currentInput.getRawDataPointer();
        auto* previous = unit.previousInput.getRawDataPointer();
        auto* held = unit.heldOutput.getRawDataPointer();
        Lanes currentLanes = make (current[0], current[right]);
        Lanes previousLanes = make (previous[0], previous[right]);
        Lanes heldLanes = make (held[0], held[right]);

        double* left = channels[0];
        double* rightChannel = channels[right];

        // The running values live in locals for the block (the output stores could alias them).
        std::int64_t sampleCounter = unit.sampleCounter;
        double envelopeGain = unit.envelopeGain;
        TickRecursions recursions;
        recursions.amountSmoother = unit.amountSmoother;
        recursions.amount = unit.envelopeAmount;
        recursions.phase = unit.phase;
        recursions.phaseIncrement = unit.phaseIncrement;
        recursions.envelope = splat (unit.envelope);
        recursions.attack = splat (unit.attackCoeff);
        recursions.release = splat (unit.releaseCoeff);
        const double levels = unit.levels;
        const bool ditherOn = unit.dither;
        const int quietHold = unit.quietHold;
        int* m93Range = unit.m93Range.getRawDataPointer();
        int* m93StepDown = unit.m93StepDown.getRawDataPointer();
        int* m93Quiet = unit.m93QuietCount.getRawDataPointer();
        const auto ditherSteps = ditherStepsPerSample (unit);

        // Three passes over pieces of the block: the anti-alias side, the converter ticks, the
        // reconstruction side. Each pass keeps one short recursion (a filter chain or the
        // envelope), so the work of consecutive samples overlaps. The split changes no operation.
        // In the AVX build a piece's reconstruction chain waits for the next piece and
        // runs beside its anti-alias chain, four lanes at once; the pieces are short for that.
        constexpr int stepsPerPiece = ConverterScratch::stepsPerPiece;
        auto& work = *unit.scratch;
        auto& pieces = work.pieces;
        Lanes* const noises = work.noises;
        double* const amounts = work.amounts;
        double* const envelopeLevels = work.envelopeLevels;
        double* const gains = work.gains;
        double* const fractions = work.fractions;
        bool* const ticks = work.ticks;
        const bool pairChains = Avx && Q != Quantiser::zx && Stages > 0 && preOn && postOn;
        const int samplesPerPiece = (pairChains ? pairedStepsPerPiece : stepsPerPiece) / factor;

        // The piece whose reconstruction chain is still to run.
        Lanes* waiting = nullptr;
        int waitingStart = 0, waitingEnd = 0;

        auto writeOut = [&] (const Lanes* piece, int start, int end)
        {
            for (int s = start, step = factor - 1; s < end; ++s, step += factor)
            {
                left[s] = piece[step][0];
                if (stereo)
                    rightChannel[s] = piece[step][1];
            }
        };

        // A piece's anti-alias chain, beside the waiting piece's reconstruction chain when there
        // is one (which then goes out); first and last are the chains in use.
        auto antiAliasBesideWaiting = [&] (auto& first, auto& last, Lanes* filtered, int pieceSteps)
        {
            if (waiting == nullptr)
            {
                first.template processInPlaceIn<Avx> (filtered, pieceSteps);
                return;
            }

            const int waitingSteps = (waitingEnd - waitingStart) * factor;
            const int common = juce::jmin (pieceSteps, waitingSteps);
            processChainPairAvx (first, filtered, last, waiting, common);
            if (common < pieceSteps)
                first.template processInPlaceIn<Avx> (filtered + common, pieceSteps - common);
            if (common < waitingSteps)
                last.template processInPlaceIn<Avx> (waiting + common, waitingSteps - common);
            writeOut (waiting, waitingStart, waitingEnd);
            waiting = nullptr;
        };

        for (int pieceStart = 0, pieceIndex = 0; pieceStart < numSamples; pieceStart += samplesPerPiece, ++pieceIndex)
        {
            const int pieceEnd = juce::jmin (numSamples, pieceStart + samplesPerPiece);
            const int pieceSteps = (pieceEnd - pieceStart) * factor;
            Lanes* filtered = pieces[pieceIndex & 1];

            // Anti-alias side: input clamp, zero-stuffing, the chain, emphasis.
            if (factor > 1)
                std::fill (filtered, filtered + pieceSteps, splat (0.0));

            for (int s = pieceStart, step = 0; s < pieceEnd; ++s, step += factor)
            {
                const Lanes x = limit (splat (-inputLimit), splat (inputLimit), nanToZero (make (left[s], rightChannel[s])));
                filtered[step] = factor > 1 ? x * splat ((double) factor) : x;
            }

            if (emphasisInChains)
            {
                antiAliasBesideWaiting (preAndEmphasis, deEmphasisAndPost, filtered, pieceSteps);
            }
            else if (pairChains)
            {
                antiAliasBesideWaiting (pre, post, filtered, pieceSteps);
            }
            else
            {
                if (preOn)
                    pre.template processInPlaceIn<Avx> (filtered, pieceSteps);
                if (Q == Quantiser::m93 && emphasisOn)
                    emphasisPre.template processInPlaceIn<Avx> (filtered, pieceSteps);
            }

            if (averageChannels)
                for (int step = 0; step < pieceSteps; ++step)
                    filtered[step] = splat ((0.0 + filtered[step][0] + filtered[step][1]) / numChannels);

            // The recursions of the tick side with the dither and (without decimation, where
            // every step is a tick) the envelope gains, kept apart from the quantiser so that its
            // work overlaps.
            const bool gainsAhead = envelopeModel && ! decimating;
            const TickRecursions::Piece piece { decimating, envelopeModel, gainsAhead, headroomLevel, ditherSteps, sampleCounter, factor,
                                                amounts, ticks, fractions, envelopeLevels, gains, noises };
            const bool envelopeEverywhere = Q == Quantiser::linear && ditherOn ? recursions.runIn<Avx, true> (filtered, pieceSteps, piece)
                                                                               : recursions.runIn<Avx, false> (filtered, pieceSteps, piece);

            // The ticks: sample-and-hold at the converter rate and the quantiser. Linear at the
            // host rate with the envelope on throughout takes one quantiser call per step.
            if (Q == Quantiser::linear && gainsAhead && envelopeEverywhere)
            {
                currentLanes = previousLanes = filtered[pieceSteps - 1];
                if (ditherOn)
                    for (int step = 0; step < pieceSteps; ++step)
                        filtered[step] = quantiser.process (filtered[step], true, gains[step], true, noises[step]);
                else
                    for (int step = 0; step < pieceSteps; ++step)
                        filtered[step] = quantiser.process (filtered[step], true, gains[step], false, splat (0.0));
                heldLanes = filtered[pieceSteps - 1];
                sampleCounter += pieceEnd - pieceStart;
            }
            else for (int s = pieceStart, step = 0; s < pieceEnd; ++s)
            {
                for (int k = 0; k < factor; ++k, ++step)
                {
                    currentLanes = filtered[step];

                    if (! decimating || ticks[step])
                    {
                        const Lanes sampled = decimating ? previousLanes + (currentLanes - previousLanes) * splat (fractions[step])
                                                         : currentLanes;

                        if constexpr (Q == Quantiser::linear)
                        {
                            const bool envelope = envelopeModel && amounts[step] > 0.0;
                            const double gain = ! envelope ? 1.0
                                              : gainsAhead ? gains[step]
                                                           : envelopeGainFor (headroomLevel, envelopeLevels[step], amounts[step]);
                            const Lanes noise = ditherOn ? noises[step] : splat (0.0);
                            heldLanes = quantiser.process (sampled, envelope, gain, ditherOn, noise);
                        }
                        else if constexpr (Q == Quantiser::m93)
                        {
                            const double l = m93Tick (m93Range[0], m93StepDown[0], m93Quiet[0], levels, quietHold, sampled[0]);
                            heldLanes = make (l, stereo ? m93Tick (m93Range[1], m93StepDown[1], m93Quiet[1], levels, quietHold, sampled[1]) : l);
                        }
                        else
                        {
                            const double l = quantiseZx (unit, sampled[0]);
                            heldLanes = make (l, stereo ? quantiseZx (unit, sampled[1]) : l);
                        }
                    }

                    previousLanes = currentLanes;
                    filtered[step] = heldLanes;
                }

                ++sampleCounter;
            }

            // Reconstruction side: de-emphasis, the chain, every factor-th value out.
            if (pairChains)
            {
                waiting = filtered;
                waitingStart = pieceStart;
                waitingEnd = pieceEnd;
                continue;
            }
            else if (emphasisInChains)
            {
                deEmphasisAndPost.template processInPlaceIn<Avx> (filtered, pieceSteps);
            }
            else
            {
                if (Q == Quantiser::m93 && emphasisOn)
                    emphasisPost.template processInPlaceIn<Avx> (filtered, pieceSteps);
                if (postOn)
                    post.template processInPlaceIn<Avx> (filtered, pieceSteps);
            }

            writeOut (filtered, pieceStart, pieceEnd);
        }

        if (waiting != nullptr)
        {
            if (emphasisInChains)
                deEmphasisAndPost.template processInPlaceIn<Avx> (waiting, (waitingEnd - waitingStart) * factor);
            else
                post.template processInPlaceIn<Avx> (waiting, (waitingEnd - waitingStart) * factor);
            writeOut (waiting, waitingStart, waitingEnd);
        }

        if (recursions.gainMoved)
            envelopeGain = envelopeGainFor (headroomLevel, recursions.gainLevel, recursions.gainAmount);

        unit.subStep = factor - 1;
        unit.sampleCounter = sampleCounter;
        unit.phase = recursions.phase;
        unit.envelope = recursions.envelope[0];
        unit.envelopeGain = envelopeGain;
        unit.envelopeAmount = recursions.amount;
        unit.amountSmoother = recursions.amountSmoother;

        if constexpr (Q == Quantiser::m93)
        {
            if (emphasisInChains)
            {
                for (size_t j = 0; j < (size_t) Stages; ++j)
                {
                    pre.sections[j] = preAndEmphasis.sections[j];
                    post.sections[j] = deEmphasisAndPost.sections[j + 1];
                }
                emphasisPre.sections[0] = preAndEmphasis.sections[(size_t) Stages];
                emphasisPost.sections[0] = deEmphasisAndPost.sections[0];
            }
        }

        pre.store (unit.preFilters, 0, right, stereo);
        post.store (unit.postFilters, 0, right, stereo);
        if (emphasisOn)
        {
            storeSection (emphasisPre.sections[0], *unit.emphasisPreFilters.getUnchecked (0), *unit.emphasisPreFilters.getUnchecked (right), stereo);
            storeSection (emphasisPost.sections[0], *unit.emphasisPostFilters.getUnchecked (0), *unit.emphasisPostFilters.getUnchecked (right), stereo);
        }

        current[0] = currentLanes[0];
        previous[0] = previousLanes[0];
        held[0] = heldLanes[0];
        if (stereo)
        {
            current[1] = currentLanes[1];
            previous[1] = previousLanes[1];
            held[1] = heldLanes[1];
        }
    }

    template <Quantiser Q, bool Avx>
    forcedinline void runConverterWithStages (ModelState& unit, double* const* channels, int numChannels, int numSamples) noexcept
    {
        switch (unit.chainStages)
        {
            case 0:  runConverter<Q, 0, Avx> (unit, channels, numChannels, numSamples); break;
            case 1:  runConverter<Q, 1, Avx> (unit, channels, numChannels, numSamples); break;
            case 2:  runConverter<Q, 2, Avx> (unit, channels, numChannels, numSamples); break;
            case 3:  runConverter<Q, 3, Avx> (unit, channels, numChannels, numSamples); break;
            case 4:  runConverter<Q, 4, Avx> (unit, channels, numChannels, numSamples); break;
            case 5:  runConverter<Q, 5, Avx> (unit, channels, numChannels, numSamples); break;
            default: runConverter<Q, 6, Avx> (unit, channels, numChannels, numSamples); break;
        }
    }
}

namespace
{
    template <bool Avx>
    forcedinline void runConverterModel (ModelState& unit, double* const* channels, int numChannels, int numSamples) noexcept
    {
        if (unit.model == ConverterModel::m93)
            runConverterWithStages<Quantiser::m93, Avx> (unit, channels, numChannels, numSamples);
        else if (unit.model == ConverterModel::zx)
            runConverterWithStages<Quantiser::zx, Avx> (unit, channels, numChannels, numSamples);
        else
            runConverterWithStages<Quantiser::linear, Avx> (unit, channels, numChannels, numSamples);
    }

    // The converter loops are built twice: for the baseline instruction set and in the AVX
    // encoding, whose three-operand forms leave out the register copies. Both run the same
    // operations (no fused multiply-add), so every value has the same bits either way.
    void runConverterBaseline (ModelState& unit, double* const* channels, int numChannels, int numSamples) noexcept
    {
        runConverterModel<false> (unit, channels, numChannels, numSamples);
    }

    __attribute__ ((target ("avx"))) void runConverterAvx (ModelState& unit, double* const* channels, int numChannels,
                                                           int numSamples) noexcept
    {
        runConverterModel<true> (unit, channels, numChannels, numSamples);
    }

    lanes::AvxChoice avxChoice;
}

void allowAvxConverter (bool allowed)
{
    avxChoice.allowed.store (allowed);
}

// audio thread
void processConverter (ModelState& unit, juce::AudioBuffer<double>& buffer, int numSamples)
{
    const int numChannels = juce::jmin (juce::jmin (unit.numChannels, buffer.getNumChannels(), ConverterModel::maxChannels),
                                        unit.currentInput.size(), unit.emphasisPreFilters.size());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();

    if (avxChoice.use())
        runConverterAvx (unit, channels, numChannels, numSamples);
    else
        runConverterBaseline (unit, channels, numChannels, numSamples);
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
    unit.envelopeGain = envelopeGainFor (envelopeHeadroomLevel (unit.levels), unit.envelope, unit.envelopeAmount);
}

// audio thread
void trackEnvelope (ModelState& unit, double peak)
{
    unit.envelope = envelopeStep (unit.envelope, peak, unit.attackCoeff, unit.releaseCoeff);
    updateEnvelopeGain (unit);
}

// audio thread
double quantiseLinear (ModelState& unit, int channel, double x)
{
    const bool envelope = isLinearModel (unit.model) && unit.envelopeAmount > 0.0;
    const double dither = unit.dither ? ditherNoise (unit, channel) : 0.0;
    return LinearQuantiser (unit.levels).process (lanes::splat (x), envelope, unit.envelopeGain, unit.dither,
                                                  lanes::splat (dither))[0];
}

// audio thread
double quantiseM93 (ModelState& unit, int channel, double x)
{
    return m93Tick (unit.m93Range.getReference (channel), unit.m93StepDown.getReference (channel),
                    unit.m93QuietCount.getReference (channel), unit.levels, unit.quietHold, x);
}

// audio thread
double quantiseZx (const ModelState& unit, double x)
{
    if (unit.zxScale <= 0.0 || unit.zxLevels.isEmpty())
        return 0.0;

    const auto y = std::isnan (x) ? 0.0 : juce::jlimit (-1.0, 1.0, x * unit.zxScale);
    const auto u = (y + 1.0) * 0.5;

    int nearest = 0;
    auto best = std::abs (unit.zxLevels.getUnchecked (0) - u);

    for (int i = 1; i < unit.zxLevels.size(); ++i)
    {
        const auto distance = std::abs (unit.zxLevels.getUnchecked (i) - u);
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }

    return unit.zxOutputs[(size_t) nearest];
}

// audio thread
double ditherNoise (const ModelState& unit, int channel)
{
    return ditherAt (ditherStepsPerSample (unit), unit.sampleCounter, unit.subStep, channel);
}
