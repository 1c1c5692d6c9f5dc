#include "presets/BankIndex.h"

#include "engine/Parameters.h"
#include "presets/SearchFolding.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"

#include <algorithm>

BankIndex::BankIndex() : byPath (8)
{
    byPath.max_load_factor (1.0f);
}

const BankEntry* BankIndex::find (const juce::String& path) const
{
    const auto it = byPath.find (path);
    return it != byPath.end() ? &entries[(size_t) it->second] : nullptr;
}

namespace
{
    bool stopRequested (juce::Thread* thread)
    {
        return thread != nullptr && thread->threadShouldExit();
    }

    juce::uint64 fingerprintOf (const juce::File& item, juce::int64 mtime)
    {
        return (juce::uint64) item.getFullPathName().hashCode64() + (juce::uint64) mtime;
    }

    BankEntry makeEntry (const juce::File& file, juce::int64 mtime, const juce::String& folderKey,
                         BankIndex& fresh, int& budget)
    {
        BankEntry entry;
        entry.path = file.getFullPathName();
        entry.mtime = mtime;

        const auto nameAndFolder = file.getFileNameWithoutExtension() + " " + folderKey;

        if (budget <= 0)
        {
            ++fresh.pending;
            entry.searchText = foldForSearch (nameAndFolder);
            return entry;
        }

        --budget;
        PresetData preset;
        entry.parsed = true;
        entry.readOk = readPresetFile (file, preset);

        if (entry.readOk)
        {
            entry.description = preset.description;
            entry.tags = preset.tags;
            for (const auto& tag : entry.tags)
                entry.foldedTags.add (foldForSearch (tag));
        }

        entry.searchText = foldForSearch (nameAndFolder + " " + entry.description
                                          + " " + entry.tags.joinIntoString (" "));
        return entry;
    }

    // folderKey: the folder's path below the root with "/" separators, empty for the root.
    juce::uint64 scanFolder (const juce::File& folder, const juce::String& folderKey,
                             juce::Thread* thread, BankIndex* fresh, const BankIndex* old,
                             int& budget)
    {
        juce::uint64 fingerprint = 0;

        for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findFilesAndDirectories
                                                                  | juce::File::ignoreHiddenFiles))
        {
            if (stopRequested (thread))
                return 0;

            const auto& item = child.getFile();
            const auto name = item.getFileName();

            if (name.startsWithChar ('.') || item.isSymbolicLink())
                continue;

            const auto mtime = fileTimeMs (item);
            fingerprint += fingerprintOf (item, mtime);

            if (child.isDirectory())
            {
                const auto childKey = folderKey.isEmpty() ? name : folderKey + "/" + name;
                fingerprint += scanFolder (item, childKey, thread, fresh, old, budget);

                if (stopRequested (thread))
                    return 0;

                continue;
            }

            if (fresh == nullptr
                || ! item.hasFileExtension (VelkStrings::presetExtension)
                || isTempFileName (item.getFileNameWithoutExtension()))
                continue;

            if (old != nullptr)
            {
                if (const auto* previous = old->find (item.getFullPathName()))
                {
                    if (previous->parsed && previous->mtime == mtime)
                    {
                        fresh->entries.push_back (*previous);
                        continue;
                    }
                }
            }

            if (budget > 0 && stopRequested (thread))
                return 0;

            fresh->entries.push_back (makeEntry (item, mtime, folderKey, *fresh, budget));
        }

        return fingerprint;
    }
}

juce::uint64 scanBankFolder (const juce::File& root, const juce::File& folder,
                             juce::Thread* thread, BankIndex* fresh, const BankIndex* old,
                             int& budget)
{
    const auto folderKey = folder == root ? juce::String() : folder.getRelativePathFrom (root);
    return scanFolder (folder, folderKey, thread, fresh, old, budget);
}

bool buildBankIndex (const juce::File& root, juce::Thread* thread,
                     BankIndex& fresh, const BankIndex* old)
{
    if (! root.isDirectory())
        return false;

    fresh.entries.clear();
    fresh.byPath.clear();
    fresh.pending = 0;
    fresh.fingerprint = 0;

    int budget = bankParseBudget;
    fresh.fingerprint = scanBankFolder (root, root, thread, &fresh, old, budget);

    if (stopRequested (thread))
        return false;

    std::sort (fresh.entries.begin(), fresh.entries.end(), entryLess);

    fresh.byPath.reserve (fresh.entries.size());
    for (size_t i = 0; i < fresh.entries.size(); ++i)
        fresh.byPath.emplace (fresh.entries[i].path, (int) i);

    return true;
}

juce::uint64 bankFingerprint()
{
    const auto root = presetsRoot();
    if (! root.isDirectory())
        return 0;

    int unusedBudget = 0;
    return scanBankFolder (root, root, nullptr, nullptr, nullptr, unusedBudget);
}

void collectSubfolders (const juce::File& folder, juce::StringArray& out)
{
    for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findDirectories
                                                              | juce::File::ignoreHiddenFiles))
    {
        const auto& sub = child.getFile();
        if (sub.getFileName().startsWithChar ('.') || sub.isSymbolicLink())
            continue;

        out.add (sub.getFullPathName());
        collectSubfolders (sub, out);
    }
}

bool isTempFileName (const juce::String& nameWithoutExtension)
{
    const auto at = nameWithoutExtension.lastIndexOf ("_temp");
    if (at <= 0)
        return false;

    const auto suffix = nameWithoutExtension.substring (at + 5);
    return suffix.length() >= 1 && suffix.length() <= 8
        && suffix.containsOnly ("0123456789abcdef");
}

int comparePathParts (const juce::String& a, const juce::String& b)
{
    const auto separator = juce::File::getSeparatorString();
    const auto partsA = juce::StringArray::fromTokens (a, separator, {});
    const auto partsB = juce::StringArray::fromTokens (b, separator, {});

    const auto shared = juce::jmin (partsA.size(), partsB.size());
    for (int i = 0; i < shared; ++i)
        if (const auto order = partsA[i].compareNatural (partsB[i], false))
            return order;

    return partsA.size() < partsB.size() ? -1 : (partsA.size() > partsB.size() ? 1 : 0);
}

bool entryLess (const BankEntry& a, const BankEntry& b)
{
    return a.path.compareNatural (b.path, false) < 0;
}
