#pragma once

#include <juce_core/juce_core.h>

// The rules a preset or folder name, a tag, a tag list and a description must meet, with the
// texts that explain a refusal (each begins lower-case), and the checks that guard SAVE and
// SAVE AS. Stateless; any thread (the save checks read the file system).

constexpr int maxPresetNameBytes = 231;
constexpr int maxTagLength = 24;
constexpr int maxTagCount = 12;
constexpr int maxDescriptionLength = 200;

// Empty when acceptable, else the rule text.
juce::String validatePresetName (const juce::String& name);
juce::String validateTag (const juce::String& tag);
juce::String validateTagList (const juce::String& commaSeparatedTags);
juce::String validateDescription (const juce::String& description);

// Split on commas, each part trimmed, empty parts dropped.
juce::StringArray splitTags (const juce::String& text);

// Tags joined with ",", split again with splitTags and joined with ", ".
juce::String joinTagList (const juce::StringArray& tags);

// The text with its first character upper-cased, for a rule text shown alone as a sentence.
juce::String capitaliseFirst (const juce::String& text);

// Why the loaded preset's file can no longer be saved over.
juce::String loadedFileGoneMessage (const juce::File& loadedFile);

// The outcome of checkSaveConflicts: where a save writes (empty when refused), the loaded file a
// SAVE under a changed name renames to target afterwards (empty when none), and the refusal.
struct SaveCheck
{
    juce::File target;
    juce::File renameFrom;
    juce::String message;
};

// Checks a SAVE (saveAs false: over the loaded file) or SAVE AS (into folder) of `name`.
// loadedTime is the loaded file's recorded time in ms since 1970 (0 = not recorded).
SaveCheck checkSaveConflicts (const juce::File& loadedFile, juce::int64 loadedTime,
                              const juce::File& folder, bool saveAs, const juce::String& name);
