// Bank scan figures: pass times and index memory for generated banks of 5,000 and 20,000
// presets, and the fingerprint walk at 20,000 entries. Prints figures; never fails on speed.

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/BankIndex.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
    // The value is in kB, and stol skips the blanks before the number and stops at the unit after
    // it. Where the file or the line does not exist the result is 0, and the growth printed later
    // is then 0 as well.
    long residentKiB()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stol (line.substr (6));
        return 0;
    }

    // One more byte for the terminator.
    size_t stringBytes (const juce::String& s) { return s.getNumBytesAsUTF8() + 1; }

    // Heap held by an index's texts and containers, counted from its contents.
    size_t estimatedIndexBytes (const BankIndex& index)
    {
        // Capacity and not size, because spare slots take up heap too. The map is estimated as one
        // pointer per bucket, plus a key, a value and two pointers per node.
        size_t bytes = index.entries.capacity() * sizeof (BankEntry)
                     + index.byPath.bucket_count() * sizeof (void*)
                     + index.byPath.size() * (sizeof (juce::String) + sizeof (int) + 2 * sizeof (void*));
        for (const auto& e : index.entries)
        {
            bytes += stringBytes (e.path) + stringBytes (e.searchText) + stringBytes (e.description);
            for (const auto& t : e.tags)
                bytes += stringBytes (t) + sizeof (juce::String);
            for (const auto& t : e.foldedTags)
                bytes += stringBytes (t) + sizeof (juce::String);
        }
        return bytes;
    }

    // Every preset gets the same bytes, serialised once. They spread over 40 packs of 5 groups,
    // 200 folders in all, so 20,000 presets make 100 per folder.
    void generateBank (const juce::File& root, int count)
    {
        juce::XmlElement xml ("VELK");
        xml.setAttribute ("fmt", 1);
        for (auto id : { "zv_velk_bits_s", "zv_velk_input_s", "zv_velk_mix_s", "zv_velk_model_s" })
        {
            auto* p = xml.createNewChildElement ("PARAM");
            p->setAttribute ("id", id);
            p->setAttribute ("value", "2");
        }
        auto* note = xml.createNewChildElement ("EXTRA");
        note->setAttribute ("id", "velk_presetnote");
        note->setAttribute ("value", "A generated preset with a description of ordinary length");
        auto* tags = xml.createNewChildElement ("EXTRA");
        tags->setAttribute ("id", "velk_presettags");
        tags->setAttribute ("value", "Lo-Fi, Drums, Warm");

        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (xml, bytes);

        for (int i = 0; i < count; ++i)
        {
            // Preset 45 goes to Pack 5, Group 1: 45 % 40 is 5 and 45 / 40 is 1.
            const auto folder = root.getChildFile ("Pack " + juce::String (i % 40))
                                    .getChildFile ("Group " + juce::String ((i / 40) % 5));
            if (! folder.isDirectory())
                folder.createDirectory();
            folder.getChildFile ("Preset " + juce::String (i) + ".VELKPreset")
                  .replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    double msSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

    void benchScan (int count)
    {
        // A name not yet in use, so the recursive delete at the end removes only what this run
        // made.
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("velk-bench-bank", {}, false);
        generateBank (root, count);
        std::printf ("bank of %d presets (%s)\n", count, root.getFullPathName().toRawUTF8());

        const auto rssBefore = residentKiB();
        std::shared_ptr<const BankIndex> previous;

        // Each pass gets the index of the pass before, so the first is a cold scan and later ones
        // can build on earlier work. Twenty passes are the limit if entries stay pending.
        for (int pass = 1; pass <= 20; ++pass)
        {
            auto fresh = std::make_shared<BankIndex>();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            buildBankIndex (root, nullptr, *fresh, previous.get());
            const auto ms = msSince (start);

            std::printf ("  pass %d: %8.1f ms  entries %zu  pending %d\n",
                         pass, ms, fresh->entries.size(), fresh->pending);

            // Tests the earlier index before it is replaced, so one more pass runs after pending
            // reaches 0. If pass 1 leaves nothing pending, pass 2 is still timed and then ends the
            // loop.
            const auto done = previous != nullptr && previous->pending == 0;
            previous = std::move (fresh);
            if (done)
                break;
        }

        // The last index is still held here, so it is part of the resident set. That growth also
        // includes whatever else the process kept since before the first pass.
        std::printf ("  index: about %.1f MiB counted, resident set grew %.1f MiB\n",
                     (double) estimatedIndexBytes (*previous) / (1024.0 * 1024.0),
                     (double) (residentKiB() - rssBefore) / 1024.0);

        if (count == 20000)
        {
            std::vector<double> times;
            juce::uint64 fingerprint = 0;
            for (int run = 0; run < 7; ++run)
            {
                // Set again for each run so that every walk starts with the same budget.
                int budget = 0;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                fingerprint = scanBankFolder (root, root, nullptr, nullptr, nullptr, budget);
                times.push_back (msSince (start));
            }
            std::sort (times.begin(), times.end());
            // With seven sorted times, index 3 is the median. The bank has not been changed since
            // the last pass, so the walk is compared with the fingerprint stored in that index; a
            // mismatch is only printed.
            std::printf ("  fingerprint walk: median %.1f ms, best %.1f ms (%s)\n", times[times.size() / 2],
                         times.front(), fingerprint == previous->fingerprint ? "matches the index" : "MISMATCH");
        }

        root.deleteRecursively();
    }
}

int main()
{
    benchScan (5000);
    benchScan (20000);
    return 0;
}
