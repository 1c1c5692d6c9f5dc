#include "presets/Favourites.h"

#include "presets/VelkStrings.h"
#include "presets/BankIndex.h"
#include "presets/BankPaths.h"
#include "presets/GlobalSettings.h"
#include "presets/XmlNesting.h"

#include <algorithm>
#include <unordered_set>

namespace FavouriteTexts
{
    const juce::String cannotStar { "That preset cannot be starred: its name or its folder's name holds a "
                                    "character the favorites list cannot store (a line break or a backslash), "
                                    "or it is not inside the preset bank. Rename it to star it." };
    const juce::String saveFailed { "The favorites list could not be saved (the settings file is not writable, "
                                    "or the disk is full). Nothing was changed; the stars are as they were." };
    const juce::String listFull { "The favorites list is full (" + juce::String (maxFavourites) + " stars, or as long as the "
                                  "settings file can hold). Unstar a preset, then star this one again." };
}

namespace
{
    // Keeps the first of every group of keys equal ignoring letter case, in order, at most
    // maxFavourites. Keys are compared through their upper-case folds, as the framework's
    // comparison ignoring case compares characters.
    juce::StringArray withoutDuplicates (const juce::StringArray& keys)
    {
        juce::StringArray unique;
        std::unordered_set<juce::String> folded;
        folded.reserve ((size_t) juce::jmin (keys.size(), maxFavourites));
        for (const auto& key : keys)
        {
            if (unique.size() >= maxFavourites)
                break;
            if (folded.insert (key.toUpperCase()).second)
                unique.add (key);
        }
        return unique;
    }

    // Room for the settings file's own markup and its other values.
    constexpr juce::int64 settingsFileReserve = 16 * 1024;

    // The settings file stores a value that parses as XML as markup (so it would not come back
    // as the same text), and the framework's parser never returns on some texts. Only a list
    // whose first key begins with "<" can be taken for XML.
    bool frameworkTakesForXml (const juce::String& text)
    {
        if (! text.trimStart().startsWithChar ('<'))
            return false;
        if (xmlNestingDepth (text.toRawUTF8(), text.getNumBytesAsUTF8()) > maxXmlNestingDepth)
            return true;
        return juce::parseXML (text) != nullptr;
    }
}

juce::StringArray loadFavourites()
{
    const auto text = openGlobalSettings()->getValue (GlobalSettingsKeys::favourites)
                          .replace ("\r\n", "\n")
                          .replace ("\r", "\n");

    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromTokens (text, "\n", {}))
        if (line.trim().isNotEmpty() && line.getNumBytesAsUTF8() <= (size_t) maxFavouriteKeyBytes)
            lines.add (line);

    return withoutDuplicates (lines);
}

bool favouritesFit (const juce::StringArray& keys)
{
    if (keys.size() > maxFavourites)
        return false;

    for (const auto& key : keys)
        if (key.getNumBytesAsUTF8() > (size_t) maxFavouriteKeyBytes)
            return false;

    // The value as the settings file writes it, after its header and short other values.
    juce::XmlElement value ("VALUE");
    value.setAttribute ("name", GlobalSettingsKeys::favourites);
    value.setAttribute ("val", keys.joinIntoString (VelkStrings::lineSeparator));
    const auto written = value.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto bytes = (juce::int64) written.getNumBytesAsUTF8();

    constexpr juce::int64 markupBefore = 1024;
    const auto* text = written.toRawUTF8();
    const auto entities = (juce::int64) std::count (text, text + bytes, '&');
    const auto cost = settingsParseCost (text, (size_t) bytes) + entities * markupBefore;

    return bytes <= maxSettingsFileBytes - settingsFileReserve && cost <= maxSettingsParseCost;
}

bool saveFavourites (const juce::StringArray& keys)
{
    // A list the next load would cut short, or a file the next open would keep aside, is not
    // written: the stored list stays as it was.
    if (! favouritesFit (keys))
        return false;

    const auto text = keys.joinIntoString (VelkStrings::lineSeparator);
    if (frameworkTakesForXml (text))
        return false;

    const auto settings = openGlobalSettings();
    settings->setValue (GlobalSettingsKeys::favourites, text);
    return settings->saveIfNeeded();
}

bool isFavourite (const juce::File& file)
{
    const auto key = favouriteKey (file);
    return key.isNotEmpty() && loadFavourites().contains (key, true);
}

bool toggleFavourite (const juce::File& file, juce::String& message)
{
    message.clear();

    const auto key = favouriteKey (file);
    if (key.isEmpty())
    {
        message = FavouriteTexts::cannotStar;
        return false;
    }

    auto list = loadFavourites();
    const auto wasStarred = list.contains (key, true);

    if (wasStarred)
        list.removeString (key, true);
    else
        list.add (key);

    if (! wasStarred && ! favouritesFit (list))
    {
        message = FavouriteTexts::listFull;
        return false;
    }

    if (! saveFavourites (list))
    {
        message = FavouriteTexts::saveFailed;
        return wasStarred;
    }

    return ! wasStarred;
}

int removeFavourite (const juce::File& file, juce::String& message)
{
    message.clear();

    const auto key = favouriteKey (file);
    if (key.isEmpty())
        return 0;

    const auto list = loadFavourites();

    juce::StringArray kept;
    for (const auto& entry : list)
        if (! keyIsAtOrUnder (entry, key))
            kept.add (entry);

    const auto removed = list.size() - kept.size();
    if (removed > 0 && ! saveFavourites (kept))
        message = FavouriteTexts::saveFailed;

    return removed;
}

int renameFavourites (const juce::File& oldFile, const juce::File& newFile, juce::String& message)
{
    message.clear();

    const auto oldKey = favouriteKey (oldFile);
    if (oldKey.isEmpty())
        return 0;

    const auto newKey = favouriteKey (newFile);
    auto list = loadFavourites();

    if (newKey.isEmpty())
    {
        int stranded = 0;
        for (const auto& entry : list)
            if (keyIsAtOrUnder (entry, oldKey))
                ++stranded;
        return -stranded;
    }

    if (newKey == oldKey)
        return 0;

    int changed = 0;
    for (auto& entry : list)
    {
        if (keyIsAtOrUnder (entry, oldKey))
        {
            entry = newKey + entry.substring (oldKey.length());
            ++changed;
        }
    }

    if (changed == 0)
        return 0;

    if (! saveFavourites (withoutDuplicates (list)))
        message = FavouriteTexts::saveFailed;

    return changed;
}

int pruneFavourites (bool allowed)
{
    if (! allowed)
        return 0;

    const auto list = loadFavourites();

    BankKeyFiles files;
    juce::StringArray kept;
    for (const auto& key : list)
        if (files.existingFile (key) != juce::File())
            kept.add (key);

    const auto gone = list.size() - kept.size();
    if (gone == 0)
        return 0;

    // Many stars gone at once more likely means a bank that is not there (an unmounted
    // drive) than presets deleted one by one: keep them.
    if (gone > 1 && gone * 2 >= list.size())
        return 0;

    return saveFavourites (kept) ? gone : 0;
}

juce::StringArray existingFavouriteFiles()
{
    BankKeyFiles files;
    juce::StringArray paths;
    for (const auto& key : loadFavourites())
    {
        const auto file = files.existingFile (key);
        if (file != juce::File())
            paths.add (file.getFullPathName());
    }

    std::stable_sort (paths.begin(), paths.end(),
                      [] (const juce::String& a, const juce::String& b) { return comparePathParts (a, b) < 0; });
    return paths;
}

bool keyIsAtOrUnder (const juce::String& key, const juce::String& prefix)
{
    if (prefix.isEmpty())
        return false;

    return key.equalsIgnoreCase (prefix) || key.startsWithIgnoreCase (prefix + "/");
}
