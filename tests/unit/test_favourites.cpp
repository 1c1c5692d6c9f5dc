/*
 * Checks how favourites and the tooltip switch are kept in one settings file and how the list of
 * stars follows changes in the preset bank. Favourites are stored as a single text of keys, which
 * are paths relative to the bank, with one key per line. Tests set up real files below a test home
 * folder, call the functions, then load the list again, so that the saved state is compared and
 * not a copy in memory. Several tests count on starting without a settings file or old presets,
 * and some write raw text to the file to bring about states that the normal functions would not
 * produce.
 */
#include <gtest/gtest.h>

#include <functional>

#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"
#include "support/TestSupport.h"

namespace
{
    // The path is spelled out here and not asked from globalSettingsOptions, so that a change of
    // the location makes the tests fail.
    juce::File settingsFile()
    {
        return testHomeFolder().getChildFile (".config/Zentavo/VELK/Settings/VELK_Globals.settings");
    }

    // Goes around saveFavourites and writeTooltipSetting to store text they would not write. A
    // failed assertion leaves this helper but not the test that called it.
    void storeRaw (const juce::String& key, const juce::String& value)
    {
        auto settings = openGlobalSettings();
        settings->setValue (key, value);
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    // Builds a path without creating anything, so it also serves for presets and folders that are
    // meant to be missing.
    juce::File bankFile (const juce::String& key)
    {
        return presetsRoot().getChildFile (key);
    }

    // The content is a dummy, so it suits functions that look at paths and not at what a preset
    // holds. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    juce::File makePreset (const juce::String& key)
    {
        const auto file = bankFile (key);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    // Makes the settings file impossible to write: a folder stands where it belongs.
    void blockSettingsFile()
    {
        // The file has to go first, since a folder cannot be created under a name that is taken.
        settingsFile().deleteFile();
        ASSERT_TRUE (settingsFile().createDirectory());
    }
}

TEST (GlobalSettings, LivesInTheUsersConfigFolderAsXml)
{
    EXPECT_EQ (globalSettingsOptions().getDefaultFile(), settingsFile());
    EXPECT_EQ (globalSettingsOptions().storageFormat, juce::PropertiesFile::storeAsXML);

    ASSERT_TRUE (saveFavourites ({ "A/x.VELKPreset" }));
    // Parses the file from disk, so the format is proved by what was written and not by the option
    // alone.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
}

TEST (GlobalSettings, TooltipSwitchReadsOnlyOneAsOn)
{
    EXPECT_FALSE (readTooltipSetting());   // no file yet

    struct Case { const char* stored; bool on; };
    // The text must be exactly 1. The case with 7 would come out as on if the value were merely
    // tested for being nonzero.
    const Case cases[] = { { "1", true }, { "0", false }, { "7", false }, { "", false }, { "yes", false } };
    for (const auto& c : cases)
    {
        storeRaw ("tooltip_on", c.stored);
        EXPECT_EQ (readTooltipSetting(), c.on) << "stored \"" << c.stored << "\"";
    }

    ASSERT_TRUE (writeTooltipSetting (true));
    EXPECT_TRUE (readTooltipSetting());
    // Confirms that the switch is stored under the same key that storeRaw used above.
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("tooltip_on"));
    ASSERT_TRUE (writeTooltipSetting (false));
    EXPECT_FALSE (readTooltipSetting());
}

TEST (GlobalSettings, UnreadableFileReadsAsEmpty)
{
    settingsFile().getParentDirectory().createDirectory();
    // The text breaks off inside an attribute. Both readers must fall back to their empty result:
    // switch off, no stars.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"tooltip_on\" val"));
    EXPECT_FALSE (readTooltipSetting());
    EXPECT_TRUE (loadFavourites().isEmpty());
}

// A settings file that cannot be read is kept aside before anything writes a fresh one, every
// such file under its own name.
TEST (GlobalSettings, EveryUnreadableFileIsKeptAside)
{
    const juce::String deep = juce::String ("<PROPERTIES>") + juce::String::repeatedString ("<a>", 70);
    const juce::String cutShort = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"favourites\" val=\"Bass/Deep.VELKPreset\"/>"
                                  "<VALUE name=\"tooltip_on\" val=\"1\"/>";
    const juce::String notXml = "favourites=Pads/Warm.VELKPreset";
    // Starring returns true only if the key was not in the list, so each use also shows that the
    // broken file was read as empty. The preset does not exist on disk, which toggleFavourite
    // accepts.
    const auto star = [] { juce::String message; return toggleFavourite (bankFile ("Lead.VELKPreset"), message); };

    // The order of the cases counts: each leaves one more file behind, so the expected names run
    // from no number to -4. The last case shows that a mere read is enough to set the file aside.
    const struct { const char* what; juce::String text; std::function<bool()> write; const char* aside; } cases[] = {
        { "too deep, then a star", deep, star, "VELK_Globals.unreadable" },
        { "cut short, then a star", cutShort, star, "VELK_Globals-2.unreadable" },
        { "not XML, then the tooltip switch", notXml, [] { return writeTooltipSetting (true); }, "VELK_Globals-3.unreadable" },
        { "cut short, then only a read", cutShort, [] { return loadFavourites().isEmpty(); }, "VELK_Globals-4.unreadable" },
    };

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    for (const auto& c : cases)
    {
        ASSERT_TRUE (settingsFile().replaceWithText (c.text)) << c.what;
        EXPECT_TRUE (c.write()) << c.what;
        const auto aside = settingsFile().getSiblingFile (c.aside);
        // The kept copy must hold the full original text, so that the stars in it could still be
        // recovered by hand.
        EXPECT_EQ (aside.loadFileAsString(), c.text) << c.what << ": expected a copy in " << c.aside;
    }

    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.unreadable"), 4);
    EXPECT_EQ (loadFavourites(), juce::StringArray()) << "the last file read as empty and nothing was saved";
}

TEST (Favourites, LoadSplitsAnyLineEndAndDropsBlanksAndCaseDuplicates)
{
    // Mixes the three line ends with empty lines and lines of blanks. Of two keys that differ in
    // letter case the first spelling stays, so A/x is kept and a/X dropped.
    storeRaw ("favourites", "A/x.VELKPreset\r\nB/y.VELKPreset\rC/z.VELKPreset\n\n   \n\t\r\n"
                            "a/X.VELKPreset\nB/Y.VELKPRESET\nD/w.VELKPreset");

    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "A/x.VELKPreset", "B/y.VELKPreset",
                                                      "C/z.VELKPreset", "D/w.VELKPreset" }));
}

TEST (Favourites, SaveJoinsWithLineFeedsAndKeepsTheListAsGiven)
{
    ASSERT_TRUE (saveFavourites ({ "B/y.VELKPreset", "A/x.VELKPreset" }));
    // The order is the caller's, not sorted, and there is no line feed after the last key.
    EXPECT_EQ (openGlobalSettings()->getValue ("favourites"), "B/y.VELKPreset\nA/x.VELKPreset");
    EXPECT_TRUE (saveFavourites ({ "B/y.VELKPreset", "A/x.VELKPreset" }));   // nothing to save
}

TEST (Favourites, ToggleStarsAndUnstarsAndRefusesFilesOutsideTheBank)
{
    const auto preset = makePreset ("Pads/Soft.VELKPreset");
    // Starts with old text to show that a successful call clears the message.
    juce::String message = "stale";

    EXPECT_TRUE (toggleFavourite (preset, message));
    EXPECT_TRUE (message.isEmpty());
    EXPECT_TRUE (isFavourite (preset));
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Pads/Soft.VELKPreset" }));

    // The return value is the new state, so false here means unstarred and not failed. For the
    // file outside the bank below, false comes with a message, which tells the two apart.
    EXPECT_FALSE (toggleFavourite (preset, message));
    EXPECT_FALSE (isFavourite (preset));
    EXPECT_TRUE (loadFavourites().isEmpty());

    const auto outside = testHomeFolder().getChildFile ("Elsewhere.VELKPreset");
    EXPECT_FALSE (toggleFavourite (outside, message));
    EXPECT_EQ (message, FavouriteTexts::cannotStar);
    EXPECT_TRUE (loadFavourites().isEmpty());
}

TEST (Favourites, FailedSaveReportsAndKeepsTheState)
{
    const auto preset = makePreset ("Pads/Soft.VELKPreset");
    blockSettingsFile();

    juce::String message;
    // The star could not be saved, so the returned state is still the old one, unstarred.
    EXPECT_FALSE (toggleFavourite (preset, message));
    EXPECT_EQ (message, FavouriteTexts::saveFailed);
    EXPECT_FALSE (saveFavourites ({ "Pads/Soft.VELKPreset" }));
    EXPECT_FALSE (writeTooltipSetting (true));
}

TEST (Favourites, PrefixRuleMatchesTheKeyAndWhatLiesBelowIt)
{
    struct Case { const char* key; const char* prefix; bool under; };
    // A prefix matches as a whole path part and without regard to letter case: A covers A/x and
    // a/B/y, but not AB/z, where the next character is not a slash. An empty prefix matches
    // nothing, not even an empty key.
    const Case cases[] = {
        { "A", "A", true },
        { "A/x.VELKPreset", "A", true },
        { "a/B/y.VELKPreset", "A", true },
        { "AB/z.VELKPreset", "A", false },
        { "AB", "A", false },
        { "A", "A/x", false },
        { "A/x", "", false },
        { "", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyIsAtOrUnder (c.key, c.prefix), c.under) << c.key << " under " << c.prefix;
}

TEST (Favourites, RemovingAFolderDropsTheStarsInsideIt)
{
    ASSERT_TRUE (saveFavourites ({ "A/x.VELKPreset", "AB/z.VELKPreset", "A/B/y.VELKPreset", "C/q.VELKPreset" }));

    juce::String message;
    // The folder was never created, so the work is done on the keys alone. Two keys lie below A,
    // and AB/z must survive although its text begins with the same letter.
    EXPECT_EQ (removeFavourite (bankFile ("A"), message), 2);
    EXPECT_TRUE (message.isEmpty());
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "AB/z.VELKPreset", "C/q.VELKPreset" }));

    EXPECT_EQ (removeFavourite (bankFile ("C/q.VELKPreset"), message), 1);
    EXPECT_EQ (removeFavourite (bankFile ("Nothing"), message), 0);
    // This AB is in the home folder, outside the bank. Its name matches the starred folder, but
    // the place decides, so nothing is removed.
    EXPECT_EQ (removeFavourite (testHomeFolder().getChildFile ("AB"), message), 0);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "AB/z.VELKPreset" }));
}

TEST (Favourites, RenamingMovesTheStarsAlong)
{
    ASSERT_TRUE (saveFavourites ({ "A/x.VELKPreset", "AB/z.VELKPreset", "A/B/y.VELKPreset", "C/x.VELKPreset" }));
    juce::String message;

    // A folder rename rewrites every key inside it, in place, and drops the duplicates it makes.
    EXPECT_EQ (renameFavourites (bankFile ("A"), bankFile ("C"), message), 2);
    EXPECT_TRUE (message.isEmpty());
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "C/x.VELKPreset", "AB/z.VELKPreset", "C/B/y.VELKPreset" }));

    // A preset rename.
    EXPECT_EQ (renameFavourites (bankFile ("AB/z.VELKPreset"), bankFile ("AB/w.VELKPreset"), message), 1);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "C/x.VELKPreset", "AB/w.VELKPreset", "C/B/y.VELKPreset" }));

    // Out of the bank: the stars cannot follow, nothing changes.
    EXPECT_EQ (renameFavourites (bankFile ("AB/w.VELKPreset"), testHomeFolder().getChildFile ("w.VELKPreset"), message), -1);
    EXPECT_EQ (renameFavourites (bankFile ("C"), testHomeFolder().getChildFile ("C"), message), -2);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "C/x.VELKPreset", "AB/w.VELKPreset", "C/B/y.VELKPreset" }));

    // Same key, no star under the old place, and an old place outside the bank: 0.
    EXPECT_EQ (renameFavourites (bankFile ("C"), bankFile ("C"), message), 0);
    EXPECT_EQ (renameFavourites (bankFile ("Q"), bankFile ("R"), message), 0);
    EXPECT_EQ (renameFavourites (testHomeFolder().getChildFile ("C"), bankFile ("R"), message), 0);

    // A rename in letter case only is a rename.
    EXPECT_EQ (renameFavourites (bankFile ("C"), bankFile ("c"), message), 2);
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "c/x.VELKPreset", "AB/w.VELKPreset", "c/B/y.VELKPreset" }));
}

TEST (Favourites, PruneDropsGoneStarsUnlessTooManyAreGone)
{
    struct Case { int total; int gone; int dropped; };
    // Gone stars are dropped while they are fewer than half of the list, so 4 of 10 go and 5 of 10
    // stay. A single gone star is dropped even at half or more, as in 1 of 2 and 1 of 1, but 2 of
    // 2 stay.
    const Case cases[] = { { 10, 6, 0 }, { 10, 5, 0 }, { 10, 4, 4 }, { 10, 1, 1 }, { 2, 1, 1 }, { 2, 2, 0 }, { 1, 1, 1 } };

    for (const auto& c : cases)
    {
        // Clears the bank, or presets made for an earlier case would make stars count as present.
        presetsRoot().deleteRecursively();
        presetsRoot().createDirectory();

        juce::StringArray keys;
        for (int i = 0; i < c.total; ++i)
        {
            const auto key = "P/" + juce::String (i) + ".VELKPreset";
            keys.add (key);
            // The first keys, as many as the case calls gone, get no file.
            if (i >= c.gone)
                makePreset (key);
        }
        ASSERT_TRUE (saveFavourites (keys));

        // With false the call must change nothing, which also leaves the full list in place for
        // the call with true.
        EXPECT_EQ (pruneFavourites (false), 0);
        EXPECT_EQ (loadFavourites().size(), c.total);

        EXPECT_EQ (pruneFavourites (true), c.dropped) << c.gone << " of " << c.total << " gone";
        EXPECT_EQ (loadFavourites().size(), c.total - c.dropped) << c.gone << " of " << c.total << " gone";
    }
}

TEST (Favourites, PruneCountsFoldersAndKeysOutsideTheBankAsGone)
{
    presetsRoot().getChildFile ("Folder.VELKPreset").createDirectory();
    // This file does exist, one level above the bank, so its key can count as gone only because of
    // where it lies.
    testHomeFolder().getChildFile ("Documents/Zentavo/VELK/Outside.VELKPreset").replaceWithText ("x");
    juce::StringArray keys { "Folder.VELKPreset", "../Outside.VELKPreset", "/etc/hostname" };
    // Seven real presets bring the list to ten. Three gone out of ten is below half, so pruning is
    // not held back by the limit on missing stars.
    for (int i = 0; i < 7; ++i)
    {
        const auto key = "P/" + juce::String (i) + ".VELKPreset";
        makePreset (key);
        keys.add (key);
    }
    ASSERT_TRUE (saveFavourites (keys));

    EXPECT_EQ (pruneFavourites (true), 3);
    EXPECT_EQ (loadFavourites().size(), 7);
}

TEST (Favourites, ExistingFilesAreSortedAndNeverOutsideTheBank)
{
    // The folder numbers show the sort order: Bank2 must come before Bank10, while a plain text
    // sort would put Bank10 first.
    makePreset ("Bank10/a.VELKPreset");
    makePreset ("Bank2/b.VELKPreset");
    makePreset ("Bank2/Sub/c.VELKPreset");
    makePreset ("top.VELKPreset");
    presetsRoot().getChildFile ("Folder.VELKPreset").createDirectory();
    testHomeFolder().getChildFile ("Documents/Zentavo/VELK/Outside.VELKPreset").replaceWithText ("x");
    // Creates a link inside the bank that points to the folder above it. Linked/Outside.VELKPreset
    // then looks like a path in the bank but leads out of it, so comparing path texts would not be
    // enough to leave it out.
    presetsRoot().getParentDirectory().createSymbolicLink (bankFile ("Linked"), true);

    ASSERT_TRUE (saveFavourites ({ "top.VELKPreset", "Bank10/a.VELKPreset", "Missing.VELKPreset",
                                   "Folder.VELKPreset", "../Outside.VELKPreset", "Bank2/Sub/c.VELKPreset",
                                   "/etc/hostname", "Bank2/b.VELKPreset", "Linked/Outside.VELKPreset" }));

    juce::StringArray relative;
    // The function returns full paths, which are made relative here so that the expected list does
    // not depend on where the test home lies.
    for (const auto& path : existingFavouriteFiles())
        relative.add (juce::File (path).getRelativePathFrom (presetsRoot()));

    EXPECT_EQ (relative, juce::StringArray ({ "Bank2/b.VELKPreset", "Bank2/Sub/c.VELKPreset",
                                              "Bank10/a.VELKPreset", "top.VELKPreset" }));
}
