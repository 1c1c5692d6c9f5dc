// Stepping in the built bundle as a host runs it: the editor in a window under Xvfb, the
// browser open on a folder of 5,000 presets and the cursor key held at 30 steps a second,
// while an audio thread processes blocks at the pace of a real device. Counts the blocks that
// took longer than their budget. Prints figures; never fails on speed. Runs in a private HOME;
// needs an X display (xvfb-run).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessHost.h"
#include "support/PrivateHome.h"

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    constexpr int presetCount = 5000;
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;
    constexpr int stepsPerSecond = 30;
    constexpr int seconds = 5;

    double msBetween (Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli> (b - a).count();
    }

    // A preset file: the framework's binary XML block (magic, length, text, zero byte).
    void writePreset (const fs::path& file, int index)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELK fmt=\"1\">"
                                "<PARAM id=\"zv_velk_mix_s\" value=\"" + std::to_string (index % 100) + "\"/>"
                                "<PARAM id=\"zv_velk_bits_s\" value=\"" + std::to_string (index % 12) + "\"/>"
                                "<EXTRA id=\"velk_presetnote\" value=\"A generated preset with a description\"/>"
                                "<EXTRA id=\"velk_presettags\" value=\"Lo-Fi, Drums, Warm\"/></VELK>";
        const unsigned magic = 0x21324356, length = (unsigned) xml.size() + 1;
        std::ofstream out (file, std::ios::binary);
        out.write (reinterpret_cast<const char*> (&magic), 4);
        out.write (reinterpret_cast<const char*> (&length), 4);
        out.write (xml.data(), (std::streamsize) xml.size());
        out.put ('\0');
    }
}

int main()
{
    PrivateHome home ("velk-bench-hosted");
    if (! home.isValid() || std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("needs an X display: run under xvfb-run\n");
        return 2;
    }

    const auto folder = fs::path (std::getenv ("HOME")) / "Documents" / "Zentavo" / "VELK" / "Presets" / "Bench";
    fs::create_directories (folder);
    char name[32];
    for (int i = 0; i < presetCount; ++i)
    {
        std::snprintf (name, sizeof (name), "Preset %05d.VELKPreset", i);
        writePreset (folder / name, i);
    }

    std::string error;
    auto plugin = velkhost::Plugin::load (fs::path (VELK_BUNDLE_BINARY_DIR).parent_path().parent_path().string(),
                                          sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::printf ("could not load the bundle: %s\n", error.c_str());
        return 1;
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, overBudget { 0 };
    std::atomic<double> worst { 0.0 };
    const double budgetMs = 1000.0 * blockSize / sampleRate;
    double keysMs = 0.0;

    const auto ran = plugin->runEditorScript ([&] (velkhost::EditorSession& s)
    {
        // At 1000 px: the bar's name at (500, 20); the folder "Bench" is row 3 of the folder
        // list, the first preset row 0 of the preset list (24 px rows from y = 80).
        s.click (500, 20);
        s.pump (200);
        s.click (245, 80 + 3 * 24 + 12);
        s.click (500, 80 + 12);

        std::thread audio ([&]
        {
            std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) blockSize));
            auto next = Clock::now();
            const auto period = std::chrono::duration_cast<Clock::duration> (
                std::chrono::duration<double, std::milli> (budgetMs));
            while (running)
            {
                for (auto& c : channels)
                    for (int i = 0; i < blockSize; ++i)
                        c[(size_t) i] = 0.25f * std::sin (0.05f * (float) i);
                const auto start = Clock::now();
                plugin->process (channels);
                const auto took = msBetween (start, Clock::now());
                worst = std::max (worst.load(), took);
                ++blocks;
                if (took > budgetMs)
                    ++overBudget;
                next += period;
                std::this_thread::sleep_until (next);
            }
        });

        // The cursor key held: a key press every 1/30 s, the messages running in between.
        const auto keysStart = Clock::now();
        for (int i = 0; i < seconds * stepsPerSecond; ++i)
        {
            const auto due = keysStart + std::chrono::milliseconds ((i + 1) * 1000 / stepsPerSecond);
            s.pressKey ("Down", false, false);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (due - Clock::now()).count();
            if (left > 0)
                s.pump ((int) left);
        }
        keysMs = msBetween (keysStart, Clock::now());

        running = false;
        audio.join();
    });

    if (! ran)
    {
        std::printf ("no editor window (no XTEST?)\n");
        return 1;
    }

    std::printf ("%d key steps in a folder of %d presets in %.0f ms (%.1f steps a second)\n",
                 seconds * stepsPerSecond, presetCount, keysMs, 1000.0 * seconds * stepsPerSecond / keysMs);
    std::printf ("audio: %d blocks of %d samples at %.0f Hz (budget %.2f ms), %d over budget, worst %.3f ms\n",
                 blocks.load(), blockSize, sampleRate, budgetMs, overBudget.load(), worst.load());

    // Where the steps ended: the loaded name in the plug-in's state.
    const auto state = plugin->saveProcessorState();
    const std::string xml (state.begin(), state.end());
    const auto at = xml.find ("velk_loadedname=\"");
    std::printf ("loaded after the steps: %s\n",
                 at == std::string::npos ? "(none)" : xml.substr (at + 17, xml.find ('"', at + 17) - at - 17).c_str());

    plugin.reset();
    return 0;
}
