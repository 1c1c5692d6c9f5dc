#pragma once

#include <juce_core/juce_core.h>

// The starred presets: preset keys ("Bass/Deep.VELKPreset"), one per line under "favourites"
// in the global settings file, in starring order, compared ignoring letter case. Every call
// opens the file, reads or changes it, saves at once and closes it; no list is kept in memory.
// Message thread. Where a String& message is taken, it is emptied on entry and set to the text
// to show when the change could not be stored.

// Most favourites kept, and longest key (in UTF-8 bytes): a longer key names no file.
constexpr int maxFavourites = 4096;
constexpr int maxFavouriteKeyBytes = 4095;

// The stored list: lines split at LF, CRLF or CR, blank lines, keys over maxFavouriteKeyBytes
// and later duplicates (letter case ignored, found through a set of folded keys) dropped, at
// most maxFavourites kept.
juce::StringArray loadFavourites();

// Stores the keys joined with LF and saves at once; true when saved or nothing changed. A list
// the settings file would take for XML markup (its first key begins with "<") is not stored,
// nor one that would not load back whole (favouritesFit).
bool saveFavourites (const juce::StringArray& keys);

// The list is within maxFavourites and maxFavouriteKeyBytes, and the settings file holding it
// stays within what the settings file is read at (maxSettingsFileBytes, maxSettingsParseCost).
bool favouritesFit (const juce::StringArray& keys);

// The file's preset key is starred.
bool isFavourite (const juce::File& file);

// Stars or unstars one preset; returns whether it is starred afterwards.
bool toggleFavourite (const juce::File& file, juce::String& message);

// Drops the stars of a deleted preset, or of everything at or under a deleted folder;
// returns how many were dropped (also when saving failed).
int removeFavourite (const juce::File& file, juce::String& message);

// Moves the stars of a renamed or moved preset or folder. Returns how many moved; minus the
// number that cannot follow when the new place has no preset key; 0 when none apply.
int renameFavourites (const juce::File& oldFile, const juce::File& newFile, juce::String& message);

// With allowed set, drops favourites whose files are gone, unless more than one is gone and
// they make at least half of the list. Returns the number dropped.
int pruneFavourites (bool allowed);

// Full paths of the starred presets that exist as files, sorted with comparePathParts.
juce::StringArray existingFavouriteFiles();

// key equals prefix or lies below it (prefix + "/"), ignoring letter case; false for an
// empty prefix.
bool keyIsAtOrUnder (const juce::String& key, const juce::String& prefix);

namespace FavouriteTexts
{
    extern const juce::String cannotStar;  // toggleFavourite on a preset without a key
    extern const juce::String saveFailed;  // the list could not be saved
    extern const juce::String listFull;    // toggleFavourite on a list that cannot take one more
}
