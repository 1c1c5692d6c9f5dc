// Stepping figures: one step of the preset list with the cursor key held (file read, apply,
// toast) in a folder of 5,000 presets, and one step of the bar's arrow with the browser hidden
// (the shown folder is read from disk first), with the re-read alone and a whole reloadBank. An audio thread processes blocks in real time meanwhile
// and counts the blocks that took longer than their budget. Prints figures; never fails on speed.
// Runs in a private HOME.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "browser/ZVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "support/PrivateHome.h"

namespace juce
{
    // The framework's own single-message dispatcher (defined in its Linux message loop).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr int presetCount = 5000;
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;
    constexpr int stepsPerSecond = 30;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // Delivers the waiting messages (timers, async calls) for about this long.
    void pumpMessages (double milliseconds)
    {
        const auto end = nowMs() + milliseconds;
        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        }
        while (nowMs() < end);
    }

    void generateFolder (PluginProcessor& processor, const juce::File& folder)
    {
        folder.createDirectory();
        auto* mix = processor.valueTreeState.getParameter (ParamIDs::mix);
        for (int i = 0; i < presetCount; ++i)
        {
            mix->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            auto preset = processor.captureCurrentPreset ("Preset " + juce::String (i),
                                                          "A generated preset with a description of ordinary length");
            preset.tags = { "Lo-Fi", "Drums", "Warm" };
            writePresetFile (folder.getChildFile (juce::String::formatted ("Preset %05d", i) + ".VELKPreset"), preset);
        }
    }

    struct Figures
    {
        double median = 0, p99 = 0, worst = 0;
    };

    Figures figuresOf (std::vector<double> times)
    {
        std::sort (times.begin(), times.end());
        if (times.empty())
            return {};
        return { times[times.size() / 2], times[(times.size() * 99) / 100], times.back() };
    }

    // Processes blocks at the pace of a real device and keeps the worst block and the number of
    // blocks that took longer than the block's own length.
    struct AudioThread
    {
        explicit AudioThread (PluginProcessor& p) : processor (p) {}

        void start() { thread = std::thread ([this] { run(); }); }
        void stop() { running = false; thread.join(); }

        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const double budgetMs = 1000.0 * blockSize / sampleRate;
            double next = nowMs();
            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));
                const auto start = nowMs();
                processor.processBlock (buffer, midi);
                const auto took = nowMs() - start;
                worstMs = std::max (worstMs.load(), took);
                ++blocks;
                if (took > budgetMs)
                    ++overBudget;
                next += budgetMs;
                const auto wait = next - nowMs();
                if (wait > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }
        }

        PluginProcessor& processor;
        std::thread thread;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 }, overBudget { 0 };
        std::atomic<double> worstMs { 0.0 };
    };
}

int main()
{
    PrivateHome home ("velk-bench-stepping");
    if (! home.isValid())
        return 2;
    juce::ScopedJuceInitialiser_GUI juce;

    PluginProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    const auto folder = presetsRoot().getChildFile ("Bench");
    const auto generateStart = nowMs();
    generateFolder (processor, folder);
    std::printf ("folder of %d presets written in %.0f ms\n", presetCount, nowMs() - generateStart);

    auto editor = std::make_unique<PluginEditor> (processor);
    auto& browser = *editor->browser;

    AudioThread audio (processor);
    audio.start();

    // The cursor key held in the preset list, 30 steps a second for 5 seconds.
    browser.setOpen (true);
    browser.selectFolder (browser.folderIndexOf (folder.getFullPathName()));
    browser.files.selectRow (0);
    std::vector<double> keySteps;
    const juce::KeyPress down (juce::KeyPress::downKey);
    for (int i = 0; i < 5 * stepsPerSecond; ++i)
    {
        const auto start = nowMs();
        browser.files.keyPressed (down);
        keySteps.push_back (nowMs() - start);
        pumpMessages (1000.0 / stepsPerSecond - (nowMs() - start));
    }
    const auto key = figuresOf (keySteps);
    std::printf ("key step in the list (read, apply, toast): median %.2f ms, p99 %.2f ms, worst %.2f ms, "
                 "at row %d\n", key.median, key.p99, key.worst, browser.files.getSelectedRow());

    // The bar's arrow with the browser hidden: the shown folder is listed again before each step.
    browser.setOpen (false);
    std::vector<double> arrowSteps;
    for (int i = 0; i < 3 * stepsPerSecond; ++i)
    {
        const auto start = nowMs();
        browser.stepPreset (+1);
        arrowSteps.push_back (nowMs() - start);
        pumpMessages (1000.0 / stepsPerSecond - (nowMs() - start));
    }
    const auto arrow = figuresOf (arrowSteps);
    std::printf ("arrow step, browser hidden (list re-read first): median %.2f ms, p99 %.2f ms, worst %.2f ms\n",
                 arrow.median, arrow.p99, arrow.worst);

    // Of which the re-read of the shown folder.
    std::vector<double> refreshes;
    for (int i = 0; i < 20; ++i)
    {
        const auto start = nowMs();
        browser.refreshHiddenView();
        refreshes.push_back (nowMs() - start);
    }
    const auto refresh = figuresOf (refreshes);
    std::printf ("  of which the hidden list's re-read (refreshHiddenView): median %.2f ms, worst %.2f ms\n",
                 refresh.median, refresh.worst);

    // A whole reload, for comparison (what a hidden step used to cost).
    std::vector<double> reloads;
    for (int i = 0; i < 20; ++i)
    {
        const auto start = nowMs();
        browser.reloadBank();
        reloads.push_back (nowMs() - start);
    }
    const auto reload = figuresOf (reloads);
    std::printf ("  a whole reloadBank: median %.2f ms, worst %.2f ms\n", reload.median, reload.worst);

    audio.stop();
    std::printf ("audio: %d blocks of %d samples at %.0f Hz (budget %.2f ms), %d over budget, worst %.3f ms\n",
                 audio.blocks.load(), blockSize, sampleRate, 1000.0 * blockSize / sampleRate,
                 audio.overBudget.load(), audio.worstMs.load());

    editor.reset();
    processor.releaseResources();
    return 0;
}
