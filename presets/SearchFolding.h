#pragma once

#include <juce_core/juce_core.h>

// Search folding and matching for the preset browser: texts are folded once into a plain
// lower-case form (Latin accents and ligatures dropped, typographic quotes, dashes and blanks
// made plain) and search words are matched against the folded texts. Locale-independent, pure;
// any thread.

// Folds a text for matching, code point by code point.
juce::String foldForSearch (const juce::String& text);

// The folded words of a search query: split at blanks, tabs, CR and LF, empty words dropped,
// duplicates kept.
juce::StringArray searchTerms (const juce::String& query);

// One folded word against one entry's folded search text and folded tags. A word starting
// with "#" is matched against the tags only.
bool matchesSearchTerm (const juce::String& word,
                        const juce::String& searchText,
                        const juce::StringArray& foldedTags);
