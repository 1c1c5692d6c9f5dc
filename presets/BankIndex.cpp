#include "presets/BankIndex.h"

#include "presets/VelkStrings.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/SearchFolding.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

    // One visible child of a folder, as the walk sees it: the item itself, never a link's
    // target.
    struct FolderChild
    {
        juce::File file;
        juce::String name;
        bool isFolder = false;
        juce::int64 mtime = 0;   // ms since 1970, as fileTimeMs gives it
    };

    // Lists a folder's children in file-system order with one lstat each, leaving out dot
    // names and symbolic links. (The framework's iterator costs three system calls per item and
    // follows links.)
    template <typename Visitor>
    void forEachChild (const juce::File& folder, Visitor&& visit)
    {
        DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
        if (dir == nullptr)
            return;

        const auto prefix = folder.getFullPathName() + "/";

        while (const auto* item = readdir (dir))
        {
            if (item->d_name[0] == '.')
                continue;

            if (item->d_type == DT_LNK)
                continue;

            // A name that is not valid UTF-8 can be neither shown nor keyed, and the framework's
            // UTF-8 reader would run past its end: such items are left out.
            if (! juce::CharPointer_UTF8::isValidString (item->d_name, (int) std::strlen (item->d_name)))
                continue;

            FolderChild child;
            child.name = juce::String::fromUTF8 (item->d_name);
            child.file = juce::File (prefix + child.name);

            // An item whose attributes cannot be read counts as a file with time 0.
            struct stat info {};
            if (fstatat (dirfd (dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            {
                if (S_ISLNK (info.st_mode))
                    continue;

                child.isFolder = S_ISDIR (info.st_mode);
                child.mtime = (juce::int64) info.st_mtim.tv_sec * 1000
                            + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
            }

            if (! visit (child))
                break;
        }

        closedir (dir);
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
        bool stopped = false;

        forEachChild (folder, [&] (const FolderChild& child)
        {
            if (stopRequested (thread))
                return ! (stopped = true);

            fingerprint += (juce::uint64) child.file.getFullPathName().hashCode64() + (juce::uint64) child.mtime;

            if (child.isFolder)
            {
                const auto childKey = folderKey.isEmpty() ? child.name : folderKey + "/" + child.name;
                fingerprint += scanFolder (child.file, childKey, thread, fresh, old, budget);
                return ! (stopped = stopRequested (thread));
            }

            // The extension in its exact letter case, as the folder lists and counts match it.
            if (fresh == nullptr
                || ! child.name.endsWith (VelkStrings::presetExtension)
                || isTempFileName (child.file.getFileNameWithoutExtension()))
                return true;

            if (old != nullptr)
            {
                const auto* previous = old->find (child.file.getFullPathName());
                if (previous != nullptr && previous->parsed && previous->mtime == child.mtime)
                {
                    fresh->entries.push_back (*previous);
                    return true;
                }
            }

            if (budget > 0 && stopRequested (thread))
                return ! (stopped = true);

            fresh->entries.push_back (makeEntry (child.file, child.mtime, folderKey, *fresh, budget));
            return true;
        });

        return stopped ? 0 : fingerprint;
    }

    // Sorts the entries of a pass. Entries whose path the previous index holds keep its order
    // (which is already sorted); only the new ones are sorted and then merged in, so a pass
    // over an unchanged bank does n comparisons instead of n log n.
    void sortEntries (std::vector<BankEntry>& entries, const BankIndex* old)
    {
        if (old == nullptr)
        {
            std::sort (entries.begin(), entries.end(), entryLess);
            return;
        }

        std::vector<std::pair<int, size_t>> known;   // old position, entry
        std::vector<BankEntry> added;
        known.reserve (entries.size());

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto it = old->byPath.find (entries[i].path);
            if (it != old->byPath.end())
                known.emplace_back (it->second, i);
            else
                added.push_back (std::move (entries[i]));
        }

        std::sort (known.begin(), known.end());
        std::sort (added.begin(), added.end(), entryLess);

        std::vector<BankEntry> sorted;
        sorted.reserve (entries.size());

        auto next = added.begin();
        for (const auto& k : known)
        {
            auto& entry = entries[k.second];
            while (next != added.end() && entryLess (*next, entry))
                sorted.push_back (std::move (*next++));
            sorted.push_back (std::move (entry));
        }

        std::move (next, added.end(), std::back_inserter (sorted));
        entries = std::move (sorted);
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

    if (old != nullptr)
        fresh.entries.reserve (old->entries.size());

    int budget = bankParseBudget;
    fresh.fingerprint = scanBankFolder (root, root, thread, &fresh, old, budget);

    if (stopRequested (thread))
        return false;

    sortEntries (fresh.entries, old);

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
    forEachChild (folder, [&out] (const FolderChild& child)
    {
        if (child.isFolder)
        {
            out.add (child.file.getFullPathName());
            collectSubfolders (child.file, out);
        }
        return true;
    });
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
    // The parts one pair at a time from the front, each made into a String only where the two
    // differ as text: a deep path costs one pass, not a list of its parts per comparison.
    const auto separator = (char) juce::File::getSeparatorChar();
    const auto* textA = a.toRawUTF8();
    const auto* textB = b.toRawUTF8();
    const auto sizeA = a.getNumBytesAsUTF8(), sizeB = b.getNumBytesAsUTF8();

    if (sizeA == 0 || sizeB == 0)
        return sizeA == sizeB ? 0 : (sizeA == 0 ? -1 : 1);

    for (size_t i = 0, j = 0;;)
    {
        const auto* endA = static_cast<const char*> (std::memchr (textA + i, separator, sizeA - i));
        const auto* endB = static_cast<const char*> (std::memchr (textB + j, separator, sizeB - j));
        const auto partEndA = endA != nullptr ? (size_t) (endA - textA) : sizeA;
        const auto partEndB = endB != nullptr ? (size_t) (endB - textB) : sizeB;

        const auto lengthA = partEndA - i, lengthB = partEndB - j;
        if (lengthA != lengthB || std::memcmp (textA + i, textB + j, lengthA) != 0)
            if (const auto order = juce::String::fromUTF8 (textA + i, (int) lengthA)
                                       .compareNatural (juce::String::fromUTF8 (textB + j, (int) lengthB), false))
                return order;

        const auto lastA = partEndA == sizeA, lastB = partEndB == sizeB;
        if (lastA || lastB)
            return lastA == lastB ? 0 : (lastA ? -1 : 1);

        i = partEndA + 1;
        j = partEndB + 1;
    }
}

bool entryLess (const BankEntry& a, const BankEntry& b)
{
    return a.path.compareNatural (b.path, false) < 0;
}
