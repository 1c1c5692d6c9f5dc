// Times the engine per model and HOLD mode at three host rates and two block sizes: the real-time
// factor (audio seconds per CPU second), the mean and worst block time, and the preparation cost.
// The worst block includes the first one, where HOLD switches on (shown apart as "first").
// Prints figures; never fails.
//
// Usage: bench_engine [seconds of audio per configuration, default 2]

#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/DspEngine.h"
#include "engine/Parameters.h"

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
}

int main (int argc, char** argv)
{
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
