/*
 * Each case pairs a name with a function that renders a deterministic signal from scratch into a
 * flat list of doubles. The case lists are built in a fixed order, and both the writer and the
 * comparison walk them in that order. The reference files hold no names, so adding, removing or
 * moving a case shifts everything after it and needs new references. Converters and HOLD are
 * driven directly through their unit functions, the engine through its parameters and transport.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "engine/DspEngine.h"
#include "engine/HoldUnit.h"
#include "engine/ModelState.h"
#include "engine/Parameters.h"

// Fixed signals through every converter configuration, the whole engine and a long HOLD freeze,
// compared with renders kept in tests/data/golden. The converters must match bit for bit; the
// engine and HOLD within 1e-9. Run the disabled WriteReferences test
// (--gtest_also_run_disabled_tests) to render the references again.
namespace
{
    using Render = std::vector<double>;

    // The render is a function so that the work is done only when the case is reached; building a
    // list costs almost nothing.
    struct Case
    {
        juce::String name;
        std::function<Render()> render;
    };

    juce::File goldenFolder() { return juce::File (VELK_TEST_DATA_DIR).getChildFile ("golden"); }

    // Deterministic test signal: a chirp plus noise, quiet for the first 40 %, then loud.
    double testSample (int channel, int i, int length, double sampleRate)
    {
        // The noise is a hash of index and channel with no running state, so a sample does not
        // depend on the calls before it. Unsigned overflow wraps by definition and is the same on
        // every platform.
        std::uint32_t seed = (std::uint32_t) i * 2654435761u + (std::uint32_t) channel * 40503u + 12345u;
        seed ^= seed >> 13;
        seed *= 0x5bd1e995u;
        seed ^= seed >> 15;
        const double noise = (double) seed / 4294967296.0 - 0.5;
        const double t = i / sampleRate;
        // The phase grows with the square of t, so the pitch at time t is 200 + 18000 t Hz: 2000
        // Hz after 0.1 s. Adding the channel number shifts the phase and makes the channels
        // differ.
        const double chirp = std::sin (juce::MathConstants<double>::twoPi * (200.0 + 9000.0 * t) * t + channel);
        // Integer division sets the switch: for 1024 samples the first 409 are quiet. A length of
        // 1 gives 0, so the signal is loud throughout, which renderHold uses.
        const double level = i < (2 * length) / 5 ? 0.02 : 0.9;
        return level * (0.8 * chirp + 0.3 * noise);
    }

    // Uneven block lengths, so that state carried between calls is part of the render.
    int blockLengthAt (int index)
    {
        // A converter render of 1024 samples takes the first six lengths, 1011 samples together,
        // and a last block cut to 13.
        static constexpr int lengths[] = { 1, 64, 511, 7, 300, 128, 33, 512 };
        return lengths[index % 8];
    }

    //==========================================================================
    // Converters: every model, option and a set of host rates.
    constexpr int converterLength = 1024;
    const double converterRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    // The settings are filled in by position, so the order of these fields must stay. A negative
    // laterAmount means no glide.
    struct ConverterSetting
    {
        juce::String name;
        int model, option1, option2, option3;
        bool dither;
        double amount;
        int channels = 2;
        double laterAmount = -1.0; // a glide of the envelope amount half-way through
    };

    // The order of this list is part of the reference format; the bounds numBitDepths, numRates
    // and numM93Rates also change the number of cases.
    std::vector<ConverterSetting> converterSettings()
    {
        std::vector<ConverterSetting> settings;

        for (int bits = 0; bits < numBitDepths; ++bits)
            settings.push_back ({ "linear bits " + juce::String (bits), 0, bits, 0, 0, true, 100.0 });
        // Starts at 1 because rate 0 is what the bit depth loop above already uses.
        for (int rate = 1; rate < numRates; ++rate)
            settings.push_back ({ "linear rate " + juce::String (rate), 0, 2, rate, 0, true, 100.0 });

        settings.push_back ({ "linear 24 bit plain", 0, 0, 0, 0, false, 0.0 });
        settings.push_back ({ "linear 8 bit 8 kHz plain", 0, 6, 7, 0, false, 0.0 });
        settings.push_back ({ "linear 3 bit 32 kHz", 0, 10, 2, 0, true, 100.0 });
        settings.push_back ({ "linear amount glide", 0, 2, 0, 0, true, 100.0, 2, 30.0 });
        settings.push_back ({ "linear mono", 0, 4, 5, 0, true, 100.0, 1 });
        settings.push_back ({ "sp1200", 1, 0, 0, 0, true, 100.0 });
        for (int multiply = 0; multiply < numM93Rates; ++multiply)
            settings.push_back ({ "m93 multiply " + juce::String (multiply), 2, 0, 0, multiply, true, 100.0 });
        settings.push_back ({ "zx mono", 3, 0, 0, 0, true, 100.0 });
        settings.push_back ({ "zx stereo", 3, 1, 0, 0, true, 100.0 });
        settings.push_back ({ "zx mono one channel", 3, 0, 0, 0, true, 100.0, 1 });
        return settings;
    }

    // Builds a fresh unit for each render, so no state passes from one case to the next.
    // Preparation comes first, then the model, then the dynamics.
    Render renderConverter (const ConverterSetting& setting, double sampleRate)
    {
        ModelState unit;
        unit.record = defaultCoefficientRecord();
        prepareModelState (unit, sampleRate, setting.channels);
        configureConverterModel (unit, setting.model, setting.option1, setting.option2, setting.option3, setting.dither);
        setDynamics (unit, setting.amount, 10.0, 50.0);

        juce::AudioBuffer<double> buffer (setting.channels, converterLength);
        for (int c = 0; c < setting.channels; ++c)
            for (int i = 0; i < converterLength; ++i)
                buffer.setSample (c, i, testSample (c, i, converterLength, sampleRate));

        // Out-of-range and non-finite input on the way.
        buffer.setSample (0, converterLength / 2, 20.0);
        // Both odd samples fall into the third block, samples 65 to 575, so the blocks after it
        // show what they leave behind in the filters and the envelope.
        buffer.setSample (0, converterLength / 2 + 9, std::numeric_limits<double>::quiet_NaN());

        for (int start = 0, b = 0; start < converterLength; ++b)
        {
            const int n = juce::jmin (blockLengthAt (b), converterLength - start);
            // Checked at block starts only: the first start at or past 512 is 576, and from there
            // each block sets the later amount again.
            if (setting.laterAmount >= 0.0 && start >= converterLength / 2)
                setDynamics (unit, setting.laterAmount, 10.0, 50.0);

            // This buffer refers to the samples of the large one without copying them, so the
            // converter's output replaces the input in place.
            juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), setting.channels, start, n);
            processConverter (unit, block, n);
            start += n;
        }

        releaseModelState (unit);

        Render out;
        for (int c = 0; c < setting.channels; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + converterLength);
        return out;
    }

    std::vector<Case> converterCases()
    {
        std::vector<Case> cases;
        // The closures capture by value. They must, because the settings belong to a temporary
        // list that is gone before any case is rendered.
        for (const double rate : converterRates)
            for (const auto& setting : converterSettings())
                cases.push_back ({ setting.name + " at " + juce::String (rate), [=] { return renderConverter (setting, rate); } });
        return cases;
    }

    //==========================================================================
    // The whole engine through a timeline of settings changes: crossfades, HOLD on and off,
    // grabs, mix, gains and bypass. Every third output sample is kept.
    constexpr int engineStride = 3;

    // Holds a pointer to the parameter ID, not a copy, so the ID has to outlive the table.
    struct EngineEvent
    {
        double seconds;
        const juce::String* id;
        float value;
    };

    Render renderEngine (double sampleRate, int hostBlock)
    {
        // Must be sorted by time: the loop below looks only at the next entry, so an earlier time
        // placed later in the table would be applied late. Entries with equal times are applied
        // from top to bottom.
        const EngineEvent events[] = {
            { 0.10, &ParamIDs::model, 1.0f },
            { 0.15, &ParamIDs::mix, 30.0f },
            { 0.15, &ParamIDs::output, -6.0f },
            { 0.15, &ParamIDs::input, 3.0f },
            { 0.20, &ParamIDs::model, 2.0f },
            { 0.20, &ParamIDs::multiply, 1.0f },
            { 0.30, &ParamIDs::hold, 1.0f },
            { 0.50, &ParamIDs::model, 3.0f },
            { 0.65, &ParamIDs::hold, 2.0f },
            { 0.80, &ParamIDs::hold, 0.0f },
            { 0.90, &ParamIDs::model, 0.0f },
            { 0.90, &ParamIDs::bits, 5.0f },
            { 0.90, &ParamIDs::rate, 3.0f },
            { 0.95, &ParamIDs::bypass, 1.0f },
        };

        DspEngine engine;
        engine.prepareEngine ({ sampleRate, (juce::uint32) hostBlock, 2 });

        const int length = (int) (1.0 * sampleRate);
        juce::AudioBuffer<double> buffer (2, length);
        // With a quarter of the length the quiet part lasts 0.1 s, so the signal turns loud about
        // when the first event comes.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, testSample (c, i, length / 4, sampleRate));

        TransportSnapshot transport;
        transport.tempoKnown = true;
        transport.bpm = 137.0;
        transport.positionKnown = true;
        transport.playing = true;

        size_t next = 0;
        for (int start = 0; start < length; start += hostBlock)
        {
            // Events take effect at the first block that starts at or after their time: 0.15 s at
            // 48000 Hz is sample 7200, which becomes 7232 with blocks of 64. Another block size
            // therefore changes the render.
            while (next < std::size (events) && events[next].seconds * sampleRate <= start)
            {
                engine.setEngineParameter (*events[next].id, events[next].value);
                ++next;
            }

            const int n = juce::jmin (hostBlock, length - start);
            // Computed from the sample position instead of being added up, so it cannot drift:
            // after 24000 samples at 48000 Hz and 137 BPM it is about 1.142 quarter notes.
            transport.ppqPosition = start * transport.bpm / (60.0 * sampleRate);
            engine.setTransport (transport, 0);
            juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 2, start, n);
            engine.processInChunks (block);
        }

        Render out;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; i += engineStride)
                out.push_back (buffer.getSample (c, i));
        return out;
    }

    std::vector<Case> engineCases()
    {
        return { { "engine at 48000", [] { return renderEngine (48000.0, 64); } },
                 { "engine at 192000", [] { return renderEngine (192000.0, 512); } } };
    }

    //==========================================================================
    // HOLD: one grab early on, then a freeze of 60 s (Sync at 1 BPM and a 1.5 quarter-note
    // division: a 90 s period). 2048 evenly spaced samples per channel are kept.
    constexpr double holdSeconds = 70.0;
    constexpr int holdKept = 2048;
    const double holdRates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    Render renderHold (double sampleRate)
    {
        HoldUnit unit;
        prepareHold (unit, sampleRate, 2);

        // At 192000 Hz this is 13440000 samples and a stride of 6562, rounded down from 6562.5.
        const int64_t length = (int64_t) (holdSeconds * sampleRate);
        const int64_t stride = length / holdKept;
        constexpr int block = 512;
        juce::AudioBuffer<double> buffer (2, block);
        Render kept (2 * holdKept, 0.0);

        for (int64_t start = 0; start < length; start += block)
        {
            const int n = (int) juce::jmin<int64_t> (block, length - start);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const double t = (double) (start + i) / sampleRate;
                    // The modulo restarts the chirp and noise every 100000 samples and keeps the
                    // index within an int; the two sines run on without a break.
                    buffer.setSample (c, i, 0.4 * std::sin (juce::MathConstants<double>::twoPi * (440.0 + 110.0 * c) * t)
                                          + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3210.0 * t + c)
                                          + 0.05 * testSample (c, (int) ((start + i) % 100000), 1, sampleRate));
                }

            HoldTiming timing;
            timing.sync = true;
            timing.quarterNotes = 1.5;
            timing.segment = 0.1;
            timing.tempoKnown = true;
            timing.bpm = 1.0;
            // The position is given once, with the first block. At 1 BPM, -0.01 quarter notes is
            // 0.6 s before the beat at zero; the next grid line comes 90 s after that, past the
            // end of the 70 s render.
            timing.positionKnown = start == 0;
            timing.playing = true;
            timing.ppqPosition = -0.01;
            processHoldBlock (unit, buffer, n, timing);

            for (int i = 0; i < n; ++i)
            {
                const int64_t at = start + i;
                // The rounded stride leaves samples over: at 192000 Hz sample 13438976 would be
                // number 2048, one too many, and would land in the other channel's half or past
                // the end of the list.
                if (at % stride == 0 && at / stride < holdKept)
                    for (int c = 0; c < 2; ++c)
                        kept[(size_t) (c * holdKept + at / stride)] = buffer.getSample (c, i);
            }
        }

        // The render is a freeze only if the grab was taken and analysed.
        EXPECT_TRUE (unit.currentSlot >= 0 && unit.slotAnalysed[unit.currentSlot]) << sampleRate;
        // -1 stands for no slot: after a single grab there is no earlier one left.
        EXPECT_EQ (unit.previousSlot, -1) << sampleRate;
        releaseHold (unit);
        return kept;
    }

    std::vector<Case> holdCases()
    {
        std::vector<Case> cases;
        for (const double rate : holdRates)
            cases.push_back ({ "hold freeze at " + juce::String (rate), [=] { return renderHold (rate); } });
        return cases;
    }

    //==========================================================================
    // File: per case, a 32-bit count and that many doubles (little-endian), zlib-compressed.
    void writeReference (const juce::String& fileName, const std::vector<Case>& cases)
    {
        auto file = goldenFolder().getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        // A JUCE file stream adds to the end of an existing file, so without this the old renders
        // would stay in front and be the ones compared.
        file.deleteFile();
        juce::FileOutputStream fileStream (file);
        ASSERT_TRUE (fileStream.openedOk());
        // Declared after the file stream and so destroyed before it; the compressor writes its
        // last data on destruction, while the file is still open.
        juce::GZIPCompressorOutputStream out (fileStream, 9);

        for (const auto& c : cases)
        {
            const auto values = c.render();
            out.writeInt ((int) values.size());
            for (const double v : values)
                out.writeDouble (v);
        }
    }

    void compareWithReference (const juce::String& fileName, const std::vector<Case>& cases, double tolerance)
    {
        juce::FileInputStream fileStream (goldenFolder().getChildFile (fileName));
        // An ASSERT leaves only this function; the calling test goes on with its next line.
        ASSERT_TRUE (fileStream.openedOk()) << fileName;
        juce::GZIPDecompressorInputStream in (fileStream);

        for (const auto& c : cases)
        {
            const auto values = c.render();
            const int count = in.readInt();
            // Has to stop here: with a wrong count the values would be read out of step and
            // indexed past their end. A file that ends too early reads as a count of 0 and is
            // caught here too.
            ASSERT_EQ (count, (int) values.size()) << c.name;

            int mismatches = 0;
            for (int i = 0; i < count; ++i)
            {
                const double expected = in.readDouble();
                // Comparing bytes tells 0.0 from -0.0 and accepts a NaN with the same bits, unlike
                // ==. With a tolerance, a NaN on either side counts as a mismatch.
                const bool same = tolerance == 0.0 ? std::memcmp (&expected, &values[(size_t) i], sizeof (double)) == 0
                                                   : std::abs (expected - values[(size_t) i]) <= tolerance;
                // Every mismatch is counted but only the first three of a case are printed; the
                // total follows after the loop.
                if (! same && mismatches++ < 3)
                    ADD_FAILURE() << c.name << ", value " << i << ": expected " << expected << ", got " << values[(size_t) i];
            }

            EXPECT_EQ (mismatches, 0) << c.name;
        }
    }
}

TEST (GoldenRender, ConvertersMatchTheReferenceBitForBit)
{
    compareWithReference ("converters.zlib", converterCases(), 0.0);
}

// The converter loops also exist in a build for processors with AVX, taken where the processor
// has it: the baseline build must give the same bits.
TEST (GoldenRender, ConvertersOfTheBaselineBuildMatchTheReferenceBitForBit)
{
    allowAvxConverter (false);
    compareWithReference ("converters.zlib", converterCases(), 0.0);
    // Turned on again for the tests that run later in the same process. This line is reached even
    // when the comparison gives up early.
    allowAvxConverter (true);
}

TEST (GoldenRender, EngineMatchesTheReference)
{
    compareWithReference ("engine.zlib", engineCases(), 1.0e-9);
}

TEST (GoldenRender, SixtySecondHoldFreezeMatchesTheReference)
{
    compareWithReference ("hold.zlib", holdCases(), 1.0e-9);
}

TEST (GoldenRender, DISABLED_WriteReferences)
{
    // Each file name must go with the same case list as in the tests above. These calls replace
    // the references, after which the comparisons measure against the code that was just run.
    writeReference ("converters.zlib", converterCases());
    writeReference ("engine.zlib", engineCases());
    writeReference ("hold.zlib", holdCases());
}
