#include <gtest/gtest.h>

#include "engine/HoldUnit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

// Counts heap allocations while a test has switched counting on.
namespace
{
    std::atomic<bool> countingAllocations { false };
    std::atomic<int> allocationCount { 0 };
}

void* operator new (std::size_t size)
{
    if (countingAllocations.load())
        allocationCount.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }

// The replaced operator new is malloc-based, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

namespace
{
    using Signal = std::vector<std::vector<double>>; // [channel][sample]
    using TimingFor = std::function<HoldTiming (int64_t blockStart)>;

    HoldTiming freeTiming (double rateHz, double segment)
    {
        HoldTiming timing;
        timing.sync = false;
        timing.rateHz = rateHz;
        timing.segment = segment;
        return timing;
    }

    // A playing host at a steady tempo whose ppq position is ppqAtZero at sample 0.
    TimingFor playingHost (double sampleRate, double quarterNotes, double bpm, double ppqAtZero, double segment = 0.5)
    {
        return [=] (int64_t blockStart)
        {
            HoldTiming timing;
            timing.sync = true;
            timing.quarterNotes = quarterNotes;
            timing.segment = segment;
            timing.tempoKnown = true;
            timing.bpm = bpm;
            timing.positionKnown = true;
            timing.playing = true;
            timing.ppqPosition = ppqAtZero + (double) blockStart * bpm / (sampleRate * 60.0);
            return timing;
        };
    }

    TimingFor constantTiming (HoldTiming timing)
    {
        return [=] (int64_t) { return timing; };
    }

    Signal noise (int channels, int length, int seed)
    {
        juce::Random random (seed);
        Signal s ((size_t) channels, std::vector<double> ((size_t) length));
        for (auto& channel : s)
            for (auto& v : channel)
                v = random.nextDouble() - 0.5;
        return s;
    }

    Signal sine (int length, double sampleRate, double hz, double amplitude)
    {
        Signal s (1, std::vector<double> ((size_t) length));
        for (int i = 0; i < length; ++i)
            s[0][(size_t) i] = amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate);
        return s;
    }

    // Runs the input through a freshly prepared unit in blocks; onSample, when given, is
    // called after every block (use blocks of 1 to watch the unit sample by sample).
    Signal runHold (HoldUnit& unit, const Signal& input, int blockSize, const TimingFor& timingFor,
                    const std::function<void (int64_t)>& afterBlock = {})
    {
        const int channels = (int) input.size();
        const int length = (int) input[0].size();
        Signal output ((size_t) channels, std::vector<double> ((size_t) length));
        juce::AudioBuffer<double> block (channels, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, input[(size_t) c][(size_t) (start + i)]);

            processHoldBlock (unit, block, n, timingFor (start));

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    output[(size_t) c][(size_t) (start + i)] = block.getSample (c, i);

            if (afterBlock)
                afterBlock (start + n);
        }
        return output;
    }

    // Input sample positions at which a trigger fired, watched one sample at a time.
    std::vector<int64_t> triggerTimes (HoldUnit& unit, const Signal& input, const TimingFor& timingFor)
    {
        std::vector<int64_t> times;
        double last = unit.lastTrigger;
        runHold (unit, input, 1, timingFor, [&] (int64_t)
        {
            if (unit.lastTrigger != last)
                times.push_back ((int64_t) unit.lastTrigger);
            last = unit.lastTrigger;
        });
        return times;
    }

    // Spectra of frames A and B of channel 0 as the analysis of a grab ending at s0 + n takes
    // them, through the unit's own transform: re and im of A, then of B, bins 0 .. n/2.
    struct FrameSpectra { std::vector<double> reA, imA, reB, imB; };

    FrameSpectra analysedFrames (const HoldUnit& unit, const Signal& input, int64_t s0)
    {
        const int n = unit.windowSize, h = unit.hop;
        FrameSpectra f { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n),
                         std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };
        for (int k = 0; k < n; ++k)
        {
            f.reA[(size_t) k] = input[0][(size_t) (s0 - h + k)] * unit.window[k];
            f.imA[(size_t) k] = input[0][(size_t) (s0 + k)] * unit.window[k];
        }
        forwardRealFftPair (unit.fft, f.reA.data(), f.imA.data(), f.reB.data(), f.imB.data());
        return f;
    }

    double rms (const std::vector<double>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += x[i] * x[i];
        return std::sqrt (sum / (double) (to - from));
    }
}

TEST (HoldUnit, WindowSizeFollowsTheSampleRate)
{
    const struct { double rate; int size; } cases[] = {
        { 22050.0, 1024 }, { 32000.0, 1024 }, { 44100.0, 2048 }, { 48000.0, 2048 },
        { 88200.0, 4096 }, { 96000.0, 4096 }, { 176400.0, 8192 }, { 192000.0, 8192 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (holdWindowSize (c.rate), c.size) << c.rate << " Hz";
        EXPECT_EQ (holdLatencySamples (c.rate), c.size / 4) << c.rate << " Hz";

        HoldUnit unit;
        prepareHold (unit, c.rate, 2);
        EXPECT_EQ (unit.windowSize, c.size);
        EXPECT_EQ (unit.hop, c.size / 4);
        EXPECT_EQ (unit.fadeLength, c.size / 4);
        EXPECT_EQ (unit.inputMask, 4 * c.size - 1);
        EXPECT_EQ (unit.freeCountdown, 1.25 * c.size);
    }
}

TEST (HoldUnit, BeforeAnyTriggerTheOutputIsTheInputDelayedByAQuarterWindow)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        HoldUnit unit;
        prepareHold (unit, rate, 2);
        const int h = unit.hop;

        // Sync on a stopped host at a dotted quarter: the first grid cell falls at sample 0
        // (refused, too early), the next one far beyond the end.
        HoldTiming timing;
        timing.sync = true;
        timing.quarterNotes = 1.5;
        const int length = (int) (0.7 * rate);
        const auto input = noise (2, length, 1);
        const auto output = runHold (unit, input, 512, constantTiming (timing));

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < h; ++i)
                ASSERT_EQ (output[(size_t) c][(size_t) i], 0.0) << "i = " << i;
            for (int i = h; i < length; ++i)
                ASSERT_EQ (output[(size_t) c][(size_t) i], input[(size_t) c][(size_t) (i - h)]) << rate << " Hz, i = " << i;
        }
        EXPECT_EQ (unit.currentSlot, -1);
    }
}

TEST (HoldUnit, FreeAt8HzKeepsTheFractionOfThePeriod)
{
    HoldUnit unit;
    prepareHold (unit, 44100.0, 1);
    const auto times = triggerTimes (unit, noise (1, 60000, 2), constantTiming (freeTiming (8.0, 0.5)));

    ASSERT_GE (times.size(), 9u);
    EXPECT_EQ (times[0], 2560); // N + H after the reset
    for (size_t k = 1; k < times.size(); ++k)
    {
        const auto gap = times[k] - times[k - 1];
        EXPECT_TRUE (gap == 5512 || gap == 5513) << "gap " << gap;
        // The fraction is kept: trigger k lies at the nearest sample above 2560 + k * 5512.5.
        EXPECT_EQ (times[k], 2560 + (int64_t) std::ceil (5512.5 * (double) k));
    }
}

TEST (HoldUnit, FreeAt8HzPlaysLiveThenFadesThenFreezesUntilBeforeTheNextTrigger)
{
    // Two runs share the input up to the end of the first grab (2560 + 2756) and differ after
    // it: the frozen stretch must not hear the difference, the live stretches must.
    const int length = 13000; // ends before the third grab starts
    const int firstTrigger = 2560, grabEnd = firstTrigger + 2756, secondTrigger = firstTrigger + 5513;
    const auto inputA = noise (1, length, 3);
    auto inputB = inputA;
    const auto other = noise (1, length, 4);
    for (int i = grabEnd; i < length; ++i)
        inputB[0][(size_t) i] = other[0][(size_t) i];

    HoldUnit unitA, unitB;
    prepareHold (unitA, 44100.0, 1);
    prepareHold (unitB, 44100.0, 1);
    const int h = unitA.hop;
    const auto timing = constantTiming (freeTiming (8.0, 0.5));
    const auto outA = runHold (unitA, inputA, 256, timing);
    const auto outB = runHold (unitB, inputB, 256, timing);

    // Output sample j holds output time j - H.
    auto at = [h] (const Signal& s, int t) { return s[0][(size_t) (t + h)]; };

    // Live for 2244 samples after the trigger: exactly the input.
    for (int t = firstTrigger; t < firstTrigger + 2244; ++t)
        ASSERT_EQ (at (outA, t), inputA[0][(size_t) t]) << "t = " << t;
    // Then a 512-sample fade into the freeze.
    EXPECT_NE (at (outA, firstTrigger + 2244 + 256), inputA[0][(size_t) (firstTrigger + 2244 + 256)]);
    // Frozen: independent of the input after the grab, until 512 samples before the next trigger.
    for (int t = grabEnd; t < secondTrigger - 512; ++t)
        ASSERT_EQ (at (outA, t), at (outB, t)) << "t = " << t;
    EXPECT_GT (rms (outA[0], (size_t) (grabEnd + h), (size_t) (secondTrigger - 512 + h)), 0.05);
    // The fade back to live starts there and the next grab is live again.
    EXPECT_NE (at (outA, secondTrigger - 511), at (outB, secondTrigger - 511));
    for (int t = secondTrigger; t < secondTrigger + 2244; ++t)
        ASSERT_EQ (at (outB, t), inputB[0][(size_t) t]) << "t = " << t;

    // The weights of the second grab's slot say the same.
    const int z = unitA.currentSlot;
    ASSERT_GE (z, 0);
    EXPECT_EQ (unitA.grabStart[z], secondTrigger);
    EXPECT_EQ (unitA.grabLength[z], 2756);
    const struct { int r; double out, in; } weights[] = {
        { 0, 1.0, 0.0 }, { 2243, 1.0, 0.0 }, { 2244, 1.0, 0.0 }, { 2500, 0.5, 0.5 }, { 2756, 0.0, 1.0 }, { 5000, 0.0, 1.0 },
    };
    for (const auto& w : weights)
    {
        EXPECT_NEAR (fadeOutWeight (unitA, z, secondTrigger + w.r), w.out, 1.0e-12) << "r = " << w.r;
        EXPECT_NEAR (fadeInWeight (unitA, z, secondTrigger + w.r), w.in, 1.0e-12) << "r = " << w.r;
    }
}

TEST (HoldUnit, GrabsTooEarlyOrCloserThanTwoHopsAreDropped)
{
    HoldUnit unit;
    prepareHold (unit, 44100.0, 1);
    const double first = 2560.0; // N + H

    scheduleGrab (unit, first - 1.0, 512);
    EXPECT_EQ (unit.queueCount, 0);
    scheduleGrab (unit, first, 512);
    scheduleGrab (unit, first + 1023.0, 512);
    EXPECT_EQ (unit.queueCount, 1);
    scheduleGrab (unit, first + 1024.0, 512);
    EXPECT_EQ (unit.queueCount, 2);

    // A full queue drops its oldest grab.
    for (int k = 2; k < 70; ++k)
        scheduleGrab (unit, first + 1024.0 * k, 512);
    EXPECT_EQ (unit.queueCount, 64);
    EXPECT_EQ (unit.grabTimes[unit.queueHead], first + 1024.0 * 6);
}

TEST (HoldUnit, SyncFasterThanTwoHopsFreezesOnlyEverySecondTrigger)
{
    // 1/12 at 240 BPM: 918.75 samples per cell, less than 2H = 1024.
    HoldUnit unit;
    prepareHold (unit, 44100.0, 1);
    std::vector<double> accepted;
    std::vector<int64_t> triggers;
    double lastTrigger = -1.0, lastAccepted = unit.lastScheduled;
    runHold (unit, noise (1, 30000, 5), 1, playingHost (44100.0, 1.0 / 12.0, 240.0, 0.0), [&] (int64_t)
    {
        if (unit.lastTrigger != lastTrigger)
            triggers.push_back ((int64_t) unit.lastTrigger);
        if (unit.lastScheduled != lastAccepted)
            accepted.push_back (unit.lastScheduled);
        lastTrigger = unit.lastTrigger;
        lastAccepted = unit.lastScheduled;
    });

    ASSERT_GT (accepted.size(), 10u);
    EXPECT_GE (accepted[0], 2560.0);
    for (size_t k = 1; k < accepted.size(); ++k)
    {
        EXPECT_GE (accepted[k] - accepted[k - 1], 1024.0);
        EXPECT_LT (accepted[k] - accepted[k - 1], 2.0 * 918.75 + 1.0);
    }
    EXPECT_GT (triggers.size(), accepted.size() * 2 - 2);
}

TEST (HoldUnit, ASegmentBelowOneHopGivesAGrabOfOneHop)
{
    for (const double segment : { 0.0, 0.1 })
    {
        // 20 Hz: P = 2205, 0.1 P = 220 < H; the first trigger at 2205 is too early, the
        // second (4410) is taken.
        HoldUnit unit;
        prepareHold (unit, 44100.0, 1);
        runHold (unit, noise (1, 6000, 6), 128, constantTiming (freeTiming (20.0, segment)));

        const int z = unit.currentSlot;
        ASSERT_GE (z, 0);
        EXPECT_EQ (unit.grabLength[z], unit.hop);
        const auto start = unit.grabStart[z];
        EXPECT_EQ (fadeInWeight (unit, z, start - 1), 0.0);
        EXPECT_EQ (fadeInWeight (unit, z, start), 0.0);
        EXPECT_GT (fadeInWeight (unit, z, start + 1), 0.0);
        EXPECT_LT (fadeOutWeight (unit, z, start + 1), 1.0);
    }
}

TEST (HoldUnit, SyncSixteenthsAt120BpmFollowTheHostGrid)
{
    // 1/16 at 120 BPM is 0.125 s, 5512.5 samples; the host starts off the grid at ppq 10.1.
    const double fs = 44100.0, ppq0 = 10.1;
    HoldUnit unit;
    prepareHold (unit, fs, 1);
    const auto times = triggerTimes (unit, noise (1, 40000, 7), playingHost (fs, 0.25, 120.0, ppq0));

    ASSERT_GE (times.size(), 7u);
    EXPECT_EQ (times[0], 0); // the cell the host starts in
    for (size_t k = 1; k < times.size(); ++k)
    {
        // Grid line ppq 10.25, 10.5, ... at (line - ppq0) * 22050 samples.
        const double line = std::ceil (ppq0 / 0.25) * 0.25 + 0.25 * (double) (k - 1);
        EXPECT_NEAR ((double) times[k], (line - ppq0) * 22050.0, 1.0) << "trigger " << k;
    }
}

TEST (HoldUnit, SyncWithoutAHostPositionKeepsCountingAtTheLastTempo)
{
    const double fs = 44100.0;
    HoldUnit unit;
    prepareHold (unit, fs, 1);
    const auto host = playingHost (fs, 0.25, 120.0, 0.0);

    // First 20000 samples from a playing host at 120 BPM, then no tempo and no position.
    auto timingFor = [&] (int64_t start)
    {
        if (start < 20000)
            return host (start);
        HoldTiming timing;
        timing.sync = true;
        timing.quarterNotes = 0.25;
        timing.bpm = 60.0; // not known: must be ignored
        return timing;
    };
    const auto times = triggerTimes (unit, noise (1, 60000, 8), timingFor);

    ASSERT_GE (times.size(), 10u);
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR ((double) times[k], 5512.5 * (double) k, 1.0) << "trigger " << k;

    // With no tempo ever given, the unit counts at 120 BPM.
    HoldUnit fresh;
    prepareHold (fresh, fs, 1);
    HoldTiming stopped;
    stopped.sync = true;
    stopped.quarterNotes = 0.25;
    const auto freeTimes = triggerTimes (fresh, noise (1, 12000, 9), constantTiming (stopped));
    ASSERT_GE (freeTimes.size(), 3u);
    EXPECT_NEAR ((double) freeTimes[1], 5512.5, 1.0);
}

TEST (HoldUnit, AFrozenSineKeepsItsLevelAndPhase)
{
    const struct { double rate; double hz; } cases[] = {
        { 44100.0, 1000.0 }, { 44100.0, 220.0 }, { 44100.0, 5123.0 }, { 96000.0, 1000.0 }, { 192000.0, 3333.0 },
    };

    for (const auto& c : cases)
    {
        // Free at 1 Hz, Segment 10 %: grab at N + H, frozen for most of the following second.
        HoldUnit unit;
        prepareHold (unit, c.rate, 1);
        const int length = (int) (1.2 * c.rate);
        const auto input = sine (length, c.rate, c.hz, 0.5);
        const auto output = runHold (unit, input, 512, constantTiming (freeTiming (1.0, 0.1)));

        const int n = unit.windowSize, h = unit.hop;
        const auto grabEnd = (size_t) (n + h + std::llround (0.1 * c.rate) + h); // output index
        const auto nextTrigger = (size_t) (n + h + (int) c.rate - h + h);
        const double level = rms (output[0], grabEnd, nextTrigger - (size_t) h);
        const double reference = rms (input[0], 0, (size_t) n * 4);
        const double dB = 20.0 * std::log10 (level / reference);
        EXPECT_NEAR (dB, 0.0, 0.5) << c.hz << " Hz at " << c.rate << " Hz";

        // A steady sine is predicted exactly by the phase advance: the freeze carries on in
        // phase with the live (delayed) input, through the fade and the whole frozen stretch.
        double worst = 0.0;
        for (size_t j = grabEnd - (size_t) h; j < nextTrigger - (size_t) h; ++j)
            worst = std::max (worst, std::abs (output[0][j] - input[0][j - (size_t) h]));
        EXPECT_LT (worst, 1.0e-3) << c.hz << " Hz at " << c.rate << " Hz";

        // And its pitch: the zero crossings of the freeze come at the input's rate.
        int crossings = 0;
        for (size_t i = grabEnd + 1; i < nextTrigger - (size_t) h; ++i)
            crossings += (output[0][i - 1] < 0.0) != (output[0][i] < 0.0) ? 1 : 0;
        const double seconds = (double) (nextTrigger - (size_t) h - grabEnd) / c.rate;
        EXPECT_NEAR (crossings, 2.0 * c.hz * seconds, 2.0) << c.hz << " Hz at " << c.rate << " Hz";

        // Level stays steady through the freeze, in 20 ms windows.
        const auto step = (size_t) (0.02 * c.rate);
        for (size_t from = grabEnd; from + step < nextTrigger - (size_t) h; from += step)
            ASSERT_NEAR (20.0 * std::log10 (rms (output[0], from, from + step) / reference), 0.0, 0.5)
                << c.hz << " Hz at " << c.rate << " Hz, sample " << from;
    }
}

TEST (HoldUnit, BlockSizeDoesNotChangeTheOutput)
{
    const double fs = 44100.0;
    const auto input = noise (2, 4096 * 12, 10);
    const TimingFor timings[] = {
        constantTiming (freeTiming (8.0, 0.5)),
        constantTiming (freeTiming (13.7, 0.3)),
        playingHost (fs, 0.25, 120.0, 3.3),
        playingHost (fs, 1.0 / 6.0, 137.0, 0.0, 0.8),
    };

    for (const auto& timing : timings)
    {
        HoldUnit whole, split;
        prepareHold (whole, fs, 2);
        prepareHold (split, fs, 2);
        const auto a = runHold (whole, input, 4096, timing);

        // The same samples in 512-sample blocks, each with its own position.
        const auto b = runHold (split, input, 512, timing);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < input[0].size(); ++i)
                ASSERT_EQ (a[(size_t) c][i], b[(size_t) c][i]) << "channel " << c << ", sample " << i;
    }
}

TEST (HoldUnit, FreeRunsMatchSyncRunsOnTheSameTriggers)
{
    // Free finds its next trigger from the countdown, Sync from the grid, sample by sample and
    // between events in one go. With triggers on the same samples (a grid cell of exactly the
    // Free period, starting at N + H) and the same grab length, the two give the same output
    // bit for bit.
    const double fs = 48000.0;
    const double ppqAtFirstTrigger = -2560.0 * 120.0 / (fs * 60.0);
    const auto input = noise (2, 48000 * 3, 12);
    const struct { double rateHz, quarterNotes, segment; int blockSize; } cases[] = {
        { 8.0, 0.25, 0.5, 512 },  { 8.0, 0.25, 0.3, 64 }, { 8.0, 0.25, 0.9, 4096 },
        { 4.0, 0.5, 0.5, 1000 },  { 4.0, 0.5, 0.1, 7 },   { 2.0, 1.0, 0.7, 48000 },
    };

    for (const auto& k : cases)
    {
        HoldUnit free, sync;
        prepareHold (free, fs, 2);
        prepareHold (sync, fs, 2);
        const auto a = runHold (free, input, k.blockSize, constantTiming (freeTiming (k.rateHz, k.segment)));
        const auto b = runHold (sync, input, k.blockSize, playingHost (fs, k.quarterNotes, 120.0, ppqAtFirstTrigger, k.segment));

        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < input[0].size(); ++i)
                ASSERT_EQ (a[(size_t) c][i], b[(size_t) c][i])
                    << k.rateHz << " Hz, segment " << k.segment << ", blocks of " << k.blockSize << ", channel " << c << ", sample " << i;
        EXPECT_EQ (free.grabStart[free.currentSlot], sync.grabStart[sync.currentSlot]) << k.rateHz << " Hz";
    }
}

TEST (HoldUnit, HistoryRecordsATransientWithinThePeriod)
{
    // Sync 1/4 at 120 BPM: P = 22050. Silence with a burst 3000 samples after the cell at 22050.
    const double fs = 44100.0, period = 22050.0;
    const int onset = 22050 + 3000;
    Signal input (1, std::vector<double> (60000, 0.0));
    for (int i = onset; i < onset + 200; ++i)
        input[0][(size_t) i] = 0.5;

    HoldUnit unit;
    prepareHold (unit, fs, 1);
    runHold (unit, input, 512, playingHost (fs, 1.0, 120.0, 0.0));

    ASSERT_EQ (unit.historyCount(), 1);
    const double expected = (512.0 + 0.03 * fs) / period + 3000.0 / period;
    EXPECT_NEAR (unit.historyAt (0), expected, 1.0e-6);
    EXPECT_NEAR (unit.historyAt (64), expected, 1.0e-6);

    // A tempo change that moves the period by 0.4 % keeps the history; by 0.8 % it resets.
    juce::AudioBuffer<double> silence (1, 64);
    silence.clear();
    auto timing = playingHost (fs, 1.0, 120.0, 0.0) (60000);
    timing.bpm = 120.0 * 1.004;
    processHoldBlock (unit, silence, 64, timing);
    EXPECT_EQ (unit.historyCount(), 1);
    timing.bpm = 120.0 * 1.008;
    processHoldBlock (unit, silence, 64, timing);
    EXPECT_EQ (unit.historyCount(), 0);
}

TEST (HoldUnit, ReadHoldOutputGivesTheNewestOutputOldestFirst)
{
    HoldUnit unit;
    prepareHold (unit, 44100.0, 2);
    const auto input = noise (2, 3000, 11);
    const auto output = runHold (unit, input, 300, constantTiming (freeTiming (8.0, 0.5)));

    juce::AudioBuffer<double> dest (2, 2048);
    dest.clear();
    readHoldOutput (unit, dest, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (dest.getSample (c, i), output[(size_t) c][(size_t) (3000 - 256 + i)]);

    // At most the ring's 1024 samples.
    dest.clear();
    readHoldOutput (unit, dest, 5000);
    EXPECT_EQ (dest.getSample (0, 0), output[0][3000 - 1024]);
    EXPECT_EQ (dest.getSample (1, 1023), output[1][2999]);
    EXPECT_EQ (dest.getSample (0, 1024), 0.0);
}

TEST (HoldUnit, ResetRestartsTheClocksButKeepsTempoAndHistoryEntries)
{
    HoldUnit unit;
    prepareHold (unit, 44100.0, 1);
    Signal input (1, std::vector<double> (30000, 0.0));
    for (int i = 25050; i < 25250; ++i)
        input[0][(size_t) i] = 0.5;
    runHold (unit, input, 512, playingHost (44100.0, 1.0, 100.0, 0.0));
    const float entry = unit.historyAt (0);
    ASSERT_EQ (unit.historyCount(), 1);

    resetHold (unit);
    EXPECT_EQ (unit.counter, 0);
    EXPECT_EQ (unit.currentSlot, -1);
    EXPECT_EQ (unit.queueCount, 0);
    EXPECT_EQ (unit.historyCount(), 0);
    EXPECT_EQ (unit.historyAt (0), entry);
    EXPECT_EQ (unit.bpm, 100.0);
    EXPECT_EQ (unit.freeCountdown, 2560.0);
}

TEST (HoldUnit, ProcessingAllocatesNothingIncludingTheGrabAnalysis)
{
    for (const double fs : { 44100.0, 192000.0 })
    {
        HoldUnit unit;
        prepareHold (unit, fs, 2);
        juce::AudioBuffer<double> block (2, 512);
        juce::Random random (12);
        const auto timing = freeTiming (8.0, 0.5);
        int analyses = 0;

        for (int b = 0; b < (int) (fs / 256); ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, random.nextDouble() - 0.5);

            const bool before = unit.currentSlot >= 0 && unit.slotAnalysed[unit.currentSlot];
            allocationCount = 0;
            countingAllocations = true;
            processHoldBlock (unit, block, 512, timing);
            countingAllocations = false;
            ASSERT_EQ (allocationCount.load(), 0) << "block " << b;
            if (! before && unit.currentSlot >= 0 && unit.slotAnalysed[unit.currentSlot])
                ++analyses;
        }
        EXPECT_GT (analyses, 2);

        // Switching on as the engine does: reset, then a 3N-sample priming run.
        juce::AudioBuffer<double> prime (2, 3 * unit.windowSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < prime.getNumSamples(); ++i)
                prime.setSample (c, i, random.nextDouble() - 0.5);
        allocationCount = 0;
        countingAllocations = true;
        resetHold (unit);
        processHoldBlock (unit, prime, prime.getNumSamples(), timing);
        readHoldOutput (unit, block, 256);
        countingAllocations = false;
        EXPECT_EQ (allocationCount.load(), 0);
        ASSERT_GE (unit.currentSlot, 0);
        EXPECT_TRUE (unit.slotAnalysed[unit.currentSlot]); // the priming run analysed a grab
    }
}

TEST (HoldUnit, AnUnpreparedUnitOrAShortBufferIsHandledSafely)
{
    HoldUnit unprepared;
    juce::AudioBuffer<double> block (2, 64);
    block.clear();
    block.setSample (0, 0, 0.25);
    processHoldBlock (unprepared, block, 64, HoldTiming());
    EXPECT_EQ (block.getSample (0, 0), 0.25);
    readHoldOutput (unprepared, block, 64);

    // A mono buffer to a stereo unit, and a count beyond the buffer.
    HoldUnit unit;
    prepareHold (unit, 48000.0, 2);
    juce::AudioBuffer<double> mono (1, 100);
    mono.clear();
    processHoldBlock (unit, mono, 1000, HoldTiming());
    EXPECT_EQ (unit.counter, 100);
}

TEST (HoldAnalysis, BinFrequencyFollowsThePhaseAdvanceAlsoWhereTheEarlierFrameIsSilent)
{
    // A grab whose earlier frame is digital silence and whose later frame holds a tone that
    // starts in its last hop: every bin's true frequency is the advance of its phase over the
    // hop, taken from the two frames' own angles where a bin of the earlier frame is exactly 0.
    constexpr double rate = 44100.0;
    HoldUnit unit;
    prepareHold (unit, rate, 1);
    const int n = unit.windowSize, h = unit.hop;

    // Free at 0.1 Hz, Segment 10 %: the first grab at N + H, length 44100 samples.
    const int64_t grabTime = n + h, grabLength = 44100;
    const int64_t toneStart = grabTime + grabLength - h + 100;
    Signal input (1, std::vector<double> ((size_t) (grabTime + grabLength + 1), 0.0));
    for (int64_t i = toneStart; i < (int64_t) input[0].size(); ++i)
        input[0][(size_t) i] = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / rate);

    runHold (unit, input, 64, constantTiming (freeTiming (0.1, 0.1)));
    ASSERT_GE (unit.currentSlot, 0);
    ASSERT_TRUE (unit.slotAnalysed[unit.currentSlot]);

    // Frames A and B as the analysis takes them, through the unit's own transform.
    const auto frames = analysedFrames (unit, input, grabTime + grabLength - n);
    const auto& ra = frames.reA;
    const auto& ia = frames.imA;
    const auto& rb = frames.reB;
    const auto& ib = frames.imB;

    const double twoPi = juce::MathConstants<double>::twoPi, pi = juce::MathConstants<double>::pi;
    const double* frequency = unit.frequency.getReadPointer (unit.currentSlot);
    int silentBins = 0;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double reA = ra[(size_t) k], imA = ia[(size_t) k], reB = rb[(size_t) k], imB = ib[(size_t) k];
        const double omega = twoPi * k / n;
        double d = std::atan2 (imB, reB) - std::atan2 (imA, reA) - h * omega;
        d -= twoPi * std::floor ((d + pi) / twoPi);
        const double expected = d / h + omega;
        silentBins += (reA == 0.0 && imA == 0.0) ? 1 : 0;
        EXPECT_NEAR (frequency[k], expected, 1.0e-12) << "bin " << k;
    }
    EXPECT_GT (silentBins, 0) << "no bin of the earlier frame came out exactly zero";
}

TEST (HoldUnit, PrimingAUsedUnitMatchesResetThenRun)
{
    // primeHold leaves the old rings and spectra where they are. A unit that has run for a
    // while and then has every ring and spectrum filled with NaN, primed, must give the same
    // samples as a unit reset and run over the same input: through the priming, its output
    // ring, and a further stretch with several grabs, bit for bit.
    const struct { double rate; int unitChannels, signalChannels; bool sync; int primeWindows, primeExtra; } cases[] = {
        { 48000.0, 2, 2, false, 3, 0 },  { 48000.0, 2, 2, true, 3, 0 },   { 44100.0, 1, 1, false, 3, 0 },
        { 192000.0, 2, 2, false, 3, 0 }, { 96000.0, 2, 2, true, 3, 0 },   { 48000.0, 2, 2, false, 0, 700 },
        { 48000.0, 2, 1, false, 3, 0 },
    };
    for (const auto& c : cases)
    {
        HoldUnit used, fresh;
        prepareHold (used, c.rate, c.unitChannels);
        prepareHold (fresh, c.rate, c.unitChannels);
        const int primeLength = c.primeWindows * used.windowSize + c.primeExtra;
        const TimingFor timing = c.sync ? playingHost (c.rate, 0.25, 128.0, 0.3)
                                        : constantTiming (freeTiming (8.0, 0.5));
        const auto name = juce::String (c.rate) + " Hz, " + juce::String (c.unitChannels) + "/"
                        + juce::String (c.signalChannels) + " channels, " + (c.sync ? "Sync" : "Free")
                        + ", priming " + juce::String (primeLength);

        runHold (used, noise (c.unitChannels, (int) c.rate / 2, 5), 512, timing);
        for (auto* a : { &used.inputRing, &used.outputRing, &used.accumulator, &used.magnitude, &used.frequency,
                         &used.phasorRe, &used.phasorIm, &used.rotationRe, &used.rotationIm })
            for (int ch = 0; ch < a->getNumChannels(); ++ch)
                std::fill (a->getWritePointer (ch), a->getWritePointer (ch) + a->getNumSamples(),
                           std::numeric_limits<double>::quiet_NaN());

        const Signal prime = noise (c.signalChannels, primeLength, 7);
        juce::AudioBuffer<double> primed[2];
        for (auto& buffer : primed)
        {
            buffer.setSize (c.signalChannels, primeLength);
            for (int ch = 0; ch < c.signalChannels; ++ch)
                std::copy (prime[(size_t) ch].begin(), prime[(size_t) ch].end(), buffer.getWritePointer (ch));
        }
        primeHold (used, primed[0], primeLength, timing (-primeLength));
        resetHold (fresh);
        processHoldBlock (fresh, primed[1], primeLength, timing (-primeLength));

        auto sameBits = [] (const double* a, const double* b, size_t count)
        {
            return std::memcmp (a, b, sizeof (double) * count) == 0;
        };
        auto sameOutputRings = [&]
        {
            juce::AudioBuffer<double> rings[2] = { { c.unitChannels, HoldUnit::outputRingSize },
                                                   { c.unitChannels, HoldUnit::outputRingSize } };
            readHoldOutput (used, rings[0], HoldUnit::outputRingSize);
            readHoldOutput (fresh, rings[1], HoldUnit::outputRingSize);
            for (int ch = 0; ch < c.unitChannels; ++ch)
                if (! sameBits (rings[0].getReadPointer (ch), rings[1].getReadPointer (ch), HoldUnit::outputRingSize))
                    return false;
            return true;
        };

        for (int ch = 0; ch < c.signalChannels; ++ch)
            EXPECT_TRUE (sameBits (primed[0].getReadPointer (ch), primed[1].getReadPointer (ch), (size_t) primeLength))
                << name << ", priming, channel " << ch;
        EXPECT_TRUE (sameOutputRings()) << name << ", after the priming";

        const Signal later = noise (c.signalChannels, (int) (0.6 * c.rate), 9);
        const Signal outputs[2] = { runHold (used, later, 64, timing), runHold (fresh, later, 64, timing) };
        for (int ch = 0; ch < c.signalChannels; ++ch)
            EXPECT_TRUE (sameBits (outputs[0][(size_t) ch].data(), outputs[1][(size_t) ch].data(), later[0].size()))
                << name << ", later, channel " << ch;
        EXPECT_TRUE (sameOutputRings()) << name << ", at the end";
        EXPECT_GE (used.grabStart[0] + used.grabStart[1], (int64_t) c.rate / 4) << name << ": grabs in the later stretch";

        // The analyses after the priming store their frequencies again.
        const int newest = ! used.slotAnalysed[1] || (used.slotAnalysed[0] && used.grabStart[0] > used.grabStart[1]) ? 0 : 1;
        ASSERT_TRUE (used.slotAnalysed[newest]) << name;
        ASSERT_GT (used.grabStart[newest], (int64_t) primeLength) << name;
        for (int ch = 0; ch < c.unitChannels; ++ch)
        {
            const double* row = used.frequency.getReadPointer (newest * c.unitChannels + ch);
            EXPECT_TRUE (std::all_of (row, row + used.windowSize / 2 + 1, [] (double f) { return std::isfinite (f); }))
                << name << ", channel " << ch;
        }
        EXPECT_EQ (used.historyCount(), fresh.historyCount()) << name;
    }
}

TEST (HoldUnit, SynthesisHopsGiveTheSameBitsInBothBuilds)
{
    // A grab of stereo noise, then the first hops of its freeze (the first without a turn of
    // the phasors, the others with one) in each build: the overlap-add rings and the phasors
    // must agree bit for bit.
    for (const double rate : { 44100.0, 192000.0 })
    {
        HoldUnit unit;
        prepareHold (unit, rate, 2);
        const int n = unit.windowSize;
        const int64_t grabTime = n + unit.hop, grabLength = (int64_t) rate; // Free at 0.1 Hz, Segment 10 %
        const Signal input = noise (2, (int) (grabTime + grabLength + 1), 33);
        runHold (unit, input, 64, constantTiming (freeTiming (0.1, 0.1)));
        const int z = unit.currentSlot;
        ASSERT_GE (z, 0);

        std::vector<std::vector<double>> results[2];
        for (int build = 0; build < 2; ++build)
        {
            allowAvxAnalysis (build == 1);
            analyseSlot (unit, z);
            unit.accumulator.clear();
            for (int hop = 0; hop < 4; ++hop)
                synthesiseHop (unit, z, unit.synthTime[z]);

            for (auto* a : { &unit.accumulator, &unit.phasorRe, &unit.phasorIm })
                for (int c = 0; c < 2; ++c)
                {
                    const double* row = a->getReadPointer (z * 2 + c);
                    results[build].emplace_back (row, row + a->getNumSamples());
                }
        }
        allowAvxAnalysis (true);

        ASSERT_EQ (results[0].size(), results[1].size());
        for (size_t i = 0; i < results[0].size(); ++i)
            EXPECT_EQ (std::memcmp (results[0][i].data(), results[1][i].data(), sizeof (double) * results[0][i].size()), 0)
                << rate << " Hz, array " << i / 2 << ", channel " << i % 2;

        // The hops did write into the rings.
        EXPECT_GT (*std::max_element (results[0][0].begin(), results[0][0].end()), 0.0);
    }
}

TEST (HoldUnit, AnalysisGivesTheSameBitsInBothBuilds)
{
    // Stereo grabs of noise at three levels: ordinary, so small that part of the bins' cross
    // products fall below the safe range (those pairs go bin by bin, the others four at a
    // time), and with the earlier frame silent (every bin by itself).
    const struct { double rate, level; bool silentStart; } cases[] = {
        { 44100.0, 1.0, false }, { 192000.0, 1.0, false }, { 44100.0, 3.0e-74, false }, { 192000.0, 2.0e-74, false },
        { 48000.0, 1.0, true },
    };
    for (const auto& c : cases)
    {
        HoldUnit unit;
        prepareHold (unit, c.rate, 2);
        const int n = unit.windowSize, h = unit.hop;
        const int64_t grabTime = n + h, grabLength = (int64_t) c.rate; // Free at 0.1 Hz, Segment 10 %
        Signal input = noise (2, (int) (grabTime + grabLength + 1), 21);
        for (auto& channel : input)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = c.silentStart && (int64_t) i < grabTime + grabLength - h ? 0.0 : channel[i] * c.level;

        runHold (unit, input, 64, constantTiming (freeTiming (0.1, 0.1)));
        const int z = unit.currentSlot;
        ASSERT_GE (z, 0);
        ASSERT_TRUE (unit.slotAnalysed[z]);

        juce::AudioBuffer<double>* arrays[] = { &unit.magnitude, &unit.frequency, &unit.rotationRe, &unit.rotationIm,
                                                &unit.phasorRe, &unit.phasorIm };
        std::vector<std::vector<double>> results[2];
        for (int build = 0; build < 2; ++build)
        {
            for (auto* a : arrays)
                a->clear();
            allowAvxAnalysis (build == 1);
            analyseSlot (unit, z);
            for (auto* a : arrays)
                for (int c2 = 0; c2 < 2; ++c2)
                {
                    const double* row = a->getReadPointer (z * 2 + c2);
                    results[build].emplace_back (row, row + n / 2 + 1);
                }
        }
        allowAvxAnalysis (true);

        for (size_t i = 0; i < results[0].size(); ++i)
            EXPECT_EQ (std::memcmp (results[0][i].data(), results[1][i].data(), sizeof (double) * results[0][i].size()), 0)
                << c.rate << " Hz, level " << c.level << ", array " << i / 2 << ", channel " << i % 2;

        // The small level must send some bins, not all, through the bin-by-bin path: the cross
        // products of the frames as the analysis takes them (channel 0).
        if (c.level < 1.0)
        {
            const auto frames = analysedFrames (unit, input, grabTime + grabLength - n);
            const auto& ra = frames.reA;
            const auto& ia = frames.imA;
            const auto& rb = frames.reB;
            const auto& ib = frames.imB;
            int outside = 0;
            for (size_t k = 0; k <= (size_t) n / 2; ++k)
            {
                const double crossRe = rb[k] * ra[k] + ib[k] * ia[k], crossIm = ib[k] * ra[k] - rb[k] * ia[k];
                const double squared = crossRe * crossRe + crossIm * crossIm;
                outside += squared > 1.0e-290 && squared < 1.0e290 ? 0 : 1;
            }
            EXPECT_GT (outside, n / 16) << c.rate << " Hz";
            EXPECT_LT (outside, n / 2 - n / 16) << c.rate << " Hz";
        }
    }
}
