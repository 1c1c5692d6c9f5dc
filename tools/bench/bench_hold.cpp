// HOLD unit alone: Free and Sync at 44.1, 96 and 192 kHz, stereo, 512-sample blocks.
// Prints the real-time factor, the mean and worst block, the worst block in which a grab
// was analysed, and the switch-on (reset plus the 3N-sample priming run, then one block).
// Each case runs three times and keeps its best figures, which filters out preemption on a
// shared machine. Then the kernels alone at each N: one grab analysis (both channels), one
// resynthesis hop after the first and one forward transform, as medians of many runs.
// "bench_hold --once [hops]" runs only one analysis and that many hops (2 unless given) at
// N = 8192, for instruction counts under valgrind --tool=callgrind; the difference between
// 3 and 2 hops is one hop after the first.

#include "engine/HoldUnit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    double microsecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
    }

    HoldTiming timingFor (bool sync, double sampleRate, int64_t blockStart)
    {
        HoldTiming timing;
        timing.sync = sync;
        timing.rateHz = 8.0;
        timing.quarterNotes = 0.25;
        timing.segment = 0.5;
        timing.tempoKnown = true;
        timing.bpm = 120.0;
        timing.positionKnown = true;
        timing.playing = true;
        timing.ppqPosition = (double) blockStart * 120.0 / (sampleRate * 60.0);
        return timing;
    }

    void fillNoise (juce::AudioBuffer<double>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextDouble() - 0.5);
    }

    struct Figures
    {
        double mean = 0.0, worst = 0.0, worstAnalysis = 0.0, medianAnalysis = 0.0, switchOn = 0.0;
        int analyses = 0, windowSize = 0;
    };

    Figures measure (bool sync, double sampleRate)
    {
        constexpr int channels = 2, blockSize = 512;
        const double seconds = 20.0;
        const int blocks = (int) (seconds * sampleRate / blockSize);

        HoldUnit unit;
        prepareHold (unit, sampleRate, channels);
        juce::AudioBuffer<double> block (channels, blockSize);
        juce::Random random (1);

        // Switch-on, as the engine does it: the priming run over 3N samples from a restart, then
        // the first block.
        const int primeLength = 3 * unit.windowSize;
        juce::AudioBuffer<double> prime (channels, primeLength);
        fillNoise (prime, random);
        fillNoise (block, random);
        auto start = Clock::now();
        primeHold (unit, prime, primeLength, timingFor (sync, sampleRate, -primeLength));
        processHoldBlock (unit, block, blockSize, timingFor (sync, sampleRate, 0));
        const double switchOn = microsecondsSince (start);

        double total = 0.0, worst = 0.0, worstAnalysis = 0.0;
        int analyses = 0;
        std::vector<double> analysisTimes;
        analysisTimes.reserve (1000);

        for (int b = 0; b < blocks; ++b)
        {
            fillNoise (block, random);
            const bool analysedBefore[2] = { unit.slotAnalysed[0], unit.slotAnalysed[1] };
            const int64_t startBefore[2] = { unit.grabStart[0], unit.grabStart[1] };

            start = Clock::now();
            processHoldBlock (unit, block, blockSize, timingFor (sync, sampleRate, (int64_t) (b + 1) * blockSize));
            const double us = microsecondsSince (start);

            total += us;
            worst = std::max (worst, us);

            bool analysed = false;
            for (int z = 0; z < 2; ++z)
                analysed = analysed || (unit.slotAnalysed[z] && (! analysedBefore[z] || unit.grabStart[z] != startBefore[z]));
            if (analysed)
            {
                ++analyses;
                worstAnalysis = std::max (worstAnalysis, us);
                analysisTimes.push_back (us);
            }
        }

        std::sort (analysisTimes.begin(), analysisTimes.end());
        const double median = analysisTimes.empty() ? 0.0 : analysisTimes[analysisTimes.size() / 2];
        return { total / blocks, worst, worstAnalysis, median, switchOn, analyses, unit.windowSize };
    }

    void runCase (bool sync, double sampleRate)
    {
        Figures best = measure (sync, sampleRate);
        for (int run = 1; run < 3; ++run)
        {
            const Figures f = measure (sync, sampleRate);
            best.mean = std::min (best.mean, f.mean);
            best.worst = std::min (best.worst, f.worst);
            best.worstAnalysis = std::min (best.worstAnalysis, f.worstAnalysis);
            best.medianAnalysis = std::min (best.medianAnalysis, f.medianAnalysis);
            best.switchOn = std::min (best.switchOn, f.switchOn);
        }

        const double budget = 1.0e6 * 512 / sampleRate;
        std::printf ("%-4s %6.1f kHz  N=%4d  RT factor %6.1f  mean %6.1f us  worst %7.1f us (%3.0f %% of the block)  "
                     "grab block median %7.1f us, worst %7.1f us (%d grabs)  switch-on %7.1f us\n",
                     sync ? "Sync" : "Free", sampleRate / 1000.0, best.windowSize, budget / best.mean, best.mean,
                     best.worst, 100.0 * best.worst / budget, best.medianAnalysis, best.worstAnalysis, best.analyses, best.switchOn);
    }

    // A prepared stereo unit with noise in its input ring and slot 0 set up to analyse the
    // newest N samples.
    void prepareKernels (HoldUnit& unit, double sampleRate)
    {
        prepareHold (unit, sampleRate, 2);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < unit.inputRing.getNumSamples(); ++i)
                unit.inputRing.setSample (c, i, random.nextDouble() - 0.5);

        unit.counter = 2 * unit.windowSize;
        startSlot (unit, (double) unit.windowSize, unit.windowSize);
    }

    template <typename Function>
    double medianMicroseconds (int runs, Function&& function)
    {
        std::vector<double> times;
        times.reserve ((size_t) runs);
        for (int r = 0; r < runs; ++r)
        {
            const auto start = Clock::now();
            function();
            times.push_back (microsecondsSince (start));
        }
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    void runKernels (double sampleRate)
    {
        HoldUnit unit;
        prepareKernels (unit, sampleRate);
        const int n = unit.windowSize;
        constexpr int runs = 301;

        const double analysis = medianMicroseconds (runs, [&] { analyseSlot (unit, 0); });
        synthesiseHop (unit, 0, unit.synthTime[0]);
        const double hop = medianMicroseconds (runs, [&] { synthesiseHop (unit, 0, unit.synthTime[0]); });

        std::vector<double> re ((size_t) n), im ((size_t) n);
        juce::Random random (5);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = random.nextDouble() - 0.5;
            im[(size_t) i] = random.nextDouble() - 0.5;
        }
        const double transform = medianMicroseconds (runs, [&] { fftInPlace (unit.fft, re.data(), im.data(), false);
                                                                 fftInPlace (unit.fft, re.data(), im.data(), true); }) / 2.0;

        std::printf ("Kernels N=%4d: grab analysis (stereo) %7.1f us, resynthesis hop (stereo) %6.1f us, "
                     "complex transform %6.1f us\n", n, analysis, hop, transform);
    }
}

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--once") == 0)
    {
        HoldUnit unit;
        prepareKernels (unit, 192000.0);
        const int hops = argc > 2 ? std::atoi (argv[2]) : 2;
        analyseSlot (unit, 0);
        for (int h = 0; h < hops; ++h)
            synthesiseHop (unit, 0, unit.synthTime[0]);
        std::printf ("one analysis and %d hops at N=%d\n", hops, unit.windowSize);
        return 0;
    }

    std::printf ("HOLD unit, stereo, 512-sample blocks, Free 8 Hz / Sync 1/16 at 120 BPM, Segment 50 %%\n");
    for (const bool sync : { false, true })
        for (const double rate : { 44100.0, 96000.0, 192000.0 })
            runCase (sync, rate);
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        runKernels (rate);
    return 0;
}
