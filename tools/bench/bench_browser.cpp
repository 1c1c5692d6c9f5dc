// Preset browser figures: the search per keystroke over indexes of 5,000 and 50,000 entries,
// reloadBank over banks of 100, 5,000 and 50,000 preset files with its bank walk, and the
// file-system calls the hover help makes per tick. Runs in a throwaway HOME; prints figures, never fails on speed.

#include <juce_audio_processors/juce_audio_processors.h>

#include "browser/ZVBankBrowser.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/SearchFolding.h"
#include "tools/bench/SyntheticIndex.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

// Counts the file opens and stats of this process (the plug-in's code is linked in, so its
// calls land here first).
namespace
{
    // Atomic because file calls can come from any thread of the process.
    std::atomic<int> opens { 0 };
    std::atomic<int> stats { 0 };

    template <typename Fn>
    Fn next (const char* name)
    {
        // RTLD_NEXT searches the libraries after this object, so the wrapper finds the C library's
        // function. An ordinary lookup by name could return the wrapper itself and recurse without
        // end.
        return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
    }
}

extern "C"
{
    int open (const char* path, int flags, ...)
    {
        ++opens;
        // The static is set on the first call only, so later calls do not pay for the lookup.
        static auto real = next<int (*) (const char*, int, mode_t)> ("open");
        return real (path, flags, (mode_t) 0644);
    }

    // A separate symbol from open, which needs its own wrapper for calls made under this name to
    // be counted.
    int open64 (const char* path, int flags, ...)
    {
        ++opens;
        static auto real = next<int (*) (const char*, int, mode_t)> ("open64");
        return real (path, flags, (mode_t) 0644);
    }

    // Shares one counter with stat, so the printed figure is the sum of both.
    int lstat (const char* path, struct stat* info)
    {
        ++stats;
        static auto real = next<int (*) (const char*, struct stat*)> ("lstat");
        return real (path, info);
    }

    int stat (const char* path, struct stat* info)
    {
        ++stats;
        static auto real = next<int (*) (const char*, struct stat*)> ("stat");
        return real (path, info);
    }
}

namespace
{
    double msSince (juce::int64 startTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;
    }

    // Five runs give the third fastest time, so a single slow run does not shift the result. At
    // least one run is needed, since the middle element is read without a check.
    template <typename Fn>
    double medianMs (int runs, Fn&& fn)
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            fn();
            times.push_back (msSince (start));
        }
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Extends the bank by presets from up to but not including to, so a larger bank reuses the
    // files already there.
    void generateFiles (const juce::File& root, int from, int to)
    {
        PresetData preset;
        preset.description = "A generated preset with a description of ordinary length";
        preset.tags = { "Lo-Fi", "Warm" };
        // One preset goes through the real writer and its bytes are copied for the rest. The seed
        // file is deleted so that it is not left in the bank.
        const auto seed = root.getChildFile ("seed.bin");
        writePresetFile (seed, preset);
        juce::MemoryBlock bytes;
        seed.loadFileAsData (bytes);
        seed.deleteFile();

        for (int i = from; i < to; ++i)
        {
            const auto folder = root.getChildFile ("Folder " + juce::String (i / 100));
            // A folder is created by its first preset only, so from should be a multiple of 100.
            // The calls below start at 0, 100 and 5000.
            if (i % 100 == 0)
                folder.createDirectory();
            folder.getChildFile ("Preset " + juce::String (i) + ".VELKPreset").replaceWithData (bytes.getData(), bytes.getSize());
        }
    }
}

int main()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("velk_bench_browser", {}, false);
    home.createDirectory();
    // Set before the processor and the browser exist, so that paths they look up from the
    // environment fall inside the temporary folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI gui;
        PluginProcessor processor;
        const auto root = presetsRoot();

        auto browser = std::make_unique<ZVBankBrowser> (processor);
        browser->setSize (720, 368);

        std::printf ("search per keystroke (rebuildView), median of 5 over the keystrokes of \"tone 12 warm\":\n");
        for (const int count : { 5000, 50000 })
        {
            browser->bankIndex = syntheticIndex (root, count);
            double worst = 0.0, total = 0.0;
            const juce::String query { "tone 12 warm" };
            // Tries each prefix of the query, from "t" to all 12 characters, as if it were being
            // typed.
            for (int n = 1; n <= query.length(); ++n)
            {
                browser->search.setText (query.substring (0, n), false);
                // The text is set outside the timed call, so only the rebuild is measured.
                const auto ms = medianMs (5, [&] { browser->rebuildView(); });
                worst = std::max (worst, ms);
                total += ms;
            }
            std::printf ("  %6d entries: mean %.2f ms, worst %.2f ms per keystroke (%d matches at the end)\n",
                         count, total / query.length(), worst, browser->matchCount);
        }
        // Drops the search and the generated index so that neither carries over into the reload
        // figures.
        browser->clearSearch();
        browser->bankIndex = nullptr;

        std::printf ("reloadBank (folder view), median of 3:\n");
        int made = 0;
        // The counts must rise, because each step only adds the files from made up to count.
        for (const int count : { 100, 5000, 50000 })
        {
            generateFiles (root, made, count);
            made = count;
            // An untimed reload first takes in the new files, so the three timed ones measure a
            // repeated reload.
            browser->reloadBank();
            const auto ms = medianMs (3, [&] { browser->reloadBank(); });
            // Rounds up to whole folders: 5000 presets give 50.
            std::printf ("  %6d presets in %d folders: %.1f ms\n", count, (count + 99) / 100, ms);
        }

        // What reloadBank walks: the folder list and the fingerprint from one walk, against the
        // two walks it took before.
        {
            juce::StringArray folders;
            // The list is emptied in each run, or the folders of earlier runs would pile up in it.
            const auto oneWalk = medianMs (3, [&] { folders.clearQuick(); listBankFolders (root, folders); });
            const auto twoWalks = medianMs (3, [&] { folders.clearQuick(); collectSubfolders (root, folders); bankFingerprint(); });
            std::printf ("  of which the bank walk at %d presets: %.1f ms (folder list and fingerprint apart: %.1f ms)\n",
                         made, oneWalk, twoWalks);
        }

        // Hover help over a row whose entry is current in the index, then from the cache.
        std::printf ("hover help per tick:\n");
        browser->selectFolder (1);
        auto index = std::make_shared<BankIndex>();
        // Built before the counters are set to zero, so the scan's own file calls are not counted.
        buildBankIndex (root, nullptr, *index, nullptr);
        browser->bankIndex = index;
        opens = 0;
        stats = 0;
        for (int tick = 0; tick < 100; ++tick)
            browser->rowHoverText (3);
        // Dividing by 100.0 keeps fractions: 250 calls over 100 ticks print as 2.50.
        std::printf ("  index hit: %.2f opens, %.2f stats per tick\n", opens.load() / 100.0, stats.load() / 100.0);

        // Without an index the same row has to be answered another way.
        browser->bankIndex = nullptr;
        browser->rowHoverText (3);   // read once into the cache
        // Zeroed after the first read, so the figures cover repeated ticks only.
        opens = 0;
        stats = 0;
        for (int tick = 0; tick < 100; ++tick)
            browser->rowHoverText (3);
        std::printf ("  cache hit: %.2f opens, %.2f stats per tick\n", opens.load() / 100.0, stats.load() / 100.0);

        // Destroys the browser while the processor and JUCE are still alive.
        browser.reset();
    }

    // Outside the block, so the processor and the browser are gone before their home folder is
    // deleted.
    home.deleteRecursively();
    return 0;
}
