// Outside input at its worst within the limits, timed one input at a time: restoring states
// whose loaded path is 64 KiB long, opening the editor and the Favorites view with the largest
// favourites list and settings file that are read, SAVE in a folder 2,000 levels down, and a
// star-filtered search keystroke over 5,000 presets with the largest favourites list. Runs in a
// private HOME. Prints medians in ms; never fails on speed.

#include <juce_audio_processors/juce_audio_processors.h>

#include "browser/ZVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "presets/SearchFolding.h"
#include "tests/support/PrivateHome.h"
#include "tests/support/StateBlocks.h"
#include "tools/bench/SyntheticIndex.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // Sorts the times and takes the middle one: of 5 runs the third, so a slow first run with cold
    // caches does not move the figure. runs must be at least 1, because an empty list has no
    // middle.
    template <typename Fn>
    double medianMs (int runs, Fn&& fn)
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
        {
            const auto start = nowMs();
            fn();
            times.push_back (nowMs() - start);
        }
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    using stateblocks::stateWithLongPath;

    // Writes the text as raw bytes, without going through the settings classes, so that content
    // they would not produce themselves can be put in place.
    void writeSettingsFile (const std::string& text)
    {
        const auto file = globalSettingsOptions().getDefaultFile();
        file.getParentDirectory().createDirectory();
        // Copies kept aside by earlier runs are removed, so they neither pile up nor change the
        // work of the next run.
        for (const auto& aside : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
            aside.deleteFile();
        file.replaceWithData (text.data(), text.size());
    }

    // keys first, then ordinary keys of presets that do not exist, up to the longest list the
    // settings file takes.
    juce::StringArray largestFavourites (juce::StringArray keys)
    {
        // Grows in batches of 256 to keep the number of fit checks low, then the second loop takes
        // keys off the end one by one until the list fits. The keys passed in come first and so
        // are the last to go. The running size is part of each name, which keeps the added ones
        // distinct: at size 300 the key is "Bank 0/A preset with a long name 300.VELKPreset".
        while (favouritesFit (keys))
            for (int i = 0; i < 256; ++i)
                keys.add ("Bank " + juce::String (keys.size() % 50) + "/A preset with a long name "
                          + juce::String (keys.size()) + ".VELKPreset");
        while (! favouritesFit (keys))
            keys.remove (keys.size() - 1);
        return keys;
    }

    // The synthetic index of count entries, with the keys of every second one.
    BankIndexPtr syntheticIndex (const juce::File& root, int count, juce::StringArray& keys)
    {
        // The leading :: is needed: inside this namespace the plain name finds this three-argument
        // function and hides the global one.
        auto index = ::syntheticIndex (root, count);
        for (size_t i = 0; i < index->entries.size(); i += 2)
            keys.add (favouriteKey (juce::File (index->entries[i].path)));
        return index;
    }
}

int main()
{
    // Has to come before JUCE starts and before any preset or settings path is asked for, since
    // those depend on HOME. Declared first, it is also destroyed last.
    PrivateHome home ("velk-bench-outside");
    if (! home.isValid())
        return 2;
    juce::ScopedJuceInitialiser_GUI juce;

    const auto root = presetsRoot();
    PresetData plainPreset;
    plainPreset.params["zv_velk_mix_s"] = 25.0f;
    writePresetFile (root.getChildFile ("Bass").getChildFile ("Deep.VELKPreset"), plainPreset);

    // Only a path for now: the folders are made near the end, but its key already goes into the
    // favourites list. The levels take 4,000 characters and the file name with its slash 16, so
    // under Linux's 4,096-byte path limit the presets root may have at most 79.
    const auto deepPreset = juce::File (root.getFullPathName() + juce::String::repeatedString ("/a", 2000) + "/Deep.VELKPreset");
    const auto deep = deepPreset.getParentDirectory();
    PluginProcessor processor;

    std::printf ("state restore (setStateInformation), median of 5:\n");
    const struct { const char* what; std::string unit; } states[] = {
        { "65,536-byte block, loaded path a/a/a/...", "a/" },
        { "65,536-byte block, loaded path </</</...", "</" },
        { "65,536-byte block, loaded path ../../...", "../" },
        { "65,536-byte block, loaded path one name", "x" },
    };
    for (const auto& c : states)
    {
        // Built outside the timed call. From the second run on, the same state is restored over
        // itself.
        const auto block = stateWithLongPath (c.unit, 65536);
        const auto ms = medianMs (5, [&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
        std::printf ("  %-44s %8.3f ms\n", c.what, ms);
    }
    // The settings files: the largest favourites list that is read, and 1 MB of entries, which
    // is kept aside (each open then starts from that file again).
    juce::StringArray indexKeys;
    auto index = syntheticIndex (root, 5000, indexKeys);
    // Inserted at the front, because largestFavourites trims from the end: these two keys of
    // presets that are really written must stay in the list.
    indexKeys.insert (0, favouriteKey (deepPreset));
    indexKeys.insert (0, "Bass/Deep.VELKPreset");
    const auto largest = largestFavourites (indexKeys);
    saveFavourites (largest);
    const auto settingsFile = globalSettingsOptions().getDefaultFile();
    // Kept so that the full list can be put back after the runs that prune or replace the file.
    const auto largestText = settingsFile.loadFileAsString().toStdString();
    std::printf ("largest favourites list read: %d keys, settings file %lld bytes\n", largest.size(),
                 (long long) settingsFile.getSize());

    std::string crowded = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n";
    // Every entry has its own name, so none can merge with another. With 29 to 33 bytes a line,
    // this makes about 30,000 entries.
    for (int i = 0; crowded.size() < 1000000; ++i)
        crowded += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>\n";
    crowded += "</PROPERTIES>\n";

    std::printf ("settings file opens, median of 5:\n");
    std::printf ("  %-44s %8.2f ms\n", "loadFavourites, largest list",
                 medianMs (5, [] { loadFavourites(); }));
    std::printf ("  %-44s %8.2f ms\n", "pruneFavourites, largest list",
                 medianMs (5, [] { pruneFavourites (true); }));
    std::printf ("  %-44s %8.2f ms\n", "existingFavouriteFiles, largest list",
                 medianMs (5, [] { existingFavouriteFiles(); }));
    // The file is written anew inside the timed call, since each open moves it aside; the figure
    // therefore includes that write and the removal of the previous copy.
    std::printf ("  %-44s %8.2f ms\n", "1 MB of entries, kept aside",
                 medianMs (5, [&] { writeSettingsFile (crowded); readTooltipSetting(); }));
    // From here on the editor and browser start from the full list again, whatever the runs above
    // left in the file.
    writeSettingsFile (largestText);

    std::printf ("editor with the largest favourites list (bank of 1 preset), median of 5:\n");
    // The editor is a local of the lambda, so its destruction is timed along with its
    // construction.
    std::printf ("  %-44s %8.2f ms\n", "PluginEditor made",
                 medianMs (5, [&] { PluginEditor editor (processor); }));
    {
        // Lives in its own block, so it is gone before the processor it refers to.
        PluginEditor editor (processor);
        auto& browser = *editor.browser;
        // Closed first, so that every run really opens the browser; the closing is part of the
        // figure.
        std::printf ("  %-44s %8.2f ms\n", "browser opened (reloadBank)",
                     medianMs (5, [&] { browser.setOpen (false); browser.setOpen (true); }));
        std::printf ("  %-44s %8.2f ms (%d rows)\n", "Favorites view (showFavouritesView)",
                     medianMs (5, [&] { browser.showFavouritesView(); }), browser.rowFiles.size());
        std::printf ("  %-44s %8.2f ms\n", "Favorites view re-check (reloadFavourites)",
                     medianMs (5, [&] { browser.reloadFavourites(); }));

        // The star filter over 5,000 presets with the largest list.
        browser.bankIndex = index;
        const juce::String query { "tone 12 warm" };
        for (const bool starred : { false, true })
        {
            browser.favouritesOnly = starred;
            double worst = 0.0, total = 0.0;
            // Types the query one character at a time: "t", "to", up to all 12. Each prefix gives
            // one median, so the worst below is the worst median, not the slowest single run.
            for (int n = 1; n <= query.length(); ++n)
            {
                // Passing false sends no change message, so the view is rebuilt by the timed call
                // alone.
                browser.search.setText (query.substring (0, n), false);
                const auto ms = medianMs (5, [&] { browser.rebuildView(); });
                worst = std::max (worst, ms);
                total += ms;
            }
            std::printf ("search at 5,000 presets, star filter %s, %d favourites, median of 5 per keystroke of \"%s\":\n"
                         "  mean %.2f ms, worst %.2f ms (%d matches at the end)\n",
                         starred ? "on" : "off", largest.size(), query.toRawUTF8(), total / query.length(), worst,
                         browser.matchCount);
        }
        // The first keystroke after the list was re-read works out which entries are favourites.
        std::vector<double> firsts;
        // Timed by hand because each run needs an untimed reloadFavourites before it, which
        // medianMs would count in. The index 2 used for the median below belongs to exactly 5
        // runs.
        for (int run = 0; run < 5; ++run)
        {
            browser.reloadFavourites();
            const auto start = nowMs();
            browser.rebuildView();
            firsts.push_back (nowMs() - start);
        }
        std::sort (firsts.begin(), firsts.end());
        std::printf ("  first keystroke after the favourites were re-read: %.2f ms (median of 5)\n", firsts[2]);
        // Undoes the search set-up, the synthetic index included, before the browser goes back to
        // the folders on disk.
        browser.favouritesOnly = false;
        browser.clearSearch();
        browser.bankIndex = nullptr;

        juce::String message;
        // Toggling twice returns the preset to the starred state it had, so all five runs do the
        // same work.
        std::printf ("  %-44s %8.2f ms\n", "star and unstar a preset (toggleFavourite x2)",
                     medianMs (5, [&] { toggleFavourite (root.getChildFile ("Bass/Deep.VELKPreset"), message);
                                        toggleFavourite (root.getChildFile ("Bass/Deep.VELKPreset"), message); }));

        // SAVE AS and SAVE in the folder 2,000 levels down, through the browser.
        for (auto folder = root; folder != deep;)
        {
            // Goes down one level at a time, so each createDirectory finds its parent in place and
            // does not have to work back up through up to 2,000 missing ones.
            folder = juce::File (folder.getFullPathName() + "/a");
            folder.createDirectory();
        }
        writePresetFile (deepPreset, plainPreset);
        browser.view = 0;
        // The new folders must be read in before folderIndexOf can find the deepest one.
        browser.reloadBank();
        const auto folderIndex = browser.folderIndexOf (deep.getFullPathName());
        // A folder that is not listed gives a negative index; the first one is then selected and
        // the line below prints NO, while the timings still run.
        browser.selectFolder (juce::jmax (0, folderIndex));
        std::printf ("SAVE 2,000 folders down (folder listed: %s), median of 5:\n", folderIndex >= 0 ? "yes" : "NO");
        processor.setLoadedPresetInfo (deepPreset, "Deep");
        // The file's current time is passed as the known one, which is the case of a preset
        // unchanged since it was loaded. Looking it up is part of the figure.
        std::printf ("  %-44s %8.2f ms\n", "checkSaveConflicts (SAVE)",
                     medianMs (5, [&] { checkSaveConflicts (deepPreset, fileTimeMs (deepPreset), deep, false, "Deep"); }));
        std::printf ("  %-44s %8.2f ms\n", "checkSaveConflicts (SAVE AS)",
                     medianMs (5, [&] { checkSaveConflicts (deepPreset, fileTimeMs (deepPreset), deep, true, "Other"); }));
        std::printf ("  %-44s %8.2f ms\n", "writePresetFile",
                     medianMs (5, [&] { writePresetFile (deepPreset, plainPreset); }));
        std::printf ("  %-44s %8.2f ms\n", "reloadBank of the 2,000-level bank",
                     medianMs (5, [&] { browser.reloadBank(); }));
        std::printf ("  %-44s %8.2f ms\n", "browser SAVE (with its reloadBank)",
                     medianMs (5, [&]
                     {
                         // Set again before each SAVE, so every run starts from the same loaded
                         // preset whatever the previous save left.
                         processor.setLoadedPresetInfo (deepPreset, "Deep");
                         browser.saveCurrentSettings ("Deep", {}, {}, false);
                     }));
        std::printf ("  %-44s %s\n", "  ...saved", fileTimeMs (deepPreset) > 0 ? "yes" : "NO");


        std::printf ("state restore naming the preset 2,000 folders down, median of 5:\n");
        // A separate processor makes the state, so the one being timed only restores.
        PluginProcessor saver;
        saver.setLoadedPresetInfo (deepPreset, "Deep");
        juce::MemoryBlock block;
        saver.getStateInformation (block);
        const auto ms = medianMs (5, [&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
        std::printf ("  %-44s %8.3f ms (restored: %s)\n", "setStateInformation", ms,
                     processor.getLoadedPresetPath() == deepPreset ? "yes" : "NO");
    }
    return 0;
}
