/*
 * Loads the built bundle and checks its audio and its reported latency from the host's side.
 * Parameters are set by index with normalised values, a repeatable signal is processed in place,
 * and the message loop is pumped so that latency reports can arrive. The tests compare bypassed
 * and fully dry output with the delayed input, time the latency change caused by HOLD, and look
 * for non-finite samples across model and HOLD combinations.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/E2ESupport.h"

namespace
{
    // Positions in the plug-in's parameter list, passed straight to setParameter; a changed
    // parameter order would make the tests set the wrong controls.
    enum Index { bypass = 0, model = 1, bits = 2, rate = 3, multiply = 4, zxChannels = 5, hold = 6,
                 holdRate = 7, division = 8, segment = 9, input = 10, mix = 11, output = 12 };

    // Maps decibels to the normalised 0..1 range: 0 dB gives 0.5, 12 dB gives 36 / 48 = 0.75.
    float decibels (float dB) { return (dB + 24.0f) / 48.0f; } // Input and Output span -24..24 dB
    // Spreads the choices evenly over 0..1, so index 2 of 4 gives 2 / 3. The count must be at
    // least 2, or the division is by zero.
    float choice (int index, int count) { return (float) index / (float) (count - 1); }

    template <typename Sample>
    std::vector<std::vector<Sample>> testSignal (int length)
    {
        std::vector<std::vector<Sample>> signal (2, std::vector<Sample> ((size_t) length));
        // The fixed seed gives the same signal on every call. It runs on from the first channel
        // into the second, so their noise differs and swapped channels would show up.
        unsigned seed = 99;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                // The shift leaves 24 bits, 0 to 16777215, which the division and subtraction map
                // to -1 up to just under 1.
                const double noise = (seed >> 8) / 8388608.0 - 1.0;
                signal[(size_t) c][(size_t) i] = (Sample) (0.5 * std::sin (0.02 * i * (c + 1)) + 0.2 * noise);
            }
        return signal;
    }

    // Runs the message loop until the reported latency differs from `from`, for at most limitMs.
    int waitForLatencyChange (velkhost::Plugin& plugin, int from, int limitMs, int& elapsedMs)
    {
        const auto start = std::chrono::steady_clock::now();
        elapsedMs = 0;
        // On a timeout the loop ends with the latency unchanged, so the caller gets `from` back
        // and its comparison decides the outcome.
        while (plugin.latencySamples() == from && elapsedMs < limitMs)
        {
            velkhost::pumpMessages (2);
            elapsedMs = (int) std::chrono::duration_cast<std::chrono::milliseconds> (
                            std::chrono::steady_clock::now() - start).count();
        }
        return plugin.latencySamples();
    }

    // Processes the signal twice (the first pass settles a re-preparation for the precision),
    // then expects the second pass to be the input delayed by the reported latency and scaled by
    // gain, sample for sample. Returns the latency.
    template <typename Sample>
    int runAndCheckDelayed (velkhost::Plugin& plugin, std::vector<std::vector<Sample>> signal, double gain,
                            const std::string& what)
    {
        // process overwrites its argument, so this copy serves both as the second pass's input and
        // as the reference.
        const auto in = signal;
        plugin.process (signal);
        velkhost::pumpMessages (80);
        signal = in;
        plugin.process (signal);

        const int latency = plugin.latencySamples();
        // Skips the first 100 ms at 44.1 kHz. It also keeps the index below from running before
        // the start of the input, as long as the latency is at most 4410 samples.
        const int settled = 4410;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = settled; i < in[0].size(); ++i)
            {
                // The product is formed in double and rounded once to the sample type, because the
                // comparison that follows is exact and has no tolerance.
                const Sample expected = (Sample) ((double) in[ch][i - (size_t) latency] * gain);
                if (signal[ch][i] != expected)
                {
                    ADD_FAILURE() << what << ", channel " << ch << ", sample " << i << ": " << signal[ch][i]
                                  << " instead of " << expected << ", reported latency " << latency;
                    // Stops at the first mismatch, so a wrong delay gives one message rather than
                    // thousands.
                    return latency;
                }
            }
        return latency;
    }

    struct Setting { int index; float value; };
    struct DryCase { const char* what; std::vector<Setting> settings; double gain; };
}

TEST (BuiltBundleEngine, BypassAndFullDryAreTheInputDelayedByTheReportedLatency)
{
    // About 0.501. In the table, bypass expects gain 1 even with Input and Output set, while the
    // fully dry cases (mix at 1.0) follow Output but not Input.
    const double minus6 = std::pow (10.0, -6.0 * 0.05);
    const std::vector<DryCase> cases {
        { "bypass, Linear, gains set", { { bypass, 1.0f }, { input, decibels (12.0f) }, { output, decibels (-9.0f) } }, 1.0 },
        { "bypass, M.93 8x, HOLD Free", { { bypass, 1.0f }, { model, choice (2, 4) }, { multiply, 1.0f }, { hold, 0.5f } }, 1.0 },
        { "bypass, ZX, HOLD Sync", { { bypass, 1.0f }, { model, 1.0f }, { hold, 1.0f }, { output, decibels (6.0f) } }, 1.0 },
        { "bypass, SP-1200", { { bypass, 1.0f }, { model, choice (1, 4) }, { mix, 0.3f } }, 1.0 },
        { "100 % dry, SP-1200, 0 dB", { { model, choice (1, 4) }, { mix, 1.0f }, { input, decibels (5.0f) } }, 1.0 },
        { "100 % dry, Linear 8 kHz, -6 dB", { { mix, 1.0f }, { rate, choice (7, 11) }, { output, decibels (-6.0f) } }, minus6 },
        { "100 % dry, ZX, HOLD Free, -6 dB", { { model, 1.0f }, { mix, 1.0f }, { hold, 0.5f }, { output, decibels (-6.0f) } }, minus6 },
    };

    for (bool doublePrecision : { false, true })
    {
        for (const auto& c : cases)
        {
            // A fresh instance for each case, so no setting carries over from the one before.
            auto plugin = loadBuiltPlugin (44100.0, 512);
            for (auto& s : c.settings)
                plugin->setParameter (s.index, s.value);

            // Settle the glides and crossfades on a first stretch, then pick up the latency.
            const int length = 44100;
            auto warm = testSignal<float> (4410);
            plugin->process (warm);
            velkhost::pumpMessages (80);

            int latency = -1;
            const std::string what = std::string (c.what) + (doublePrecision ? ", double" : ", float");
            if (doublePrecision)
                latency = runAndCheckDelayed (*plugin, testSignal<double> (length), c.gain, what);
            else
                latency = runAndCheckDelayed (*plugin, testSignal<float> (length), c.gain, what);
            EXPECT_GE (latency, 0) << c.what;
        }
    }
}

TEST (BuiltBundleEngine, HoldRaisesTheReportedLatencyWithinOneTick)
{
    // Each pair is a sample rate and the samples HOLD must add. The addition grows with the rate,
    // which keeps it between 8 ms (256 at 32 kHz) and about 11.6 ms (512 at 44.1 kHz).
    const std::pair<double, int> cases[] { { 44100.0, 512 }, { 48000.0, 512 }, { 96000.0, 1024 },
                                           { 88200.0, 1024 }, { 22050.0, 256 }, { 32000.0, 256 } };
    for (auto [sampleRate, added] : cases)
    {
        auto plugin = loadBuiltPlugin (sampleRate, 256);
        // The host hears of the latency set at prepare through its message loop, which a busy
        // machine may run late: wait for that first report.
        int elapsed = 0;
        const int before = waitForLatencyChange (*plugin, 0, 1000, elapsed);

        plugin->setParameter (hold, 0.5f);
        auto block = testSignal<float> (256);
        plugin->process (block);

        // The wait ends at the first value that differs from `before`, so the change has to arrive
        // in one step; an intermediate latency would fail here.
        EXPECT_EQ (waitForLatencyChange (*plugin, before, 500, elapsed), before + added) << sampleRate << " Hz";
        EXPECT_LE (elapsed, 100) << sampleRate << " Hz: the latency poll runs every 30 ms";

        plugin->setParameter (hold, 0.0f);
        plugin->process (block);
        // Switching HOLD off must bring back the exact earlier latency, so nothing of the addition
        // may remain.
        EXPECT_EQ (waitForLatencyChange (*plugin, before + added, 500, elapsed), before) << sampleRate << " Hz, HOLD off";
    }
}

TEST (BuiltBundleEngine, EveryModelChangeKeepsTheOutputFinite)
{
    // One instance runs through all twelve combinations, so each change meets the state left by
    // the previous one. When the model advances, HOLD also jumps from its last choice back to its
    // first.
    auto plugin = loadBuiltPlugin (48000.0, 128);
    for (int m = 0; m < 4; ++m)
        for (int h = 0; h < 3; ++h)
        {
            plugin->setParameter (model, choice (m, 4));
            plugin->setParameter (hold, choice (h, 3));
            // 200 ms at 48 kHz for each combination, generated anew because processing replaces
            // the samples.
            auto signal = testSignal<float> (9600);
            plugin->process (signal);
            for (auto& channel : signal)
                for (float v : channel)
                    ASSERT_TRUE (std::isfinite (v)) << "model " << m << ", hold " << h;
        }
}
