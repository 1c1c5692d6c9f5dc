// Cost of one converter unit per model: real-time factor (audio seconds per CPU second) and
// microseconds per block (mean, best and worst: the best is the steadiest on a shared machine),
// stereo, at 44.1, 96 and 192 kHz; and the cost of preparing a unit.
// Prints figures only; never fails on speed.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/ModelState.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    // The numbers go unchanged to configureConverterModel and setDynamics, and name is used for
    // the printed row only. The rows below fill the fields by position, so a new or moved int
    // field shifts the values after it without any compile error.
    struct Configuration
    {
        const char* name;
        int model, option1, option2, option3;
        bool dither;
        double amountPercent;
    };

    // Bits index 2 = 16 bits, 6 = 8 bits; rate index 0 = "Host", 7 = "8 kHz".
    const Configuration configurations[] = {
        { "Linear 16 bit Host", 0, 2, 0, 0, true, 100.0 },
        { "Linear 8 bit 8 kHz", 0, 6, 7, 0, true, 100.0 },
        { "SP-1200", 1, 0, 0, 0, false, 100.0 },
        { "M.93 32 kHz", 2, 0, 0, 0, false, 100.0 },
        { "M.93 4 kHz", 2, 0, 0, 3, false, 100.0 },
        { "ZX Spectrum 128 Mono", 3, 0, 0, 0, false, 100.0 },
        { "ZX Spectrum 128 Stereo", 3, 1, 0, 0, false, 100.0 },
    };

    // Turns whole clock ticks into fractional microseconds, so a block that takes less than one
    // still counts.
    double microseconds (Clock::duration d) { return std::chrono::duration<double, std::micro> (d).count(); }
}

int main()
{
    // Flushes denormals to zero on this thread, so that decaying tails are not timed at the much
    // slower denormal speed.
    juce::ScopedNoDenormals noDenormals;
    constexpr int channels = 2;
    constexpr double seconds = 4.0;

    std::printf ("%-24s %8s %6s %10s %10s %10s %10s %6s\n", "model", "rate", "block", "RT factor", "mean us", "best us",
                 "worst us", "os");

    for (auto sampleRate : { 44100.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 32, 512 })
        {
            // One unit serves all configurations of this rate and block size: it is prepared once,
            // then only reconfigured between rows.
            ModelState unit;
            unit.record = defaultCoefficientRecord();
            prepareModelState (unit, sampleRate, channels);

            juce::AudioBuffer<double> buffer (channels, blockSize);
            juce::Random random (1);
            // Rounds down to whole blocks: 4 s at 44.1 kHz in blocks of 32 is 5512.5, so 5512 run.
            const int numBlocks = (int) (seconds * sampleRate / blockSize);

            for (const auto& c : configurations)
            {
                configureConverterModel (unit, c.model, c.option1, c.option2, c.option3, c.dither);
                setDynamics (unit, c.amountPercent, 10.0, 50.0);

                double total = 0.0, worst = 0.0, best = 1.0e30;
                std::int64_t position = 0;

                for (int b = 0; b < numBlocks; ++b)
                {
                    // Refilled before each block and outside the timed part. position carries the
                    // sine on across block edges without a jump, and the peak stays below 0.525.
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, 0.5 * std::sin (0.0627 * (double) (position + i) + ch)
                                                         + 0.05 * (random.nextDouble() - 0.5));
                    position += blockSize;

                    const auto start = Clock::now();
                    processConverter (unit, buffer, blockSize);
                    const auto us = microseconds (Clock::now() - start);
                    total += us;
                    worst = std::max (worst, us);
                    best = std::min (best, us);
                }

                // Taken from the blocks really run, not from seconds: 5512 blocks of 32 at 44.1
                // kHz are 3.9996 s.
                const auto audioSeconds = numBlocks * blockSize / sampleRate;
                // total is in microseconds, hence the 1e-6: 4 s of audio processed in 20,000 us
                // gives a factor of 200.
                std::printf ("%-24s %8.0f %6d %10.1f %10.2f %10.2f %10.2f %6d\n", c.name, sampleRate, blockSize,
                             audioSeconds / (total * 1e-6), total / numBlocks, best, worst, unit.oversamplingFactor);
            }

            releaseModelState (unit);
        }
    }

    std::printf ("\n%-24s %8s %10s\n", "preparation", "rate", "mean us");

    for (auto sampleRate : { 44100.0, 96000.0, 192000.0 })
    {
        constexpr int repeats = 50;
        ModelState unit;
        unit.record = defaultCoefficientRecord();
        const auto start = Clock::now();

        // The same unit is prepared again each time, so the mean covers one first preparation and
        // 49 repeated ones.
        for (int i = 0; i < repeats; ++i)
            prepareModelState (unit, sampleRate, channels);

        std::printf ("%-24s %8.0f %10.1f\n", "prepareModelState", sampleRate, microseconds (Clock::now() - start) / repeats);
        releaseModelState (unit);
    }

    return 0;
}
