// Times the engine per model and HOLD mode at three host rates and two block sizes: the real-time
// factor (audio seconds per CPU second), the mean and worst block time, and the preparation cost.
// The worst block includes the first one, where HOLD switches on (shown apart as "first").
// Prints figures; never fails.
//
// Usage: bench_engine [seconds of audio per configuration, default 2]
//        bench_engine blocks [rounds, default 7] [block size, default 64 and 512]
//            microseconds per block at 48 kHz stereo (Linear, HOLD off, the
//            parameters' defaults), best of the rounds: the engine alone, and the processor's
//            single- and double-precision paths around it (runs in a private HOME)
//        bench_engine switchon [repeats, default 40] [model, default all]
//            the block in which HOLD switches on (the priming of HOLD and the incoming
//            converter), per model and HOLD mode, at 48 kHz / 64 frames and 192 kHz / 512
//            frames, stereo: microseconds and % of the callback for one instance switching on
//            alone (median and worst of the repeats), and for 16 instances switching on in the
//            same callback, run one after another (median and worst callback); then the two
//            priming runs of that block on their own (HOLD over 3 windows from a restart, the
//            freshly configured converter over the same samples), medians with warm caches

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/DspEngine.h"
#include "engine/HoldUnit.h"
#include "engine/ModelState.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/PrivateHome.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    struct Result { double realTimeFactor, meanMicroseconds, worstMicroseconds, firstMicroseconds; };

    Result runConfiguration (DspEngine& engine, double rate, int block, int model, int holdMode, double audioSeconds)
    {
        engine.setEngineParameter (ParamIDs::model, (float) model);
        engine.setEngineParameter (ParamIDs::hold, 0.0f);
        engine.setEngineParameter (ParamIDs::mix, 20.0f);
        engine.prepareEngine ({ rate, (juce::uint32) block, 2 });
        engine.snapToParameters();

        juce::AudioBuffer<double> buffer (2, block);
        const int blocks = juce::jmax (1, (int) (audioSeconds * rate / block));
        TransportSnapshot transport;
        transport.tempoKnown = transport.positionKnown = transport.playing = true;
        transport.bpm = 128.0;

        // HOLD switches on at the first timed block, so its priming is in the worst case.
        engine.setEngineParameter (ParamIDs::hold, (float) holdMode);

        double total = 0.0, worst = 0.0, first = 0.0;
        std::uint64_t position = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
            {
                double* data = buffer.getWritePointer (c);
                for (int i = 0; i < block; ++i)
                    data[i] = 0.5 * std::sin (0.0123 * (double) (position + (std::uint64_t) i) * (c + 1));
            }
            transport.ppqPosition = (double) position / rate * transport.bpm / 60.0;
            position += (std::uint64_t) block;

            const auto start = Clock::now();
            engine.setTransport (transport, 0);
            engine.processInChunks (buffer);
            const double t = secondsSince (start);
            total += t;
            worst = juce::jmax (worst, t);
            if (b == 0)
                first = t;
        }

        const double audio = (double) blocks * block / rate;
        return { audio / juce::jmax (total, 1.0e-12), total / blocks * 1.0e6, worst * 1.0e6, first * 1.0e6 };
    }

    // A tone plus noise in both channels, the right one inverted, as the hosted benchmark feeds.
    template <typename Sample>
    void fillSignal (juce::AudioBuffer<Sample>& buffer, std::uint64_t position, unsigned& noise)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const double t = (double) (position + (std::uint64_t) i) / 48000.0;
            const auto v = (Sample) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                     + 0.1 * ((double) (noise >> 8) / 16777216.0 - 0.5));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, -v);
        }
    }

    // Mean microseconds per block of one run of about a second of audio, the signal made
    // outside the timed calls.
    template <typename Sample, typename Process>
    double microsecondsPerBlock (int block, Process&& process)
    {
        constexpr int warmUpBlocks = 200;
        const int blocks = juce::jmax (1, 48000 / block);
        juce::AudioBuffer<Sample> buffer (2, block);
        unsigned noise = 1;
        std::uint64_t position = 0;
        double total = 0.0;

        for (int b = -warmUpBlocks; b < blocks; ++b)
        {
            fillSignal (buffer, position, noise);
            position += (std::uint64_t) block;
            const auto start = Clock::now();
            process (buffer);
            if (b >= 0)
                total += secondsSince (start);
        }
        return total / blocks * 1.0e6;
    }

    // 16 engines at one rate and block size, fed a tone with noise, each with its own signal.
    struct SwitchOnBench
    {
        static constexpr int instances = 16;

        SwitchOnBench (double rateToUse, int blockToUse, int model)
            : rate (rateToUse), block (blockToUse)
        {
            for (int k = 0; k < instances; ++k)
            {
                auto& engine = *engines.add (new DspEngine());
                engine.setEngineParameter (ParamIDs::model, (float) model);
                engine.setEngineParameter (ParamIDs::hold, 0.0f);
                engine.prepareEngine ({ rate, (juce::uint32) block, 2 });
                engine.snapToParameters();
                buffers.add (new juce::AudioBuffer<double> (2, block));
                noise.push_back (1u + (unsigned) k);
            }
            transport.tempoKnown = transport.positionKnown = transport.playing = true;
            transport.bpm = 120.0;
            // A second of audio: the dry rings hold far more than the priming reads.
            runBlocksUntimed ((int) (rate / block));
        }

        // One callback: each engine's block in turn; times[k] its microseconds.
        void callback (std::vector<double>* times)
        {
            transport.ppqPosition = (double) position / rate * transport.bpm / 60.0;
            for (int k = 0; k < instances; ++k)
            {
                auto& buffer = *buffers[k];
                fillSignal (buffer, position + (std::uint64_t) (k * 37), noise[(size_t) k]);
                const auto start = Clock::now();
                engines[k]->setTransport (transport, 0);
                engines[k]->processInChunks (buffer);
                if (times != nullptr)
                    (*times)[(size_t) k] = secondsSince (start) * 1.0e6;
            }
            position += (std::uint64_t) block;
        }

        void runBlocksUntimed (int count)
        {
            for (int b = 0; b < count; ++b)
                callback (nullptr);
        }

        void setHold (int from, int to, float mode)
        {
            for (int k = from; k < to; ++k)
                engines[k]->setEngineParameter (ParamIDs::hold, mode);
        }

        // HOLD off again and the crossfade that follows it over, with a tenth of a second on.
        void settleOff()
        {
            setHold (0, instances, 0.0f);
            runBlocksUntimed (juce::jmax (2, (int) (0.1 * rate / block)));
        }

        double rate;
        int block;
        juce::OwnedArray<DspEngine> engines;
        juce::OwnedArray<juce::AudioBuffer<double>> buffers;
        std::vector<unsigned> noise;
        TransportSnapshot transport;
        std::uint64_t position = 0;
    };

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    // The two priming runs of a switch-on on their own, stereo, over 3 HOLD windows of the
    // tone with noise: HOLD from a restart (Free 8 Hz, Segment 50 %, as the engine's defaults),
    // and each converter model at its default options, freshly configured. Medians in us.
    void printPrimingParts (double rate, int repeats, int onlyModel)
    {
        HoldUnit hold;
        prepareHold (hold, rate, 2);
        const int length = 3 * hold.windowSize;
        juce::AudioBuffer<double> source (2, length), work (2, length);
        unsigned noiseState = 1;
        fillSignal (source, 0, noiseState);

        HoldTiming timing;
        timing.rateHz = 8.0;
        timing.segment = 0.5;
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r)
        {
            work.makeCopyOf (source, true);
            const auto start = Clock::now();
            primeHold (hold, work, length, timing);
            times.push_back (secondsSince (start) * 1.0e6);
        }
        const double budget = 1.0e6 * (rate > 100000.0 ? 512 : 64) / rate;
        std::printf ("  %6.1f kHz, %5d samples: HOLD priming %8.1f us (%5.1f %%)", rate / 1000.0, length,
                     medianOf (times), 100.0 * medianOf (times) / budget);

        ModelState unit;
        unit.record = defaultCoefficientRecord();
        prepareModelState (unit, rate, 2);
        for (int model = 0; model < 4; ++model)
        {
            if (onlyModel >= 0 && model != onlyModel)
                continue;

            times.clear();
            for (int r = 0; r < repeats; ++r)
            {
                work.makeCopyOf (source, true);
                const auto start = Clock::now();
                configureConverterModel (unit, model, model == 0 ? 2 : 0, 0, 0, true);
                setDynamics (unit, 100.0, 10.0, 50.0);
                processConverter (unit, work, length);
                times.push_back (secondsSince (start) * 1.0e6);
            }
            std::printf (", %s %7.1f us (%5.1f %%)", modelChoices[model].toRawUTF8(), medianOf (times),
                         100.0 * medianOf (times) / budget);
        }
        std::printf ("\n");
        releaseModelState (unit);
    }

    int runSwitchOn (int repeats, int onlyModel)
    {
        const char* holdNames[] = { "off", "Free", "Sync" };
        struct Setting { double rate; int block; };

        std::printf ("HOLD switch-on block, stereo, %d repeats; one instance alone (median / worst), and "
                     "%d instances switching on in the same callback (median / worst callback)\n",
                     repeats, SwitchOnBench::instances);
        std::printf ("%-16s %-4s %8s %6s %10s | %10s %8s %10s %8s | %10s %8s %10s %8s\n", "model", "hold", "rate kHz",
                     "block", "budget us", "alone us", "%", "worst us", "%", "x16 us", "%", "worst us", "%");

        for (const Setting setting : { Setting { 48000.0, 64 }, Setting { 192000.0, 512 } })
            for (int model = 0; model < 4; ++model)
            {
                if (onlyModel >= 0 && model != onlyModel)
                    continue;

                for (int holdMode = 1; holdMode < 3; ++holdMode)
                {
                    SwitchOnBench bench (setting.rate, setting.block, model);
                    std::vector<double> times ((size_t) SwitchOnBench::instances);
                    std::vector<double> alone, together;

                    for (int r = 0; r < repeats; ++r)
                    {
                        // One instance switches on while the others run on without HOLD.
                        const int k = r % SwitchOnBench::instances;
                        bench.setHold (k, k + 1, (float) holdMode);
                        bench.callback (&times);
                        alone.push_back (times[(size_t) k]);
                        bench.settleOff();

                        // All of them in the same callback.
                        bench.setHold (0, SwitchOnBench::instances, (float) holdMode);
                        bench.callback (&times);
                        double total = 0.0;
                        for (const double t : times)
                            total += t;
                        together.push_back (total);
                        bench.settleOff();
                    }

                    const double budget = 1.0e6 * setting.block / setting.rate;
                    const double aloneMedian = medianOf (alone), togetherMedian = medianOf (together);
                    const double aloneWorst = *std::max_element (alone.begin(), alone.end());
                    const double togetherWorst = *std::max_element (together.begin(), together.end());
                    std::printf ("%-16s %-4s %8.1f %6d %10.1f | %10.1f %8.1f %10.1f %8.1f | %10.1f %8.1f %10.1f %8.1f\n",
                                 modelChoices[model].toRawUTF8(), holdNames[holdMode], setting.rate / 1000.0,
                                 setting.block, budget, aloneMedian, 100.0 * aloneMedian / budget, aloneWorst,
                                 100.0 * aloneWorst / budget, togetherMedian, 100.0 * togetherMedian / budget,
                                 togetherWorst, 100.0 * togetherWorst / budget);
                }
            }

        std::printf ("\nThe priming runs on their own, medians (%% of the callback):\n");
        for (const double rate : { 48000.0, 192000.0 })
            printPrimingParts (rate, juce::jmax (repeats, 25), onlyModel);
        return 0;
    }

    int runBlocks (int rounds, std::vector<int> blockSizes)
    {
        PrivateHome home ("velk-bench-engine");
        juce::ScopedJuceInitialiser_GUI framework;

        std::printf ("Microseconds per block, 48 kHz stereo, Linear, HOLD off, best of %d rounds\n", rounds);
        std::printf ("%6s %12s %12s %12s %14s\n", "block", "engine", "processor f", "processor d", "engine ns/frame");

        for (int block : blockSizes)
        {
            DspEngine engine;
            engine.prepareEngine ({ 48000.0, (juce::uint32) block, 2 });

            PluginProcessor single, twin;
            single.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
            single.prepareToPlay (48000.0, block);
            twin.prepareToPlay (48000.0, block);
            juce::MidiBuffer midi;

            double bestEngine = 1.0e30, bestSingle = 1.0e30, bestDouble = 1.0e30;
            for (int r = 0; r < rounds; ++r)
            {
                bestEngine = juce::jmin (bestEngine, microsecondsPerBlock<double> (block, [&] (auto& buffer)
                {
                    engine.setTransport ({}, 0);
                    engine.processInChunks (buffer);
                }));
                bestSingle = juce::jmin (bestSingle, microsecondsPerBlock<float> (block, [&] (auto& buffer)
                {
                    single.processBlock (buffer, midi);
                }));
                bestDouble = juce::jmin (bestDouble, microsecondsPerBlock<double> (block, [&] (auto& buffer)
                {
                    twin.processBlock (buffer, midi);
                }));
            }

            std::printf ("%6d %12.3f %12.3f %12.3f %14.1f\n", block, bestEngine, bestSingle, bestDouble,
                         bestEngine * 1000.0 / block);
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "switchon") == 0)
        return runSwitchOn (argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 40,
                            argc > 3 ? juce::jlimit (0, 3, std::atoi (argv[3])) : -1);

    if (argc > 1 && std::strcmp (argv[1], "blocks") == 0)
        return runBlocks (argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 7,
                          argc > 3 ? std::vector<int> { juce::jmax (1, std::atoi (argv[3])) } : std::vector<int> { 64, 512 });

    const double audioSeconds = argc > 1 ? juce::jmax (0.05, std::atof (argv[1])) : 2.0;
    const char* holdNames[] = { "off", "free", "sync" };
    const double rates[] = { 44100.0, 96000.0, 192000.0 };
    const int blocks[] = { 32, 512 };

    std::printf ("Preparation cost (filter design and latency measurement):\n");
    for (double rate : rates)
    {
        DspEngine engine;
        const auto start = Clock::now();
        engine.prepareEngine ({ rate, 512, 2 });
        std::printf ("  %6.1f kHz: %8.2f ms\n", rate / 1000.0, secondsSince (start) * 1000.0);
    }

    std::printf ("\n%-16s %-5s %8s %6s %12s %10s %10s %10s\n", "model", "hold", "rate kHz", "block", "real-time x",
                 "mean us", "worst us", "first us");
    for (int model = 0; model < 4; ++model)
        for (int holdMode = 0; holdMode < 3; ++holdMode)
            for (double rate : rates)
                for (int block : blocks)
                {
                    DspEngine engine;
                    const auto r = runConfiguration (engine, rate, block, model, holdMode, audioSeconds);
                    std::printf ("%-16s %-5s %8.1f %6d %12.1f %10.2f %10.2f %10.2f\n", modelChoices[model].toRawUTF8(),
                                 holdNames[holdMode], rate / 1000.0, block, r.realTimeFactor, r.meanMicroseconds,
                                 r.worstMicroseconds, r.firstMicroseconds);
                }
    return 0;
}
