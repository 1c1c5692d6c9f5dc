#pragma once

#include <juce_core/juce_core.h>

// What the bank index keeps of a preset file: its description and tags, read from the file's
// binary XML block without the framework's XML classes, whose names go through its process-wide
// string pool (the lock the window's painting takes too). For the bank scan; any thread.

struct PresetSummary
{
    juce::String description;
    juce::StringArray tags;
};

// The description and tags readPresetFile gives for file, and false exactly where it fails.
// Files as the plug-in writes them, and plain XML like them, are read here with a bounded,
// iterative reader; anything the framework's reader treats in its own ways (a document type, an
// entity other than the five named ones and character numbers, an entity in text, a truncated
// or malformed tag) is left to readPresetFile.
bool readPresetSummary (const juce::File& file, PresetSummary& out);

// The reader on the bytes of a preset file: read (out set), refused (readPresetFile would fail
// too) or left to the framework's reader (out untouched).
enum class SummaryRead { read, refused, undecided };
SummaryRead readPresetSummaryBytes (const void* data, size_t numBytes, PresetSummary& out);
