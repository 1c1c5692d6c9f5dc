/*
 * Drives a DspEngine through its public calls and compares the processed samples, reported
 * latencies and scope traces with values worked out in the tests. A typical test builds parameter
 * settings, calls prepare, pushes a test signal through run or runWhole, and reads the result from
 * the same vectors, because the buffers point straight at them. Changes made after prepare glide
 * or crossfade, while settings passed to prepare count from the first sample. DspEngineProbe gives
 * access to state that the sound alone would not show, such as whether a fade is running. The
 * shared list from modelCases lets several tests repeat one check over the converter
 * configurations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/DspEngine.h"
#include "engine/Parameters.h"

// Reads and sets the engine's private bookkeeping for the tests.
struct DspEngineProbe
{
    // The fade flag is read between run calls, so a test sees the state left by the last chunk and
    // not the moment within the chunk where a fade ended.
    static bool crossfading (const DspEngine& e) { return e.crossfading; }
    static int configuredModel (const DspEngine& e) { return e.configuredModel; }
    static int currentDelay (const DspEngine& e) { return e.currentDelay; }
    static bool holdActive (const DspEngine& e) { return e.holdActive; }
    // Lets a test start just below the 32 bit limit of the counter. Reaching the wrap by
    // processing would take more than four thousand million samples.
    static void setScopeWritePosition (DspEngine& e, std::uint32_t p) { e.scopeWritePosition.store (p); }
    static std::uint32_t scopeWritePosition (const DspEngine& e) { return e.scopeWritePosition.load(); }
    // Puts the engine in the state of having no coefficients. The master record, the copy held in
    // each unit and the usable flag have to change together, or some part would still run with the
    // old values. Call it before prepare, so that preparation already works without a record.
    static void dropCoefficients (DspEngine& e)
    {
        e.masterRecord = makeVktcBlock();
        for (auto& unit : e.units)
            unit.record = makeVktcBlock();
        e.coefficientsUsable = false;
    }
};

namespace
{
    using Settings = std::vector<std::pair<const juce::String*, float>>;

    void apply (DspEngine& engine, const Settings& settings)
    {
        // Later entries win when an id appears twice, since they are set in list order. The glide
        // test relies on different ids being independent and appends its own settings to a list.
        for (auto& [id, value] : settings)
            engine.setEngineParameter (*id, value);
    }

    // Prepares, applies the settings and snaps to them, as prepareToPlay does.
    void prepare (DspEngine& engine, double rate, int block, int channels, const Settings& settings = {})
    {
        // The order matters: the parameters are in place before preparation, and the snap comes
        // last so that gains, mix and configuration start at their targets. Without the snap a
        // test comparing from sample 0 would see a ramp or a fade.
        apply (engine, settings);
        engine.prepareEngine ({ rate, (juce::uint32) block, (juce::uint32) channels });
        engine.snapToParameters();
    }

    // A deterministic, band-limited-ish test signal, different on each channel.
    std::vector<std::vector<double>> testSignal (int channels, int length, double amplitude = 0.4)
    {
        // The fixed seed makes equal arguments give equal signals, so a test may call this again
        // for its next block and get a repeatable run. The two shares add up to 0.6 + 0.4 = 1,
        // which keeps the peak within the given amplitude. The sine frequency grows with the
        // channel number, so swapped or mixed channels would show up.
        std::vector<std::vector<double>> signal ((size_t) channels, std::vector<double> ((size_t) length));
        juce::Random random (1234);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                signal[(size_t) c][(size_t) i] = amplitude * (0.6 * std::sin (0.013 * i * (c + 1))
                                                              + 0.4 * (random.nextDouble() * 2.0 - 1.0));
        return signal;
    }

    // Runs the signal through the engine in host blocks of the given size, in place.
    void run (DspEngine& engine, std::vector<std::vector<double>>& signal, int hostBlock,
              const TransportSnapshot& transport = {})
    {
        // At least one channel is needed, and the others must be as long as the first, whose
        // length is used for them.
        const int channels = (int) signal.size();
        const int total = (int) signal[0].size();
        std::vector<double*> pointers ((size_t) channels);
        for (int offset = 0; offset < total; offset += hostBlock)
        {
            // The last block is cut to what is left: 700 samples in blocks of 128 give five full
            // blocks and one of 60.
            const int n = juce::jmin (hostBlock, total - offset);
            for (int c = 0; c < channels; ++c)
                pointers[(size_t) c] = signal[(size_t) c].data() + offset;
            // The buffer refers to the vectors' memory without owning or copying it, so the
            // engine's output replaces the input in place. Tests that need the input later must
            // copy it before the call.
            juce::AudioBuffer<double> buffer (pointers.data(), channels, n);
            // The same transport is handed over for each block, so the song position does not
            // advance between them. A test that depends on a moving position has to set it per
            // block itself.
            engine.setTransport (transport, 0);
            engine.processInChunks (buffer);
        }
    }

    // Runs one buffer holding all the signal.
    void runWhole (DspEngine& engine, std::vector<std::vector<double>>& signal, const TransportSnapshot& transport,
                   int samplePosition = 0)
    {
        // Gives the engine a buffer that may be longer than the prepared block size, which leaves
        // the splitting to processInChunks. The transport is set once, and the engine has to
        // advance it for the later chunks.
        std::vector<double*> pointers;
        for (auto& channel : signal)
            pointers.push_back (channel.data());
        juce::AudioBuffer<double> buffer (pointers.data(), (int) pointers.size(), (int) signal[0].size());
        engine.setTransport (transport, samplePosition);
        engine.processInChunks (buffer);
    }

    std::vector<double> constantSignal (int length, double value) { return std::vector<double> ((size_t) length, value); }

    // A configuration and the arguments of latencyFor that name its table entry.
    struct ModelCase { const char* name; Settings settings; int model, option2, option3; };

    const std::vector<ModelCase>& modelCases()
    {
        // The settings hold pointers to the ParamIDs strings, so an entry can be recognised by
        // address. Of the options only those that select a latency are repeated in the last two
        // numbers: rate index 5 for the 16 kHz Linear case, multiply index 1 for M.93 2x. The two
        // HOLD cases name the entry without the hold delay, because latencyFor does not include
        // it.
        static const std::vector<ModelCase> cases {
            { "Linear 16 bit host rate", { { &ParamIDs::model, 0.0f } }, 0, 0, 0 },
            { "Linear 8 bit 16 kHz", { { &ParamIDs::model, 0.0f }, { &ParamIDs::bits, 6.0f }, { &ParamIDs::rate, 5.0f } }, 0, 5, 0 },
            { "SP-1200", { { &ParamIDs::model, 1.0f } }, 1, 0, 0 },
            { "M.93 2x", { { &ParamIDs::model, 2.0f }, { &ParamIDs::multiply, 1.0f } }, 2, 0, 1 },
            { "ZX Spectrum 128 stereo", { { &ParamIDs::model, 3.0f }, { &ParamIDs::zxChannels, 1.0f } }, 3, 0, 0 },
            { "Linear, HOLD free", { { &ParamIDs::model, 0.0f }, { &ParamIDs::hold, 1.0f } }, 0, 0, 0 },
            { "M.93, HOLD sync", { { &ParamIDs::model, 2.0f }, { &ParamIDs::hold, 2.0f } }, 2, 0, 0 },
        };
        return cases;
    }
}

//==============================================================================
TEST (EngineCoefficients, ChosenRecordIsInstalledBeforeAnyPreparation)
{
    DspEngine engine;
    // No prepare call has been made here: construction alone must leave a usable record behind.
    EXPECT_TRUE (engine.hasUsableCoefficients());
    const auto chosen = defaultCoefficientRecord();
    EXPECT_EQ (std::memcmp (&engine.coefficientRecord(), &chosen, sizeof (VktcBlock)), 0);
    // The byte comparison above would also pass if both records held the same NaN, so these
    // entries are checked for being finite separately.
    for (int i = 6; i <= 9; ++i)
        EXPECT_TRUE (std::isfinite (engine.coefficientRecord().d[i])) << "d" << i;
}

TEST (EngineCoefficients, RefusesBrokenRecordsAndKeepsThePreviousOne)
{
    // One entry of an otherwise good record is replaced per case, so a refusal can be put down to
    // that entry. The cases cover NaN, infinity, limits on both sides and a limit that is itself
    // excluded: a passband amplitude of exactly 0 dB must fail.
    struct Breakage { const char* what; int index; double value; };
    const Breakage cases[] {
        { "NaN value", 7, std::numeric_limits<double>::quiet_NaN() },
        { "passband amplitude at 0 dB", 3, 0.0 },
        { "passband amplitude below -20 dB", 3, -25.0 },
        { "stopband amplitude above -20 dB", 4, -10.0 },
        { "stopband amplitude below -300 dB", 4, -400.0 },
        { "no transition width", 2, 0.0 },
        { "stop edge past 44 kHz", 1, 50000.0 },
        { "ZX input level at -100 dB", 31, -100.0 },
        { "infinite value", 12, std::numeric_limits<double>::infinity() },
    };

    DspEngine engine;
    const auto chosen = defaultCoefficientRecord();
    for (const auto& c : cases)
    {
        auto broken = chosen;
        broken.d[c.index] = c.value;
        EXPECT_FALSE (engine.installCoefficients (broken)) << c.what;
        // A refusal must leave the installed record as it was, byte for byte. A half copied record
        // would fail here even though installCoefficients had returned false.
        EXPECT_EQ (std::memcmp (&engine.coefficientRecord(), &chosen, sizeof (VktcBlock)), 0) << c.what;
    }

    auto flatZx = chosen;
    // This breaks a relation between two entries, not a single limit: the value is copied from
    // another entry of the good record.
    flatZx.d[30] = flatZx.d[15];
    EXPECT_FALSE (engine.installCoefficients (flatZx)) << "ZX end levels equal";

    auto badTag = chosen;
    badTag.tag[0] = 'X';
    EXPECT_FALSE (engine.installCoefficients (badTag)) << "tag";

    EXPECT_FALSE (engine.installCoefficients (makeVktcBlock())) << "all NaN";
    // Accepting the good record at the end shows that the refusals before it did not leave the
    // engine locked.
    EXPECT_TRUE (engine.installCoefficients (chosen));
}

TEST (EngineCoefficients, EveryModelStaysFiniteFrom11To192kHz)
{
    for (double rate : { 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        DspEngine engine;
        // One engine serves the whole list at a given rate, so the models are switched while it
        // runs and the crossfades between them are checked for finite output too.
        prepare (engine, rate, 512, 2);
        for (const auto& model : modelCases())
        {
            apply (engine, model.settings);
            // A 20 ms fade takes 3840 samples at 192 kHz, so 4096 samples leave room for it to end
            // before the next case. The amplitude of 0.9 drives the converters close to full
            // scale.
            auto signal = testSignal (2, 4096, 0.9);
            run (engine, signal, 512);
            for (auto& channel : signal)
                for (double v : channel)
                    ASSERT_TRUE (std::isfinite (v)) << model.name << " at " << rate;
            // Cases set only the parameters they care about, so what one has changed is put back
            // before the next. The model is missing here because each case sets it. Nothing is
            // processed between this and the next case, so both sets of changes reach the engine
            // as one.
            apply (engine, { { &ParamIDs::hold, 0.0f }, { &ParamIDs::bits, 2.0f }, { &ParamIDs::rate, 0.0f },
                             { &ParamIDs::multiply, 0.0f }, { &ParamIDs::zxChannels, 0.0f } });
        }
        for (int m = 0; m < 4; ++m)
            EXPECT_LT (engine.latencyFor (m, 0, 0), (int) (0.01 * rate)) << "model " << m << " at " << rate;
    }
}

TEST (EngineCoefficients, WithoutAUsableRecordTheConverterStagePassesItsInput)
{
    DspEngine engine;
    DspEngineProbe::dropCoefficients (engine);
    // Preparation must cope with the missing record. The latency is then 0, which allows the
    // output to be compared with the input without a shift.
    prepare (engine, 44100.0, 256, 2, { { &ParamIDs::model, 2.0f } });
    EXPECT_EQ (engine.currentLatency(), 0);

    auto signal = testSignal (2, 2048);
    const auto input = signal;
    run (engine, signal, 256);
    // Exact equality, so even a conversion through float inside the engine would fail.
    EXPECT_EQ (signal, input);
}

//==============================================================================
TEST (EngineMix, BypassAndFullDryGiveTheDelayedInputBitExact)
{
    for (const auto& model : modelCases())
    {
        for (bool bypass : { true, false })
        {
            DspEngine engine;
            Settings settings = model.settings;
            // An input gain of 9 dB must not show up in either result, since the dry path is taken
            // before it. The output gain applies to the dry share of the mix but not to the
            // bypassed signal.
            settings.push_back ({ &ParamIDs::input, 9.0f });
            settings.push_back ({ &ParamIDs::output, -7.5f });
            if (bypass)
                settings.push_back ({ &ParamIDs::bypass, 1.0f });
            else
                settings.push_back ({ &ParamIDs::mix, 100.0f });
            prepare (engine, 44100.0, 512, 2, settings);

            // Read from the engine and not from the model table, because the HOLD cases carry the
            // extra hold delay as well.
            const int latency = engine.currentLatency();
            // Decibels times 0.05 is decibels divided by 20, so -7.5 dB gives a factor of about
            // 0.4217. The comparison below is exact, so the test must form this factor and the
            // product with the same rounding as the engine.
            const double gain = bypass ? 1.0 : std::pow (10.0, -7.5 * 0.05);
            auto signal = testSignal (2, 6000);
            const auto input = signal;
            run (engine, signal, 300);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 6000; ++i)
                {
                    // The first samples are exact zeros as long as the delay has no input to hand
                    // out: with a latency of n, output sample n is the first to carry input sample
                    // 0.
                    const double expected = i >= latency ? input[(size_t) c][(size_t) (i - latency)] * gain : 0.0;
                    ASSERT_EQ (signal[(size_t) c][(size_t) i], expected)
                        << model.name << (bypass ? " bypassed" : " 100 % dry") << ", channel " << c << ", sample " << i
                        << ", latency " << latency;
                }
        }
    }
}

// The dry ring (32768 samples here) wraps inside a chunk for these host blocks; the delayed
// input must come through the wrap untouched, on the bypass and on the dry share of the mix.
TEST (EngineMix, DelayedInputStaysBitExactWhereTheDryRingWraps)
{
    // Two rounds of the ring are 65536 samples, so 70000 take the write position and the delayed
    // read past its end twice.
    constexpr int length = 70000;

    for (const int hostBlock : { 300, 64, 1000 })
    {
        for (bool bypass : { true, false })
        {
            DspEngine engine;
            Settings settings { { &ParamIDs::output, -7.5f } };
            // Both branches of the conditional must have the same type, and braces alone have
            // none, so the pair type is written out.
            settings.push_back (bypass ? Settings::value_type { &ParamIDs::bypass, 1.0f }
                                       : Settings::value_type { &ParamIDs::mix, 100.0f });
            prepare (engine, 44100.0, 512, 2, settings);

            const int latency = engine.currentLatency();
            // The bypassed signal skips the output gain, so one set of settings tests both paths
            // with a different factor.
            const double gain = bypass ? 1.0 : std::pow (10.0, -7.5 * 0.05);
            auto signal = testSignal (2, length);
            const auto input = signal;
            run (engine, signal, hostBlock);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const double expected = i >= latency ? input[(size_t) c][(size_t) (i - latency)] * gain : 0.0;
                    ASSERT_EQ (signal[(size_t) c][(size_t) i], expected)
                        << (bypass ? "bypassed" : "100 % dry") << ", host block " << hostBlock << ", channel " << c
                        << ", sample " << i;
                }
        }
    }
}

// Exact comparisons catch a conversion from decibels that gives nearly 1 at 0 dB. The input gain
// is seen through the peak value, because the dry output does not pass through it.
TEST (EngineMix, ZeroDecibelsIsAGainOfExactlyOne)
{
    DspEngine engine;
    prepare (engine, 44100.0, 64, 1, { { &ParamIDs::mix, 100.0f }, { &ParamIDs::input, 0.0f }, { &ParamIDs::output, 0.0f } });

    std::vector<std::vector<double>> signal { constantSignal (64, 0.3) };
    run (engine, signal, 64);
    EXPECT_EQ (engine.parameterBlock.inputPeak.exchange (0.0f), 0.3f); // input gain 1
    // The first block may still give silence from the dry delay. After the second, the last sample
    // is number 127, which holds the constant as long as the latency is below 128 samples.
    run (engine, signal, 64);
    EXPECT_EQ (signal[0].back(), 0.3); // output gain 1 on the dry path
}

TEST (EngineMix, GainsMixAndBypassGlideLinearlyOverTheirRampLengths)
{
    // ZX with no input gives a converter output of exactly 0, so the output is the dry part alone:
    // out = ((1 - w) d) g (1 - b) + b d with a constant dry signal d.
    struct Glide { const char* what; Settings from; Settings to; double rampSeconds; double startRatio; double endRatio; };
    // About 0.501. The ratios in the table are the output divided by the constant input before and
    // after the glide. A mix of 0 is fully wet, which is silent here, and 100 is fully dry, so the
    // mix glide goes from 0 to 1.
    const double minus6 = std::pow (10.0, -6.0 * 0.05);
    const std::vector<Glide> glides {
        { "output", { { &ParamIDs::mix, 100.0f } }, { { &ParamIDs::output, -6.0f } }, 0.02, 1.0, minus6 },
        { "mix", { { &ParamIDs::mix, 0.0f } }, { { &ParamIDs::mix, 100.0f } }, 0.02, 0.0, 1.0 },
        { "bypass", { { &ParamIDs::mix, 0.0f } }, { { &ParamIDs::bypass, 1.0f } }, 0.005, 0.0, 1.0 },
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        for (const auto& glide : glides)
        {
            DspEngine engine;
            Settings from = glide.from;
            from.push_back ({ &ParamIDs::model, 3.0f });
            // The appended input gain is low enough to leave the ZX converter without input. It
            // has no effect on the dry part, which is what the test measures.
            from.push_back ({ &ParamIDs::input, -120.0f });
            prepare (engine, rate, 512, 1, from);

            // Ramp lengths are whole steps, rounded down: 20 ms gives 882 steps at 44.1 kHz and 5
            // ms gives 220 from 220.5.
            const int steps = (int) std::floor (glide.rampSeconds * rate);
            std::vector<std::vector<double>> signal { constantSignal (8192, 0.5) };
            run (engine, signal, 512); // dry path filled
            apply (engine, glide.to);
            signal = { constantSignal (steps + 600, 0.5) };
            // Blocks of 100 make the ramp run across several block ends, so a ramp that restarted
            // or jumped with each block would fail.
            run (engine, signal, 100);

            for (int i = 0; i < steps + 600; ++i)
            {
                // The first sample after the change has already moved by one step. For the output
                // glide at 44.1 kHz, sample 440 has progress 441 / 882 = 0.5, a ratio of about
                // 0.7506 and an expected value of about 0.3753.
                const double progress = juce::jmin (1.0, (i + 1) / (double) steps);
                const double expected = 0.5 * (glide.startRatio + (glide.endRatio - glide.startRatio) * progress);
                ASSERT_NEAR (signal[0][(size_t) i], expected, 1e-9) << glide.what << " at " << rate << ", sample " << i;
            }
            EXPECT_NE (signal[0][(size_t) steps - 2], signal[0][(size_t) steps - 1]) << glide.what << ": still moving";
            // Sample steps - 1 is the last to change, and it must land on the final value exactly.
            // A ramp one step too long would differ here, one too short would fail the check
            // above.
            EXPECT_EQ (signal[0][(size_t) steps - 1], signal[0][(size_t) steps]) << glide.what << ": settled";
        }

        // Input gain: the input peak of one-sample chunks follows the ramp.
        DspEngine engine;
        // With chunks of one sample the peak is that sample's own level after the input gain, so
        // reading and clearing it after each call traces the ramp.
        prepare (engine, rate, 512, 1);
        const int steps = (int) std::floor (0.02 * rate);
        apply (engine, { { &ParamIDs::input, -6.0f } });
        for (int i = 0; i < steps + 10; ++i)
        {
            std::vector<std::vector<double>> one { { 0.5 } };
            run (engine, one, 1);
            const double progress = juce::jmin (1.0, (i + 1) / (double) steps);
            // The peak is stored as a float, hence the wider tolerance than for the double output
            // above.
            ASSERT_NEAR (engine.parameterBlock.inputPeak.exchange (0.0f), 0.5 * (1.0 + (minus6 - 1.0) * progress), 1e-6)
                << "input at " << rate << ", sample " << i;
        }
    }
}

//==============================================================================
TEST (EngineCrossfade, OnlyChangesTheHeardConfigurationUsesStartAFade)
{
    struct Change { const char* what; Settings from; Settings to; bool fades; };
    // A parameter starts a fade when the active model uses it: bits fade in Linear but not in
    // SP-1200. HOLD fades when it goes on or off, not between free and sync. The last case counts
    // on index 2 being the bits value in force, so 2.4 selects the same index again.
    const std::vector<Change> changes {
        { "model", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::model, 1.0f } }, true },
        { "Linear bits", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::bits, 5.0f } }, true },
        { "Linear rate", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::rate, 3.0f } }, true },
        { "M.93 multiply", { { &ParamIDs::model, 2.0f } }, { { &ParamIDs::multiply, 2.0f } }, true },
        { "ZX channels", { { &ParamIDs::model, 3.0f } }, { { &ParamIDs::zxChannels, 1.0f } }, true },
        { "HOLD off to free", { { &ParamIDs::hold, 0.0f } }, { { &ParamIDs::hold, 1.0f } }, true },
        { "HOLD sync to off", { { &ParamIDs::hold, 2.0f } }, { { &ParamIDs::hold, 0.0f } }, true },
        { "HOLD free to sync", { { &ParamIDs::hold, 1.0f } }, { { &ParamIDs::hold, 2.0f } }, false },
        { "SP-1200 bits", { { &ParamIDs::model, 1.0f } }, { { &ParamIDs::bits, 5.0f } }, false },
        { "M.93 rate", { { &ParamIDs::model, 2.0f } }, { { &ParamIDs::rate, 4.0f } }, false },
        { "Linear multiply", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::multiply, 3.0f } }, false },
        { "Linear ZX channels", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::zxChannels, 1.0f } }, false },
        { "hold rate", { { &ParamIDs::hold, 1.0f } }, { { &ParamIDs::holdRate, 3.0f } }, false },
        { "division", { { &ParamIDs::hold, 2.0f } }, { { &ParamIDs::division, 2.0f } }, false },
        { "segment", { { &ParamIDs::hold, 1.0f } }, { { &ParamIDs::holdSegment, 20.0f } }, false },
        { "gains and mix", {}, { { &ParamIDs::input, 6.0f }, { &ParamIDs::mix, 50.0f }, { &ParamIDs::output, -3.0f } }, false },
        { "a bits value within the same index", { { &ParamIDs::model, 0.0f } }, { { &ParamIDs::bits, 2.4f } }, false },
    };

    for (const auto& change : changes)
    {
        DspEngine engine;
        prepare (engine, 44100.0, 512, 2, change.from);
        auto signal = testSignal (2, 1024);
        run (engine, signal, 512);
        // Starting values must not cause a fade, or the check after the change could see a
        // leftover one.
        ASSERT_FALSE (DspEngineProbe::crossfading (engine)) << change.what;

        apply (engine, change.to);
        signal = testSignal (2, 512);
        // A fade takes 882 samples at 44.1 kHz. After these 512 it is still running, and after the
        // next 512, 1024 in total, it must be over.
        run (engine, signal, 512);
        EXPECT_EQ (DspEngineProbe::crossfading (engine), change.fades) << change.what;

        // A fade lasts 20 ms and then the new configuration is heard.
        signal = testSignal (2, 512);
        run (engine, signal, 512);
        EXPECT_FALSE (DspEngineProbe::crossfading (engine)) << change.what;
    }
}

// A change requested during a fade is held back, not merged: the engine keeps fading to the first
// target and looks at the parameters again afterwards.
TEST (EngineCrossfade, SecondChangeWaitsForTheFirstFadeToEnd)
{
    DspEngine engine;
    prepare (engine, 44100.0, 64, 2);
    auto signal = testSignal (2, 256);
    run (engine, signal, 64);

    apply (engine, { { &ParamIDs::model, 3.0f } });
    signal = testSignal (2, 64);
    run (engine, signal, 64);
    ASSERT_TRUE (DspEngineProbe::crossfading (engine));
    // The configured model names the target of the fade, so it already reads 3 while the old model
    // is still partly heard.
    EXPECT_EQ (DspEngineProbe::configuredModel (engine), 3);

    apply (engine, { { &ParamIDs::model, 1.0f } });
    // Starts at 1 to count the chunk that began the fade. The limit of 100 ends the loop if a fade
    // never finishes.
    int chunks = 1;
    while (DspEngineProbe::crossfading (engine) && chunks < 100)
    {
        EXPECT_EQ (DspEngineProbe::configuredModel (engine), 3) << "chunk " << chunks;
        signal = testSignal (2, 64);
        run (engine, signal, 64);
        ++chunks;
    }
    // Thirteen chunks cover 832 samples, short of 882, and the fourteenth reaches 896.
    EXPECT_EQ (chunks, 14); // ceil (882 / 64) chunks of fade
    // The fade has ended, yet the waiting change has not been taken up: that happens at the start
    // of the next chunk, which is run below.
    EXPECT_EQ (DspEngineProbe::configuredModel (engine), 3);

    signal = testSignal (2, 64);
    run (engine, signal, 64);
    EXPECT_TRUE (DspEngineProbe::crossfading (engine));
    EXPECT_EQ (DspEngineProbe::configuredModel (engine), 1);
}

TEST (EngineCrossfade, HoldSwitchedOnFadesTheDryTapToTheLongerDelay)
{
    // Bypassed, the output is the dry path alone: the fade moves it from the old tap to the new.
    DspEngine engine;
    prepare (engine, 44100.0, 512, 1, { { &ParamIDs::bypass, 1.0f } });
    const int before = engine.currentLatency();
    std::vector<std::vector<double>> ramp { std::vector<double> (4096) };
    // Each sample's value is its index times 0.0001, so an output value tells which input sample
    // it came from and how long it was delayed.
    for (int i = 0; i < 4096; ++i)
        ramp[0][(size_t) i] = i * 1.0e-4;
    run (engine, ramp, 512);

    apply (engine, { { &ParamIDs::hold, 1.0f } });
    // The reported latency follows the parameter at once, before any audio has been processed. The
    // delay in use follows with the fade and is checked at the end.
    EXPECT_EQ (engine.currentLatency(), before + 512);
    std::vector<std::vector<double>> next { std::vector<double> (2048) };
    // Carries the ramp on from 4096, so that both taps read one unbroken line across the two runs.
    for (int i = 0; i < 2048; ++i)
        next[0][(size_t) i] = (4096 + i) * 1.0e-4;
    run (engine, next, 512);

    for (int i = 0; i < 2048; ++i)
    {
        // This fade starts at weight 0 on its first sample, unlike the gain ramps, which start one
        // step in. At sample 441 the weight is 0.5, and the output lies halfway between the taps,
        // 256 samples or 0.0256 below the old one.
        const double f = juce::jmin (1.0, i / (0.02 * 44100.0));
        const double oldTap = (4096 + i - before) * 1.0e-4;
        const double newTap = (4096 + i - before - 512) * 1.0e-4;
        ASSERT_NEAR (next[0][(size_t) i], newTap * f + oldTap * (1.0 - f), 1e-12) << "sample " << i;
    }
    EXPECT_TRUE (DspEngineProbe::holdActive (engine));
    EXPECT_EQ (DspEngineProbe::currentDelay (engine), before + 512);
}

//==============================================================================
TEST (EngineLatency, HoldAddsAQuarterWindow)
{
    // The added delay doubles between groups of rates and stays between 8 and 12 ms: 256 samples
    // are 8 ms at 32 kHz, 512 are about 11.6 ms at 44.1 kHz.
    const std::pair<double, int> cases[] { { 22050.0, 256 }, { 32000.0, 256 }, { 44100.0, 512 }, { 48000.0, 512 },
                                           { 88200.0, 1024 }, { 96000.0, 1024 }, { 192000.0, 2048 } };
    for (auto [rate, added] : cases)
    {
        DspEngine engine;
        prepare (engine, rate, 512, 2, { { &ParamIDs::model, 2.0f } });
        const int without = engine.currentLatency();
        for (float mode : { 1.0f, 2.0f })
        {
            // No audio runs between the changes, so the reported figure must come from the
            // parameters alone. Free and sync add the same amount.
            engine.setEngineParameter (ParamIDs::hold, mode);
            EXPECT_EQ (engine.currentLatency(), without + added) << rate << " Hz, hold " << mode;
        }
        engine.setEngineParameter (ParamIDs::hold, 0.0f);
        EXPECT_EQ (engine.currentLatency(), without);
    }
}

TEST (EngineLatency, ReportedLatencyFollowsTheParameterBlockAndTheMeasuredTable)
{
    DspEngine engine;
    prepare (engine, 44100.0, 512, 2);
    struct Case { float model, rate, multiply; int expected; };
    // Expected values come from the engine's own table, so the test checks which entry is picked,
    // not its size. Linear looks at the rate and M.93 at the multiply value; the other two ignore
    // both. Rate 40 is limited to 10 and multiply -5 to 0, but model 9 is expected to give the
    // entry of model 0 at rate 0, not that of the last model.
    const Case cases[] {
        { 0, 0, 3, engine.latencyFor (0, 0, 0) }, { 0, 7, 0, engine.latencyFor (0, 7, 0) },
        { 0, 40, 0, engine.latencyFor (0, 10, 0) }, { 1, 7, 3, engine.latencyFor (1, 0, 0) },
        { 2, 7, 3, engine.latencyFor (2, 0, 3) }, { 2, 0, -5, engine.latencyFor (2, 0, 0) },
        { 3, 7, 3, engine.latencyFor (3, 0, 0) }, { 9, 2, 0, engine.latencyFor (0, 0, 0) },
    };
    for (const auto& c : cases)
    {
        apply (engine, { { &ParamIDs::model, c.model }, { &ParamIDs::rate, c.rate }, { &ParamIDs::multiply, c.multiply } });
        EXPECT_EQ (engine.currentLatency(), c.expected) << c.model << " " << c.rate << " " << c.multiply;
    }
    // The slow converter rates need a longer dry delay than the host rate.
    EXPECT_GT (engine.latencyFor (0, 10, 0), engine.latencyFor (0, 0, 0));
    // Makes sure this entry is above 0 first, so that the 0 after releaseEngine shows the table
    // was cleared.
    EXPECT_GT (engine.latencyFor (3, 0, 0), 0);

    engine.releaseEngine();
    EXPECT_EQ (engine.latencyFor (3, 0, 0), 0);
}

//==============================================================================
TEST (EngineChunks, LongHostBlockMatchesPreparedSizeBlocks)
{
    // The position starts inside a beat and the tempo is uneven, so hold sync has to work with
    // positions that do not fall on block starts.
    TransportSnapshot transport;
    transport.tempoKnown = true;
    transport.bpm = 137.0;
    transport.positionKnown = true;
    transport.playing = true;
    transport.ppqPosition = 3.25;

    for (const auto& model : modelCases())
    {
        DspEngine whole, pieces;
        Settings settings = model.settings;
        // A 30 % mix keeps both the dry and the converted signal in the output, so an error in
        // either path breaks the equality.
        settings.push_back ({ &ParamIDs::mix, 30.0f });
        // Both engines are prepared for 96 samples, so the 9000 sample buffer has to be split into
        // 93 chunks of 96 and one of 72, the same cuts as the loop below makes.
        prepare (whole, 48000.0, 96, 2, settings);
        prepare (pieces, 48000.0, 96, 2, settings);

        auto a = testSignal (2, 9000);
        auto b = a;
        runWhole (whole, a, transport);

        // The same samples in prepared-size host blocks, each with its own transport position.
        for (int offset = 0; offset < 9000; offset += 96)
        {
            const int n = juce::jmin (96, 9000 - offset);
            double* pointers[] = { b[0].data() + offset, b[1].data() + offset };
            juce::AudioBuffer<double> buffer (pointers, 2, n);
            auto blockTransport = transport;
            // Samples are turned into quarter notes: offset 96 at 137 bpm and 48 kHz is 96 * 137 /
            // 2880000, about 0.00457. The engine must reach the same position by itself for the
            // later chunks of the long buffer.
            blockTransport.ppqPosition += offset * transport.bpm / (48000.0 * 60.0);
            pieces.setTransport (blockTransport, 0);
            pieces.processInChunks (buffer);
        }
        EXPECT_EQ (a, b) << model.name;
    }
}

TEST (EngineChunks, ExtraHostChannelsPassUntouchedAndNothingRunsUnprepared)
{
    DspEngine engine;
    auto untouched = testSignal (4, 700);
    auto signal = untouched;
    // An engine that was not prepared must return without touching the audio.
    runWhole (engine, signal, {});
    EXPECT_EQ (signal, untouched) << "before preparation";

    prepare (engine, 44100.0, 256, 2, { { &ParamIDs::model, 2.0f }, { &ParamIDs::hold, 1.0f }, { &ParamIDs::output, 6.0f } });
    // Blocks of 700 on a preparation for 256 samples and two channels exceed both limits at once.
    // Channels 2 and 3 must come back without gain and without delay.
    run (engine, signal, 700);
    EXPECT_EQ (signal[2], untouched[2]);
    EXPECT_EQ (signal[3], untouched[3]);
    EXPECT_NE (signal[0], untouched[0]);

    // A mono host buffer on a stereo preparation touches its one channel only.
    std::vector<std::vector<double>> mono { testSignal (1, 700)[0] };
    run (engine, mono, 128);
    for (double v : mono[0])
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
TEST (EngineScope, InputTraceLagsByThePublishedLatency)
{
    for (const auto& model : modelCases())
    {
        DspEngine engine;
        Settings settings = model.settings;
        // Hold is switched off because the expected lag below is taken from latencyFor, which
        // leaves out the hold delay. The comparison is by address, which works since the settings
        // point at the ParamIDs objects.
        for (auto& s : settings)
            if (s.first == &ParamIDs::hold)
                s.second = 0.0f;
        prepare (engine, 44100.0, 512, 1, settings);

        std::vector<std::vector<double>> ramp { std::vector<double> (20000) };
        // The sawtooth stays below 0.4 while neighbouring samples differ, so a trace that is off
        // by one sample is found.
        for (int i = 0; i < 20000; ++i)
            ramp[0][(size_t) i] = (i % 4000) * 1.0e-4;
        const auto input = ramp;
        run (engine, ramp, 512);

        // The value -7 lies outside the signal, so a place still holding it was not written.
        std::vector<float> in (5000, -7.0f), out (5000, -7.0f);
        engine.readScopeRings (in.data(), out.data(), 5000);
        EXPECT_EQ (in[4096], -7.0f) << "at most 4096 samples";
        EXPECT_EQ (out[4096], -7.0f);

        const int lag = juce::jlimit (0, 4096, engine.latencyFor (model.model, model.option2, model.option3));
        for (int j = 0; j < 4096; ++j)
        {
            // The output is late by the lag, so the input trace is read that much earlier to line
            // the two up. Its last sample, j = 4095, is input 19999 - lag, shown beside output
            // 19999.
            ASSERT_EQ (in[(size_t) j], (float) input[0][(size_t) (20000 - 4096 - lag + j)]) << model.name << " " << j;
            ASSERT_EQ (out[(size_t) j], (float) ramp[0][(size_t) (20000 - 4096 + j)] ) << model.name << " " << j;
        }
    }
}

// The counter runs freely over 32 bits, and its step from the highest value to 0 must not break
// the order of the samples in the rings.
TEST (EngineScope, WritePositionWrapsWithoutCorruptingTheTraces)
{
    DspEngine engine;
    prepare (engine, 44100.0, 512, 1, { { &ParamIDs::mix, 100.0f }, { &ParamIDs::model, 3.0f } });
    // Leaves 1001 samples until the counter returns to 0, so the wrap falls inside the 3000
    // samples that follow and the final position is 1999.
    DspEngineProbe::setScopeWritePosition (engine, 0xffffffffu - 1000u);

    std::vector<std::vector<double>> ramp { std::vector<double> (3000) };
    for (int i = 0; i < 3000; ++i)
        ramp[0][(size_t) i] = i * 1.0e-4;
    const auto input = ramp;
    run (engine, ramp, 512);
    EXPECT_EQ (DspEngineProbe::scopeWritePosition (engine), (std::uint32_t) (0xffffffffu - 1000u + 3000u));

    const int lag = engine.latencyFor (3, 0, 0);
    std::vector<float> in (1000), out (1000);
    engine.readScopeRings (in.data(), out.data(), 1000);
    // The last 1000 outputs are samples 2000 to 2999, and the input trace lies earlier by the lag.
    for (int j = 0; j < 1000; ++j)
        ASSERT_EQ (in[(size_t) j], (float) input[0][(size_t) (2000 - lag + j)]) << j;
}

TEST (EngineScope, PeaksAreTheChannelMeanAndResetByTheReader)
{
    DspEngine engine;
    prepare (engine, 44100.0, 512, 2, { { &ParamIDs::bypass, 1.0f } });
    // The mean of the channel peaks is (0.2 + 0.6) / 2 = 0.4. Adding the signed values first would
    // give 0.2 and taking the louder channel 0.6, so the numbers tell the three rules apart.
    std::vector<std::vector<double>> signal { constantSignal (512, 0.2), constantSignal (512, -0.6) };
    run (engine, signal, 512);
    EXPECT_FLOAT_EQ (engine.parameterBlock.inputPeak.exchange (0.0f), 0.4f);
    EXPECT_EQ (engine.parameterBlock.inputPeak.load(), 0.0f);
}
