// velk-bench-hosted: times the built VELK.vst3 through the headless host, the way a host runs it
// (single precision, stereo). Prints figures; never fails on speed.
//   velk-bench-hosted <bundle.vst3> throughput <frames> <block> <model 0-3> <hold 0-2>
//       frames per second of one configuration at 48 kHz, counting the process calls only (the
//       first second is a warm-up)
//   velk-bench-hosted <bundle.vst3> events <sample rate> <block> [repeats]
//       the worst and the median single block, as a percentage of the block's duration, for a
//       HOLD switch-on, a model change, a HOLD grab and the crossfades after a change
#include "HeadlessHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    struct Bench
    {
        std::unique_ptr<velkhost::Plugin> plugin;
        double sampleRate = 48000.0;
        int block = 512;
        int modelIndex = -1, holdIndex = -1;
        std::vector<std::vector<float>> buffer;
        long long position = 0;
        unsigned noise = 1;

        bool load (const std::string& bundle, double rate, int blockSize)
        {
            sampleRate = rate;
            block = blockSize;
            std::string error;
            plugin = velkhost::Plugin::load (bundle, rate, blockSize, error);
            if (plugin == nullptr)
            {
                std::fprintf (stderr, "could not load %s: %s\n", bundle.c_str(), error.c_str());
                return false;
            }

            for (const auto& p : plugin->parameters())
            {
                if (p.name == "Model") modelIndex = p.index;
                if (p.name == "Hold") holdIndex = p.index;
            }

            buffer.assign (2, std::vector<float> ((size_t) blockSize));
            velkhost::Transport transport;
            transport.hasPosition = true;
            transport.playing = true;
            transport.bpm = 120.0;
            plugin->setTransport (transport);
            return modelIndex >= 0 && holdIndex >= 0;
        }

        void set (int model, int hold)
        {
            plugin->setParameter (modelIndex, (float) model / 3.0f);
            plugin->setParameter (holdIndex, (float) hold / 2.0f);
        }

        // One block of a tone plus noise; returns its processing time in microseconds.
        double runBlock()
        {
            for (int i = 0; i < block; ++i)
            {
                noise = noise * 1664525u + 1013904223u;
                const double t = (double) (position + i) / sampleRate;
                const float v = (float) (0.4 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * ((double) (noise >> 8) / 16777216.0 - 0.5));
                buffer[0][(size_t) i] = v;
                buffer[1][(size_t) i] = -v;
            }

            velkhost::Transport transport;
            transport.hasPosition = true;
            transport.playing = true;
            transport.bpm = 120.0;
            transport.ppqPosition = (double) position / sampleRate * 2.0;
            plugin->setTransport (transport);

            const auto start = Clock::now();
            plugin->process (buffer);
            position += block;
            return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        }

        void runSeconds (double seconds)
        {
            for (long long n = 0; n < (long long) (seconds * sampleRate); n += block)
                runBlock();
        }
    };

    int throughput (Bench& bench, long long frames, int model, int hold)
    {
        bench.set (model, hold);
        bench.runSeconds (1.0);

        // Only the plug-in's own process calls count: the test signal is made outside them.
        double microseconds = 0.0;
        for (long long n = 0; n < frames; n += bench.block)
            microseconds += bench.runBlock();
        std::printf ("%.1f\n", (double) frames / (microseconds * 1.0e-6));
        return 0;
    }

    struct Figures
    {
        std::vector<double> values;
        void add (double v) { values.push_back (v); }
        double worst() const { return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()); }
        double median() const
        {
            if (values.empty())
                return 0.0;
            auto sorted = values;
            std::sort (sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }
    };

    int events (Bench& bench, int repeats)
    {
        const double blockUs = bench.block / bench.sampleRate * 1.0e6;
        const int fadeBlocks = (int) std::ceil (0.025 * bench.sampleRate / bench.block) + 1;
        Figures switchOn, modelChange, grab, crossfade;

        // The block that takes a change and the blocks of the fade that follows.
        auto change = [&] (Figures& event, int model, int hold)
        {
            bench.set (model, hold);
            double first = 0.0;
            for (int b = 0; b < fadeBlocks; ++b)
            {
                const double us = bench.runBlock();
                if (b < 2)
                    first = std::max (first, us);
                else
                    crossfade.add (us);
            }
            event.add (first);
        };

        for (int r = 0; r < repeats; ++r)
        {
            const int model = r % 4;
            bench.set (model, 0);
            bench.runSeconds (0.3);
            change (switchOn, model, 1 + r % 2);

            // A second of HOLD Free at 8 Hz: eight grabs; the worst block is a grab block.
            bench.set (model, 1);
            double worstGrab = 0.0;
            for (long long n = 0; n < (long long) bench.sampleRate; n += bench.block)
                worstGrab = std::max (worstGrab, bench.runBlock());
            grab.add (worstGrab);

            change (modelChange, (model + 1) % 4, 0);
            bench.runSeconds (0.1);
        }

        auto line = [&] (const char* name, const Figures& f)
        {
            std::printf ("%-22s worst %7.1f %%   median %7.1f %%\n", name, 100.0 * f.worst() / blockUs, 100.0 * f.median() / blockUs);
        };

        std::printf ("%.0f Hz, %d-frame blocks (%.0f us), %d repeats\n", bench.sampleRate, bench.block, blockUs, repeats);
        line ("HOLD switch-on", switchOn);
        line ("model change", modelChange);
        line ("HOLD grab", grab);
        line ("crossfade blocks", crossfade);
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: velk-bench-hosted <bundle.vst3> throughput <frames> <block> <model> <hold>\n"
                              "       velk-bench-hosted <bundle.vst3> events <sample rate> <block> [repeats]\n");
        return 2;
    }

    velkhost::initialise();
    Bench bench;
    const std::string mode = argv[2];

    if (mode == "throughput" && argc >= 7)
    {
        if (! bench.load (argv[1], 48000.0, std::atoi (argv[4])))
            return 1;
        return throughput (bench, std::atoll (argv[3]), std::atoi (argv[5]), std::atoi (argv[6]));
    }

    if (mode == "events" && argc >= 5)
    {
        if (! bench.load (argv[1], std::atof (argv[3]), std::atoi (argv[4])))
            return 1;
        return events (bench, argc >= 6 ? std::atoi (argv[5]) : 12);
    }

    std::fprintf (stderr, "unknown mode or missing arguments\n");
    return 2;
}
