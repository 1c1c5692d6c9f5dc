/*
 * Filters are designed here through the engine's own functions and judged by what they do:
 * magnitude at chosen frequencies, pole positions, stage counts and a sample round trip, rather
 * than by stored coefficient values. PreparedUnit supplies the tests that need a whole ModelState,
 * prepared for one host rate and released at the end of its scope. The CoefficientRecord tests
 * cover the input of these designs: which records are accepted, and how a block lies in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "engine/FilterDesign.h"

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    constexpr double standardRates[] = { 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0,
                                         88200.0, 96000.0, 176400.0, 192000.0 };

    // Stages run in series, so their gains multiply. An empty chain gives 1.0, which is 0 dB, so
    // callers check the chain's size before they trust the result. The rate must be the one the
    // chain was designed for, not always the host rate.
    double chainGain (const CoefficientChain& chain, double frequency, double sampleRate)
    {
        double gain = 1.0;
        for (auto* set : chain)
            gain *= set->getMagnitudeForFrequency (frequency, sampleRate);
        return gain;
    }

    // A gain of 0.1 gives -20 dB. A gain of exactly zero gives minus infinity, which still passes
    // the "less than" checks on the stop band.
    double toDb (double gain) { return 20.0 * std::log10 (gain); }

    // Largest pole radius of a second-order set {b0, b1, b2, a1, a2}.
    double poleRadius (const Coefficients& set)
    {
        // JUCE divides by a0 and does not store it, so the feedback terms sit at 3 and 4. A
        // first-order set has only three values and must not be passed in.
        const auto* c = set.getRawCoefficients();
        // Complex numbers keep the square root valid when the poles are a conjugate pair: a1 = 0
        // and a2 = 0.25 give the root of -1, poles at +-0.5i and a radius of 0.5.
        const std::complex<double> a1 (c[3]), a2 (c[4]);
        const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
        return std::max (std::abs ((-a1 + root) / 2.0), std::abs ((-a1 - root) / 2.0));
    }

    // Ties prepareModelState and releaseModelState to a scope, so the release also happens when a
    // failed ASSERT leaves the test early.
    struct PreparedUnit
    {
        explicit PreparedUnit (double sampleRate, const VktcBlock& record = defaultCoefficientRecord(), int channels = 1)
        {
            // The record goes in before the preparation; the tests read the designed chains and
            // emphasis filters as soon as the constructor returns.
            unit.record = record;
            prepareModelState (unit, sampleRate, channels);
        }

        ~PreparedUnit() { releaseModelState (unit); }

        ModelState unit;
    };
}

TEST (FilterDesign, ChainSizesPerHostRate)
{
    struct Case { double rate; bool linearExpected; };
    // 10990 and 11025 Hz bracket the lowest rate that is expected to have a linear chain.
    const Case cases[] = { { 8000.0, false }, { 10990.0, false }, { 11025.0, true }, { 22050.0, true },
                           { 44100.0, true }, { 48000.0, true }, { 88200.0, true }, { 96000.0, true },
                           { 192000.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PreparedUnit prepared (c.rate);
        const auto& unit = prepared.unit;

        EXPECT_EQ (unit.sp1200Chain.size(), 4);
        for (const auto& chain : unit.m93Chains)
            EXPECT_EQ (chain.size(), 3);

        if (c.linearExpected)
        {
            // Six is also the number of filter slots setFilterChain has per channel, so a longer
            // linear chain would be cut short.
            EXPECT_GE (unit.linearChain.size(), 1);
            EXPECT_LE (unit.linearChain.size(), 6);
        }
        else
        {
            EXPECT_TRUE (unit.linearChain.isEmpty());
        }

        // Every stage is second order, so switching chains never resizes a filter's state.
        std::vector<const CoefficientChain*> chains { &unit.sp1200Chain, &unit.linearChain };
        for (const auto& chain : unit.m93Chains)
            chains.push_back (&chain);

        for (const auto* chain : chains)
            for (auto* set : *chain)
                EXPECT_EQ (set->getFilterOrder(), 2u);

        EXPECT_EQ (unit.emphasisPre->getFilterOrder(), 2u);
        EXPECT_EQ (unit.emphasisPost->getFilterOrder(), 2u);
    }
}

TEST (FilterDesign, LinearChainEdgesFollowTheHostRate)
{
    // Pass edge, stop edge (Hz) and design rate, from the default record (20 kHz / 24 kHz / 2050 Hz).
    struct Case { double rate; double passEdge; double stopEdge; double designRate; };
    // The pass edge is the smaller of 20000 and the stop edge minus 2050: at 48000 Hz 24000 - 2050
    // = 21950, so 20000 stands; at 44100 Hz 22050 - 2050 gives 20000 as well.
    const Case cases[] = {
        { 44100.0, 20000.0, 22050.0, 88200.0 },  // 2x, stop edge capped at the host's Nyquist
        { 48000.0, 20000.0, 24000.0, 96000.0 },  // 2x
        { 22050.0, 8975.0, 11025.0, 88200.0 },   // 4x, pass edge = stop edge - 2050
        { 96000.0, 20000.0, 24000.0, 96000.0 },  // no oversampling, the chain still exists
        { 192000.0, 20000.0, 24000.0, 192000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto chain = designLinearChain (defaultCoefficientRecord(), c.rate, true);
        ASSERT_FALSE (chain.isEmpty());

        // The points lie 2 % inside the pass edge, 0.1 % past the stop edge and just below the
        // design Nyquist (about 44056 Hz for 88200), so the attenuation is checked at both ends of
        // the stop band.
        EXPECT_GT (toDb (chainGain (chain, c.passEdge * 0.98, c.designRate)), -0.11);
        EXPECT_LT (toDb (chainGain (chain, c.stopEdge * 1.001, c.designRate)), -79.9);
        EXPECT_LT (toDb (chainGain (chain, 0.5 * c.designRate * 0.999, c.designRate)), -79.9);
    }

    // Without oversampling a host rate below 88 kHz has no chain at all.
    EXPECT_TRUE (designLinearChain (defaultCoefficientRecord(), 44100.0, false).isEmpty());
}

TEST (FilterDesign, LinearChainStaysWithinSixStagesAtEveryRate)
{
    // Steps of 251 Hz give 722 rates, nearly all of them off the usual ones, and so cross the
    // places where the oversampling factor and the edges change.
    for (double rate = 11025.0; rate <= 192000.0; rate += 251.0)
    {
        const auto stages = designLinearChain (defaultCoefficientRecord(), rate, true).size();
        ASSERT_GE (stages, 1) << rate;
        ASSERT_LE (stages, 6) << rate;
    }
}

TEST (FilterDesign, Elliptic5MeetsItsRippleAndAttenuation)
{
    struct Case { double cutoff; double rate; double ripple; double attenuation; };
    // For 17640 Hz at 44100 Hz the limit of 2.5 x cutoff is 44100 Hz, beyond Nyquist; there the
    // test asks only that the stop band is reached at all.
    const Case cases[] = {
        { 12000.0, 44100.0, 0.5, 45.0 }, { 1500.0, 44100.0, 0.5, 45.0 }, { 6000.0, 48000.0, 0.5, 45.0 },
        { 3000.0, 96000.0, 0.1, 60.0 },  { 17640.0, 44100.0, 1.0, 40.0 }, { 400.0, 192000.0, 0.5, 45.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cutoff) + " Hz at " + juce::String (c.rate));
        const auto chain = designElliptic5 (c.cutoff, c.rate, c.ripple, c.attenuation);
        ASSERT_EQ (chain.size(), 3);

        for (auto* set : chain)
        {
            // With every stage at unity gain at 0 Hz, the chain starts at 0 dB and its ripple goes
            // downwards only. Poles inside the unit circle keep each stage stable.
            EXPECT_NEAR (set->getMagnitudeForFrequency (0.0, c.rate), 1.0, 1e-9);
            EXPECT_LT (poleRadius (*set), 1.0);
        }

        EXPECT_NEAR (toDb (chainGain (chain, c.cutoff, c.rate)), -c.ripple, 1e-3);

        // Passband: within the ripple; stop band: from the first frequency that reaches the
        // attenuation, it never comes back above it (equiripple), and it starts within 2.5 x cutoff.
        double stopStart = -1.0;
        const double nyquist = 0.5 * c.rate;

        // 200 steps up to the cutoff, then the same step on to Nyquist: 60 Hz for a 12000 Hz
        // cutoff. Nothing is asserted in the transition band until the attenuation is first
        // reached.
        for (double f = c.cutoff / 200.0; f < nyquist; f += c.cutoff / 200.0)
        {
            const auto db = toDb (chainGain (chain, f, c.rate));

            if (f <= c.cutoff)
            {
                ASSERT_LE (db, 1e-6) << f;
                ASSERT_GE (db, -c.ripple - 1e-6) << f;
            }
            else if (stopStart < 0.0 && db <= -c.attenuation)
            {
                stopStart = f;
            }
            else if (stopStart > 0.0)
            {
                // The stop-band lobes peak at the attenuation itself, so a small allowance is
                // needed: for 45 dB the limit is -44.995 dB.
                ASSERT_LE (db, -c.attenuation + 0.005) << f;
            }
        }

        // The start value -1 would pass the upper limit below, so a stop band that was never found
        // has to be caught here.
        ASSERT_GT (stopStart, 0.0);
        EXPECT_LT (stopStart, 2.5 * c.cutoff);
    }
}

TEST (FilterDesign, EmphasisPairIsAShelfAndItsInverse)
{
    const auto record = defaultCoefficientRecord();
    // Division by 20 makes G an amplitude, division by 10 makes P a power, which is why P is
    // compared with the squared gain at the corner.
    const auto G = std::pow (10.0, record.d[14] / 20.0);
    const auto P = std::pow (10.0, record.d[13] / 10.0);

    for (auto rate : { 22050.0, 32000.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        PreparedUnit prepared (rate);
        const auto& pre = *prepared.unit.emphasisPre;
        // At low host rates the corner is capped: at 22050 Hz it cannot exceed 8820 Hz.
        const auto corner = std::min (0.4 * rate, record.d[12]);

        EXPECT_NEAR (pre.getMagnitudeForFrequency (0.0, rate), 1.0, 1e-12);
        EXPECT_NEAR (pre.getMagnitudeForFrequency (0.5 * rate, rate), G, 1e-9);
        EXPECT_NEAR (std::pow (pre.getMagnitudeForFrequency (corner, rate), 2.0), P, 1e-9);

        // Pre then post gives back the signal.
        juce::dsp::IIR::Filter<double> preFilter (prepared.unit.emphasisPre), postFilter (prepared.unit.emphasisPost);
        // A fixed seed repeats the same noise on every run.
        juce::Random random (7);
        double worst = 0.0;

        for (int i = 0; i < 20000; ++i)
        {
            const auto x = random.nextDouble() * 2.0 - 1.0;
            // Both filters start from cleared state and add no delay, so each output can be
            // compared with the very sample that went in.
            worst = std::max (worst, std::abs (postFilter.processSample (preFilter.processSample (x)) - x));
        }

        EXPECT_LT (worst, 1e-12);
    }
}

TEST (FilterDesign, PromoteToBiquad)
{
    // The arguments are b0, b1, a0, a1. The original must stay unchanged by the promotion, as it
    // is the reference below.
    Coefficients::Ptr firstOrder = new Coefficients (0.2, 0.2, 1.0, -0.6);
    const auto promoted = promoteToBiquad (firstOrder);
    ASSERT_NE (promoted.get(), firstOrder.get());
    EXPECT_EQ (promoted->getFilterOrder(), 2u);

    for (auto f : { 0.0, 1000.0, 10000.0, 22000.0 })
    {
        EXPECT_NEAR (promoted->getMagnitudeForFrequency (f, 44100.0), firstOrder->getMagnitudeForFrequency (f, 44100.0), 1e-12);
        // Magnitude alone would not notice an added delay; the phase does.
        EXPECT_NEAR (promoted->getPhaseForFrequency (f, 44100.0), firstOrder->getPhaseForFrequency (f, 44100.0), 1e-12);
    }

    // A set that is already second order comes back as the same object, not as a copy.
    Coefficients::Ptr secondOrder = new Coefficients (1.0, 0.5, 0.25, 1.0, -0.2, 0.1);
    EXPECT_EQ (promoteToBiquad (secondOrder).get(), secondOrder.get());
}

TEST (FilterDesign, SetFilterChainUsesAtMostSixStages)
{
    PreparedUnit prepared (44100.0, defaultCoefficientRecord(), 2);
    auto& unit = prepared.unit;

    CoefficientChain longChain;
    // Eight pass-through stages, two more than fit; the shorter chains that follow show that
    // chainStages also goes down again.
    for (int i = 0; i < 8; ++i)
        longChain.add (new Coefficients (1.0, 0.0, 0.0, 1.0, 0.0, 0.0));

    struct Case { const CoefficientChain* chain; int stages; };
    const Case cases[] = { { &longChain, 6 }, { &unit.m93Chains[0], 3 }, { &unit.sp1200Chain, 4 } };

    for (const auto& c : cases)
    {
        setFilterChain (unit, *c.chain);
        EXPECT_EQ (unit.chainStages, c.stages);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < c.stages; ++i)
            {
                // Each channel owns six consecutive slots even if the chain is shorter: stage 2 of
                // channel 1 is at index 8.
                EXPECT_EQ (unit.preFilters[channel * 6 + i]->coefficients.get(), c.chain->getObjectPointer (i));
                EXPECT_EQ (unit.postFilters[channel * 6 + i]->coefficients.get(), c.chain->getObjectPointer (i));
            }
        }
    }

    // Pre and post filters share coefficients but keep separate states.
    EXPECT_NE (unit.preFilters[0], unit.postFilters[0]);
}

TEST (FilterDesign, OversamplingFactorPerHostRate)
{
    struct Case { double rate; int factor; };
    // The expected factor is the smallest power of two that reaches 88 kHz: 32000 needs 4, since 2
    // gives only 64000. For 8000 even 8 gives only 64000, so it stays at 1 and has no linear
    // chain.
    const Case cases[] = { { 8000.0, 1 }, { 11025.0, 8 }, { 22050.0, 4 }, { 32000.0, 4 }, { 44100.0, 2 },
                           { 48000.0, 2 }, { 88200.0, 1 }, { 96000.0, 1 }, { 192000.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PreparedUnit prepared (c.rate);
        auto& unit = prepared.unit;

        configureConverterModel (unit, ConverterModel::linear, 0, 0, 0, false);
        EXPECT_EQ (unit.oversamplingFactor, c.factor);
        EXPECT_DOUBLE_EQ (unit.oversampledRate, c.factor * c.rate);
        // The pre chain is needed only with oversampling, the post chain whenever a linear chain
        // exists: at 96000 Hz pre is off and post is on, at 8000 Hz both are off.
        EXPECT_EQ (unit.preChainOn, c.factor > 1);
        EXPECT_EQ (unit.postChainOn, ! unit.linearChain.isEmpty());

        // The other models run at the host rate.
        for (int model : { ConverterModel::sp1200, ConverterModel::m93, ConverterModel::zx })
        {
            configureConverterModel (unit, model, 0, 0, 0, false);
            EXPECT_EQ (unit.oversamplingFactor, 1);
        }
    }
}

TEST (CoefficientRecord, DefaultIsUsableAndBrokenRecordsAreNot)
{
    const auto good = defaultCoefficientRecord();
    EXPECT_TRUE (isUsableCoefficientRecord (good));
    EXPECT_FALSE (isUsableCoefficientRecord (makeVktcBlock()));

    struct Case { const char* what; int index; double value; };
    // Each case changes one value of a good record, so that value alone causes the refusal.
    // Several sit exactly on a limit, such as 44100 = 88200 / 2, and limits do not belong to the
    // accepted range.
    const Case cases[] = {
        { "passband amplitude at 0 dB", 3, 0.0 },
        { "passband amplitude below -20 dB", 3, -20.0 },
        { "stopband amplitude above -20 dB", 4, -10.0 },
        { "stopband amplitude below -300 dB", 4, -300.0 },
        { "no transition width", 2, 0.0 },
        { "stop edge at Nyquist of 88.2 kHz", 1, 44100.0 },
        { "NaN", 7, std::numeric_limits<double>::quiet_NaN() },
        { "infinite", 0, std::numeric_limits<double>::infinity() },
        { "emphasis shelf below the corner level", 14, 1.0 },
        { "emphasis shelf off", 14, -120.0 },
        { "ZX ladder without span", 30, 0.0 },
        { "ZX input silenced", 31, -100.0 },
        { "elliptic ripple not positive", 10, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto record = good;
        record.d[c.index] = c.value;
        EXPECT_FALSE (isUsableCoefficientRecord (record)) << c.what;
    }

    auto wrongTag = good;
    wrongTag.tag[0] = 'X';
    EXPECT_FALSE (isUsableCoefficientRecord (wrongTag));

    auto wrongLength = good;
    wrongLength.length = 271;
    EXPECT_FALSE (isUsableCoefficientRecord (wrongLength));
}

TEST (CoefficientRecord, LayoutAndDefaults)
{
    const auto record = makeVktcBlock();
    const auto* bytes = reinterpret_cast<const unsigned char*> (&record);

    // 16 bytes of header and 256 bytes of values, room for 32 doubles.
    EXPECT_EQ (sizeof (VktcBlock), 272u);
    EXPECT_EQ (std::string (bytes, bytes + 4), "VKTC");
    EXPECT_EQ (bytes[4], 1);
    EXPECT_EQ (bytes[8], 0x10); // 272 = 0x110, little-endian
    EXPECT_EQ (bytes[9], 0x01);
    EXPECT_EQ ((const unsigned char*) &record.d[0] - bytes, 16);

    // Values start as NaN, so one that was never filled in makes the record unusable instead of
    // passing as zero.
    for (auto value : record.d)
        EXPECT_TRUE (std::isnan (value));

    // The ZX ladder: 16 steps 3 dB apart from silence to full scale.
    const auto good = defaultCoefficientRecord();
    EXPECT_EQ (good.d[15], 0.0);
    EXPECT_EQ (good.d[30], 1.0);
    // The first ratio uses steps 16 and 17, because step 15 is zero and cannot be divided by.
    // 3.0103 dB is a factor of the square root of 2, so 14 such steps put step 16 near 1/128.
    for (int i = 17; i <= 30; ++i)
        EXPECT_NEAR (20.0 * std::log10 (good.d[i] / good.d[i - 1]), 3.0103, 1e-4);
}
