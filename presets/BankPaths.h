#pragma once

#include <juce_core/juce_core.h>

#include "presets/SafeFile.h"  // fileInFolder

// The preset bank on disk: ~/Documents/Zentavo/VELK/Presets, its Default preset and the keys
// that name a preset relative to the bank root. Any thread; the root is computed once.

// The bank root, computed (and created when missing) once per process behind a thread-safe
// one-time initialisation; later calls return the same folder.
const juce::File& initPresetsRoot();

// A copy of the bank root. Any thread.
juce::File presetsRoot();

// The start-up "Default" preset file directly in the bank root. Any thread.
juce::File defaultPresetFile();

// The preset key of a file ("Bass/Deep.VELKPreset", "/" separators); empty when the file lies
// outside the bank root, is the root itself, or its relative path holds a "\" or a control
// character. Any thread.
juce::String favouriteKey (const juce::File& file);

// The file a preset key names; an empty File for an empty key, an absolute key, a key with a
// ".." segment, one that resolves outside the bank root, or one whose path runs through a
// symbolic link (runsThroughLink). Any thread.
juce::File keyToFile (const juce::String& key);

// True when an existing item below the bank root on the way down to the file (the file itself
// included) is a symbolic link, which could lead outside the bank; the root itself may be one.
// False for a file outside the bank. Any thread.
bool runsThroughLink (const juce::File& file);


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
