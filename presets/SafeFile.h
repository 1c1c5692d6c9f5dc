#pragma once

#include <juce_core/juce_core.h>

// File-system helpers of the preset bank: complete-or-nothing writes, renames that never
// replace another item, and file times in milliseconds. Message thread for the writers;
// the readers are stateless and may run on any thread.

// Largest preset file that is read; real ones are a few KB.
constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

// Last-write time of the item at the path itself (a link is not followed), in ms since 1970
// with millisecond precision; 0 when it cannot be read.
juce::int64 fileTimeMs (const juce::File& file);

// True when the path itself names a regular file (not a folder, link, FIFO or device).
bool isRegularFile (const juce::File& file);

// True when the file may be written by us: write access and the owner-write bit (root has write
// access to everything, so the bit is what marks a file read-only).
bool isWritableFile (const juce::File& file);

// Empty when the file may be written; else why not (a folder in the way, a read-only file).
juce::String checkSaveTarget (const juce::File& file);

// Writes the XML as the framework's binary block through a temporary file "<name>_temp<hex>"
// beside the target, flushed and size-checked, which then replaces the target atomically. On
// every failure the target is left byte-identical and no temporary file remains. A block larger
// than maxPresetFileBytes, which no reader would take, is not written.
// The file of that name directly inside a folder. Unlike juce::File::getChildFile, a name
// that starts with "~" stays in the folder instead of naming a path under a home folder.
// Any thread.
juce::File fileInFolder (const juce::File& folder, const juce::String& fileName);

bool writeFileSafely (const juce::File& file, const juce::XmlElement& xml);

// Renames from to to; never replaces an existing item (a rename differing only in letter case
// is a rename to another path). True when done, or when the paths are equal.
bool renameNoOverwrite (const juce::File& from, const juce::File& to);

// Whether the loaded file was changed or renamed outside the plug-in since storedTime
// (ms since 1970; 0 = not recorded, never treated as changed).
bool changedOnDisk (const juce::File& file, juce::int64 storedTime);

// The file's name as spelled on disk: the exact entry, else the last entry equal ignoring
// letter case, else empty.
juce::String nameOnDisk (const juce::File& file);
