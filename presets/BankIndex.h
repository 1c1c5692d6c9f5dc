#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <vector>

// One preset file of the bank as the scan saw it. A value type; any thread.
struct BankEntry
{
    juce::String path;              // full path of the preset file
    juce::int64 mtime = 0;          // last-write time, ms since 1970; 0 when unreadable
    juce::String searchText;        // folded name, folder, description and tags
    juce::String description;       // empty when not parsed
    juce::StringArray tags;         // empty when not parsed
    juce::StringArray foldedTags;   // tags passed through foldForSearch, same order
    bool parsed = false;            // the file was read in this or an earlier pass
    bool readOk = false;            // and that read succeeded
};

// Hashes a path with the framework's String hash, for the index's path map.
struct BankPathHash
{
    size_t operator() (const juce::String& s) const noexcept { return s.hash(); }
};

// Every preset of the bank, sorted by entryLess, with a path map and the bank fingerprint.
// Filled once by buildBankIndex on the scan thread, then shared read-only by std::shared_ptr
// (scan thread, hand-over call, browser); never changed after it is handed over.
struct BankIndex
{
    BankIndex();

    std::vector<BankEntry> entries;
    std::unordered_map<juce::String, int, BankPathHash> byPath;  // full path -> entries index
    int pending = 0;                  // entries left unparsed because the parse budget ran out
    juce::uint64 fingerprint = 0;     // fingerprint of the walk that built the index

    // The entry of exactly this path, or nullptr.
    const BankEntry* find (const juce::String& path) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankIndex)
};

// How a finished index is passed around: shared, never changed.
using BankIndexPtr = std::shared_ptr<const BankIndex>;

// Preset files parsed at most per pass; the rest wait for later passes.
constexpr int bankParseBudget = 2000;

// Folder levels below the bank root that the walk enters at most: a path under PATH_MAX (4,096
// bytes) cannot hold more. Deeper folders are neither listed nor part of the fingerprint.
constexpr int bankMaxFolderDepth = 2048;

// Walk of folder (below root), depth first with an explicit stack (no recursion per level, no
// directory kept open while another is read). Adds hash (path) + mtime (ms) of every visited
// file and folder to the returned fingerprint; links and dot names are skipped. With a fresh
// index, appends an entry per preset file (reusing unchanged parsed entries of old, parsing
// while budget lasts). Returns 0 when the thread was asked to exit. Any thread; reads only.
juce::uint64 scanBankFolder (const juce::File& root, const juce::File& folder,
                             juce::Thread* thread, BankIndex* fresh, const BankIndex* old,
                             int& budget);

// One full pass into fresh: false when root is not a folder or the thread was asked to exit.
// Scan thread (or any thread that owns fresh).
bool buildBankIndex (const juce::File& root, juce::Thread* thread,
                     BankIndex& fresh, const BankIndex* old);

// The bank root's fingerprint without reading any file; 0 when the root is not a folder.
juce::uint64 bankFingerprint();

// One walk of root: appends every subfolder to folders (as collectSubfolders does) and returns
// the fingerprint (as bankFingerprint gives it for the bank root); 0 and nothing appended when
// root is not a folder. Any thread.
juce::uint64 listBankFolders (const juce::File& root, juce::StringArray& folders);

// Whether a walk of root would list folder now: root is a folder and every level from root
// down to folder is a folder (not a link), with no dot name, at most bankMaxFolderDepth levels
// deep and readable above folder. One lstat and one open per level, one descriptor at a time.
// Any thread.
bool isListedBankFolder (const juce::File& root, const juce::String& folderPath);

// Appends every subfolder of folder, depth first, each before its contents, siblings by name,
// at most bankMaxFolderDepth levels deep; links and dot names skipped. Any thread.
void collectSubfolders (const juce::File& folder, juce::StringArray& out);

// The temporary file of a safe write (name without extension): the last "_temp" does not
// begin the name and is followed by 1 to 8 characters 0-9 or a-f, to the end.
bool isTempFileName (const juce::String& nameWithoutExtension);

// Order of folder and preset paths shown to the user: part by part at "/", natural order
// ignoring case, a shorter path first when all shared parts are equal. <0, 0 or >0.
int comparePathParts (const juce::String& a, const juce::String& b);

// Order of BankIndex::entries: natural order of the full paths, ignoring case.
bool entryLess (const BankEntry& a, const BankEntry& b);
