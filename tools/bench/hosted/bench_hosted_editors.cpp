// Open windows in the built bundle as a host runs them: N instances, each with its editor in a
// window under Xvfb, one audio thread running their blocks one after another at the pace of a
// real device (64 frames at 48 kHz, a tone) and, when asked, automating MIX, INPUT and OUTPUT
// of every instance from that thread, once per block. Measures the message thread's CPU (% of
// one core, getrusage of the thread) and the longest single turn of its message loop (ms).
// Prints figures; never fails on speed. Runs in a private HOME; needs an X display.
//   bench_hosted_editors <editors> <seconds> <automate 0|1> [screenshot.png]

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessHost.h"
#include "support/PrivateHome.h"

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;
    constexpr int warmUpMs = 2000;

    // CPU time of the calling thread, in seconds.
    double threadCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
             + 1.0e-6 * ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec);
    }

    struct Instance
    {
        std::unique_ptr<velkhost::Plugin> plugin;
        std::vector<int> automated; // MIX, INPUT, OUTPUT
    };
}

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: bench_hosted_editors <editors> <seconds> <automate 0|1> [screenshot.png]\n");
        return 2;
    }

    PrivateHome home ("velk-bench-editors");
    if (! home.isValid() || std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("needs an X display: run under xvfb-run\n");
        return 2;
    }

    const int editorCount = std::max (1, std::atoi (argv[1]));
    const int seconds = std::max (1, std::atoi (argv[2]));
    const bool automate = std::atoi (argv[3]) != 0;
    const std::string screenshotPath = argc >= 5 ? argv[4] : "";

    velkhost::initialise();
    const auto bundle = fs::path (VELK_BUNDLE_BINARY_DIR).parent_path().parent_path().string();

    std::vector<Instance> instances ((size_t) editorCount);
    for (auto& instance : instances)
    {
        std::string error;
        instance.plugin = velkhost::Plugin::load (bundle, sampleRate, blockSize, error);
        if (instance.plugin == nullptr)
        {
            std::printf ("could not load the bundle: %s\n", error.c_str());
            return 1;
        }
        for (const char* name : { "Mix", "Input", "Output" })
            for (const auto& p : instance.plugin->parameters())
                if (p.name == name)
                    instance.automated.push_back (p.index);
    }

    std::atomic<bool> running { true };
    std::atomic<long long> blocks { 0 }, overBudget { 0 };
    const double budgetMs = 1000.0 * blockSize / sampleRate;
    double cpuPercent = 0.0, longestTurnMs = 0.0, measuredMs = 0.0;
    bool saved = false;

    // The innermost window: audio on, a warm-up, then the measurement.
    const auto measure = [&] (velkhost::EditorSession& session)
    {
        std::thread audio ([&]
        {
            std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) blockSize));
            long long position = 0;
            auto next = Clock::now();
            const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (budgetMs));

            while (running)
            {
                const auto start = Clock::now();
                const double t = (double) position / sampleRate;
                for (size_t k = 0; k < instances.size(); ++k)
                {
                    auto& instance = instances[k];
                    if (automate)
                        for (size_t j = 0; j < instance.automated.size(); ++j)
                            instance.plugin->setParameter (instance.automated[j],
                                                           (float) (0.5 + 0.4 * std::sin (2.0 * M_PI * (0.25 * t + 0.3 * (double) j + 0.07 * (double) k))));

                    for (auto& c : channels)
                        for (int i = 0; i < blockSize; ++i)
                            c[(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * 220.0 * (double) (position + i) / sampleRate));
                    instance.plugin->process (channels);
                }
                position += blockSize;
                ++blocks;
                if (std::chrono::duration<double, std::milli> (Clock::now() - start).count() > budgetMs)
                    ++overBudget;
                next += period;
                std::this_thread::sleep_until (next);
            }
        });

        velkhost::pumpMessages (warmUpMs);

        const auto wallStart = Clock::now();
        const double cpuStart = threadCpuSeconds();
        longestTurnMs = velkhost::pumpMessagesTimingTurns (seconds * 1000);
        const double cpu = threadCpuSeconds() - cpuStart;
        measuredMs = std::chrono::duration<double, std::milli> (Clock::now() - wallStart).count();
        cpuPercent = 100.0 * cpu / (measuredMs * 1.0e-3);

        if (! screenshotPath.empty())
        {
            session.screenshot();
            saved = session.saveScreenshot (screenshotPath);
        }

        running = false;
        audio.join();
    };

    // Every window stays open while the next one opens inside the script of the one before.
    std::function<void (size_t)> openFrom = [&] (size_t k)
    {
        instances[k].plugin->runEditorScript ([&] (velkhost::EditorSession& session)
        {
            if (k + 1 < instances.size())
                openFrom (k + 1);
            else
                measure (session);
        });
    };
    openFrom (0);

    if (measuredMs <= 0.0)
    {
        std::printf ("no editor window (no XTEST?)\n");
        return 1;
    }

    std::printf ("%d editor%s, audio %d frames at %.0f Hz, %s: message thread %.1f %% of a core, "
                 "longest message-loop turn %.1f ms (%.1f s measured); audio blocks over budget %lld of %lld\n",
                 editorCount, editorCount == 1 ? "" : "s", blockSize, sampleRate,
                 automate ? "MIX, INPUT and OUTPUT automated" : "no automation",
                 cpuPercent, longestTurnMs, measuredMs * 1.0e-3, overBudget.load(), blocks.load());
    if (! screenshotPath.empty())
        std::printf ("screenshot of the top window: %s\n", saved ? screenshotPath.c_str() : "(not saved)");

    instances.clear();
    return 0;
}
