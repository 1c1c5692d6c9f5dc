#pragma once

#include <juce_core/juce_core.h>

#include "presets/SafeFile.h"  // fileInFolder

#include <unordered_map>

// The preset bank on disk: ~/Documents/Zentavo/VELK/Presets, its Default preset and the keys
// that name a preset relative to the bank root. Any thread; the root is computed once.

// The bank root, computed (and created when missing) once per process behind a thread-safe
// one-time initialisation; later calls return the same folder.
const juce::File& initPresetsRoot();

// A copy of the bank root. Any thread.
juce::File presetsRoot();

// The start-up "Default" preset file directly in the bank root. Any thread.
juce::File defaultPresetFile();

// What a path on this system can be: the whole path, its terminating zero included (PATH_MAX),
// and one name in it (NAME_MAX), in UTF-8 bytes.
constexpr int maxPathBytes = 4096;
constexpr int maxNameBytes = 255;

// True when a preset key could name a file below the bank root, judged on the text alone (no
// file-system call): not empty, not absolute, no empty, "." or ".." segment, no segment over
// maxNameBytes, and the root's path + "/" + key shorter than maxPathBytes (which also bounds the
// number of segments). One pass over the text. Any thread.
bool keyCanNameFile (const juce::String& key);

// True when path lies below folder (both full paths as juce::File spells them), judged once on
// the text: path starts with folder + "/" and the rest has no empty, "." or ".." segment. No
// file-system call and no walk up the path's parents. Any thread.
bool isPathInside (const juce::String& path, const juce::String& folder);

// The preset key of a file ("Bass/Deep.VELKPreset", "/" separators); empty when the file lies
// outside the bank root, is the root itself, its relative path fails keyCanNameFile, or holds a
// "\" or a control character. Judged on the path text. Any thread.
juce::String favouriteKey (const juce::File& file);

// favouriteKey of the file at a full path as juce::File spells it (no juce::File made).
juce::String presetKeyOfPath (const juce::String& path);

// The file a preset key names; an empty File for a key that fails keyCanNameFile (judged before
// any file-system call), one that starts with "..", or one whose path runs through a symbolic
// link (runsThroughLink). Any thread.
juce::File keyToFile (const juce::String& key);

// True when an existing item below the bank root on the way down to the file (the file itself
// included) is a symbolic link, which could lead outside the bank; the root itself may be one.
// Also true for a path below the root with an empty, "." or ".." segment, which cannot be
// judged. False for a file outside the bank. One walk down from the root, one openat per
// segment, constant stack depth. Any thread.
bool runsThroughLink (const juce::File& file);

// Keys resolved one after another (the favourites): keyToFile's file for each key when
// something other than a folder is there, with the link check of each folder made once for
// all the keys in it. One lstat per key besides. For one pass; any thread, one at a time.
class BankKeyFiles
{
public:
    // The file of key when it names one and something other than a folder exists there (not
    // a link); an empty File otherwise.
    juce::File existingFile (const juce::String& key);

private:
    std::unordered_map<juce::String, bool> linkedFolders; // folder path -> runsThroughLink
};

// Creates a folder with its missing parents; the framework's result. Message thread.
juce::Result createBankFolder (const juce::File& folder);

// Number of preset files and of other files below a folder, recursively; hidden files are
// ignored and linked folders are not followed. Any thread.
struct FolderFileCounts
{
    int presets = 0;
    int others = 0;
};

FolderFileCounts countFolderFiles (const juce::File& folder);
