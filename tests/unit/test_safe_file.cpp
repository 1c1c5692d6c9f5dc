/*
 * Runs the whole-file write, rename and file-inspection helpers against real files, so the
 * outcomes depend on the kernel's own permission, size and space rules. The fixture gives each
 * test an empty folder; a test prepares a state in it, calls a helper, then compares bytes, modes
 * or the folder listing, which would show a leftover temporary file. Some tests change
 * process-wide state such as the working folder, umask or file size limit, and put it back before
 * checking how the write went, because a failed ASSERT returns at once.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/SafeFile.h"
#include "support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class SafeFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The folder may still hold files from an earlier test, so it is emptied first; the
            // exact listings compared later depend on that.
            folder = testHomeFolder().getChildFile ("bank");
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override
        {
            // Unmounting applies just to tests that mounted something. MNT_DETACH takes the mount
            // out of the tree even while a file on it is still open.
            if (mounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        // Mounting needs privileges, so callers skip their test on false. The mount hides whatever
        // the folder held, which means files must be created after this call. The result is kept
        // in mounted for TearDown.
        bool mountTmpfs (const char* options, unsigned long flags = 0)
        {
            mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", flags, options) == 0;
            return mounted;
        }

        // Lists files and folders directly inside the folder, without descending. The sort is
        // case-sensitive, so expected lists put capitals first: "Full.VELKPreset" comes before
        // "filler".
        juce::StringArray entries() const
        {
            juce::StringArray names;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());
            names.sort (false);
            return names;
        }

        juce::File folder;
        bool mounted = false;
    };

    // The params count sets the size and so the content: each child takes at least 28 characters
    // as text, so 2000 of them come to more than 56,000.
    std::unique_ptr<juce::XmlElement> presetXml (int params = 2)
    {
        auto root = std::make_unique<juce::XmlElement> ("VELK");
        root->setAttribute ("fmt", "1");
        for (int i = 0; i < params; ++i)
        {
            auto* p = root->createNewChildElement ("PARAM");
            p->setAttribute ("id", "p" + juce::String (i));
            p->setAttribute ("value", "0.5");
        }
        return root;
    }

    // The load result is not checked; a file that cannot be opened gives an empty block.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    // lstat reports on a link itself, not on what it points to. The mask drops the file type bits
    // and keeps the permissions, so a regular file with mode 0100444 gives 0444.
    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::lstat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }
}

TEST_F (SafeFileTest, WritesAndReplacesWholeFiles)
{
    const auto target = folder.getChildFile ("Bass.VELKPreset");
    ASSERT_TRUE (writeFileSafely (target, *presetXml (1)));

    // The expected bytes come from JUCE's copyXmlToBinary, so the file must hold exactly that
    // binary form and not plain XML text.
    juce::MemoryBlock expected;
    juce::AudioProcessor::copyXmlToBinary (*presetXml (3), expected);
    ASSERT_TRUE (writeFileSafely (target, *presetXml (3)));
    EXPECT_TRUE (bytesOf (target) == expected);
    EXPECT_EQ (entries(), juce::StringArray ({ "Bass.VELKPreset" }));
}

// A name starting with "~" keeps its temporary file beside the target: the framework would
// read "~mine_temp…" as a path of its own, relative to the working folder (here one that no
// longer exists, so a temporary file there cannot be made).
TEST_F (SafeFileTest, ATildeNameWritesItsTemporaryFileInTheFolder)
{
    // Kept because the process is about to stand in a deleted folder, where later relative paths
    // would fail.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto gone = testHomeFolder().getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory());
    ASSERT_EQ (::chdir (gone.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (gone.deleteRecursively());

    // Built with fileInFolder because getChildFile takes a name starting with "~" for an absolute
    // path and would leave the folder.
    const auto target = fileInFolder (folder, "~mine.VELKPreset");
    const bool written = writeFileSafely (target, *presetXml());
    ASSERT_EQ (::chdir (cwd.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (written);
    EXPECT_EQ (entries(), juce::StringArray ({ "~mine.VELKPreset" }));
}

TEST_F (SafeFileTest, RefusalsLeaveTheTargetAndNoTemporaryFile)
{
    const auto target = folder.getChildFile ("Locked.VELKPreset");
    ASSERT_TRUE (writeFileSafely (target, *presetXml()));
    const auto before = bytesOf (target);
    // The folder stays writable, so the kernel would allow a rename over this file; the refusal
    // has to come from looking at the target's own mode.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_FALSE (writeFileSafely (target, *presetXml (5)));
    EXPECT_TRUE (bytesOf (target) == before);
    EXPECT_EQ (modeOf (target), 0444u);

    const auto inTheWay = folder.getChildFile ("Folder.VELKPreset");
    // create() also makes missing parent folders, so this puts a non-empty folder where the preset
    // would go.
    ASSERT_TRUE (inTheWay.getChildFile ("inside").create());
    EXPECT_FALSE (writeFileSafely (inTheWay, *presetXml()));
    EXPECT_TRUE (inTheWay.getChildFile ("inside").existsAsFile());

    // A missing parent folder is an error and is not created: the listing below has no "Missing"
    // entry.
    EXPECT_FALSE (writeFileSafely (folder.getChildFile ("Missing/X.VELKPreset"), *presetXml()));
    EXPECT_FALSE (writeFileSafely (juce::File(), *presetXml()));
    EXPECT_EQ (entries(), juce::StringArray ({ "Folder.VELKPreset", "Locked.VELKPreset" }));
}

TEST_F (SafeFileTest, SizeLimitedWriteFailsCleanly)
{
    const auto target = folder.getChildFile ("Big.VELKPreset");
    ASSERT_TRUE (writeFileSafely (target, *presetXml()));
    const auto before = bytesOf (target);

    struct rlimit saved {};
    ::getrlimit (RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with an error instead, and the helper can report it.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    const bool written = writeFileSafely (target, *presetXml (2000));

    ::setrlimit (RLIMIT_FSIZE, &saved);
    // The handler comes back after the limit is lifted, so the low limit and the default action
    // are not in force together.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_TRUE (bytesOf (target) == before);
    EXPECT_EQ (entries(), juce::StringArray ({ "Big.VELKPreset" }));
}

TEST_F (SafeFileTest, FullDiskFailsCleanly)
{
    // Mounted before the target is written, since a later mount would hide it.
    if (! mountTmpfs ("size=64k"))
        GTEST_SKIP() << "cannot mount a small tmpfs here";

    const auto target = folder.getChildFile ("Full.VELKPreset");
    ASSERT_TRUE (writeFileSafely (target, *presetXml()));
    const auto before = bytesOf (target);

    // The filler is four times the size of the 64k mount and cannot fit, so its return value is
    // not checked; the listing below still expects the file.
    juce::MemoryBlock filler (256 * 1024, true);
    folder.getChildFile ("filler").replaceWithData (filler.getData(), filler.getSize()); // fills what is left

    EXPECT_FALSE (writeFileSafely (target, *presetXml (500)));
    EXPECT_TRUE (bytesOf (target) == before);
    EXPECT_EQ (entries(), juce::StringArray ({ "Full.VELKPreset", "filler" }));
}

TEST_F (SafeFileTest, UnwritableFolderFailsCleanly)
{
    const auto target = folder.getChildFile ("Ro.VELKPreset");

    // Root passes permission checks on a folder without write bits, so that case needs a read-only
    // mount; other users can simply drop the write bits.
    if (::geteuid() == 0)
    {
        if (! mountTmpfs ("size=64k"))
            GTEST_SKIP() << "cannot mount a tmpfs to make read-only";

        ASSERT_TRUE (writeFileSafely (target, *presetXml()));
        // Remounting changes the existing mount in place, so the preset written just before stays
        // readable.
        ASSERT_EQ (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    }
    else
    {
        ASSERT_TRUE (writeFileSafely (target, *presetXml()));
        // 0555 still allows listing and reading, but no entry can be created, renamed or removed.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    }

    const auto before = bytesOf (target);
    EXPECT_FALSE (writeFileSafely (target, *presetXml (5)));
    EXPECT_TRUE (bytesOf (target) == before);
    // These checks do not return on failure, so the chmod after them is reached. Without it an
    // ordinary user's next SetUp could not empty the folder.
    EXPECT_EQ (entries(), juce::StringArray ({ "Ro.VELKPreset" }));
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (SafeFileTest, NeverMakesAFileWorldWritable)
{
    // With a mask of 0 the kernel removes no bits, so the mode seen below is the one the write
    // itself chose.
    const auto oldMask = ::umask (0);
    const auto fresh = folder.getChildFile ("Fresh.VELKPreset");
    const bool freshWritten = writeFileSafely (fresh, *presetXml());
    ::umask (oldMask);
    ASSERT_TRUE (freshWritten);
    EXPECT_EQ (modeOf (fresh) & S_IWOTH, 0u);

    const auto open = folder.getChildFile ("Open.VELKPreset");
    ASSERT_TRUE (open.replaceWithText ("old"));
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_TRUE (writeFileSafely (open, *presetXml()));
    // An existing file keeps its mode apart from the write bit for others: 0666 without 0002 is
    // 0664.
    EXPECT_EQ (modeOf (open), 0664u);

    const auto privateFile = folder.getChildFile ("Private.VELKPreset");
    ASSERT_TRUE (privateFile.replaceWithText ("old"));
    ASSERT_EQ (::chmod (privateFile.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (writeFileSafely (privateFile, *presetXml()));
    // A private file stays private; replacing it does not widen 0600 to the mode of a new file.
    EXPECT_EQ (modeOf (privateFile), 0600u);
}

TEST_F (SafeFileTest, ALinkIsReplacedNotWrittenThrough)
{
    const auto elsewhere = testHomeFolder().getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("keep me"));
    const auto link = folder.getChildFile ("Link.VELKPreset");
    // The file it is called on is what the link points to; the argument is the link to create.
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));

    ASSERT_TRUE (writeFileSafely (link, *presetXml()));
    EXPECT_EQ (elsewhere.loadFileAsString(), "keep me");
    // isRegularFile gives false for a link, so true here means the link itself was replaced.
    EXPECT_TRUE (isRegularFile (link));
}

TEST_F (SafeFileTest, RenamesNeverReplace)
{
    const auto bass = folder.getChildFile ("Bass.VELKPreset");
    const auto lead = folder.getChildFile ("Lead.VELKPreset");
    ASSERT_TRUE (bass.replaceWithText ("bass"));
    ASSERT_TRUE (lead.replaceWithText ("lead"));

    EXPECT_FALSE (renameNoOverwrite (bass, lead));
    EXPECT_EQ (bass.loadFileAsString(), "bass");
    EXPECT_EQ (lead.loadFileAsString(), "lead");

    // Needs a case-sensitive file system, where "Bass" and "bass" are two separate files.
    const auto lower = folder.getChildFile ("bass.VELKPreset");
    ASSERT_TRUE (lower.replaceWithText ("sibling"));
    EXPECT_FALSE (renameNoOverwrite (bass, lower)) << "a case-only rename beside a sibling";
    EXPECT_EQ (bass.loadFileAsString(), "bass");
    EXPECT_EQ (lower.loadFileAsString(), "sibling");

    // With the sibling gone, the same case-only rename must succeed, and nameOnDisk confirms the
    // new spelling.
    ASSERT_TRUE (lower.deleteFile());
    EXPECT_TRUE (renameNoOverwrite (bass, lower));
    EXPECT_FALSE (bass.exists());
    EXPECT_EQ (lower.loadFileAsString(), "bass");
    EXPECT_EQ (nameOnDisk (lower), "bass.VELKPreset");

    // Renaming a file to its own name counts as success, although the destination exists.
    EXPECT_TRUE (renameNoOverwrite (lower, lower));
    EXPECT_FALSE (renameNoOverwrite (folder.getChildFile ("Missing"), folder.getChildFile ("Other")));

    const auto sub = folder.getChildFile ("Sub");
    ASSERT_TRUE (sub.getChildFile ("x").create());
    // "Taken" is empty on purpose: a plain POSIX rename replaces an empty folder, so the refusal
    // must be deliberate.
    folder.getChildFile ("Taken").createDirectory();
    EXPECT_FALSE (renameNoOverwrite (sub, folder.getChildFile ("Taken")));
    EXPECT_TRUE (renameNoOverwrite (sub, folder.getChildFile ("Moved")));
    EXPECT_TRUE (folder.getChildFile ("Moved/x").existsAsFile());
}

TEST_F (SafeFileTest, FileTimesInMillisecondsAndChanges)
{
    const auto file = folder.getChildFile ("Timed.VELKPreset");
    ASSERT_TRUE (file.replaceWithText ("x"));

    // Access and modification time, in seconds and nanoseconds. The 123456789 ns are cut to 123
    // ms, giving 1700000000 * 1000 + 123.
    struct timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    EXPECT_EQ (fileTimeMs (file), 1700000000123);
    EXPECT_EQ (fileTimeMs (folder.getChildFile ("Missing")), 0);

    // A recorded time of 0 reports no change, although the file has a real time. Otherwise one
    // millisecond of difference is enough, even when the file is the older side, and a missing
    // file counts as changed.
    EXPECT_FALSE (changedOnDisk (file, 0));
    EXPECT_FALSE (changedOnDisk (file, 1700000000123));
    EXPECT_TRUE (changedOnDisk (file, 1700000000124));
    EXPECT_TRUE (changedOnDisk (folder.getChildFile ("Missing"), 1700000000123));

    EXPECT_EQ (nameOnDisk (file), "Timed.VELKPreset");
    // The lookup ignores case and returns the spelling stored in the folder, or an empty string
    // when no entry matches.
    EXPECT_EQ (nameOnDisk (folder.getChildFile ("timed.velkpreset")), "Timed.VELKPreset");
    EXPECT_EQ (nameOnDisk (folder.getChildFile ("Nothing")), "");
}

TEST_F (SafeFileTest, OnlyRegularFilesCount)
{
    const auto file = folder.getChildFile ("File.VELKPreset");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // A FIFO has a name like a preset, but opening one to read can block until a writer appears.
    const auto fifo = folder.getChildFile ("Fifo.VELKPreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto link = folder.getChildFile ("Link.VELKPreset");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    EXPECT_TRUE (isRegularFile (file));
    EXPECT_FALSE (isRegularFile (fifo));
    // The link points to a regular file and is still refused, so the check does not follow links.
    EXPECT_FALSE (isRegularFile (link));
    EXPECT_FALSE (isRegularFile (folder));
    EXPECT_FALSE (isRegularFile (juce::File()));
}
