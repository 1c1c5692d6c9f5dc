/*
 * Tests the converter models by driving a ModelState through its free functions: prepare,
 * configure, process, release, with direct calls to the quantisers and the dither where a single
 * tick matters. Unit ties one state to a scope and processes copies, so the same input can feed
 * several runs while the state carries on between them. Expected values come from arithmetic on
 * the rates, from exact code grids or from comparing two runs bit for bit. The replaced global
 * operator new counts allocations for one test and otherwise just passes requests to malloc.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <vector>

#include "engine/FilterDesign.h"
#include "engine/ModelState.h"

// Counts heap allocations made while counting is on (this test program only).
namespace
{
    std::atomic<bool> countAllocations { false };
    std::atomic<int> allocationCount { 0 };
}

// Replaces the allocator for the whole program, and the default array form of new ends up here
// too. malloc may return null for size 0, which would look like a failure, so one byte is
// requested instead. A real failure has to throw, since this form must not return null.
void* operator new (std::size_t size)
{
    if (countAllocations.load())
        ++allocationCount;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Memory from the operator new above comes from malloc and has to go back through free, in both
// the plain and the sized form.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Bits index 2 = 16 bits, 6 = 8 bits; rate index 0 = "Host", 7 = "8 kHz".
    constexpr int bits16 = 2, bits8 = 6;
    constexpr int rateHost = 0, rate8k = 7;

    struct Unit
    {
        // The record goes in before prepareModelState, since preparing already derives values from
        // it: ZxLevelsFollowTheRecord reads the levels without any configure call.
        explicit Unit (double sampleRate, int channels = 2, const VktcBlock& record = defaultCoefficientRecord())
            : rate (sampleRate)
        {
            unit.record = record;
            prepareModelState (unit, sampleRate, channels);
        }

        ~Unit() { releaseModelState (unit); }

        // Can be called again on a used unit to switch model or settings. The tests use an amount
        // of 0, or 100 where the envelope should take part.
        void configure (int model, int option1 = 0, int option2 = 0, int option3 = 0, bool dither = false, double amount = 0.0)
        {
            configureConverterModel (unit, model, option1, option2, option3, dither);
            setDynamics (unit, amount, 10.0, 50.0);
        }

        // Processes a copy in place, so the caller's input survives for the next run. The state is
        // not reset here: two calls in a row behave like one continuous stream.
        juce::AudioBuffer<double> run (const juce::AudioBuffer<double>& input)
        {
            juce::AudioBuffer<double> buffer (input);
            processConverter (unit, buffer, buffer.getNumSamples());
            return buffer;
        }

        double rate;
        ModelState unit;
    };

    juce::AudioBuffer<double> sine (int channels, int length, double frequency, double sampleRate, double amplitude)
    {
        juce::AudioBuffer<double> buffer (channels, length);
        // The channel number is added as a phase in radians, so the channels differ and an
        // unwanted mono sum or mix-up shows in the output.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, amplitude * std::sin (twoPi * frequency * i / sampleRate + c));
        return buffer;
    }

    juce::AudioBuffer<double> noise (int channels, int length, double amplitude, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<double> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, amplitude * (random.nextDouble() * 2.0 - 1.0));
        return buffer;
    }

    // Amplitude of one frequency over samples [from, to) of a channel.
    double toneAmplitude (const juce::AudioBuffer<double>& buffer, int channel, double frequency, double sampleRate, int from)
    {
        // Correlates with sine and cosine so that the phase does not matter. For a sine of
        // amplitude A over N samples the root below is A * N / 2, and the factor 2 / N gives A
        // back. This is exact for whole periods, such as 9600 samples of 500 Hz at 96 kHz, which
        // is 50 periods.
        double s = 0.0, c = 0.0;
        const int to = buffer.getNumSamples();
        for (int i = from; i < to; ++i)
        {
            const auto y = buffer.getSample (channel, i);
            s += y * std::sin (twoPi * frequency * i / sampleRate);
            c += y * std::cos (twoPi * frequency * i / sampleRate);
        }
        return 2.0 * std::sqrt (s * s + c * c) / (to - from);
    }

    bool identical (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b, int channelA, int channelB)
    {
        // Compares bits, not numbers: 0.0 and -0.0 count as different, and equal NaN patterns as
        // the same. The length is taken from a, so b must be at least as long.
        return std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB),
                            sizeof (double) * (size_t) a.getNumSamples()) == 0;
    }
}

TEST (ConverterModels, SampleAndHoldRatePerModel)
{
    struct Case { double hostRate; int model; int option2; int option3; double rate; bool decimating; };
    const Case cases[] = {
        { 44100.0, ConverterModel::linear, rateHost, 0, 88200.0, false },   // every oversampled sample ticks
        { 96000.0, ConverterModel::linear, rateHost, 0, 96000.0, false },
        { 44100.0, ConverterModel::linear, rate8k, 0, 8000.0, true },
        { 44100.0, ConverterModel::linear, 1, 0, 44100.0, true },           // "44.1 kHz" runs at 88.2 kHz
        { 22050.0, ConverterModel::linear, 1, 0, 44100.0, true },           // 4x: 88.2 kHz
        { 44100.0, ConverterModel::sp1200, 0, 0, ConverterModel::sp1200Rate, true },
        { 44100.0, ConverterModel::m93, 0, 0, 32000.0, true },
        { 44100.0, ConverterModel::m93, 0, 3, 4000.0, true },
        { 44100.0, ConverterModel::m93, 0, 9, 4000.0, true },               // clamped index
        { 44100.0, ConverterModel::zx, 0, 0, 8000.0, true },
        { 22050.0, ConverterModel::sp1200, 0, 0, 22050.0, false },          // above the host rate: no hold
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " at " + juce::String (c.hostRate) + " option " + juce::String (c.option2));
        Unit u (c.hostRate);
        u.configure (c.model, 0, c.option2, c.option3);
        EXPECT_DOUBLE_EQ (u.unit.rate, c.rate);
        EXPECT_EQ (u.unit.decimating, c.decimating);
        // The phase moves by this much per oversampled sample. For 8000 Hz on an 88200 Hz stream
        // it is about 0.0907, one tick roughly every 11 samples; at a rate of 88200 Hz it is 1.
        EXPECT_DOUBLE_EQ (u.unit.phaseIncrement, c.rate / u.unit.oversampledRate);
    }
}

TEST (ConverterModels, SamplingInstantIsInterpolated)
{
    // Below 11 kHz the Linear model has no filters, so a 24-bit unit shows the held samples
    // themselves. On a ramp x[i] = i / 8192 tick n must hold the ramp's value at the exact instant
    // n / increment - 1 samples, whatever fraction of a host sample that falls on.
    struct Case { double hostRate; int rateIndex; double converterRate; };
    const Case cases[] = { { 8000.0, 8, 6000.0 }, { 8000.0, 9, 4000.0 }, { 10000.0, 10, 2000.0 }, { 10000.0, 7, 8000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.converterRate);
        Unit u (c.hostRate, 1);
        u.configure (ConverterModel::linear, 0, c.rateIndex);
        ASSERT_EQ (u.unit.chainStages, 0);
        ASSERT_TRUE (u.unit.decimating);

        const int length = 4000;
        juce::AudioBuffer<double> ramp (1, length);
        for (int i = 0; i < length; ++i)
            ramp.setSample (0, i, i / 8192.0);

        const auto out = u.run (ramp);
        const double increment = c.converterRate / c.hostRate;
        int tick = 0;

        for (int i = 1; i < length; ++i)
        {
            // A change in the output marks a tick. The ramp rises between ticks by far more than
            // one 24-bit step, so two ticks in a row cannot hold the same value and be missed.
            if (out.getSample (0, i) == out.getSample (0, i - 1))
                continue;

            ++tick;
            // For 6000 Hz at a host rate of 8000 Hz the increment is 0.75: tick 1 lies at 1 / 0.75
            // - 1 = 0.333 samples and first shows at sample 1, while tick 3 lies exactly at 3 and
            // shows there.
            const auto expected = (tick / increment - 1.0) / 8192.0;
            ASSERT_NEAR (out.getSample (0, i), expected, 1.0 / 8388608.0) << "tick " << tick;
            // The small offset keeps a position such as 3.0000000001, which is 3 plus rounding
            // error, from being rounded up to 4.
            ASSERT_EQ (i, (int) std::ceil (tick / increment - 1.0 - 1e-9)) << "tick " << tick;
        }

        // Without this count an output that never changed would pass, because the loop asserts
        // only at changes.
        EXPECT_NEAR (tick, length * increment, 2.0);
    }
}

TEST (ConverterModels, QuantiserGrids)
{
    // SP-1200 has no reconstruction filter: its output is the held 12-bit code.
    {
        Unit u (44100.0);
        u.configure (ConverterModel::sp1200);
        auto input = sine (2, 8820, 997.0, 44100.0, 1.4);
        input.addFrom (0, 0, noise (1, 8820, 0.3, 3), 0, 0, 8820);
        const auto out = u.run (input);

        std::set<double> codes;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                // Multiplying by 2048 is exact in binary, so a held 12-bit code gives a whole
                // number and needs no tolerance. The range is lopsided, -2048 to 2047, as in two's
                // complement.
                const auto code = out.getSample (c, i) * 2048.0;
                ASSERT_EQ (code, std::round (code)) << i;
                ASSERT_GE (code, -2048.0);
                ASSERT_LE (code, 2047.0);
                codes.insert (code);
            }
        }

        EXPECT_TRUE (codes.count (-2048.0) == 1 && codes.count (2047.0) == 1); // the clipped extremes
    }

    // ZX Spectrum 128: at most 16 output values, at most 8000 changes a second, and Mono sends
    // the same signal to both channels.
    struct ZxCase { double hostRate; int channels; bool mono; };
    const ZxCase zxCases[] = { { 44100.0, 2, true }, { 48000.0, 2, true }, { 96000.0, 2, true },
                               { 44100.0, 2, false }, { 22050.0, 1, true } };

    for (const auto& c : zxCases)
    {
        SCOPED_TRACE (juce::String (c.hostRate) + (c.mono ? " mono" : " stereo"));
        Unit u (c.hostRate, c.channels);
        u.configure (ConverterModel::zx, c.mono ? 0 : 1);

        const int length = (int) c.hostRate; // one second
        auto input = sine (c.channels, length, 1234.0, c.hostRate, 0.9);
        // The noise goes to channel 0 only, so the inputs differ and equal outputs can come only
        // from the Mono option.
        input.addFrom (0, 0, noise (1, length, 0.5, 11), 0, 0, length);
        const auto out = u.run (input);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            std::set<double> values;
            int changes = 0;
            for (int i = 0; i < length; ++i)
            {
                values.insert (out.getSample (ch, i));
                if (i > 0 && out.getSample (ch, i) != out.getSample (ch, i - 1))
                    ++changes;
            }

            // The lower bounds keep a silent or stuck output from passing. One second at 8 kHz has
            // 8000 ticks, and a tick that repeats its level adds no change.
            EXPECT_LE (values.size(), 16u);
            EXPECT_GE (values.size(), 8u);
            EXPECT_LE (changes, 8000);
            EXPECT_GT (changes, 4000);
        }

        if (c.channels == 2)
        {
            EXPECT_EQ (identical (out, out, 0, 1), c.mono);
        }
    }
}

TEST (ConverterModels, ZxLevelsFollowTheRecord)
{
    Unit u (44100.0);
    const auto& unit = u.unit;
    ASSERT_EQ (unit.zxLevels.size(), 16);
    EXPECT_EQ (unit.zxLevels[0], 0.0);
    EXPECT_EQ (unit.zxLevels[15], 1.0);
    EXPECT_DOUBLE_EQ (unit.zxCentre, 0.5);
    EXPECT_EQ (unit.zxScale, 1.0);

    // Silence maps to the level nearest the middle, which is output 0.
    EXPECT_EQ (quantiseZx (unit, 0.0), 0.0);
    EXPECT_EQ (quantiseZx (unit, 1.0), 1.0);
    EXPECT_EQ (quantiseZx (unit, -1.0), -1.0);
    EXPECT_EQ (quantiseZx (unit, std::numeric_limits<double>::quiet_NaN()), 0.0);

    // A ladder without span and a silenced input never give NaN.
    auto flat = defaultCoefficientRecord();
    flat.d[30] = flat.d[15];
    flat.d[31] = -200.0;
    Unit broken (44100.0, 2, flat);
    for (auto x : { -1.0, -0.3, 0.0, 0.4, 1.0 })
        EXPECT_TRUE (std::isfinite (quantiseZx (broken.unit, x)));
}

TEST (ConverterModels, M93GainRanging)
{
    // At 32 kHz 25 ms of ticks is 800. One tick above 0.875 steps the gain down at the next tick.
    Unit u (44100.0, 1);
    u.configure (ConverterModel::m93, 0, 0, 0);
    auto& unit = u.unit;
    ASSERT_EQ (unit.quietHold, 800);

    struct Step { const char* what; double input; int ticks; int rangeAfter; };
    // The rows run in order on one unit, each starting from the range and quiet count the last one
    // left. The gain is 3.162, 10 and 31.62 for ranges 1 to 3, and dividing an input by it sets
    // the level after gain: 0.9 / 31.62 at range 3 arrives as 0.9, above 0.875.
    const Step steps[] = {
        { "799 quiet ticks keep 0 dB", 0.01, 799, 0 },
        { "the 800th steps up 10 dB", 0.01, 1, 1 },
        { "799 quiet ticks at 10 dB", 0.01, 799, 1 },
        { "a tick at a quarter of full scale restarts the count", 0.25 / 3.1622776601683795, 1, 1 },
        { "so 799 more are not enough", 0.01, 799, 1 },
        { "one more steps up again", 0.01, 1, 2 },
        { "steps up twice more to 30 dB", 0.001, 1600, 3 },
        { "never beyond 30 dB", 0.001, 4000, 3 },
        { "0.875 of full scale: flagged, not yet stepped", 0.9 / 31.622776601683793, 1, 3 },
        { "steps down at the next tick", 0.0, 1, 2 },
        { "a normal tick leaves it", 0.3 / 10.0, 1, 2 },
        { "full scale steps down", 1.0, 1, 2 },
        { "...at the next tick", 1.0, 1, 1 },
        { "...and again", 1.0, 1, 0 },
        { "never below 0 dB", 1.0, 5, 0 },
    };

    for (const auto& s : steps)
    {
        for (int i = 0; i < s.ticks; ++i)
        {
            // Each direct call is one tick, which leaves out the sample and hold and lets the rows
            // count ticks exactly. The range is checked at each tick, not just at the end of a
            // row.
            const auto y = quantiseM93 (unit, 0, s.input);
            ASSERT_TRUE (std::isfinite (y));
            ASSERT_GE (unit.m93Range[0], 0);
            ASSERT_LE (unit.m93Range[0], 3);
        }

        EXPECT_EQ (unit.m93Range[0], s.rangeAfter) << s.what;
    }

    // The output grid is 1/512 of full scale divided by the range gain.
    Unit w (44100.0, 1);
    w.configure (ConverterModel::m93, 0, 0, 0);
    // A fresh unit is at range 0, so the gain is 1: 0.3001 * 512 = 153.65 rounds to 154, and the
    // output is 154 / 512 = 0.30078125.
    const auto q = quantiseM93 (w.unit, 0, 0.3001);
    EXPECT_DOUBLE_EQ (q * 512.0, std::round (0.3001 * 512.0));
}

TEST (ConverterModels, NaNAndLargeInputsAreSafe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    for (int model : { ConverterModel::linear, ConverterModel::sp1200, ConverterModel::m93, ConverterModel::zx })
    {
        SCOPED_TRACE (model);
        const int length = 2048;
        auto base = sine (2, length, 440.0, 44100.0, 0.5);
        auto withNaN (base), withZero (base), withHuge (base), withSixteen (base);

        // The step of 97 is odd, so the index alternates between even and odd and both signs get
        // used: 1e9 has to act like 16 and minus infinity like -16, while NaN has to act like 0.
        for (int i = 100; i < length; i += 97)
        {
            withNaN.setSample (0, i, nan);
            withZero.setSample (0, i, 0.0);
            withHuge.setSample (1, i, i % 2 == 0 ? 1.0e9 : -std::numeric_limits<double>::infinity());
            withSixteen.setSample (1, i, i % 2 == 0 ? 16.0 : -16.0);
        }

        Unit u (44100.0);
        u.configure (model, bits16, rateHost, 0, true, 100.0);
        const auto outNaN = u.run (withNaN);
        // Configuring again before each run takes the unit back to the same start. Otherwise the
        // dither counter and the envelope would carry over, and the bitwise comparison would fail
        // for reasons unrelated to the input.
        u.configure (model, bits16, rateHost, 0, true, 100.0);
        const auto outZero = u.run (withZero);
        u.configure (model, bits16, rateHost, 0, true, 100.0);
        const auto outHuge = u.run (withHuge);
        u.configure (model, bits16, rateHost, 0, true, 100.0);
        const auto outSixteen = u.run (withSixteen);

        EXPECT_TRUE (identical (outNaN, outZero, 0, 0));
        EXPECT_TRUE (identical (outHuge, outSixteen, 1, 1));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (outHuge.getSample (c, i)) && std::isfinite (outNaN.getSample (c, i)));
    }
}

TEST (ConverterModels, UnusableRecordNeverGivesNaN)
{
    for (auto rate : { 8000.0, 44100.0, 96000.0 })
    {
        Unit u (rate, 2, makeVktcBlock());

        for (int model : { ConverterModel::linear, ConverterModel::sp1200, ConverterModel::m93, ConverterModel::zx })
        {
            u.configure (model, bits8, rate8k, 1, true, 100.0);
            const auto out = u.run (sine (2, 4096, 300.0, rate, 0.8));

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << model << " at " << rate;
        }
    }
}

TEST (ConverterModels, DitherRepeatsAfterAReset)
{
    struct Case { double hostRate; int model; int bits; bool dither; };
    const Case cases[] = { { 44100.0, ConverterModel::linear, bits8, true }, { 96000.0, ConverterModel::linear, bits8, true },
                           { 22050.0, ConverterModel::linear, bits16, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        Unit u (c.hostRate);
        const auto input = sine (2, 3000, 200.0, c.hostRate, 0.01);

        u.configure (c.model, c.bits, rate8k, 0, c.dither, 0.0);
        // The order matters: the first two runs show that the noise moves on, and the reset then
        // has to bring back the first run bit for bit, held samples and filters included.
        const auto first = u.run (input);
        const auto continued = u.run (input); // the counter runs on: different noise
        resetConverter (u.unit);
        const auto again = u.run (input);

        u.configure (c.model, c.bits, rate8k, 0, false, 0.0);
        const auto plain = u.run (input);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (identical (first, again, ch, ch));
            EXPECT_FALSE (identical (first, continued, ch, ch));
            EXPECT_FALSE (identical (first, plain, ch, ch));
        }

        // The same signal on both channels gets a different noise on each.
        juce::AudioBuffer<double> twin (2, 3000);
        twin.copyFrom (0, 0, input, 0, 0, 3000);
        twin.copyFrom (1, 0, input, 0, 0, 3000);
        u.configure (c.model, c.bits, rate8k, 0, c.dither, 0.0);
        const auto twinOut = u.run (twin);
        EXPECT_FALSE (identical (twinOut, twinOut, 0, 1));
    }

    // The noise is triangular in (-1, 1), and a negative counter (a primed unit) is well defined.
    Unit u (44100.0);
    u.configure (ConverterModel::linear, bits8, rateHost, 0, true);
    double sum = 0.0, worst = 0.0;
    // The noise follows from the counter and the channel, so setting the counter draws one value
    // per step. A triangular spread over (-1, 1) has a standard deviation of about 0.41; the mean
    // of 10000 values then varies by about 0.004, well under the limit of 0.02.
    for (std::int64_t n = -5000; n < 5000; ++n)
    {
        u.unit.sampleCounter = n;
        const auto v = ditherNoise (u.unit, 0);
        worst = std::max (worst, std::abs (v));
        sum += v;
    }
    EXPECT_LT (worst, 1.0);
    EXPECT_LT (std::abs (sum / 10000.0), 0.02);
    u.unit.sampleCounter = -7;
    const auto v1 = ditherNoise (u.unit, 1);
    u.unit.sampleCounter = -7;
    EXPECT_EQ (ditherNoise (u.unit, 1), v1);
}

TEST (ConverterModels, LinearAtEightKilohertzAliasesWhileHostDoesNot)
{
    const double hostRate = 44100.0;
    const int length = 44100;

    Unit u (hostRate);
    const auto input = sine (2, length, 5000.0, hostRate, 0.5);

    u.configure (ConverterModel::linear, bits16, rate8k);
    const auto eight = u.run (input);
    u.configure (ConverterModel::linear, bits16, rateHost);
    const auto host = u.run (input);

    // Skips the first 0.1 s while the filters settle. The remaining 39690 samples hold whole
    // periods of both tones, 2700 at 3 kHz and 4500 at 5 kHz.
    const int from = 4410;
    // 5 kHz sampled at 8 kHz folds to 3 kHz; the linear-interpolated sampling instant keeps it strong.
    EXPECT_GT (toneAmplitude (eight, 0, 3000.0, hostRate, from), 0.1);
    EXPECT_LT (toneAmplitude (host, 0, 3000.0, hostRate, from), 1e-4);
    EXPECT_NEAR (toneAmplitude (host, 0, 5000.0, hostRate, from), 0.5, 0.015); // two 0.1 dB ripples
}

TEST (ConverterModels, EnvelopeKeepsQuietPassagesResolved)
{
    // An 8-bit Linear converter on a -34 dBFS sine: without normalisation the error is of the
    // order of one 8-bit step; with it the code step follows the envelope.
    const double hostRate = 96000.0;
    const int length = 19200;
    const auto input = sine (1, length, 500.0, hostRate, 0.02);

    auto errorOf = [&] (double amount)
    {
        Unit u (hostRate, 1);
        u.configure (ConverterModel::linear, bits8, rateHost, 0, false, amount);
        const auto out = u.run (input);
        // The post chain delays and rings slightly: compare the 500 Hz tone, not the samples.
        const auto tone = toneAmplitude (out, 0, 500.0, hostRate, length / 2);
        // The mean square of the output minus the tone's own power, amplitude squared over 2, is
        // the power of everything else; its root is an RMS error. The max guards against a tiny
        // negative difference from rounding, whose root would be NaN.
        double residual = 0.0;
        for (int i = length / 2; i < length; ++i)
            residual += out.getSample (0, i) * out.getSample (0, i);
        residual = std::sqrt (std::max (0.0, residual / (length / 2) - tone * tone / 2.0));
        return std::make_pair (tone, residual);
    };

    const auto plain = errorOf (0.0);
    const auto normalised = errorOf (100.0);
    EXPECT_NEAR (normalised.first, 0.02, 0.0005);
    EXPECT_LT (normalised.second, plain.second / 20.0);

    // copyEnvelopeState hands the level over and recomputes the gain.
    Unit a (hostRate, 1), b (hostRate, 1);
    a.configure (ConverterModel::linear, bits8, rateHost, 0, false, 100.0);
    b.configure (ConverterModel::linear, bits8, rateHost, 0, false, 100.0);
    a.run (input);
    // Makes sure there is a level to hand over. The second unit has not run, so with both at zero
    // a copy that did nothing would pass.
    ASSERT_GT (a.unit.envelope, 0.001);
    copyEnvelopeState (b.unit, a.unit);
    EXPECT_EQ (b.unit.envelope, a.unit.envelope);
    EXPECT_DOUBLE_EQ (b.unit.envelopeGain, a.unit.envelopeGain);
}

TEST (ConverterModels, ProcessingAndConfiguringAllocateNothing)
{
    Unit u (44100.0);
    auto buffer = sine (2, 512, 440.0, 44100.0, 0.7);

    struct Case { int model; int option1; int option2; int option3; };
    const Case cases[] = { { 0, bits16, rateHost, 0 }, { 0, bits8, rate8k, 0 }, { 1, 0, 0, 0 },
                           { 2, 0, 0, 0 }, { 2, 0, 0, 3 }, { 3, 0, 0, 0 }, { 3, 1, 0, 0 } };

    for (const auto& c : cases)
    {
        allocationCount = 0;
        // Counting covers only the engine calls. It has to be off again before the expectation,
        // whose reporting can allocate.
        countAllocations = true;
        configureConverterModel (u.unit, c.model, c.option1, c.option2, c.option3, true);
        setDynamics (u.unit, 100.0, 10.0, 50.0);
        for (int block = 0; block < 8; ++block)
            processConverter (u.unit, buffer, buffer.getNumSamples());
        copyEnvelopeState (u.unit, u.unit);
        resetConverter (u.unit);
        countAllocations = false;
        EXPECT_EQ (allocationCount.load(), 0) << "model " << c.model;
    }
}

TEST (ConverterModels, ExtraChannelsAndShortBuffers)
{
    // A unit prepared for two channels leaves a third untouched; a one-channel buffer is fine.
    Unit u (44100.0, 2);
    u.configure (ConverterModel::sp1200);
    const auto input = noise (3, 1000, 0.5, 5);
    const auto out = u.run (input);
    EXPECT_TRUE (identical (out, input, 2, 2));
    EXPECT_FALSE (identical (out, input, 0, 0));

    juce::AudioBuffer<double> mono (1, 300);
    // The unit still holds state from the previous run, so silence need not give zero at once; the
    // check asks only for finite values within full scale.
    mono.clear();
    processConverter (u.unit, mono, 300);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (mono.getSample (0, i)) && std::abs (mono.getSample (0, i)) <= 1.0)
            << i << ": " << mono.getSample (0, i);

    juce::AudioBuffer<double> before;
    before.makeCopyOf (mono);
    processConverter (u.unit, mono, 0);
    EXPECT_TRUE (identical (mono, before, 0, 0)) << "an empty block changes nothing";
}
