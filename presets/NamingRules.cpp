/*
 * Judges names, tags, descriptions and planned saves, and writes nothing itself. The validators
 * stop at the first broken rule, so the order of their tests picks the text the user reads. Tag
 * lists go through splitTags both when checked and when joined for storage, so the two agree on
 * where one tag ends. checkSaveConflicts applies the name rule, then takes a SAVE or a SAVE AS
 * branch, and ends with either a target or a message. It reports the disk as it was during the
 * call, so a save should follow at once.
 */
#include "presets/NamingRules.h"

#include "presets/VelkStrings.h"
#include "presets/BankPaths.h"
#include "presets/SafeFile.h"

namespace
{
    // A save never writes through a linked folder (or over a link), which may lead out of the bank.
    const char* const linkedPlaceMessage = "That place is reached through a link (a linked folder or file). "
                                           "Save into one of the bank's own folders.";

    // Adds "s" for every count but 1: "1 character", "3 characters", "0 characters".
    juce::String plural (int n, const juce::String& word)
    {
        return juce::String (n) + " " + word + (n == 1 ? "" : "s");
    }

    bool hasControlCharacter (const juce::String& text)
    {
        // Walks whole code points, not bytes. Tab (0x09) and newline (0x0A) are caught; a space
        // (0x20) is the first value that passes.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20)
                return true;

        return false;
    }

    bool isReservedDeviceName (const juce::String& name)
    {
        static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL",
                                                  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                  "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
        const auto upper = name.toUpperCase();
        // The part before the first dot counts too: "com1.bass" gives the stem "COM1" and is
        // refused. The trim catches a blank before the dot, as in "nul .x".
        const auto stem = upper.upToFirstOccurrenceOf (".", false, false).trim();
        return reserved.contains (upper) || reserved.contains (stem);
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }
}

juce::String validatePresetName (const juce::String& name)
{
    // The rules see a trimmed copy, so blanks around a name do not break one, and the caller's
    // string keeps them.
    const auto text = name.trim();

    if (text.isEmpty())
        return "the name is empty.";

    if (text.containsAnyOf ("/\\:*?\"<>|"))
        return "names cannot contain  / \\ : * ? \" < > |";

    // Measured in UTF-8 bytes, not characters: 77 characters of three bytes make 231 and pass, 78
    // make 234 and are refused.
    if (text.getNumBytesAsUTF8() > (size_t) maxPresetNameBytes)
        return "that name is too long (the limit is " + juce::String (maxPresetNameBytes)
             + " bytes - accented or emoji characters cost 2-4 bytes each).";

    if (hasControlCharacter (text))
        return "names cannot contain control characters.";

    if (text.startsWithChar ('.'))
        return "a leading dot makes a hidden file the browser cannot show.";

    if (text.endsWithChar ('.'))
        return "names cannot end with a dot.";

    if (isReservedDeviceName (text))
        return "that name is reserved on Windows.";

    return {};
}

juce::String validateTag (const juce::String& tag)
{
    // Trimmed as splitTags trims, so a tag typed alone and the same tag inside a list get the same
    // verdict.
    const auto text = tag.trim();

    if (text.isEmpty())
        return "a tag cannot be empty.";

    // A comma inside a tag would turn it into two tags the next time splitTags reads the stored
    // list.
    if (text.containsChar (','))
        return "a tag cannot contain a comma - the comma is what separates one tag from the next.";

    if (hasControlCharacter (text))
        return "a tag cannot contain control characters.";

    if (text.startsWithChar ('#'))
        return "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", "
               "so a tag that started with one could never be searched for.";

    // Counts characters, unlike the byte limit on preset names. A tag of 27 characters is reported
    // as "3 characters too long".
    if (text.length() > maxTagLength)
        return "that tag is " + plural (text.length() - maxTagLength, "character")
             + " too long (the limit is " + juce::String (maxTagLength) + ").";

    return {};
}

juce::String validateTagList (const juce::String& commaSeparatedTags)
{
    // The parts arrive trimmed and without empty ones, so "warm,,bass" counts as two tags and a
    // trailing comma costs nothing.
    const auto tags = splitTags (commaSeparatedTags);

    if (tags.size() > maxTagCount)
        return "that is " + juce::String (tags.size()) + " tags; the limit is " + juce::String (maxTagCount) + ".";

    for (int i = 0; i < tags.size(); ++i)
    {
        const auto rule = validateTag (tags[i]);

        if (rule.isNotEmpty())
            return rule;

        // Compares with the earlier tags, so each pair is met once. For "warm, Bass, WARM" the
        // match comes at i = 2, j = 0 and the text names "WARM" first, then "warm". The count
        // limit above keeps this to at most 66 comparisons.
        for (int j = 0; j < i; ++j)
            if (tags[i].equalsIgnoreCase (tags[j]))
                return quoted (tags[i]) + " and " + quoted (tags[j])
                     + " are the same tag (case does not make two). Remove one.";
    }

    return {};
}

juce::String validateDescription (const juce::String& description)
{
    // Blanks at either end are not counted; 203 remaining characters give "3 characters over".
    const auto count = description.trim().length();

    if (count > maxDescriptionLength)
        return "description is " + plural (count - maxDescriptionLength, "character")
             + " over; the strip shows " + juce::String (maxDescriptionLength) + ".";

    return {};
}

juce::StringArray splitTags (const juce::String& text)
{
    juce::StringArray tags;

    // The empty last argument means no quote characters, so quotation marks do not protect a comma
    // from splitting.
    for (const auto& part : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto tag = part.trim();

        if (tag.isNotEmpty())
            tags.add (tag);
    }

    return tags;
}

juce::String joinTagList (const juce::StringArray& tags)
{
    // The round trip cleans the list: " warm ", "" and "bass" become " warm ,,bass" and then
    // "warm, bass". An entry that holds a comma comes out as separate tags.
    return splitTags (tags.joinIntoString (",")).joinIntoString (", ");
}

juce::String capitaliseFirst (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String loadedFileGoneMessage (const juce::File& loadedFile)
{
    // Asked from the outside in: with the folder gone, the later tests would also find no file and
    // give a less exact reason.
    if (! loadedFile.getParentDirectory().isDirectory())
        return "The folder that held the loaded preset was renamed, moved or deleted outside VELK. "
               "VELK does not guess which folder it became. Open the preset again, or use SAVE AS.";

    if (loadedFile.isDirectory())
        return "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.";

    return "The loaded preset's file is gone (moved or deleted outside VELK). Use SAVE AS.";
}

// A refusal returns before target is set, so an empty message means the save may go ahead.
SaveCheck checkSaveConflicts (const juce::File& loadedFile, juce::int64 loadedTime,
                              const juce::File& folder, bool saveAs, const juce::String& name)
{
    SaveCheck check;
    const auto fileName = name + VelkStrings::presetExtension;

    // Comes before any path is built, so a name holding "/" never reaches fileInFolder.
    const auto rule = validatePresetName (name);

    if (rule.isNotEmpty())
    {
        check.message = capitaliseFirst (rule);
        return check;
    }

    if (! saveAs)
    {
        // Needed ahead of the existence test: an empty path is no file either, and would be
        // reported as a preset that was moved or deleted.
        if (loadedFile.getFullPathName().isEmpty())
        {
            check.message = "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).";
            return check;
        }

        if (! loadedFile.existsAsFile())
        {
            check.message = loadedFileGoneMessage (loadedFile);
            return check;
        }

        if (changedOnDisk (loadedFile, loadedTime))
        {
            check.message = "Changed on disk since you loaded it (another instance, or the Finder). "
                            "Reload it, or use SAVE AS.";
            return check;
        }

        // A SAVE stays in the loaded preset's own folder; the folder argument counts for SAVE AS
        // alone.
        const auto target = fileInFolder (loadedFile.getParentDirectory(), fileName);

        if (runsThroughLink (target))
        {
            check.message = linkedPlaceMessage;
            return check;
        }

        // Compares the path texts exactly, because File's own == ignores letter case on macOS and
        // Windows and would take "pad" for "Pad".
        if (target.getFullPathName() == loadedFile.getFullPathName())
        {
            check.target = target;
            return check;
        }

        // Letter case makes another path here, so a case-only change is a rename like any other.
        if (target.existsAsFile())
        {
            check.message = "Renaming to " + quoted (name) + " would overwrite an existing preset. "
                            "Rename or delete it first.";
            return check;
        }

        check.target = target;

        // The Default preset is not renamed away: saving it as "Pad" yields a target for "Pad" and
        // leaves renameFrom empty, so the startup preset stays where it is.
        if (loadedFile != defaultPresetFile())
            check.renameFrom = loadedFile;

        return check;
    }

    const auto target = fileInFolder (folder, fileName);

    if (runsThroughLink (target))
    {
        check.message = linkedPlaceMessage;
        return check;
    }

    // Must precede the existence test, since the loaded file normally exists and would be called
    // taken instead of pointing the user to SAVE.
    if (loadedFile.getFullPathName().isNotEmpty() && target == loadedFile)
    {
        check.message = "That IS the loaded preset. Use SAVE.";
        return check;
    }

    if (target.existsAsFile())
    {
        check.message = quoted (name) + " is taken here. Pick another name, or rename the other one first.";
        return check;
    }

    check.target = target;
    return check;
}
