/*
 * Moves real files with moveToTrash and checks where they land, which .trashinfo record describes
 * them, and what stays untouched after a refusal. The fixture gives the tests a bank folder to
 * delete from and remembers the home Trash path. Most cases stay within the test home, while the
 * last one mounts a tmpfs inside the bank so that the item lies on another file system. That mount
 * is the one state that outlives a test body, so the fixture detaches it in TearDown.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "presets/Trash.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class TrashTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The bank lies below the test home, so its items and the home Trash share a file
            // system until a test mounts something in between.
            bank = testHomeFolder().getChildFile ("Documents/bank");
            ASSERT_TRUE (bank.createDirectory());
            trash = homeTrashFolder();
        }

        void TearDown() override
        {
            // TearDown also runs after a failed ASSERT or a skip, so the flag guards against
            // unmounting an empty path. MNT_DETACH takes the mount out of the tree at once even if
            // something on it is still open.
            if (mounted)
                ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        juce::File make (const juce::String& relative, const juce::String& text = "preset")
        {
            const auto file = bank.getChildFile (relative);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            return file;
        }

        juce::String infoOf (const juce::File& trashed) const
        {
            // The suffix goes after the complete name, extension included: "Kick 2.VELKPreset" is
            // described by "info/Kick 2.VELKPreset.trashinfo". This looks in the home Trash only,
            // so the volume test reads its records itself.
            return trash.getChildFile ("info").getChildFile (trashed.getFileName() + ".trashinfo").loadFileAsString();
        }

        juce::File bank, trash, mountPoint;
        bool mounted = false;
    };
}

TEST_F (TrashTest, TrashFolderFollowsXdgDataHomeAndFallsBackForARelativeValue)
{
    EXPECT_EQ (trash, testHomeFolder().getChildFile (".local/share/Trash"));

    // The value is copied into a String first, because setenv may invalidate the buffer that
    // getenv returned. The checks below are EXPECTs, so a failure still reaches the line that puts
    // the value back.
    const juce::String saved (std::getenv ("XDG_DATA_HOME"));
    ::setenv ("XDG_DATA_HOME", "relative/share", 1);
    EXPECT_EQ (homeTrashFolder(), testHomeFolder().getChildFile (".local/share/Trash"));
    ::setenv ("XDG_DATA_HOME", (testHomeFolder().getFullPathName() + "/elsewhere").toRawUTF8(), 1);
    EXPECT_EQ (homeTrashFolder(), testHomeFolder().getChildFile ("elsewhere/Trash"));
    ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
}

TEST_F (TrashTest, MovesAFileAndWritesItsTrashInfoIntoAFreshTrash)
{
    ASSERT_FALSE (trash.exists());
    const auto file = make ("Bass/Deep One.VELKPreset", "contents");
    const auto path = file.getFullPathName();

    // The clock may tick between this reading and the move, so the date check accepts this second
    // or the next one.
    const auto before = std::time (nullptr);
    const auto trashed = moveToTrash (file);

    ASSERT_NE (trashed, juce::File());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trashed, trash.getChildFile ("files/Deep One.VELKPreset"));
    EXPECT_EQ (trashed.loadFileAsString(), "contents");

    // The trailing newline is trimmed so that it cannot count as a fourth, empty line.
    const auto lines = juce::StringArray::fromLines (infoOf (trashed).trimEnd());
    ASSERT_EQ (lines.size(), 3) << infoOf (trashed);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // Only spaces are encoded here, so the test home's path must hold no other character that
    // trashInfoPath escapes.
    EXPECT_EQ (lines[1], "Path=" + path.replace (" ", "%20"));
    const auto date = lines[2].fromFirstOccurrenceOf ("DeletionDate=", false, false);
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate="));
    EXPECT_TRUE (date == trashInfoDate (before) || date == trashInfoDate (before + 1)) << date;
}

TEST_F (TrashTest, InfoValuesAreEncodedAndFormatted)
{
    struct Case { const char* path; const char* encoded; };
    // Slashes stay as separators, and letters, digits and - _ . ~ stay as they are. The percent
    // sign is escaped too, otherwise a name containing "%20" would decode to a space.
    const Case cases[] = {
        { "/a/b c.VELKPreset", "/a/b%20c.VELKPreset" },
        { "/x/100%#?&=+;", "/x/100%25%23%3F%26%3D%2B%3B" },
        { "/k/a-b_c.d~e", "/k/a-b_c.d~e" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (trashInfoPath (c.path), c.encoded) << c.path;

    // Each UTF-8 byte is escaped on its own, so the two-byte letter C3 A9 becomes %C3%A9, in
    // upper-case hex.
    EXPECT_EQ (trashInfoPath (juce::String (juce::CharPointer_UTF8 ("/\xc3\xa9t\xc3\xa9"))), "/%C3%A9t%C3%A9");

    const auto date = trashInfoDate (std::time (nullptr));
    // Ten characters of date, the T and eight of time make 19, as in 2001-02-03T04:05:06.
    EXPECT_EQ (date.length(), 19);
    EXPECT_TRUE (date.matchesWildcard ("*-*-*T*:*:*", false)) << date;
    EXPECT_TRUE (date.removeCharacters ("-T:").containsOnly ("0123456789")) << date;
}

TEST_F (TrashTest, SameNamesGetUniqueNamesAndKeepEveryItem)
{
    // The three items share a file name but come from different folders. The number goes before
    // the extension and starts at 2.
    const auto first = moveToTrash (make ("A/Kick.VELKPreset", "one"));
    const auto second = moveToTrash (make ("B/Kick.VELKPreset", "two"));
    const auto third = moveToTrash (make ("C/Kick.VELKPreset", "three"));

    EXPECT_EQ (first.getFileName(), "Kick.VELKPreset");
    EXPECT_EQ (second.getFileName(), "Kick 2.VELKPreset");
    EXPECT_EQ (third.getFileName(), "Kick 3.VELKPreset");
    EXPECT_EQ (first.loadFileAsString(), "one");
    EXPECT_EQ (second.loadFileAsString(), "two");
    EXPECT_EQ (third.loadFileAsString(), "three");
    // The record keeps the original name and folder, not the numbered name, since a restore needs
    // the former.
    EXPECT_TRUE (infoOf (second).contains ("Path=" + bank.getFullPathName() + "/B/Kick.VELKPreset"));

    // A stray .trashinfo without its item also holds its name.
    trash.getChildFile ("info/Snare.VELKPreset.trashinfo").replaceWithText ("[Trash Info]\n");
    // No Snare item is in files/, so the stray record alone must push the name on to 2.
    EXPECT_EQ (moveToTrash (make ("Snare.VELKPreset")).getFileName(), "Snare 2.VELKPreset");
}

TEST_F (TrashTest, MovesAFolderWithEverythingInIt)
{
    make ("Drums/Kicks/Deep.VELKPreset", "deep");
    make ("Drums/notes.txt", "notes");
    const auto folder = bank.getChildFile ("Drums");

    const auto trashed = moveToTrash (folder);

    ASSERT_EQ (trashed, trash.getChildFile ("files/Drums"));
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (trashed.getChildFile ("Kicks/Deep.VELKPreset").loadFileAsString(), "deep");
    EXPECT_EQ (trashed.getChildFile ("notes.txt").loadFileAsString(), "notes");
    // The newlines on both sides make this match the whole line, so a longer path to something
    // inside the folder would not pass.
    EXPECT_TRUE (infoOf (trashed).contains ("\nPath=" + folder.getFullPathName() + "\n"));
}

TEST_F (TrashTest, RefusalsLeaveTheItemAndNoTrashInfo)
{
    // Missing item: nothing created.
    EXPECT_EQ (moveToTrash (bank.getChildFile ("gone.VELKPreset")), juce::File());
    // An empty File is both an input to refuse and the value that reports a refusal.
    EXPECT_EQ (moveToTrash (juce::File()), juce::File());
    EXPECT_FALSE (trash.exists());

    // A file where the Trash's files/ folder belongs.
    ASSERT_TRUE (trash.createDirectory());
    trash.getChildFile ("files").replaceWithText ("in the way");
    const auto file = make ("Keep.VELKPreset", "keep");
    EXPECT_EQ (moveToTrash (file), juce::File());
    EXPECT_EQ (file.loadFileAsString(), "keep");
    // A record left behind would keep the name taken without an item. The count is also 0 if info/
    // was not created at all.
    EXPECT_EQ (trash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (TrashTest, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    mountPoint = bank.getChildFile ("Mounted");
    ASSERT_TRUE (mountPoint.createDirectory());
    // Mounting needs privileges that many test environments lack. The result is stored before the
    // skip so that TearDown knows whether there is anything to unmount.
    mounted = ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") == 0;
    if (! mounted)
        GTEST_SKIP() << "tmpfs cannot be mounted here";

    const auto uid = juce::String ((int) ::getuid());
    // Each file holds its own relative path, so its contents show later which item was moved. The
    // lambda returns a value, which rules out ASSERT_TRUE inside it.
    const auto put = [this] (const juce::String& relative)
    {
        const auto file = mountPoint.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (relative));
        return file;
    };

    // No shared Trash on the volume: $top/.Trash-$uid, made owner-only; Path relative to $top.
    const auto far = put ("Sets/Far.VELKPreset");
    const auto trashed = moveToTrash (far);
    const auto ownTrash = mountPoint.getChildFile (".Trash-" + uid);
    ASSERT_EQ (trashed, ownTrash.getChildFile ("files/Far.VELKPreset"));
    EXPECT_FALSE (far.exists());
    EXPECT_EQ (trashed.loadFileAsString(), "Sets/Far.VELKPreset");
    EXPECT_TRUE (ownTrash.getChildFile ("info/Far.VELKPreset.trashinfo").loadFileAsString()
                     .startsWith ("[Trash Info]\nPath=Sets/Far.VELKPreset\nDeletionDate="));
    struct stat info {};
    ASSERT_EQ (::stat (ownTrash.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type and the special bits, leaving the permissions for owner, group
    // and others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_FALSE (trash.getChildFile ("files/Far.VELKPreset").exists());

    // 1,000 folders down on the volume: the same Trash, and the whole way from its top in Path.
    const auto deepRelative = juce::String::repeatedString ("d/", 1000) + "Deep.VELKPreset";
    // The relative path is 2,015 characters long, which leaves room for the mount point below
    // Linux's limit of 4,096.
    EXPECT_EQ (moveToTrash (put (deepRelative)), ownTrash.getChildFile ("files/Deep.VELKPreset"));
    EXPECT_TRUE (ownTrash.getChildFile ("info/Deep.VELKPreset.trashinfo").loadFileAsString()
                     .startsWith ("[Trash Info]\nPath=" + deepRelative + "\nDeletionDate="));

    // A sticky $top/.Trash made by an administrator: $top/.Trash/$uid.
    const auto shared = mountPoint.getChildFile (".Trash");
    ASSERT_TRUE (shared.createDirectory());
    // chmod sets the mode exactly, whereas the mode of a newly created folder is cut by the umask.
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);
    // The own Trash from the steps above still exists here, so this also shows that a sticky
    // shared one takes precedence.
    EXPECT_EQ (moveToTrash (put ("Near.VELKPreset")), shared.getChildFile (uid + "/files/Near.VELKPreset"));

    // A shared Trash without the sticky bit is not used; a linked own Trash is refused.
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
    EXPECT_EQ (moveToTrash (put ("Mid.VELKPreset")), ownTrash.getChildFile ("files/Mid.VELKPreset"));

    // The real folder must go before a link can take its name. The shared Trash still lacks its
    // sticky bit, so it offers no way round the refusal.
    ASSERT_TRUE (ownTrash.deleteRecursively());
    ASSERT_TRUE (mountPoint.getChildFile ("elsewhere").createDirectory());
    ASSERT_EQ (::symlink ("elsewhere", ownTrash.getFullPathName().toRawUTF8()), 0);
    const auto kept = put ("Kept.VELKPreset");
    EXPECT_EQ (moveToTrash (kept), juce::File());
    EXPECT_EQ (kept.loadFileAsString(), "Kept.VELKPreset");
    // Nothing may have been written through the link, neither folders nor a record.
    EXPECT_EQ (mountPoint.getChildFile ("elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
