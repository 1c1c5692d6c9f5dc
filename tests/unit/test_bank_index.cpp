/*
 * Tests the preset index from single passes over the bank folder up to the browser's background
 * thread. The BankScan tests write real files under the private HOME, build an index, often with
 * the previous one as input, and compare entries, order and fingerprints. The ScanFixture tests
 * start the browser's thread, and its result reaches the browser as a posted call, so they have to
 * pump messages before they can see it. Modification times decide what is read again, so the
 * helpers set them explicitly and do not rely on the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <juce_audio_processors/juce_audio_processors.h>

#include "browser/ZVBankBrowser.h"
#include "engine/PluginProcessor.h"
#include "presets/BankIndex.h"
#include "presets/BankPaths.h"
#include "presets/SafeFile.h"
#include "presets/SearchFolding.h"
#include "support/TestSupport.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
    // The framework's own message dispatch, used to run posted calls without a modal loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Only the description and the tags vary; the tags travel as one comma-separated text.
    // copyXmlToBinary wraps the XML in JUCE's binary state form, so the file is more than plain
    // XML text.
    juce::MemoryBlock presetBytes (const juce::String& description, const juce::String& tags)
    {
        juce::XmlElement root ("VELK");
        root.setAttribute ("fmt", 1);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "zv_velk_bits_s");
        param->setAttribute ("value", "2");
        auto* note = root.createNewChildElement ("EXTRA");
        note->setAttribute ("id", "velk_presetnote");
        note->setAttribute ("value", description);
        auto* tagList = root.createNewChildElement ("EXTRA");
        tagList->setAttribute ("id", "velk_presettags");
        tagList->setAttribute ("value", tags);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }

    juce::File writePreset (const juce::File& file, const juce::String& description = {},
                            const juce::String& tags = {})
    {
        file.getParentDirectory().createDirectory();
        const auto bytes = presetBytes (description, tags);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
        return file;
    }

    // count presets spread over a few folders, all sharing one file's bytes.
    void generateBank (const juce::File& root, int count)
    {
        const auto bytes = presetBytes ("Generated", "Gen, Bulk");
        for (int i = 0; i < count; ++i)
        {
            // i % 10 spreads the presets over ten folders, 500 in each for a count of 5000, and
            // the running number keeps the names unique.
            const auto folder = root.getChildFile ("Folder " + juce::String (i % 10));
            folder.createDirectory();
            folder.getChildFile ("Preset " + juce::String (i) + ".VELKPreset")
                  .replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    // Moves the time relative to its current value, so that a rewrite shows even when it falls
    // within the same clock tick as the first write.
    void shiftModificationTime (const juce::File& file, int seconds)
    {
        const auto time = file.getLastModificationTime();
        ASSERT_TRUE (file.setLastModificationTime (time + juce::RelativeTime::seconds (seconds)));
    }

    // The exact modification time (the framework's setter keeps only whole seconds).
    struct timespec exactModificationTime (const juce::File& file)
    {
        struct stat info {};
        EXPECT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0);
        return info.st_mtim;
    }

    void setExactModificationTime (const juce::File& file, struct timespec time)
    {
        // utimensat takes the access time first and the modification time second; both get the
        // same value here.
        const struct timespec times[2] = { time, time };
        ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    }

    int parsedCount (const BankIndex& index)
    {
        int n = 0;
        for (const auto& e : index.entries)
            n += e.parsed ? 1 : 0;
        return n;
    }

    // Keeps the order of the entries, so comparing two of these lists checks the sorting as well
    // as the contents.
    juce::StringArray relativePaths (const BankIndex& index, const juce::File& root)
    {
        juce::StringArray paths;
        for (const auto& e : index.entries)
            paths.add (juce::File (e.path).getRelativePathFrom (root));
        return paths;
    }

    // Without old, every entry starts unread. With it, the pass can take over what the earlier
    // index already holds, while the result is still a separate object.
    std::unique_ptr<BankIndex> buildPass (const BankIndex* old = nullptr)
    {
        auto fresh = std::make_unique<BankIndex>();
        EXPECT_TRUE (buildBankIndex (presetsRoot(), nullptr, *fresh, old));
        return fresh;
    }

    // Lets every call posted so far run: a marker posted now runs after them.
    void runPostedCalls()
    {
        // The flag is shared with the posted call, because after a time-out that call could still
        // run when this function has returned.
        auto marker = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([marker] { *marker = true; });
        ASSERT_TRUE (runMessagesUntil ([&] { return *marker; }, 5000));
    }
}

//==============================================================================
TEST (BankScan, FiveThousandPresetsTakeThreePasses)
{
    const auto root = presetsRoot();
    generateBank (root, 5000);

    // A pass parses at most 2000 new files: 5000 - 2000 leaves 3000 pending, the next pass leaves
    // 1000, and the third takes those last 1000. Entries still pending are listed all the same, so
    // the size is 5000 from the start.
    const int expectedPending[] = { 3000, 1000, 0 };
    const int expectedParsed[] = { 2000, 4000, 5000 };

    std::unique_ptr<BankIndex> previous;
    for (int pass = 0; pass < 3; ++pass)
    {
        // Passing the previous index on is what makes progress; without it each pass would begin
        // again with the first 2000.
        auto index = buildPass (previous.get());
        EXPECT_EQ (index->entries.size(), 5000u) << "pass " << pass;
        EXPECT_EQ (index->pending, expectedPending[pass]) << "pass " << pass;
        EXPECT_EQ (parsedCount (*index), expectedParsed[pass]) << "pass " << pass;
        EXPECT_EQ (index->byPath.size(), 5000u);
        previous = std::move (index);
    }

    for (const auto& e : previous->entries)
        ASSERT_TRUE (e.readOk && e.description == "Generated") << e.path;

    EXPECT_TRUE (std::is_sorted (previous->entries.begin(), previous->entries.end(), entryLess));
    // Compares addresses, so find must return the entry inside this index's own array and not a
    // copy.
    for (size_t i = 0; i < previous->entries.size(); ++i)
        ASSERT_EQ (previous->find (previous->entries[i].path), &previous->entries[i]);
}

TEST (BankScan, TouchingOneFileReparsesOnlyThatFile)
{
    const auto root = presetsRoot();
    const auto touched = writePreset (root.getChildFile ("A/Touched.VELKPreset"), "before");
    const auto untouched = writePreset (root.getChildFile ("A/Untouched.VELKPreset"), "before");
    writePreset (root.getChildFile ("Other.VELKPreset"), "before");

    const auto first = buildPass();
    ASSERT_EQ (first->pending, 0);

    // Both files get new contents; only the touched one gets a new modification time.
    const auto untouchedTime = exactModificationTime (untouched);
    writePreset (touched, "after");
    shiftModificationTime (touched, 10);
    writePreset (untouched, "after");
    // The time is put back after the write, because writing sets a new one. It was read with its
    // full nanoseconds, as a value cut to whole seconds would look like a change.
    setExactModificationTime (untouched, untouchedTime);

    const auto second = buildPass (first.get());
    EXPECT_EQ (second->find (touched.getFullPathName())->description, "after");
    // The old text shows that the entry came from the first index. The two descriptions differ in
    // length, so an unchanged modification time is enough for reuse even when the file size has
    // changed.
    EXPECT_EQ (second->find (untouched.getFullPathName())->description, "before");
    EXPECT_NE (second->fingerprint, first->fingerprint);
}

TEST (BankScan, PassWithAPreviousIndexOrdersLikeAFreshOne)
{
    const auto root = presetsRoot();
    // b and B are two folders on a case-sensitive file system, so their entries test an ordering
    // in which letter case alone separates the parents.
    for (auto name : { "Preset 1", "Preset 3", "Preset 10", "b/x", "B/y", "Q/1" })
        writePreset (root.getChildFile (juce::String (name) + ".VELKPreset"));
    const auto first = buildPass();

    // New files land before, between and after the known ones; one known file goes away.
    for (auto name : { "Preset 2", "Preset 20", "a", "Z", "b/w", "Preset 03" })
        writePreset (root.getChildFile (juce::String (name) + ".VELKPreset"));
    ASSERT_TRUE (root.getChildFile ("Q/1.VELKPreset").deleteFile());

    const auto reused = buildPass (first.get());
    const auto fresh = buildPass();
    EXPECT_TRUE (std::is_sorted (reused->entries.begin(), reused->entries.end(), entryLess));
    EXPECT_EQ (relativePaths (*reused, root), relativePaths (*fresh, root));
    // Six presets at first, six added and one deleted leave 11.
    EXPECT_EQ (reused->entries.size(), 11u);
    // The positions must be those of the merged list. Numbers taken over from the old index would
    // be off wherever a new file landed in front.
    for (size_t i = 0; i < reused->entries.size(); ++i)
        EXPECT_EQ (reused->byPath.at (reused->entries[i].path), (int) i);
}

TEST (BankScan, EntriesCarryFoldedSearchTextsAndTags)
{
    const auto root = presetsRoot();
    writePreset (root.getChildFile (juce::String::fromUTF8 ("Sub/Deep/Straße Bass.VELKPreset")),
                 "Round WARMTH", juce::String::fromUTF8 ("Dark, Œuvre"));
    juce::File broken = root.getChildFile ("Sub/Broken.VELKPreset");
    broken.replaceWithText ("not a preset");

    const auto index = buildPass();
    ASSERT_EQ (index->entries.size(), 2u);

    const auto& bad = index->entries[0];
    EXPECT_TRUE (bad.parsed);
    EXPECT_FALSE (bad.readOk);
    // Name, folder, description and tags are joined by single spaces. With the last two empty,
    // their separators remain as the two trailing spaces.
    EXPECT_EQ (bad.searchText, "broken sub  ");
    EXPECT_TRUE (bad.tags.isEmpty());

    const auto& good = index->entries[1];
    EXPECT_TRUE (good.parsed && good.readOk);
    // Folding lowers the case and spells out ligatures, ß as ss and Œ as oe, while the description
    // and tags of the entry keep their original spelling.
    EXPECT_EQ (good.searchText, "strasse bass sub/deep round warmth dark oeuvre");
    EXPECT_EQ (good.description, "Round WARMTH");
    EXPECT_EQ (good.tags, juce::StringArray ("Dark", juce::String::fromUTF8 ("Œuvre")));
    EXPECT_EQ (good.foldedTags, juce::StringArray ({ "dark", "oeuvre" }));
    EXPECT_EQ (good.mtime, fileTimeMs (juce::File (good.path)));
    EXPECT_NE (good.mtime, 0);
}

TEST (BankScan, SkipsHiddenLinkedTemporaryAndForeignFiles)
{
    const auto root = presetsRoot();
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    writePreset (outside.getChildFile ("Linked.VELKPreset"));

    // These names resemble JUCE's temporary files but must be kept: no digits after _temp, nine
    // digits, letters that are not hexadecimal, and nothing in front of _temp.
    for (auto name : { "Bass_temp.VELKPreset", "Bass_temp123456789.VELKPreset", "Bass_tempXY.VELKPreset",
                       "_temp12.VELKPreset", "Kept/Plain.VELKPreset" })
        writePreset (root.getChildFile (name));

    // JUCE names a temporary file by adding _temp and a 32-bit number in hex, at most eight
    // digits, so 1a2b and ff fit. The others are skipped for a leading dot, a hidden parent folder
    // or a lower-case extension.
    for (auto name : { "Bass_temp1a2b.VELKPreset", "Bass_tempff.VELKPreset", ".Hidden.VELKPreset",
                       ".git/Inside.VELKPreset", "Kept/.cache/Inside.VELKPreset", "Kept/Lower.velkpreset" })
        writePreset (root.getChildFile (name));

    const auto notes = root.getChildFile ("notes.txt");
    notes.replaceWithText ("not indexed");
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("LinkedFolder").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outside.getChildFile ("Linked.VELKPreset").getFullPathName().toRawUTF8(),
                        root.getChildFile ("Linked.VELKPreset").getFullPathName().toRawUTF8()), 0);

    const auto index = buildPass();
    auto indexed = relativePaths (*index, root);
    // The sort respects case, and the underscore comes after the capital letters, so _temp12 is
    // expected last.
    indexed.sort (false);
    EXPECT_EQ (indexed, juce::StringArray ({ "Bass_temp.VELKPreset", "Bass_temp123456789.VELKPreset",
                                             "Bass_tempXY.VELKPreset", "Kept/Plain.VELKPreset",
                                             "_temp12.VELKPreset" }));
    // The index carries the fingerprint of the state it was built from, and a separate walk over
    // the unchanged bank must give the same number.
    EXPECT_EQ (index->fingerprint, bankFingerprint());

    const auto fingerprint = index->fingerprint;

    // Changes in skipped items leave the fingerprint alone...
    writePreset (root.getChildFile (".git/Inside.VELKPreset"), "changed");
    shiftModificationTime (root.getChildFile (".git/Inside.VELKPreset"), 10);
    shiftModificationTime (root.getChildFile (".git"), 10);
    writePreset (outside.getChildFile ("Another.VELKPreset"));
    shiftModificationTime (outside.getChildFile ("Linked.VELKPreset"), 10);
    EXPECT_EQ (bankFingerprint(), fingerprint);

    // ...a changed text file, a renamed preset or a renamed folder do not.
    shiftModificationTime (notes, 10);
    const auto afterNotes = bankFingerprint();
    EXPECT_NE (afterNotes, fingerprint);

    const auto folderTime = exactModificationTime (root.getChildFile ("Kept"));
    ASSERT_TRUE (root.getChildFile ("Kept/Plain.VELKPreset").moveFileTo (root.getChildFile ("Kept/Plain2.VELKPreset")));
    // A rename also changes the parent folder's modification time. Putting that back leaves the
    // new name as the difference in this folder, so the fingerprint has to cover names.
    setExactModificationTime (root.getChildFile ("Kept"), folderTime);
    const auto afterRename = bankFingerprint();
    EXPECT_NE (afterRename, afterNotes);

    ASSERT_TRUE (root.getChildFile ("Kept").moveFileTo (root.getChildFile ("Kept2")));
    EXPECT_NE (bankFingerprint(), afterRename);
}

TEST (BankScan, NeverReadsFifosOrOversizedFiles)
{
    const auto root = presetsRoot();
    const auto fifo = root.getChildFile ("Pipe.VELKPreset");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto bytes = presetBytes ("big", {});
    juce::MemoryBlock big (bytes);
    // This is 1048577 bytes, one more than 1 MiB. The start of the file is still a complete
    // preset, so the refusal must come from its size.
    big.setSize (1024 * 1024 + 1, true);   // a valid block followed by padding
    ASSERT_TRUE (root.getChildFile ("Huge.VELKPreset").replaceWithData (big.getData(), big.getSize()));

    const auto index = buildPass();   // would block forever on the FIFO if it were opened
    ASSERT_EQ (index->entries.size(), 2u);
    for (const auto& e : index->entries)
    {
        // Refused files count as parsed, so they do not stay pending and ask for further passes;
        // readOk alone tells that there is nothing to use.
        EXPECT_TRUE (e.parsed) << e.path;
        EXPECT_FALSE (e.readOk) << e.path;
    }
}

TEST (BankScan, LeavesOutNamesThatAreNotUtf8)
{
    const auto root = presetsRoot();
    const auto rootPath = root.getFullPathName().toStdString();
    ASSERT_TRUE (root.getChildFile ("Good.VELKPreset").replaceWithData (presetBytes ("good", {}).getData(),
                                                                        presetBytes ("good", {}).getSize()));
    // A lead byte at the very end of the name, and bytes that are never UTF-8.
    for (const char* name : { "Bad\xF7", "\xFF\xFE.VELKPreset" })
    {
        // The path is put together from raw bytes and opened with the POSIX call, since a
        // juce::String holds Unicode text and could not carry these names unchanged.
        const auto path = rootPath + "/" + name;
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE (fd, 0) << path;
        ::close (fd);
    }

    const auto index = buildPass();
    ASSERT_EQ (index->entries.size(), 1u);
    EXPECT_TRUE (index->entries[0].path.endsWith ("Good.VELKPreset"));
}

TEST (BankScan, MissingRootBuildsNothing)
{
    const auto root = presetsRoot();
    writePreset (root.getChildFile ("A.VELKPreset"));
    // A bank that exists has a fingerprint other than 0, which leaves 0 free to mean that there is
    // no bank folder.
    ASSERT_NE (bankFingerprint(), 0u);

    ASSERT_TRUE (root.deleteRecursively());
    BankIndex fresh;
    EXPECT_FALSE (buildBankIndex (root, nullptr, fresh, nullptr));
    EXPECT_EQ (bankFingerprint(), 0u);
}

TEST (BankScan, CollectsSubfoldersDepthFirstWithoutHiddenOrLinks)
{
    const auto root = presetsRoot();
    for (auto path : { "A/B/C", "A/D", "E", ".hidden/F", "E/.git" })
        root.getChildFile (path).createDirectory();
    // Following this link would list A's folders a second time under E/LinkToA.
    ASSERT_EQ (symlink (root.getChildFile ("A").getFullPathName().toRawUTF8(),
                        root.getChildFile ("E/LinkToA").getFullPathName().toRawUTF8()), 0);

    juce::StringArray folders;
    collectSubfolders (root, folders);

    juce::StringArray relative;
    for (const auto& f : folders)
        relative.add (juce::File (f).getRelativePathFrom (root));

    relative.sort (true);
    EXPECT_EQ (relative, juce::StringArray ({ "A", "A/B", "A/B/C", "A/D", "E" }));

    // Each folder comes before its contents.
    for (int i = 0; i < folders.size(); ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE (juce::File (folders[j]).isAChildOf (juce::File (folders[i]))) << folders[j];
}

namespace
{
    // Runs fn on a thread with a 256 KiB stack, as a host's small worker thread would.
    void runOnSmallStack (std::function<void()> fn)
    {
        struct SmallStackThread : juce::Thread
        {
            explicit SmallStackThread (std::function<void()> f)
                : juce::Thread ("VELK test", 256 * 1024), body (std::move (f)) {}
            void run() override { body(); }
            std::function<void()> body;
        };

        SmallStackThread thread (std::move (fn));
        ASSERT_TRUE (thread.startThread());
        // Joining the thread here lets fn capture the caller's locals by reference, and the caller
        // can read them afterwards without a lock.
        ASSERT_TRUE (thread.waitForThreadToExit (60000));
    }

    // A chain of levels one-letter folders below root, made and removed level by level
    // through descriptors (the framework's helpers recurse per level).
    struct FolderChain
    {
        FolderChain (const juce::File& rootToUse, int levels) : root (rootToUse)
        {
            // Working from one folder's descriptor to the next keeps each call's path one letter
            // long, however deep the chain gets.
            int fd = ::open (root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
            EXPECT_GE (fd, 0);
            for (int i = 0; i < levels && fd >= 0; ++i)
            {
                EXPECT_EQ (mkdirat (fd, "a", 0700), 0) << "level " << i;
                // The child is opened before its parent is closed, so at most two descriptors are
                // open at a time. If the open fails, fd turns negative and the loop ends.
                const int next = openat (fd, "a", O_RDONLY | O_DIRECTORY);
                ::close (fd);
                fd = next;
                relative << (i == 0 ? "a" : "/a");
            }
            if (fd >= 0)
                ::close (fd);
        }

        ~FolderChain()
        {
            // Starts at the deepest folder and cuts one /a per turn: root/a/a, then root/a, then
            // root, where the lengths are equal and the loop stops with root still in place.
            auto path = root.getFullPathName() + "/" + relative;
            while (path.length() > root.getFullPathName().length())
            {
                const juce::File folder (path);
                // rmdir removes empty folders only, so the presets at this level are deleted
                // first.
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
                    file.deleteFile();
                ::rmdir (path.toRawUTF8());
                path = path.upToLastOccurrenceOf ("/", false, false);
            }
        }

        // The folder levels deep (1 for the top of the chain).
        juce::File folderAt (int level) const
        {
            auto path = root.getFullPathName();
            for (int i = 0; i < level; ++i)
                path << "/a";
            return juce::File (path);
        }

        juce::File root;
        juce::String relative;
    };
}

// A real bank folder chain as deep as PATH_MAX allows is walked without a stack frame per
// level: on a 256 KiB thread stack every folder is listed, both presets in it are indexed and
// the fingerprint matches the index's.
TEST (BankScan, WalksAFolderChainOf2000LevelsOnASmallStack)
{
    // 256 KiB shared by 2000 levels would leave about 131 bytes per level, too little for a
    // recursive walk with a path in each frame.
    constexpr int levels = 2000;
    const auto root = presetsRoot();
    ASSERT_TRUE (root.createDirectory());
    // Each level adds the two characters /a, 4000 in all, and 20 more cover a file name such as
    // /Deep.VELKPreset with its 16. That leaves at most 75 characters for the root path.
    ASSERT_LT (root.getFullPathName().length() + 2 * levels + 20, 4096) << "the test's HOME path is too long";

    FolderChain chain (root, levels);
    const auto deepest = chain.folderAt (levels).getChildFile ("Deep.VELKPreset");
    const auto middle = chain.folderAt (levels / 2).getChildFile ("Middle.VELKPreset");
    writePreset (deepest, "at the bottom", "Deep");
    writePreset (middle, "half way", "Mid");
    ASSERT_TRUE (deepest.existsAsFile());

    juce::StringArray folders, listed;
    juce::uint64 listedFingerprint = 0, fingerprint = 0;
    BankIndex index;
    bool built = false;
    runOnSmallStack ([&]
    {
        collectSubfolders (root, folders);
        listedFingerprint = listBankFolders (root, listed);
        built = buildBankIndex (root, nullptr, index, nullptr);
        fingerprint = bankFingerprint();
    });

    // Asserted before the indexing below. The first and the last element then show that the chain
    // is listed from the top down.
    ASSERT_EQ (folders.size(), levels);
    EXPECT_EQ (folders[0], chain.folderAt (1).getFullPathName());
    EXPECT_EQ (folders[levels - 1], chain.folderAt (levels).getFullPathName());
    EXPECT_EQ (listed, folders);

    ASSERT_TRUE (built);
    ASSERT_EQ (index.entries.size(), 2u);
    const auto* deep = index.find (deepest.getFullPathName());
    ASSERT_NE (deep, nullptr);
    EXPECT_TRUE (deep->readOk);
    EXPECT_EQ (deep->description, "at the bottom");
    EXPECT_EQ (deep->tags, juce::StringArray ({ "Deep" }));
    ASSERT_NE (index.find (middle.getFullPathName()), nullptr);
    EXPECT_EQ (index.find (middle.getFullPathName())->description, "half way");

    EXPECT_NE (fingerprint, 0u);
    EXPECT_EQ (fingerprint, index.fingerprint);
    // Three walks, for the folder list, the index and the fingerprint alone, must agree on one
    // number, since the browser can compare them only if they do.
    EXPECT_EQ (listedFingerprint, fingerprint);
}

// Siblings come by name as the folder list orders them (natural order, letter case ignored),
// whatever order the file system lists them in; the list is then sorted without a sort.
TEST (BankScan, FoldersComeInTheListsOrder)
{
    const auto root = presetsRoot();
    for (auto path : { "b", "Pad 10", "a/z", "Pad 9", "a/B/x", "a/B/c", "C", "a/b2" })
        root.getChildFile (path).createDirectory();

    juce::StringArray folders;
    collectSubfolders (root, folders);

    juce::StringArray relative;
    for (const auto& f : folders)
        relative.add (f.fromFirstOccurrenceOf (root.getFullPathName() + "/", false, false));
    // Paths compare part by part and not as whole strings, so B's children follow a/B directly and
    // come before its sibling a/b2. Numbers compare by value, which puts Pad 9 before Pad 10.
    EXPECT_EQ (relative, juce::StringArray ({ "a", "a/B", "a/B/c", "a/B/x", "a/b2", "a/z", "b", "C",
                                              "Pad 9", "Pad 10" }));
    EXPECT_TRUE (std::is_sorted (folders.begin(), folders.end(), [] (const juce::String& x, const juce::String& y)
                                 { return comparePathParts (x, y) < 0; }));
}

// listBankFolders is collectSubfolders and bankFingerprint in one walk.
TEST (BankScan, FolderListAndFingerprintComeFromOneWalk)
{
    const auto root = presetsRoot();
    for (auto path : { "A/B/C", "A/D", "E", ".hidden/F" })
        root.getChildFile (path).createDirectory();
    writePreset (root.getChildFile ("A/B/One.VELKPreset"));
    root.getChildFile ("E/notes.txt").replaceWithText ("x");

    juce::StringArray expected, folders;
    collectSubfolders (root, expected);
    // One call returns the fingerprint and fills the folder list, and each must match what the
    // separate function gives.
    EXPECT_EQ (listBankFolders (root, folders), bankFingerprint());
    EXPECT_EQ (folders, expected);

    juce::StringArray none;
    // A missing root gives fingerprint 0 and leaves the list empty.
    EXPECT_EQ (listBankFolders (root.getChildFile ("missing"), none), 0u);
    EXPECT_TRUE (none.isEmpty());
}

//==============================================================================
namespace
{
    struct ScanFixture : public ::testing::Test
    {
        void SetUp() override
        {
            processor = std::make_unique<PluginProcessor>();
            browser = std::make_unique<ZVBankBrowser> (*processor);
            // Runs from the message loop that the test itself pumps, so the plain counters below
            // need no lock.
            browser->onIndexInstalled = [this] (juce::uint64 fingerprint, int generation)
            {
                ++installs;
                lastFingerprint = fingerprint;
                lastGeneration = generation;
            };
        }

        void TearDown() override
        {
            // The browser was built on the processor and has to go before it.
            browser.reset();
            processor.reset();
        }

        bool waitForInstall (int count)
        {
            // count is the total since the test began, not the number of new installs, so the
            // second scan of a test waits for 2.
            return runMessagesUntil ([&] { return installs >= count; }, 20000);
        }

        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<ZVBankBrowser> browser;
        int installs = 0;
        juce::uint64 lastFingerprint = 0;
        int lastGeneration = -1;
    };
}

TEST_F (ScanFixture, OnePassPerStartPostsItsIndexAndGeneration)
{
    const auto root = presetsRoot();
    const auto preset = writePreset (root.getChildFile ("Pads/Soft.VELKPreset"), "soft");

    // Linux keeps at most 15 characters of a thread's name; a longer one is not set at all.
    EXPECT_EQ (browser->fingerprintThread.getThreadName(), "VELK bank poll");
    // VELK bank poll takes 14 bytes, one below the limit.
    EXPECT_LE (browser->fingerprintThread.getThreadName().getNumBytesAsUTF8(), 15u);

    // Set before the start, because the pass reports the generation it began with.
    browser->indexGeneration = 3;
    ASSERT_TRUE (browser->startBankScan());
    ASSERT_TRUE (waitForInstall (1));

    ASSERT_NE (browser->bankIndex, nullptr);
    const auto first = browser->bankIndex;
    EXPECT_EQ (lastGeneration, 3);
    EXPECT_EQ (lastFingerprint, first->fingerprint);
    EXPECT_EQ (first->fingerprint, bankFingerprint());
    ASSERT_NE (first->find (preset.getFullPathName()), nullptr);
    EXPECT_EQ (first->find (preset.getFullPathName())->description, "soft");

    // The thread ends after its one pass and can be started again; the next pass gets the
    // installed index and hands over a new one.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! browser->fingerprintThread.isThreadRunning(); }, 5000));
    // Delivers anything still queued after the thread has ended, so that a second result from the
    // same pass would show up in the count.
    runPostedCalls();
    EXPECT_EQ (installs, 1);

    ASSERT_TRUE (browser->startBankScan());
    ASSERT_TRUE (waitForInstall (2));
    // The thread has to be finished before the use count below is read, as a running pass may
    // still hold the earlier index.
    ASSERT_TRUE (browser->fingerprintThread.waitForThreadToExit (5000));
    EXPECT_NE (browser->bankIndex, first);
    EXPECT_EQ (browser->bankIndex->entries.size(), first->entries.size());
    EXPECT_EQ (first.use_count(), 1);   // neither the browser nor the finished pass holds it
}

TEST_F (ScanFixture, OnlyAMatchingGenerationSettlesStaleNotes)
{
    writePreset (presetsRoot().getChildFile ("A.VELKPreset"));

    browser->staleFiles.insert ("/old/path.VELKPreset");
    browser->staleFolders.push_back ("/old/folder/");
    browser->indexGeneration = 1;
    ASSERT_TRUE (browser->startBankScan());

    // A stale note made while the pass runs makes its result out of date.
    browser->indexGeneration = 2;
    // The result is installed while messages are pumped, so generation 2 is in place before the
    // install even if the pass has already finished.
    ASSERT_TRUE (waitForInstall (1));
    EXPECT_EQ (lastGeneration, 1);
    EXPECT_NE (browser->bankIndex, nullptr);
    // The outdated index is installed all the same; just the stale notes stay, until a pass that
    // began with the current generation arrives.
    EXPECT_EQ (browser->staleFiles.size(), 1u);
    EXPECT_EQ (browser->staleFolders.size(), 1u);

    ASSERT_TRUE (runMessagesUntil ([&] { return ! browser->fingerprintThread.isThreadRunning(); }, 5000));
    ASSERT_TRUE (browser->startBankScan());
    ASSERT_TRUE (waitForInstall (2));
    EXPECT_EQ (lastGeneration, 2);
    EXPECT_TRUE (browser->staleFiles.empty());
    EXPECT_TRUE (browser->staleFolders.empty());
}

TEST_F (ScanFixture, MissingBankHandsOverNoIndexAndFingerprintZero)
{
    writePreset (presetsRoot().getChildFile ("A.VELKPreset"));
    ASSERT_TRUE (browser->startBankScan());
    ASSERT_TRUE (waitForInstall (1));
    const auto installed = browser->bankIndex;
    ASSERT_NE (installed, nullptr);

    ASSERT_TRUE (runMessagesUntil ([&] { return ! browser->fingerprintThread.isThreadRunning(); }, 5000));
    ASSERT_TRUE (presetsRoot().deleteRecursively());
    ASSERT_TRUE (browser->startBankScan());
    // A pass over a missing bank still reports back, so the count rises although there is no new
    // index.
    ASSERT_TRUE (waitForInstall (2));
    EXPECT_EQ (lastFingerprint, 0u);
    EXPECT_EQ (browser->bankIndex, installed);   // a null index leaves the installed one
}

TEST_F (ScanFixture, StopRequestMidPassReturnsQuicklyAndPostsNothing)
{
    // A large bank keeps the pass busy well beyond the 5 ms sleep, so that the stop request meets
    // a running thread.
    generateBank (presetsRoot(), 5000);

    ASSERT_TRUE (browser->startBankScan());
    juce::Thread::sleep (5);
    ASSERT_TRUE (browser->fingerprintThread.isThreadRunning()) << "the pass ended before it could be stopped";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // stopThread returns true if the thread ended by itself within the 4000 ms. The 500 ms limit
    // below is far stricter and requires the pass to notice the request while it works.
    EXPECT_TRUE (browser->fingerprintThread.stopThread (4000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 500.0);

    // A result that had been posted would still wait in the queue, so the queue is emptied before
    // the count is checked.
    runPostedCalls();
    EXPECT_EQ (installs, 0);
    EXPECT_EQ (browser->bankIndex, nullptr);
}

TEST_F (ScanFixture, ResultForADestroyedBrowserIsDropped)
{
    writePreset (presetsRoot().getChildFile ("A.VELKPreset"));

    // The counter is shared with the callback and belongs to neither the browser nor the fixture,
    // so it can still be read after the browser is gone.
    auto delivered = std::make_shared<int> (0);
    browser->onIndexInstalled = [delivered] (juce::uint64, int) { ++*delivered; };

    ASSERT_TRUE (browser->startBankScan());
    // This wait does not pump messages, so the posted result is still in the queue when the
    // browser is destroyed.
    ASSERT_TRUE (browser->fingerprintThread.waitForThreadToExit (20000));

    // The result is posted but not yet run; the browser goes first.
    browser.reset();
    runPostedCalls();
    EXPECT_EQ (*delivered, 0);
}
