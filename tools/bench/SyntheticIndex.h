#pragma once

#include "presets/BankIndex.h"
#include "presets/SearchFolding.h"

// A bank index of count entries spread over 50 folders below root, as a scan would build it
// (entries in the order made, not sorted), for the browser benchmarks. No file is written.
inline BankIndexPtr syntheticIndex (const juce::File& root, int count)
{
    auto index = std::make_shared<BankIndex>();
    const juce::StringArray words { "warm", "dark", "tape", "lo-fi", "drums", "bass", "pad", "crunch" };
    for (int i = 0; i < count; ++i)
    {
        BankEntry e;
        const auto folder = "Folder " + juce::String (i % 50);
        const auto name = "Tone " + juce::String (i) + " " + words[i % words.size()];
        e.path = root.getChildFile (folder).getChildFile (name + ".VELKPreset").getFullPathName();
        e.mtime = 1;
        e.parsed = e.readOk = true;
        e.description = "A generated preset with a description of ordinary length, " + words[(i / 8) % words.size()];
        e.tags = { words[(i + 3) % words.size()], words[(i + 5) % words.size()] };
        for (const auto& t : e.tags)
            e.foldedTags.add (foldForSearch (t));
        e.searchText = foldForSearch (name + " " + folder + " " + e.description + " " + e.tags.joinIntoString (" "));
        index->byPath[e.path] = (int) index->entries.size();
        index->entries.push_back (std::move (e));
    }
    return index;
}
