/*
 * Pins down which preset names, tags and descriptions are accepted, how a file maps to a key and
 * back, and when a save is refused. The checks share one convention: they return the text to show
 * the user, and an empty string means the input is allowed, so wording is tested to the letter.
 * Rules on plain text run from tables without touching the disk. Tests about files use a fixture
 * that empties the preset folder before each one, then plant small files, folders and links and
 * ask the functions about them.
 */
#include <gtest/gtest.h>

#include "presets/BankPaths.h"
#include "presets/NamingRules.h"
#include "presets/SafeFile.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace
{
    class BankTest : public ::testing::Test
    {
    protected:
        // Wipes whatever presetsRoot() returns, so the home folder must already point at the test
        // one before a test in this fixture runs. Clearing here rather than afterwards also copes
        // with files left by a test that stopped early.
        void SetUp() override
        {
            root = presetsRoot();
            root.deleteRecursively();
            root.createDirectory();
        }

        // The parent folder is made first because writing a file does not create it. The write
        // uses EXPECT_TRUE since a fatal ASSERT can only be used in a function returning void. The
        // content is a mere placeholder: the callers look at names, times and existence.
        juce::File preset (const juce::String& relative, const juce::String& content = "x")
        {
            auto file = root.getChildFile (relative);
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (file.replaceWithText (content));
            return file;
        }

        juce::File root;
    };

    // Expected texts used by several rows are kept here once. They are compared exactly, including
    // the double space before the slash.
    const juce::String nineChars = "names cannot contain  / \\ : * ? \" < > |";
    const juce::String tooLong = "that name is too long (the limit is 231 bytes - accented or emoji characters cost 2-4 bytes each).";
}

TEST_F (BankTest, RootLiesUnderTheUsersDocumentsAndIsCreated)
{
    EXPECT_EQ (root, testHomeFolder().getChildFile ("Documents/Zentavo/VELK/Presets"));
    EXPECT_EQ (defaultPresetFile(), root.getChildFile ("Default.VELKPreset"));
    // Compares addresses, not values: both calls must hand back the same object rather than two
    // equal copies.
    EXPECT_EQ (&initPresetsRoot(), &initPresetsRoot());
    EXPECT_TRUE (root.isDirectory());
}

TEST (NamingRules, EveryRuleText)
{
    // One character that takes two bytes in UTF-8, used to tell byte limits from character limits.
    const juce::String twoByte (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // Each row is a label, the input and the expected message. The length limit counts bytes: 116
    // two-byte characters are 232 bytes and fail, although 231 ASCII characters pass. Reserved
    // names are matched without regard to case on the part before the dot, ignoring a space there,
    // so "LPT9 .x" is refused, while "CONSOLE" and "COM10" only begin like reserved names and
    // pass.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> names {
        { "plain", "Deep Bass", "" },
        { "trimmed", "   Deep Bass  ", "" },
        { "empty", "   ", "the name is empty." },
        { "slash", "a/b", nineChars },
        { "backslash", "a\\b", nineChars },
        { "colon", "a:b", nineChars }, { "star", "a*", nineChars }, { "question", "a?", nineChars },
        { "quote", "a\"b", nineChars }, { "less", "a<b", nineChars }, { "greater", "a>b", nineChars },
        { "bar", "a|b", nineChars },
        { "231 ASCII bytes", juce::String::repeatedString ("a", 231), "" },
        { "232 ASCII bytes", juce::String::repeatedString ("a", 232), tooLong },
        { "116 two-byte characters", juce::String::repeatedString (twoByte, 116), tooLong },
        { "tab", "a\tb", "names cannot contain control characters." },
        { "leading dot", ".hidden", "a leading dot makes a hidden file the browser cannot show." },
        { "trailing dot", "name.", "names cannot end with a dot." },
        { "con", "con", "that name is reserved on Windows." },
        { "Con.txt", "Con.txt", "that name is reserved on Windows." },
        { "nul", "nul", "that name is reserved on Windows." },
        { "LPT9 .x", "LPT9 .x", "that name is reserved on Windows." },
        { "COM1", "COM1", "that name is reserved on Windows." },
        { "CONSOLE", "CONSOLE", "" },
        { "COM10", "COM10", "" },
    };
    for (const auto& [what, name, text] : names)
        EXPECT_EQ (validatePresetName (name), text) << what;

    // Tags are limited by characters, not bytes, unlike names: 24 two-byte characters take 48
    // bytes and still pass.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> tags {
        { "plain", " warm ", "" },
        { "empty", " ", "a tag cannot be empty." },
        { "comma", "a,b", "a tag cannot contain a comma - the comma is what separates one tag from the next." },
        { "control", "a\x01", "a tag cannot contain control characters." },
        { "hash", "#warm", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", "
                           "so a tag that started with one could never be searched for." },
        { "24 characters", juce::String::repeatedString ("t", 24), "" },
        { "25 characters", juce::String::repeatedString ("t", 25), "that tag is 1 character too long (the limit is 24)." },
        { "26 characters", juce::String::repeatedString ("t", 26), "that tag is 2 characters too long (the limit is 24)." },
        { "24 two-byte characters", juce::String::repeatedString (twoByte, 24), "" },
    };
    for (const auto& [what, tag, text] : tags)
        EXPECT_EQ (validateTag (tag), text) << what;

    // Builds n distinct tags, so list (12) gives t0 to t11 and cannot trip the duplicate rule.
    const auto list = [] (int n) { juce::StringArray t; for (int i = 0; i < n; ++i) t.add ("t" + juce::String (i)); return t.joinIntoString (","); };
    // The count is checked before the tags themselves: twelve good tags plus "#bad" report 13
    // tags, not the leading #. Gaps between commas are not errors, and one bad tag makes its own
    // message the answer for the whole list.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> lists {
        { "empty list", "", "" },
        { "gaps", "a,, b , ,c", "" },
        { "12 tags", list (12), "" },
        { "13 tags before any tag is tested", list (12) + ",#bad", "that is 13 tags; the limit is 12." },
        { "duplicate names the later first", "Warm, warm", "\"warm\" and \"Warm\" are the same tag (case does not make two). Remove one." },
        { "a bad tag", "ok, #no", validateTag ("#no") },
    };
    // Here text is the input and rule the expected message, whereas in the loops above text is the
    // expected message.
    for (const auto& [what, text, rule] : lists)
        EXPECT_EQ (validateTagList (text), rule) << what;

    EXPECT_EQ (validateDescription (juce::String::repeatedString ("d", 200)), "");
    // The limit applies after trimming: these 204 characters hold 200 that count.
    EXPECT_EQ (validateDescription ("  " + juce::String::repeatedString ("d", 200) + "  "), "");
    EXPECT_EQ (validateDescription (juce::String::repeatedString ("d", 201)), "description is 1 character over; the strip shows 200.");
    EXPECT_EQ (validateDescription (juce::String::repeatedString ("d", 203)), "description is 3 characters over; the strip shows 200.");

    EXPECT_EQ (splitTags ("a,, b , ,c"), juce::StringArray ({ "a", "b", "c" }));
    // An entry that itself holds a comma is split into separate tags, and a blank entry
    // disappears.
    EXPECT_EQ (joinTagList ({ " a ,b", "", " c" }), "a, b, c");
    EXPECT_EQ (capitaliseFirst ("the name is empty."), "The name is empty.");
    EXPECT_EQ (capitaliseFirst (""), "");
}

TEST_F (BankTest, KeysNameFilesInsideTheBankOnly)
{
    const auto inFolder = root.getChildFile ("A/B.VELKPreset");
    EXPECT_EQ (favouriteKey (inFolder), "A/B.VELKPreset");
    EXPECT_EQ (favouriteKey (root.getChildFile ("Top.VELKPreset")), "Top.VELKPreset");
    // The root itself has no key, as a key has to name something below it.
    EXPECT_EQ (favouriteKey (root), "");
    EXPECT_EQ (favouriteKey (juce::File()), "");
    EXPECT_EQ (favouriteKey (testHomeFolder().getChildFile ("Elsewhere.VELKPreset")), "");
    // "PresetsX" begins with the root's own path text, so a bare prefix comparison would wrongly
    // take this file as being in the bank.
    EXPECT_EQ (favouriteKey (root.getSiblingFile ("PresetsX").getChildFile ("A.VELKPreset")), "");
    EXPECT_EQ (favouriteKey (root.getChildFile ("A\\B.VELKPreset")), "");
    EXPECT_EQ (favouriteKey (root.getChildFile ("A\nB.VELKPreset")), "");

    EXPECT_EQ (keyToFile ("A/B.VELKPreset"), inFolder);
    EXPECT_EQ (keyToFile (favouriteKey (inFolder)), inFolder);

    // A preset whose name starts with "~" keeps its key in the bank, not under a home folder.
    const auto tilde = fileInFolder (root, "~mine.VELKPreset");
    EXPECT_EQ (favouriteKey (tilde), "~mine.VELKPreset");
    EXPECT_EQ (keyToFile (favouriteKey (tilde)), tilde);
    EXPECT_EQ (keyToFile ("~/x.VELKPreset"), fileInFolder (fileInFolder (root, "~"), "x.VELKPreset"));

    // A refused key gives an empty File. Dots are not resolved first: "A/../B.VELKPreset" would
    // end up inside the bank and is refused all the same, as is "..x.VELKPreset", which climbs
    // nowhere.
    for (const auto* key : { "", "..", "../x.VELKPreset", "..x.VELKPreset", "A/../../x.VELKPreset",
                             "A/../B.VELKPreset", "/etc/passwd", "/tmp/x.VELKPreset" })
        EXPECT_EQ (keyToFile (key), juce::File()) << key;
}

TEST_F (BankTest, SaveTargetAndGoneMessages)
{
    EXPECT_EQ (checkSaveTarget (juce::File()), "");
    // A target that does not exist yet is fine, since a new preset has to be written somewhere.
    EXPECT_EQ (checkSaveTarget (root.getChildFile ("New.VELKPreset")), "");

    const auto writable = preset ("Open.VELKPreset");
    EXPECT_EQ (checkSaveTarget (writable), "");

    const auto locked = preset ("Locked.VELKPreset");
    // Mode 0444 takes write permission from everyone. Deleting a file depends on its folder's
    // permissions, so the next SetUp can still remove it.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_EQ (checkSaveTarget (locked), "\"Locked\" is locked (read-only). Unlock it, then save again.");

    const auto folder = root.getChildFile ("Folder.VELKPreset");
    folder.createDirectory();
    EXPECT_EQ (checkSaveTarget (folder),
               "\"Folder.VELKPreset\" is a folder on disk, not a preset. Move it or remove it, then try again.");

    // The three messages tell apart a missing parent folder, a folder sitting where the file was,
    // and a missing file in a folder that still exists.
    EXPECT_EQ (loadedFileGoneMessage (root.getChildFile ("Gone/X.VELKPreset")),
               "The folder that held the loaded preset was renamed, moved or deleted outside VELK. "
               "VELK does not guess which folder it became. Open the preset again, or use SAVE AS.");
    EXPECT_EQ (loadedFileGoneMessage (folder),
               "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
    EXPECT_EQ (loadedFileGoneMessage (root.getChildFile ("X.VELKPreset")),
               "The loaded preset's file is gone (moved or deleted outside VELK). Use SAVE AS.");
}

TEST_F (BankTest, SaveConflicts)
{
    const auto bass = preset ("Bass.VELKPreset");
    const auto lead = preset ("Lead.VELKPreset");
    const auto defaultFile = preset ("Default.VELKPreset");
    const auto bassTime = fileTimeMs (bass);

    // In the expected result, target is where the save writes and renameFrom is the old file it
    // replaces. Refused saves leave both empty; an allowed save without a rename leaves only
    // renameFrom empty.
    struct Case { const char* what; juce::File loaded; juce::int64 time; bool saveAs; juce::String name;
                  juce::File target; juce::File renameFrom; juce::String message; };

    // A time of 0 means none was recorded and skips the changed-on-disk check. Otherwise any
    // mismatch counts: bassTime + 1 makes the disk copy look older than the recorded one, and that
    // is refused too. Saving the Default under a new name leaves renameFrom empty, so the Default
    // stays in place.
    const std::vector<Case> cases {
        { "bad name", bass, bassTime, false, "a/b", {}, {}, capitaliseFirst (nineChars) },
        { "SAVE with nothing loaded", {}, 0, false, "Bass", {}, {},
          "Nothing loaded to overwrite. Use SAVE AS (or load a preset first)." },
        { "SAVE of a vanished file", root.getChildFile ("Gone.VELKPreset"), 1, false, "Gone", {}, {},
          "The loaded preset's file is gone (moved or deleted outside VELK). Use SAVE AS." },
        { "SAVE of a file changed on disk", bass, bassTime + 1, false, "Bass", {}, {},
          "Changed on disk since you loaded it (another instance, or the Finder). Reload it, or use SAVE AS." },
        { "SAVE with no recorded time", bass, 0, false, "Bass", bass, {}, "" },
        { "plain SAVE", bass, bassTime, false, "Bass", bass, {}, "" },
        { "SAVE under a taken name", bass, bassTime, false, "Lead", {}, {},
          "Renaming to \"Lead\" would overwrite an existing preset. Rename or delete it first." },
        { "SAVE under a new name renames", bass, bassTime, false, "Sub", root.getChildFile ("Sub.VELKPreset"), bass, "" },
        { "SAVE in another letter case renames", bass, bassTime, false, "bass", root.getChildFile ("bass.VELKPreset"), bass, "" },
        { "SAVE of the Default under a new name writes a new file", defaultFile, 0, false, "Mine",
          root.getChildFile ("Mine.VELKPreset"), {}, "" },
        { "SAVE AS onto the loaded preset", bass, bassTime, true, "Bass", {}, {}, "That IS the loaded preset. Use SAVE." },
        { "SAVE AS onto another preset", bass, bassTime, true, "Lead", {}, {},
          "\"Lead\" is taken here. Pick another name, or rename the other one first." },
        { "SAVE AS in another folder", bass, bassTime, true, "Bass", root.getChildFile ("Sub/Bass.VELKPreset"), {}, "" },
        { "SAVE AS with nothing loaded", {}, 0, true, "New", root.getChildFile ("New.VELKPreset"), {}, "" },
    };

    for (const auto& c : cases)
    {
        // The folder is picked by the row's label, so changing that label means changing it here
        // as well. "Sub" is not on disk, and the check is still expected to return a target in it.
        const auto folder = juce::String (c.what) == "SAVE AS in another folder" ? root.getChildFile ("Sub") : root;
        const auto check = checkSaveConflicts (c.loaded, c.time, folder, c.saveAs, c.name);
        EXPECT_EQ (check.message, c.message) << c.what;
        EXPECT_EQ (check.target, c.target) << c.what;
        EXPECT_EQ (check.renameFrom, c.renameFrom) << c.what;
    }

    // Has to come after the table, whose case-only rename row needs this name to be free. It
    // relies on a file system where "Bass" and "bass" are two files.
    preset ("bass.VELKPreset");
    const auto sibling = checkSaveConflicts (bass, bassTime, root, false, "bass");
    EXPECT_EQ (sibling.message, "Renaming to \"bass\" would overwrite an existing preset. Rename or delete it first.")
        << "a case-only rename beside an existing sibling is refused";
}

// A linked folder or file inside the bank may lead anywhere: no key resolves through one and no
// save writes through one.
TEST_F (BankTest, KeysAndSavesNeverRunThroughALink)
{
    // Lies beside the bank, not in it, so SetUp does not clear it and the test removes it both
    // before and after.
    const auto outside = testHomeFolder().getChildFile ("Outside");
    outside.deleteRecursively();
    ASSERT_TRUE (outside.getChildFile ("Sub").createDirectory());
    ASSERT_TRUE (outside.getChildFile ("X.VELKPreset").replaceWithText ("x"));
    ASSERT_TRUE (outside.getChildFile ("Sub/Y.VELKPreset").replaceWithText ("y"));
    // Also creates folder A, which must exist before the links inside it can be made.
    const auto real = preset ("A/Real.VELKPreset");
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Linked"), true));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("A/Deeper"), true));
    ASSERT_TRUE (outside.getChildFile ("X.VELKPreset").createSymbolicLink (root.getChildFile ("A/Alias.VELKPreset"), true));
    // "Nowhere" is never created. An existence test follows the link and reports nothing there, so
    // the link itself has to be examined.
    ASSERT_TRUE (root.getChildFile ("Nowhere").createSymbolicLink (root.getChildFile ("Dangling"), true));

    for (const auto* key : { "Linked/X.VELKPreset", "Linked/Sub/Y.VELKPreset", "Linked/New.VELKPreset",
                             "A/Deeper/X.VELKPreset", "A/Alias.VELKPreset", "Dangling/Z.VELKPreset", "Linked" })
        EXPECT_EQ (keyToFile (key), juce::File()) << key;
    EXPECT_EQ (keyToFile ("A/Real.VELKPreset"), real);
    EXPECT_EQ (keyToFile ("A/Missing/New.VELKPreset"), root.getChildFile ("A/Missing/New.VELKPreset"))
        << "a missing folder is no link";
    // A path outside the bank also answers false, so false does not prove that a file belongs to
    // the bank.
    EXPECT_FALSE (runsThroughLink (testHomeFolder().getChildFile ("Elsewhere.VELKPreset")));

    const juce::String linkText = "That place is reached through a link (a linked folder or file). "
                                  "Save into one of the bank's own folders.";
    const auto linkedFile = root.getChildFile ("Linked/X.VELKPreset");
    // The last two rows pass the root, which is no link, so their refusal has to come from the
    // path of the loaded file.
    const struct { const char* what; juce::File loaded; bool saveAs; juce::File folder; const char* name; } cases[] = {
        { "SAVE AS into a linked folder", real, true, root.getChildFile ("Linked"), "New" },
        { "SAVE AS into a folder below a link", real, true, root.getChildFile ("A/Deeper/Sub"), "New" },
        { "SAVE AS over a linked file", real, true, root.getChildFile ("A"), "Alias" },
        { "SAVE of a preset loaded through a link", linkedFile, false, root, "X" },
        { "SAVE under a new name beside it", linkedFile, false, root, "Other" },
    };
    for (const auto& c : cases)
    {
        const auto check = checkSaveConflicts (c.loaded, 0, c.folder, c.saveAs, c.name);
        EXPECT_EQ (check.message, linkText) << c.what;
        EXPECT_EQ (check.target, juce::File()) << c.what;
    }
    // The target is A/Real although the folder passed is the root: a plain SAVE goes back to the
    // loaded file's own place.
    EXPECT_EQ (checkSaveConflicts (real, 0, root, false, "Real").target, real) << "a plain SAVE still goes ahead";
    outside.deleteRecursively();
}

TEST_F (BankTest, CountsFolderFilesWithoutFollowingLinks)
{
    EXPECT_EQ (countFolderFiles (root.getChildFile ("Missing")).presets, 0);

    preset ("F/A.VELKPreset");
    preset ("F/Sub/B.VELKPreset");
    preset ("F/Sub/notes.txt");
    preset ("F/.hidden.VELKPreset");
    preset ("F/C.velkpreset");
    // The link's target is an ordinary folder inside the bank, and it must still not be followed,
    // or D would raise the preset count to three.
    preset ("Elsewhere/D.VELKPreset");
    ASSERT_TRUE (root.getChildFile ("Elsewhere").createSymbolicLink (root.getChildFile ("F/Link"), true));

    // Subfolders are walked, so A and Sub/B make the two presets. The counts add up to four
    // although five files were planted under F, so at least one falls in neither.
    const auto counts = countFolderFiles (root.getChildFile ("F"));
    EXPECT_EQ (counts.presets, 2);
    EXPECT_EQ (counts.others, 2);
}
