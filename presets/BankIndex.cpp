#include "presets/BankIndex.h"

#include "presets/VelkStrings.h"
#include "presets/BankPaths.h"
#include "presets/PresetSummary.h"
#include "presets/SearchFolding.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The framework's 64-bit String hash (h = h * 101 + code point), continued over UTF-8
    // bytes: the hash of a folder's path extends to its children's without building their paths.
    juce::uint64 continueHash (juce::uint64 hash, const char* utf8)
    {
        for (juce::CharPointer_UTF8 p (utf8); ! p.isEmpty();)
            hash = 101 * hash + (juce::uint64) p.getAndAdvance();
        return hash;
    }

    juce::uint64 hashOf (const juce::String& text)
    {
        return (juce::uint64) text.hashCode64();
    }

    // Every this many levels the walk keeps a handle (O_PATH) of a folder on its way down, and
    // opens the folders below it by their path from there: a folder n levels deep costs at most
    // this many name look-ups instead of n, and the walk holds at most
    // bankMaxFolderDepth / anchorLevels handles.
    constexpr int anchorLevels = 32;

    // One folder's visible children as the walk sees them (files in file-system order, folders
    // by name): dot names, links and names that are not valid UTF-8 left out, one lstat each.
    // The folder is read whole and closed before any child is visited. (The framework's iterator costs three system
    // calls per item and follows links.)
    struct FolderListing
    {
        FolderListing() = default;
        FolderListing (const FolderListing&) = delete;
        FolderListing& operator= (const FolderListing&) = delete;
        ~FolderListing()
        {
            if (anchor >= 0)
                ::close (anchor);
        }

        struct Item
        {
            size_t nameOffset = 0;   // into names, NUL-terminated
            bool isFolder = false;
            juce::int64 mtime = 0;   // ms since 1970, as fileTimeMs gives it; 0 when unreadable
        };

        juce::String path;           // the folder's full path
        int base = AT_FDCWD;         // the handle relativePath starts from (an ancestor's anchor)
        std::string relativePath;    // the folder's path from base (its full path from AT_FDCWD)
        int levelsFromBase = 0;      // names in relativePath
        int anchor = -1;             // this folder's own handle when it is an anchor, else -1
        juce::String key;            // its path below the root with "/" separators; empty for the root
        juce::uint64 prefixHash = 0; // hash of path + "/"
        int depth = 0;               // folder levels below the folder the walk started in
        std::vector<char> names;
        std::vector<Item> items;
        size_t next = 0;             // the next item to visit

        const char* nameOf (const Item& item) const { return names.data() + item.nameOffset; }

        juce::String childPath (const Item& item) const
        {
            return path + "/" + juce::String::fromUTF8 (nameOf (item));
        }

        // The folder's path for a child named name, from the nearest anchor.
        void placeChild (FolderListing& child, const char* name) const
        {
            if (anchor >= 0)
            {
                child.base = anchor;
                child.relativePath = name;
                child.levelsFromBase = 1;
                return;
            }

            child.base = base;
            child.relativePath = relativePath + "/" + name;
            child.levelsFromBase = levelsFromBase + 1;
        }

        // Reads the listing; the walk's first folder and every anchorLevels-th below it keep
        // their handle. A child is opened without following a link in its last name (the walk
        // has already left links out; this holds when one replaces a folder meanwhile).
        void read (bool first)
        {
            const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW);
            const int fd = ::openat (base, relativePath.c_str(), flags);
            if (fd < 0)
                return;

            if (first || levelsFromBase >= anchorLevels)
                anchor = ::openat (fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);

            DIR* dir = fdopendir (fd);
            if (dir == nullptr)
            {
                ::close (fd);
                return;
            }

            while (const auto* entry = readdir (dir))
            {
                if (entry->d_name[0] == '.' || entry->d_type == DT_LNK)
                    continue;

                // A name that is not valid UTF-8 can be neither shown nor keyed, and the
                // framework's UTF-8 reader would run past its end: such items are left out.
                const auto length = std::strlen (entry->d_name);
                if (! juce::CharPointer_UTF8::isValidString (entry->d_name, (int) length))
                    continue;

                // An item whose attributes cannot be read counts as a file with time 0.
                Item item;
                struct stat info {};
                if (fstatat (dirfd (dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                {
                    if (S_ISLNK (info.st_mode))
                        continue;

                    item.isFolder = S_ISDIR (info.st_mode);
                    item.mtime = (juce::int64) info.st_mtim.tv_sec * 1000
                               + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
                }

                item.nameOffset = names.size();
                names.insert (names.end(), entry->d_name, entry->d_name + length + 1);
                items.push_back (item);
            }

            closedir (dir);
            sortFolders();
        }

        // The folders among the items in the order comparePathParts gives their names, each in
        // a slot a folder had (files keep their file-system order): the walk then usually gives
        // the folder list in its sorted order already, which a check confirms in one pass.
        void sortFolders()
        {
            std::vector<size_t> slots;
            std::vector<std::pair<juce::String, Item>> folders;
            for (size_t i = 0; i < items.size(); ++i)
            {
                if (items[i].isFolder)
                {
                    slots.push_back (i);
                    folders.emplace_back (juce::String::fromUTF8 (nameOf (items[i])), items[i]);
                }
            }

            if (folders.size() < 2)
                return;

            std::stable_sort (folders.begin(), folders.end(), [] (const auto& a, const auto& b)
            {
                return a.first.compareNatural (b.first, false) < 0;
            });

            for (size_t k = 0; k < slots.size(); ++k)
                items[slots[k]] = folders[k].second;
        }
    };

    // What one walk collects besides the fingerprint; each part may be absent.
    struct WalkTargets
    {
        juce::Thread* thread = nullptr;
        BankIndex* fresh = nullptr;          // entries of preset files, when given
        const BankIndex* old = nullptr;      // unchanged parsed entries are copied from here
        int* budget = nullptr;               // parses left in this pass (with fresh)
        juce::StringArray* folders = nullptr; // every folder's full path, when given
    };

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
        PresetSummary preset;
        entry.parsed = true;
        entry.readOk = readPresetSummary (file, preset);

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

    // A preset file of the bank (extension in its exact letter case, as the folder lists and
    // counts match it) that is not the temporary file of a safe write.
    bool isPresetFileName (const char* name)
    {
        const auto length = std::strlen (name);
        const auto* extension = VelkStrings::presetExtension.toRawUTF8();
        const auto extensionLength = std::strlen (extension);
        return length >= extensionLength
            && std::memcmp (name + length - extensionLength, extension, extensionLength) == 0;
    }

    // The visit of one file: a preset's entry into fresh, reused from old when unchanged.
    // False when the thread was asked to exit before a parse.
    bool visitFile (const FolderListing& listing, const FolderListing::Item& item, WalkTargets& targets)
    {
        if (targets.fresh == nullptr || ! isPresetFileName (listing.nameOf (item)))
            return true;

        // A temporary file's name holds "_temp"; only such names are decoded to be tested.
        const auto* name = listing.nameOf (item);
        const auto nameLength = (int) std::strlen (name) - (int) VelkStrings::presetExtension.getNumBytesAsUTF8();
        if (std::strstr (name, "_temp") != nullptr && isTempFileName (juce::String::fromUTF8 (name, nameLength)))
            return true;

        const auto path = listing.childPath (item);

        if (targets.old != nullptr)
        {
            const auto* previous = targets.old->find (path);
            if (previous != nullptr && previous->parsed && previous->mtime == item.mtime)
            {
                targets.fresh->entries.push_back (*previous);
                return true;
            }
        }

        auto& budget = *targets.budget;
        if (budget > 0 && stopRequested (targets.thread))
            return false;

        targets.fresh->entries.push_back (makeEntry (juce::File (path), item.mtime, listing.key, *targets.fresh, budget));
        return true;
    }

    // The walk below folder (folderKey: its path below the root, "/" separators, empty for the
    // root): every visible file and folder, depth first, each folder before its contents, files
    // in file-system order and folders by name, folders at most bankMaxFolderDepth levels below folder. Iterative, with
    // one listing per open level and no directory held open while another is read. Returns the
    // fingerprint (hash (path) + mtime summed over every item visited), 0 when the thread was
    // asked to exit.
    juce::uint64 walkBank (const juce::File& folder, const juce::String& folderKey, WalkTargets targets)
    {
        std::vector<std::unique_ptr<FolderListing>> open;

        // parent: the listing that holds the folder (null for the walk's first); name: its name.
        const auto push = [&open] (juce::String path, juce::String key, juce::uint64 pathHash, int depth,
                                   const FolderListing* parent, const char* name)
        {
            auto listing = std::make_unique<FolderListing>();
            if (parent != nullptr)
                parent->placeChild (*listing, name);
            else
                listing->relativePath = path.toStdString();
            listing->path = std::move (path);
            listing->key = std::move (key);
            listing->prefixHash = 101 * pathHash + (juce::uint64) '/';
            listing->depth = depth;
            listing->read (parent == nullptr);
            open.push_back (std::move (listing));
        };

        push (folder.getFullPathName(), folderKey, hashOf (folder.getFullPathName()), 0, nullptr, nullptr);
        juce::uint64 fingerprint = 0;

        while (! open.empty())
        {
            auto& listing = *open.back();
            if (listing.next == listing.items.size())
            {
                open.pop_back();
                continue;
            }

            if (stopRequested (targets.thread))
                return 0;

            const auto& item = listing.items[listing.next++];
            if (item.isFolder && listing.depth >= bankMaxFolderDepth)
                continue;

            const auto pathHash = continueHash (listing.prefixHash, listing.nameOf (item));
            fingerprint += pathHash + (juce::uint64) item.mtime;

            if (! item.isFolder)
            {
                if (! visitFile (listing, item, targets))
                    return 0;
                continue;
            }

            auto path = listing.childPath (item);
            if (targets.folders != nullptr)
                targets.folders->add (path);

            const auto name = juce::String::fromUTF8 (listing.nameOf (item));
            auto key = listing.key.isEmpty() ? name : listing.key + "/" + name;
            push (std::move (path), std::move (key), pathHash, listing.depth + 1, &listing, listing.nameOf (item));
        }

        return stopRequested (targets.thread) ? 0 : fingerprint;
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
    WalkTargets targets;
    targets.thread = thread;
    targets.fresh = fresh;
    targets.old = old;
    targets.budget = &budget;
    return walkBank (folder, folderKey, targets);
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

    return walkBank (root, {}, {});
}

juce::uint64 listBankFolders (const juce::File& root, juce::StringArray& folders)
{
    if (! root.isDirectory())
        return 0;

    WalkTargets targets;
    targets.folders = &folders;
    return walkBank (root, {}, targets);
}

bool isListedBankFolder (const juce::File& root, const juce::String& folderPath)
{
    const auto rootPath = root.getFullPathName();
    if (rootPath.isEmpty() || ! root.isDirectory())
        return false;
    if (folderPath == rootPath)
        return true;
    if (! folderPath.startsWith (rootPath + "/"))
        return false;

    const auto levels = juce::StringArray::fromTokens (folderPath.substring (rootPath.length() + 1), "/", {});
    if (levels.size() > bankMaxFolderDepth)
        return false;

    int fd = ::open (rootPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels.size() && fd >= 0; ++i)
    {
        const auto& name = levels[i];
        struct stat info {};
        const bool isFolder = name.isNotEmpty() && ! name.startsWithChar ('.')
                           && fstatat (fd, name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0
                           && S_ISDIR (info.st_mode);

        // The walk reads every folder above this one; the last one only needs to be there.
        int next = -1;
        if (isFolder && i + 1 < levels.size())
            next = openat (fd, name.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        ::close (fd);
        if (! isFolder)
            return false;
        fd = next;
        if (i + 1 == levels.size())
            return true;
    }

    if (fd >= 0)
        ::close (fd);
    return false;
}

void collectSubfolders (const juce::File& folder, juce::StringArray& out)
{
    WalkTargets targets;
    targets.folders = &out;
    walkBank (folder, {}, targets);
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

    // The parts the two share to the letter compare equal: start at the part of the first byte
    // that differs.
    const auto shared = std::min (sizeA, sizeB);
    auto start = (size_t) (std::mismatch (textA, textA + shared, textB).first - textA);
    while (start > 0 && textA[start - 1] != separator)
        --start;

    for (size_t i = start, j = start;;)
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
