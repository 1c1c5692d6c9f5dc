// Bank scan figures for many instances in one process: a bank of 20,000 presets (50 folders of
// 400, each a full preset as the plug-in writes it) read by the framework's XML reader and by
// the scan's own summary reader, on 1 and 16 threads at once; then 1 and 16 browsers indexing
// it (each pass started as soon as the previous one is handed over) while the message thread
// restores a plug-in state every 20 ms and takes colours as painting does. Runs in a private
// HOME; prints figures, never fails on speed.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "browser/ZVBankBrowser.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/PresetSummary.h"
#include "support/PrivateHome.h"

namespace juce
{
    // The framework's own single-message dispatcher (defined in its Linux message loop).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr int folderCount = 50;
    constexpr int presetsPerFolder = 400;
    constexpr double timeLimitMs = 120000.0;   // a run of browsers is given up after this long

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    juce::Array<juce::File> generateBank (PluginProcessor& processor)
    {
        auto preset = processor.captureCurrentPreset ("Generated", "A generated preset with a description of ordinary length");
        preset.tags = { "Lo-Fi", "Drums", "Warm" };
        const auto seed = presetsRoot().getChildFile ("seed.bin");
        writePresetFile (seed, preset, &processor);
        juce::MemoryBlock bytes;
        seed.loadFileAsData (bytes);
        seed.deleteFile();

        juce::Array<juce::File> files;
        for (int f = 0; f < folderCount; ++f)
        {
            const auto folder = presetsRoot().getChildFile ("Folder " + juce::String (f));
            folder.createDirectory();
            for (int i = 0; i < presetsPerFolder; ++i)
            {
                const auto file = folder.getChildFile ("Preset " + juce::String (i) + ".VELKPreset");
                file.replaceWithData (bytes.getData(), bytes.getSize());
                files.add (file);
            }
        }
        return files;
    }

    // Reads the first `count` files on each of `threads` threads at once; wall time in ms.
    template <typename Read>
    double readAll (const juce::Array<juce::File>& allFiles, int count, int threads, Read&& read)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add (allFiles[i]);

        std::atomic<int> failures { 0 };
        const auto start = nowMs();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&]
            {
                for (const auto& file : files)
                    if (! read (file))
                        ++failures;
            });
        for (auto& w : workers)
            w.join();
        const auto ms = nowMs() - start;
        if (failures.load() != 0)
            std::printf ("  (%d reads failed)\n", failures.load());
        return ms;
    }

    struct Figures
    {
        double median = 0, worst = 0;
        size_t count = 0;
    };

    Figures figuresOf (std::vector<double> times)
    {
        if (times.empty())
            return {};
        std::sort (times.begin(), times.end());
        return { times[times.size() / 2], times.back(), times.size() };
    }

    // count browsers (each with its own processor, as instances are) index the bank; each pass
    // starts as soon as the previous one is handed over. Meanwhile the message thread restores
    // a state every 20 ms and takes colours as painting does. Returns the time until every
    // browser holds a complete index.
    double indexWithBrowsers (int count, Figures& restores, int& passes, int& completed)
    {
        passes = 0;
        std::vector<std::unique_ptr<PluginProcessor>> processors;
        std::vector<std::unique_ptr<ZVBankBrowser>> browsers;
        std::vector<int> complete ((size_t) count, 0), awaiting ((size_t) count, 0);
        for (int i = 0; i < count; ++i)
        {
            processors.push_back (std::make_unique<PluginProcessor>());
            browsers.push_back (std::make_unique<ZVBankBrowser> (*processors.back()));
            auto* browser = browsers.back().get();
            browser->onIndexInstalled = [browser, &complete, &awaiting, &passes, i] (juce::uint64, int)
            {
                awaiting[(size_t) i] = 0;
                ++passes;
                if (browser->bankIndex != nullptr && browser->bankIndex->pending == 0)
                    complete[(size_t) i] = 1;
            };
        }

        juce::MemoryBlock state;
        processors.front()->getStateInformation (state);
        auto& host = *processors.front();
        juce::Component painted;

        std::vector<double> restoreTimes;
        const auto start = nowMs();
        auto nextRestore = start;
        const auto startPasses = [&]
        {
            for (size_t i = 0; i < browsers.size(); ++i)
                if (complete[i] == 0 && awaiting[i] == 0 && browsers[i]->startBankScan())
                    awaiting[i] = 1;
        };
        startPasses();

        while (std::count (complete.begin(), complete.end(), 1) < count && nowMs() - start < timeLimitMs)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}

            startPasses();

            // What a repaint does: colour look-ups by name.
            for (int c = 0; c < 50; ++c)
                painted.findColour (0x1000100 + c);

            if (nowMs() >= nextRestore)
            {
                const auto t = nowMs();
                host.setStateInformation (state.getData(), (int) state.getSize());
                restoreTimes.push_back (nowMs() - t);
                nextRestore += 20.0;
            }
            juce::Thread::sleep (1);
        }

        const auto ms = nowMs() - start;
        completed = (int) std::count (complete.begin(), complete.end(), 1);
        restores = figuresOf (restoreTimes);
        browsers.clear();
        return ms;
    }
}

int main()
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    PrivateHome home ("velk-bench-scan");
    if (! home.isValid())
        return 2;
    juce::ScopedJuceInitialiser_GUI juce;

    juce::Array<juce::File> files;
    {
        PluginProcessor processor;
        const auto start = nowMs();
        files = generateBank (processor);
        std::printf ("bank of %d presets in %d folders written in %.0f ms\n", files.size(), folderCount, nowMs() - start);
    }

    const auto framework = [] (const juce::File& f) { PresetData p; return readPresetFile (f, p); };
    const auto summary = [] (const juce::File& f) { PresetSummary s; return readPresetSummary (f, s); };

    // Sixteen threads of the framework's reader queue on its string pool's lock: they read a
    // twentieth of the bank each, and the figure is scaled to the whole bank.
    std::printf ("reading presets' description and tags, each thread reading the same files:\n");
    for (const int threads : { 1, 16 })
    {
        const auto slowCount = threads == 1 ? files.size() : files.size() / 20;
        const auto slow = readAll (files, slowCount, threads, framework) * files.size() / slowCount;
        const auto fast = readAll (files, files.size(), threads, summary);
        std::printf ("  %2d thread(s) x %d files: framework XML reader %.0f ms%s, summary reader %.0f ms (%.1f us per file and thread)\n",
                     threads, files.size(), slow, slowCount < files.size() ? " (scaled from a twentieth)" : "",
                     fast, 1000.0 * fast / files.size());
    }

    std::printf ("browsers indexing the bank (passes of %d files back to back), message thread restoring every 20 ms:\n",
                 bankParseBudget);
    for (const int count : { 1, 16 })
    {
        Figures restores;
        int passes = 0, completed = 0;
        const auto ms = indexWithBrowsers (count, restores, passes, completed);
        if (completed == count)
            std::printf ("  %2d browser(s): every index complete in %.0f ms", count, ms);
        else
            std::printf ("  %2d browser(s): GIVEN UP after %.0f ms with %d of %d indexes complete", count, ms, completed, count);
        std::printf (" (%d passes, %.0f ms per pass and browser); host restore median %.2f ms, worst %.2f ms (%zu restores)\n",
                     passes, ms * count / juce::jmax (1, passes), restores.median, restores.worst, restores.count);
    }
    return 0;
}
