/*
 * Drives the bank browser's rename, metadata, delete, folder, move, drag, tag, star and index
 * hand-over actions against real files in a test home, and checks what each leaves behind. The
 * fixture writes a small bank, builds a processor and a browser on it, and collects the browser's
 * messages and rename callbacks in members that the tests read. A test selects a row or folder,
 * calls the action, answers the panel by invoking its callback directly, then compares disk,
 * stars, loaded-preset record and message. Files written behind the browser's back need a
 * reloadBank before they can be selected. Some tables rebuild the bank for each row, while others
 * run their rows in sequence on one bank, so their order matters.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "browser/ZVBankBrowser.h"
#include "engine/PluginProcessor.h"
#include "presets/BankIndex.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "presets/Trash.h"
#include "support/TestSupport.h"

namespace juce
{
    // Readable failure output for the texts and name lists the tables compare.
    inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
    // GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in
    // namespace juce beside the type it prints. The bar between entries keeps them apart even when
    // a name holds spaces or commas.
    inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ").toStdString() << " }"; }
}

// The browser's file actions on a fixture bank: each ladder step checks the disk, the stars,
// the loaded-preset record, the panel and the exact message.

namespace
{
    // The bytes are written as escapes and wrapped in CharPointer_UTF8 so that the text depends
    // neither on the source file's encoding nor on how JUCE reads a plain char pointer. The spaces
    // on both sides belong to the constant, because the folder move message joins nested folder
    // names with it.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // Builds a path below the preset root without touching the disk. An empty text gives the root
    // itself, which PresetMoveLadder relies on for its row that moves to the top.
    juce::File bank (const juce::String& relative)
    {
        return presetsRoot().getChildFile (relative);
    }

    // Writes a preset whose inner name is taken from the file name, so the two agree from the
    // start. The check uses EXPECT because a fatal ASSERT needs a function that returns void, and
    // this one returns the file.
    juce::File writePreset (const juce::String& relative, const juce::String& description = {},
                            const juce::StringArray& tags = {})
    {
        PresetData preset;
        preset.name = bank (relative).getFileNameWithoutExtension();
        preset.description = description;
        preset.tags = tags;
        // The same parameter is changed on the live processor in RenameLadder, which is how that
        // test tells values kept from the file apart from values taken from the current settings.
        preset.params["zv_velk_bits_s"] = 2.0f;
        const auto file = bank (relative);
        // Callers may name a folder that does not exist yet, such as "Tags" or "One"; the parents
        // are made on the way.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writePresetFile (file, preset)) << relative;
        return file;
    }

    // The PARAM entries of a preset file as text, to see that a rewrite left them alone.
    juce::String paramText (const juce::File& file)
    {
        // Stays empty when the file cannot be read. Two unreadable files would therefore compare
        // equal, so the tests that compare this text also read the rewritten file with
        // readPresetFile.
        juce::String text;
        if (auto xml = readPresetXml (file))
            for (auto* p : xml->getChildWithTagNameIterator ("PARAM"))
                text << p->toString (juce::XmlElement::TextFormat().singleLine()) << "\n";
        return text;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        // Folders are listed along with files, without descending into them. The rename rows need
        // that, because there a directory can carry a name that ends like a preset.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // The argument turns off case folding, so capitals sort before small letters. That is why
        // the "case only" row expects "Sub.VELKPreset" ahead of "deep.VELKPreset".
        names.sort (false);
        return names;
    }

    // Owns the processor, the browser and the records of what the browser reported. The callbacks
    // capture this, which holds because TearDown destroys the browser while the fixture is still
    // alive.
    struct BrowserActions : public ::testing::Test
    {
        void SetUp() override
        {
            processor = std::make_unique<PluginProcessor>();
            writePreset ("Bass/Deep.VELKPreset", "deep", { "Low", "Warm" });
            writePreset ("Bass/Sub.VELKPreset", "sub", { "Low" });
            writePreset ("Pads/Soft.VELKPreset", "soft", { "Warm", "Pad" });
            writePreset ("Pads/Warm/Air.VELKPreset", "air");
            // This file and the empty Keys folder below feed the folder delete question: Pads must
            // report "1 other file" beside its presets, and Keys must report "It is empty."
            bank ("Pads/notes.txt").replaceWithText ("notes");
            bank ("Keys").createDirectory();

            browser = std::make_unique<ZVBankBrowser> (*processor);
            browser->setSize (720, 480);
            // Each message is kept in order and not just the newest one, so a test can also show
            // that nothing was posted at all.
            browser->onMessage = [this] (const juce::String& text) { messages.add (text); };
            browser->onPresetRenamed = [this] (const juce::String& name) { renamedTo = name; };
            // Comes after the files are written and the callbacks are set, so the browser lists
            // the whole fixture and anything it reports is caught.
            browser->reloadBank();
        }

        void TearDown() override
        {
            // The browser was built on a reference to the processor, so it has to go first.
            browser.reset();
            processor.reset();
        }

        // The fixture anew for the next row of a table: an empty home, then the fixture bank.
        void startAfresh()
        {
            // The objects are destroyed before their files are removed, and SetUp builds new ones
            // at the end. GoogleTest still runs TearDown once more after the test, on the objects
            // of the last row.
            TearDown();
            // Empties the whole test home and not just the bank. A test that keeps a file
            // elsewhere in the home, as the two move ladders do, cannot use this helper between
            // rows.
            for (const auto& child : testHomeFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                child.deleteRecursively();
            presetsRoot().createDirectory();
            // Without this a row whose action posts nothing could pass on the text left by the row
            // before it.
            messages.clear();
            renamedTo.clear();
            SetUp();
        }

        // Gives the position in the browser's folderPaths, with an empty text standing for the
        // root at index 0. A folder the browser does not list gives a negative number, which
        // showFolder checks for.
        int folderIndex (const juce::String& relative) const
        {
            return browser->folderIndexOf (relative.isEmpty() ? presetsRoot().getFullPathName()
                                                              : bank (relative).getFullPathName());
        }

        void showFolder (const juce::String& relative)
        {
            const auto index = folderIndex (relative);
            // A fatal assertion leaves just this helper. The calling test records the failure but
            // carries on with its next statement.
            ASSERT_GE (index, 0) << relative;
            browser->selectFolder (index);
        }

        void selectPreset (const juce::String& relative)
        {
            // For a preset directly in the root the relative path of its parent is ".", which has
            // to become the empty text that folderIndex takes for the root. "Bass/Deep.VELKPreset"
            // gives "Bass" and needs no change.
            showFolder (bank (relative).getParentDirectory().getRelativePathFrom (presetsRoot()).replace (".", ""));
            // rowFiles holds the full path for each row of the shown folder, so the folder must be
            // shown before the row can be looked up.
            const auto row = browser->rowFiles.indexOf (bank (relative).getFullPathName());
            ASSERT_GE (row, 0) << relative;
            browser->files.selectRow (row);
            // Actions go to the folder while this flag is set, even with a preset row selected, as
            // DeleteLadder shows. Clearing it last makes the next rename or delete aim at the
            // preset.
            browser->folderSideActive = false;
        }

        void star (const juce::String& relative)
        {
            // The call below is a toggle, so without this test a preset that is already starred
            // would lose its star.
            if (! isFavourite (bank (relative)))
            {
                juce::String message;
                toggleFavourite (bank (relative), message);
            }
            // The star was changed past the browser, so its own copy of the favourites has to be
            // read again.
            browser->reloadFavourites();
        }

        void load (const juce::String& relative)
        {
            // Sets the record directly instead of going through a load in the browser. The tests
            // care about where the record points after an action, not about the sound.
            processor->setLoadedPresetInfo (bank (relative), bank (relative).getFileNameWithoutExtension());
        }

        // Relative to the root so that it compares directly with the paths in the tables. Empty
        // means that the record has no file; the name can still be there, as after a delete.
        juce::String loadedPath() const
        {
            const auto path = processor->getLoadedPresetPath();
            return path == juce::File() ? juce::String() : path.getRelativePathFrom (presetsRoot());
        }

        // Returns an empty text when nothing was posted, which the folder table uses for a rename
        // that closes silently.
        juce::String last() const { return messages.isEmpty() ? juce::String() : messages[messages.size() - 1]; }

        // Declared before the browser, so that member destruction, which runs in reverse order,
        // would also release the browser first.
        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<ZVBankBrowser> browser;
        juce::StringArray messages;
        // Filled by the onPresetRenamed callback. Empty means the callback has not fired since the
        // last clear.
        juce::String renamedTo;
    };
}

//==============================================================================
TEST_F (BrowserActions, RenameLadder)
{
    // One attempt to rename Bass/Deep, which is starred, loaded and selected beforehand. An open
    // panel afterwards marks a refusal, a closed one a success, and the loop picks its checks by
    // that.
    struct Case
    {
        const char* label;
        juce::String newName;
        std::function<void()> meanwhile;      // runs between opening the panel and OK
        juce::String message;
        juce::StringArray bassAfter;          // names in Bass afterwards
        bool panelOpen;
    };

    // A File is just a path, so this one stays usable while startAfresh deletes and rewrites what
    // lies there, and the lambdas can copy it.
    const auto deep = bank ("Bass/Deep.VELKPreset");
    // The rows separate names that look alike. "DEEP" is refused when a second file of that
    // spelling exists, yet "deep" is accepted as a change of case on the file itself; having both
    // files at once needs a case-sensitive file system. A folder in the way gets a different text
    // from a preset in the way. The bad-name text is asked of validatePresetName, so the row
    // follows the rule's own wording.
    const Case cases[] = {
        { "plain", "Deeper", {}, "Renamed to Deeper", { "Deeper.VELKPreset", "Sub.VELKPreset" }, false },
        { "role ending dropped", "Deeper " + emDash + " MID", {}, "Renamed to Deeper",
          { "Deeper.VELKPreset", "Sub.VELKPreset" }, false },
        { "bad name", "Bad/Name", {}, capitaliseFirst (validatePresetName ("Bad/Name")),
          { "Deep.VELKPreset", "Sub.VELKPreset" }, true },
        { "sibling has the name", "Sub", {}, "\"Sub\" already exists there. Nothing was renamed.",
          { "Deep.VELKPreset", "Sub.VELKPreset" }, true },
        { "case-only with a sibling file", "DEEP", [] { writePreset ("Bass/DEEP.VELKPreset"); },
          "\"DEEP\" already exists there. Nothing was renamed.",
          { "DEEP.VELKPreset", "Deep.VELKPreset", "Sub.VELKPreset" }, true },
        { "case only", "deep", {}, "Renamed to deep", { "Sub.VELKPreset", "deep.VELKPreset" }, false },
        { "a folder has the new name", "Folder", [] { bank ("Bass/Folder.VELKPreset").createDirectory(); },
          "Could not rename that file to \"Folder\". Something took that name just now, or the folder refused the write. Nothing was renamed.",
          { "Deep.VELKPreset", "Folder.VELKPreset", "Sub.VELKPreset" }, true },
        { "gone meanwhile", "Deeper", [deep] { deep.deleteFile(); },
          "\"Deep\" is gone (moved or deleted outside VELK). Nothing was renamed.", { "Sub.VELKPreset" }, true },
        { "a folder now", "Deeper", [deep] { deep.deleteFile(); deep.createDirectory(); },
          "A folder now has the name \"Deep\". The preset file is gone. Nothing was renamed.",
          { "Deep.VELKPreset", "Sub.VELKPreset" }, true },
        { "changed on disk", "Deeper",
          [deep] { deep.setLastModificationTime (deep.getLastModificationTime() + juce::RelativeTime::seconds (5)); },
          "\"Deep\" changed on disk since you opened RENAME (another instance, or the Finder). Nothing was renamed - close this and reopen RENAME to work from the current contents.",
          { "Deep.VELKPreset", "Sub.VELKPreset" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        startAfresh();

        star ("Bass/Deep.VELKPreset");
        load ("Bass/Deep.VELKPreset");
        selectPreset ("Bass/Deep.VELKPreset");
        // Taken after startAfresh, because that call has just written the file anew.
        const auto paramsBefore = paramText (deep);

        browser->doRename();
        ASSERT_TRUE (browser->savePanel.isVisible());
        EXPECT_EQ (browser->savePanel.nameEditor.getText(), "Deep");
        EXPECT_EQ (browser->savePanel.descriptionEditor.getText(), "deep");
        EXPECT_EQ (browser->savePanel.tagsEditor.getText(), "Low, Warm");

        // The values of the panel's moment are written, not the current settings.
        processor->getValueTreeState().getParameter ("zv_velk_bits_s")->setValueNotifyingHost (1.0f);

        // The false suppresses the editor's change notification; OK reads the text from the field.
        browser->savePanel.nameEditor.setText (c.newName, false);
        // Runs after the panel has opened and before OK, the gap in which a file can change under
        // the user. Calling an empty std::function would throw, hence the test.
        if (c.meanwhile)
            c.meanwhile();
        // Invoking the handler directly runs the rename at once, so the results can be checked on
        // the next line.
        browser->savePanel.okButton.onClick();

        EXPECT_EQ (last(), c.message);
        EXPECT_EQ (namesIn (bank ("Bass")), c.bassAfter);
        EXPECT_EQ (browser->savePanel.isVisible(), c.panelOpen);

        if (! c.panelOpen)
        {
            // The final name is taken from the message, since it can differ from what was typed:
            // the row that types a role ending still ends up as "Deeper", and the file must be
            // looked for under that name.
            const auto newName = c.message.fromFirstOccurrenceOf ("Renamed to ", false, false);
            const auto renamed = bank ("Bass/" + newName + ".VELKPreset");
            // A success has to carry everything that refers to the file by path or name: the star,
            // the record, the callback and the name the browser shows.
            EXPECT_TRUE (isFavourite (renamed));
            EXPECT_EQ (loadedPath(), "Bass/" + newName + ".VELKPreset");
            EXPECT_EQ (processor->getLoadedPresetName(), renamed.getFileNameWithoutExtension());
            EXPECT_EQ (renamedTo, renamed.getFileNameWithoutExtension());
            EXPECT_EQ (browser->loadedName, renamed.getFileNameWithoutExtension());
            EXPECT_EQ (paramText (renamed), paramsBefore);
            // The rewrite gives the file a new time. The record must take it over, or the
            // browser's own write would look like a change made elsewhere.
            EXPECT_FALSE (changedOnDisk (renamed, processor->loadedPreset.modTime));
            PresetData written;
            ASSERT_TRUE (readPresetFile (renamed, written));
            EXPECT_EQ (written.name, renamed.getFileNameWithoutExtension());
            EXPECT_EQ (written.tags, juce::StringArray ({ "Low", "Warm" }));
        }
        else if (deep.existsAsFile())
        {
            // Refused with the file still in place, so star and record must be as they were and
            // the callback silent. The rows that delete Deep or put a folder there skip these
            // checks, since no preset file is left to ask about.
            EXPECT_TRUE (isFavourite (deep));
            EXPECT_EQ (loadedPath(), "Bass/Deep.VELKPreset");
            EXPECT_TRUE (renamedTo.isEmpty());
        }
    }
}

TEST_F (BrowserActions, RenameRefusalsBeforeThePanelOpens)
{
    struct Case { const char* label; std::function<void()> arrange; juce::String message; };
    // The rows share one bank and run in order. "unreadable file" overwrites Sub with junk and
    // "file gone" then deletes it, so a row that needs a readable Sub has to come before both.
    const Case cases[] = {
        { "nothing selected", [this] { showFolder ("Bass"); },
          "Select a preset to rename, or pick a folder on the left." },
        { "the Default preset", [this] { selectPreset ("Default.VELKPreset"); },
          "\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name." },
        { "the folder side in Favorites", [this] { browser->showFavouritesView(); browser->folderSideActive = true; },
          "Favorites is a view, not a folder. Click a preset to rename it, or pick a folder on the left." },
        { "the folder side on the root", [this] { showFolder (""); browser->folderSideActive = true; },
          "That is the preset bank itself, not a folder. Select a folder to rename it." },
        { "unreadable file", [this] { selectPreset ("Bass/Sub.VELKPreset"); bank ("Bass/Sub.VELKPreset").replaceWithText ("junk"); },
          "Could not read that file." },
        { "file gone", [this] { selectPreset ("Bass/Sub.VELKPreset"); bank ("Bass/Sub.VELKPreset").deleteFile(); },
          "That preset moved or vanished; nothing was renamed." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        browser->reloadBank();
        // The last two rows select the preset first and damage the file afterwards, so the browser
        // still holds a row for a file that no longer matches it.
        c.arrange();
        browser->doRename();
        // Messages are not cleared between rows. Each row expects a different text, so a row that
        // posts nothing would still fail on the one before it.
        EXPECT_EQ (last(), c.message);
        EXPECT_FALSE (browser->savePanel.isVisible());
    }
}

TEST_F (BrowserActions, RenameOfAnotherPresetRenamesTheShownNameOnlyWhenNothingIsLoaded)
{
    // Sets the shown name by hand while the processor has no loaded file. The name matches the
    // preset being renamed, so both it and the callback are expected to follow.
    browser->loadedName = "Sub";
    selectPreset ("Bass/Sub.VELKPreset");
    browser->doRename();
    browser->savePanel.nameEditor.setText ("Sub Two", false);
    browser->savePanel.okButton.onClick();

    EXPECT_EQ (last(), "Renamed to Sub Two");
    EXPECT_EQ (browser->loadedName, "Sub Two");
    EXPECT_EQ (renamedTo, "Sub Two");
    EXPECT_TRUE (loadedPath().isEmpty());

    // The same rename again, but now the record points at Deep. The shown name still equals the
    // renamed preset's name, and it must stay, because the loaded file is a different one.
    load ("Bass/Deep.VELKPreset");
    browser->loadedName = "Sub Two";
    renamedTo.clear();
    selectPreset ("Bass/Sub Two.VELKPreset");
    browser->doRename();
    browser->savePanel.nameEditor.setText ("Sub Three", false);
    browser->savePanel.okButton.onClick();
    EXPECT_EQ (browser->loadedName, "Sub Two");
    EXPECT_TRUE (renamedTo.isEmpty());
    EXPECT_EQ (loadedPath(), "Bass/Deep.VELKPreset");
}

//==============================================================================
TEST_F (BrowserActions, MetadataLadder)
{
    const auto deep = bank ("Bass/Deep.VELKPreset");
    load ("Bass/Deep.VELKPreset");
    const auto paramsBefore = paramText (deep);

    // Showing a folder leaves no preset row selected, which is the state the refusal below needs.
    showFolder ("Bass");
    browser->doEditMetadata();
    EXPECT_EQ (last(), "Select a preset first, then EDIT DESCRIPTION AND TAGS.");
    EXPECT_FALSE (browser->savePanel.isVisible());

    selectPreset ("Bass/Deep.VELKPreset");
    browser->doEditMetadata();
    ASSERT_TRUE (browser->savePanel.isVisible());
    // The metadata editor uses the same panel as rename. This flag and the read-only name field
    // set the two apart, so OK writes the description and tags and leaves the name alone.
    EXPECT_TRUE (browser->metadataMode);
    EXPECT_TRUE (browser->savePanel.nameEditor.isReadOnly());
    EXPECT_EQ (browser->savePanel.nameLabel.getText(), "NAME (fixed - this edits the description and tags only)");
    EXPECT_EQ (browser->savePanel.nameEditor.getText(), "Deep");

    // A tag list that breaks a rule: the panel stays, the file is untouched.
    juce::String thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen << "t" << i << ",";
    browser->savePanel.tagsEditor.setText (thirteen, false);
    browser->savePanel.okButton.onClick();
    // The expected text comes from validateTagList, given the very text typed into the field:
    // "t0,t1," and so on up to "t12,", with its trailing comma.
    EXPECT_EQ (last(), capitaliseFirst (validateTagList (thirteen)));
    EXPECT_TRUE (browser->savePanel.isVisible());

    // Time passes, so that the rewrite gives the file a new time the record must follow.
    juce::Thread::sleep (20);
    // Goes on in the panel that the refused attempt left open, which shows that a correction needs
    // no second opening.
    browser->savePanel.descriptionEditor.setText ("new words", false);
    browser->savePanel.tagsEditor.setText ("A, B", false);
    browser->savePanel.okButton.onClick();
    EXPECT_EQ (last(), "Description and tags updated for \"Deep\".");
    EXPECT_FALSE (browser->savePanel.isVisible());
    // The mode has to end with the panel, since rename and the folder actions open the same one.
    EXPECT_FALSE (browser->metadataMode);

    PresetData written;
    ASSERT_TRUE (readPresetFile (deep, written));
    EXPECT_EQ (written.description, "new words");
    EXPECT_EQ (written.tags, juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (paramText (deep), paramsBefore);
    EXPECT_FALSE (changedOnDisk (deep, processor->loadedPreset.modTime));
    EXPECT_EQ (processor->getLoadedPresetName(), "Deep");

    // The file vanishes while the panel is open.
    browser->doEditMetadata();
    // The panel was reopened without a new selection, so the row must have stayed selected through
    // the rewrite. The file is then removed before OK is pressed.
    deep.deleteFile();
    browser->savePanel.okButton.onClick();
    EXPECT_EQ (last(), "\"Deep\" is gone (moved or deleted outside VELK). Nothing was written.");
    EXPECT_TRUE (browser->savePanel.isVisible());
}

//==============================================================================
TEST_F (BrowserActions, DeleteLadder)
{
    const auto deep = bank ("Bass/Deep.VELKPreset");

    struct Case { const char* label; std::function<void()> arrange; juce::String message; };
    // The refusals come before any question is asked, so the warning panel must stay hidden. A
    // view of 2 is Search, set here directly without typing a search text. The last row selects
    // the Default preset just to show the root, then hands the focus to the folder side.
    const Case refusals[] = {
        { "nothing selected", [this] { showFolder ("Bass"); }, "Select a preset to delete, or pick a folder on the left." },
        { "the Default preset", [this] { selectPreset ("Default.VELKPreset"); },
          "\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with." },
        { "the folder side in Search", [this] { browser->view = 2; browser->folderSideActive = true; },
          "Search is a view, not a folder. Click a preset to delete it, or pick a folder on the left." },
        { "the folder side on the root", [this] { selectPreset ("Default.VELKPreset"); browser->folderSideActive = true; },
          "That is the preset bank itself, not a folder. Select a folder to delete it." },
    };

    for (const auto& c : refusals)
    {
        SCOPED_TRACE (c.label);
        browser->reloadBank();
        c.arrange();
        browser->doDelete();
        EXPECT_EQ (last(), c.message);
        EXPECT_FALSE (browser->warningPanel.isVisible());
    }

    // The folder side wins over a selected preset row.
    selectPreset ("Bass/Deep.VELKPreset");
    browser->folderSideActive = true;
    browser->doDelete();
    EXPECT_TRUE (browser->warningPanel.isVisible());
    // Compares the start of the text here; the paragraph about the contents is checked in full by
    // the folder delete test.
    EXPECT_TRUE (browser->warningPanel.message.startsWith ("Move the folder \"Bass\" to the Trash?"));
    browser->warningPanel.onCancel();

    // A confirmed delete of the loaded, starred preset.
    star ("Bass/Deep.VELKPreset");
    load ("Bass/Deep.VELKPreset");
    selectPreset ("Bass/Deep.VELKPreset");
    browser->doDelete();
    ASSERT_TRUE (browser->warningPanel.isVisible());
    EXPECT_EQ (browser->warningPanel.message, "Delete \"Deep\"?");
    // Asking must not touch the disk. The file leaves when onConfirm runs on the next line.
    EXPECT_TRUE (deep.existsAsFile());
    browser->warningPanel.onConfirm();

    EXPECT_EQ (last(), "Deleted (moved to the Trash).");
    EXPECT_FALSE (deep.exists());
    // The Trash keeps the item under "files" and a note with the same name plus ".trashinfo" under
    // "info". The note records where the item came from, in the form that trashInfoPath gives, so
    // both halves have to be there for it to be put back.
    const auto trashed = homeTrashFolder().getChildFile ("files/Deep.VELKPreset");
    EXPECT_TRUE (trashed.existsAsFile());
    EXPECT_TRUE (homeTrashFolder().getChildFile ("info/Deep.VELKPreset.trashinfo").loadFileAsString()
                     .contains ("Path=" + trashInfoPath (deep.getFullPathName())));
    EXPECT_FALSE (isFavourite (deep));
    // The record loses its path but keeps its name: the sound is still the one called "Deep",
    // though there is no file behind it any more.
    EXPECT_TRUE (loadedPath().isEmpty());
    EXPECT_EQ (processor->getLoadedPresetName(), "Deep");
    // The deleted path is noted as stale because an index built earlier may still list it. The
    // hand-over test below shows when the note is dropped.
    EXPECT_TRUE (browser->isStale (deep.getFullPathName()));
    EXPECT_EQ (browser->rowFiles.indexOf (deep.getFullPathName()), -1);

    // The file is removed outside between the question and the answer: the record stays (the
    // re-read bank prunes the star of the vanished file on its own).
    const auto sub = bank ("Bass/Sub.VELKPreset");
    star ("Bass/Sub.VELKPreset");
    load ("Bass/Sub.VELKPreset");
    selectPreset ("Bass/Sub.VELKPreset");
    browser->doDelete();
    sub.deleteFile();
    browser->warningPanel.onConfirm();
    EXPECT_EQ (last(), "\"Sub\" is already gone (deleted or moved outside VELK). It was NOT moved to the Trash.");
    // Unlike the confirmed delete above, the browser removed nothing here, so it leaves the record
    // as it was.
    EXPECT_EQ (loadedPath(), "Bass/Sub.VELKPreset");
    EXPECT_FALSE (homeTrashFolder().getChildFile ("files/Sub.VELKPreset").exists());
}

//==============================================================================
TEST_F (BrowserActions, NewAndRenameFolderLadder)
{
    struct Case
    {
        const char* label;
        juce::String folder;       // "" = the root; NEW FOLDER inside it, or RENAME FOLDER of it
        bool rename;
        juce::String name;
        juce::String message;      // empty = closed silently
        // For NEW FOLDER rows that succeed, the first entry must be the new folder, because the
        // loop compares it with the selected folder. For refused rows the list names what must
        // still be there.
        juce::StringArray existAfter;
        bool panelOpen;
    };

    // "Pads" renamed to "Pads" closes without a message, while a change to "PADS" counts as a
    // rename. "KEYS" is refused for Bass because a folder of that spelling exists next to "Keys",
    // which again needs a case-sensitive file system.
    const Case cases[] = {
        { "new inside Bass", "Bass", false, "Lo", "Folder \"Lo\" ready; Save will put presets in it.", { "Bass/Lo" }, false },
        { "new at the top", "", false, "Leads", "Folder \"Leads\" ready; Save will put presets in it.", { "Leads" }, false },
        { "new, exists", "Pads", false, "Warm", "Folder \"Warm\" already exists.", { "Pads/Warm" }, true },
        { "new, bad name", "", false, "a/b", capitaliseFirst (validatePresetName ("a/b")), {}, true },
        { "rename", "Pads", true, "Pad Sounds", "Folder renamed to \"Pad Sounds\".", { "Pad Sounds/Soft.VELKPreset" }, false },
        { "rename, case only", "Pads", true, "PADS", "Folder renamed to \"PADS\".", { "PADS/Soft.VELKPreset" }, false },
        { "rename, same name", "Pads", true, "Pads", "", { "Pads/Soft.VELKPreset" }, false },
        { "rename onto a sibling", "Pads", true, "Bass", "\"Bass\" already exists.", { "Pads", "Bass" }, true },
        { "rename onto a sibling in other case", "Bass", true, "KEYS", "\"KEYS\" already exists.", { "Bass", "KEYS", "Keys" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        startAfresh();
        // The extra folder depends on words in the label, so rewording that label would drop the
        // setup the row needs.
        if (juce::String (c.label).contains ("other case"))
        {
            bank ("KEYS").createDirectory();
            browser->reloadBank();
        }

        star ("Pads/Soft.VELKPreset");
        load ("Pads/Soft.VELKPreset");
        // NEW FOLDER creates inside the folder that is shown, whereas RENAME FOLDER is given its
        // folder as an argument below.
        showFolder (c.folder);

        if (c.rename)
            browser->doRenameFolder (bank (c.folder));
        else
            browser->doNewFolder();

        ASSERT_TRUE (browser->savePanel.isVisible());
        EXPECT_TRUE (browser->folderMode);
        EXPECT_EQ (browser->savePanel.nameLabel.getText(), c.rename ? "RENAME FOLDER" : "FOLDER NAME");
        EXPECT_FALSE (browser->savePanel.tagsEditor.isVisible());
        if (c.rename)
        {
            const auto& field = browser->savePanel.nameEditor;
            EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getTotalNumChars()))
                << "the old name is selected, so typing replaces it";
        }
        // Cleared once the panel is open, so an empty expected message means that OK itself posted
        // nothing.
        messages.clear();

        browser->savePanel.nameEditor.setText (c.name, false);
        browser->savePanel.okButton.onClick();

        EXPECT_EQ (last(), c.message);
        EXPECT_EQ (browser->savePanel.isVisible(), c.panelOpen);
        for (const auto& path : c.existAfter)
            EXPECT_TRUE (bank (path).exists()) << path;

        // Covers the silent rename to the same name as well. The rename rows that close the panel
        // all act on Pads, whose Soft preset is starred and loaded; a success row for another
        // folder would need a different file to check.
        if (c.rename && ! c.panelOpen)
        {
            const auto soft = bank (c.name + "/Soft.VELKPreset");
            EXPECT_EQ (loadedPath(), c.name + "/Soft.VELKPreset");
            // Moving the folder along with its files must leave the record's time in agreement
            // with the file, or the preset would look edited.
            EXPECT_FALSE (changedOnDisk (soft, processor->loadedPreset.modTime));
            EXPECT_TRUE (isFavourite (soft));
            EXPECT_EQ (browser->folderPaths[browser->selectedFolder], bank (c.name).getFullPathName());
        }
        else if (! c.panelOpen && c.message.isNotEmpty())
        {
            EXPECT_EQ (browser->folderPaths[browser->selectedFolder], bank (c.existAfter[0]).getFullPathName());
        }
    }

    // A folder was shown just before, yet the Favorites view takes precedence: NEW FOLDER refuses
    // and does not fall back to Bass.
    showFolder ("Bass");
    browser->showFavouritesView();
    browser->doNewFolder();
    EXPECT_EQ (last(), "Pick a folder on the left first; Favorites is a view, not a place a folder can go inside.");
}

TEST_F (BrowserActions, DeleteFolderAsksWithItsContentsAndTrashesIt)
{
    writePreset ("One/Only.VELKPreset");
    // JUCE's create also makes the missing parent folder, so "Others" needs no call of its own.
    bank ("Others/a.txt").create();
    bank ("Others/b.txt").create();
    browser->reloadBank();

    // The counts include nested folders. Pads holds Soft and Warm/Air, which makes 2 presets, and
    // notes.txt is the 1 other file. The rows also cover singular and plural, and "goes" against
    // "go".
    const struct { const char* folder; const char* paragraph; } questions[] = {
        { "One", "It contains 1 preset, which goes with it. You can put them back from the Trash." },
        { "Others", "It contains 0 presets and 2 other files, which go with it. You can put them back from the Trash." },
        { "Keys", "It is empty." },
        { "Pads", "It contains 2 presets and 1 other file, which go with it. You can put them back from the Trash." },
    };

    for (const auto& q : questions)
    {
        browser->deleteFolder (bank (q.folder));
        // The whole text is compared, including the blank line between the question and the
        // paragraph about the contents.
        EXPECT_EQ (browser->warningPanel.message,
                   "Move the folder \"" + juce::String (q.folder) + "\" to the Trash?\n\n" + q.paragraph);
        browser->warningPanel.onCancel();
        EXPECT_TRUE (bank (q.folder).isDirectory());
    }

    star ("Pads/Warm/Air.VELKPreset");
    load ("Pads/Warm/Air.VELKPreset");
    // The folder about to be deleted is the one shown, so the browser has to choose another
    // selection afterwards.
    showFolder ("Pads/Warm");
    browser->deleteFolder (bank ("Pads/Warm"));
    browser->warningPanel.onConfirm();

    EXPECT_EQ (last(), "Folder \"Warm\" moved to the Trash.");
    EXPECT_FALSE (bank ("Pads/Warm").exists());
    // The folder goes to the Trash as one item: its preset stays inside it and a single note
    // describes the whole.
    EXPECT_TRUE (homeTrashFolder().getChildFile ("files/Warm/Air.VELKPreset").existsAsFile());
    EXPECT_TRUE (homeTrashFolder().getChildFile ("info/Warm.trashinfo").existsAsFile());
    EXPECT_TRUE (loadedPath().isEmpty());
    EXPECT_EQ (processor->getLoadedPresetName(), "Air");
    EXPECT_FALSE (loadFavourites().contains ("Pads/Warm/Air.VELKPreset"));
    // The selection moves to the parent folder. The folder side must not stay active there, or
    // pressing delete again would aim at Pads.
    EXPECT_EQ (browser->folderPaths[browser->selectedFolder], bank ("Pads").getFullPathName());
    EXPECT_FALSE (browser->folderSideActive);

    // A folder directly under the root selects the root; a vanished one is reported.
    browser->deleteFolder (bank ("Keys"));
    browser->warningPanel.onConfirm();
    EXPECT_EQ (browser->selectedFolder, 0);

    browser->deleteFolder (bank ("Gone"));
    EXPECT_EQ (last(), "The folder \"Gone\" is gone (renamed, moved or deleted outside VELK). Nothing was deleted.");

    // Here the folder exists when the question is asked and vanishes before the answer, so the
    // refusal comes from onConfirm and has its own text. For "Gone" above, the refusal came
    // straight from deleteFolder.
    browser->deleteFolder (bank ("One"));
    bank ("One").deleteRecursively();
    browser->warningPanel.onConfirm();
    EXPECT_EQ (last(), "The folder \"One\" is gone (renamed, moved or deleted outside VELK). It was NOT moved to the Trash, and no stars were changed.");
}

//==============================================================================
TEST_F (BrowserActions, PresetMoveLadder)
{
    // A real file with the right ending but outside the bank. The move must treat it as gone and
    // leave it where it is, which is checked after each row.
    const auto outside = testHomeFolder().getChildFile ("Elsewhere/Stray.VELKPreset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("stray");

    struct Case
    {
        const char* label;
        juce::String path;           // what was dropped
        juce::String folder;         // destination; "?" = an index beyond the list
        std::function<void()> arrange;
        juce::String message;
        juce::String presetAfter;    // where Deep lies afterwards
    };

    // The path is handed over as text, so the rows include ones that do not name a preset in the
    // bank: a missing file, a file outside, and "Bass/Deep.VELKPreset" as a relative path, which
    // is refused although that preset exists below the root.
    const Case cases[] = {
        { "into a folder", bank ("Bass/Deep.VELKPreset").getFullPathName(), "Pads", {},
          "Moved \"Deep\" to \"Pads\".", "Pads/Deep.VELKPreset" },
        { "to the top", bank ("Bass/Deep.VELKPreset").getFullPathName(), "", {},
          "Moved \"Deep\" to the top of the bank.", "Deep.VELKPreset" },
        { "into a nested folder", bank ("Bass/Deep.VELKPreset").getFullPathName(), "Pads/Warm", {},
          "Moved \"Deep\" to \"Warm\".", "Pads/Warm/Deep.VELKPreset" },
        { "already there", bank ("Bass/Deep.VELKPreset").getFullPathName(), "Bass", {},
          "\"Deep\" is already in \"Bass\".", "Bass/Deep.VELKPreset" },
        { "a preset of that name there", bank ("Bass/Deep.VELKPreset").getFullPathName(), "Pads",
          [] { writePreset ("Pads/Deep.VELKPreset"); },
          "\"Pads\" already has a \"Deep\". Rename one of them first; nothing was moved.", "Bass/Deep.VELKPreset" },
        { "a folder of that name there", bank ("Bass/Deep.VELKPreset").getFullPathName(), "Pads",
          [] { bank ("Pads/Deep.VELKPreset").createDirectory(); },
          "Could not move \"Deep\" to \"Pads\". Something took that name just now, or the folder refused the write. Nothing was moved.",
          "Bass/Deep.VELKPreset" },
        { "no such folder", bank ("Bass/Deep.VELKPreset").getFullPathName(), "?", {},
          "That folder is no longer in the bank. Nothing was moved.", "Bass/Deep.VELKPreset" },
        { "the Default preset", defaultPresetFile().getFullPathName(), "Pads", {},
          "\"Default\" is the startup preset and stays in the bank root. Nothing was moved.", "Bass/Deep.VELKPreset" },
        { "gone", bank ("Bass/Ghost.VELKPreset").getFullPathName(), "Pads", {},
          "\"Ghost\" is gone (deleted or moved outside VELK). Nothing was moved.", "Bass/Deep.VELKPreset" },
        { "outside the bank", outside.getFullPathName(), "Pads", {},
          "\"Stray\" is gone (deleted or moved outside VELK). Nothing was moved.", "Bass/Deep.VELKPreset" },
        { "a relative text", "Bass/Deep.VELKPreset", "Pads", {},
          "\"Deep\" is gone (deleted or moved outside VELK). Nothing was moved.", "Bass/Deep.VELKPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Repairs the bank between rows instead of calling startAfresh, which would empty the test
        // home and take the outside file with it.
        for (const auto& leftover : { "Pads/Deep.VELKPreset", "Deep.VELKPreset", "Pads/Warm/Deep.VELKPreset" })
        {
            if (bank (leftover).exists())
            {
                // Recursive because one row puts a folder at this path instead of a file.
                bank (leftover).deleteRecursively();
            }
        }
        if (! bank ("Bass/Deep.VELKPreset").existsAsFile())
            writePreset ("Bass/Deep.VELKPreset", "deep", { "Low", "Warm" });
        processor->clearLoadedPresetInfo();
        star ("Bass/Deep.VELKPreset");
        load ("Bass/Deep.VELKPreset");
        browser->reloadBank();
        // Runs after reloadBank, so the obstacle is on disk while the browser's lists do not know
        // of it yet.
        if (c.arrange)
            c.arrange();

        // The size of the list is one past its last valid index, which stands for a folder that
        // has gone since the drag began.
        const auto index = c.folder == "?" ? browser->folderPaths.size() : folderIndex (c.folder);
        browser->movePresetTo (c.path, index);

        EXPECT_EQ (last(), c.message);
        EXPECT_TRUE (bank (c.presetAfter).existsAsFile());
        // Holds for refused rows too, where presetAfter is the old place: star and record must
        // point to wherever Deep really lies.
        EXPECT_EQ (loadedPath(), c.presetAfter);
        EXPECT_TRUE (isFavourite (bank (c.presetAfter)));
        EXPECT_TRUE (outside.existsAsFile());

        if (c.presetAfter != "Bass/Deep.VELKPreset")
        {
            EXPECT_FALSE (bank ("Bass/Deep.VELKPreset").exists());
            EXPECT_EQ (processor->getLoadedPresetName(), "Deep");
            // After a move the destination is shown and the preset appears in its rows, while the
            // old path is noted as stale so that an older index does not bring it back.
            EXPECT_EQ (browser->folderPaths[browser->selectedFolder], bank (c.folder).getFullPathName());
            EXPECT_TRUE (browser->isStale (bank ("Bass/Deep.VELKPreset").getFullPathName()));
            EXPECT_GE (browser->rowFiles.indexOf (bank (c.presetAfter).getFullPathName()), 0);
        }
    }
}

TEST_F (BrowserActions, FolderMoveLadder)
{
    const auto outside = testHomeFolder().getChildFile ("Elsewhere");
    outside.getChildFile ("x.VELKPreset").create();

    struct Case
    {
        const char* label;
        juce::String folder;         // dragged, below the root ("" = the root itself)
        juce::String destination;    // below the root ("" = the root, "?" = no folder)
        juce::String message;
        juce::String softAfter;      // where Pads/Soft lies afterwards
    };

    // The messages name a nested destination in full, "Pads" and "Warm" joined by the dot, where a
    // preset move gives just "Warm". An empty message marks the row whose text is filled in inside
    // the loop. The first row alone moves Soft; in the others star and record must stay with
    // Pads/Soft.
    const Case cases[] = {
        { "into a folder", "Pads", "Bass", "Moved folder \"Pads\" to \"Bass\", with everything in it.", "Bass/Pads/Soft.VELKPreset" },
        { "into a nested folder", "Bass", "Pads/Warm",
          "Moved folder \"Bass\" to \"Pads" + dot + "Warm\", with everything in it.", "Pads/Soft.VELKPreset" },
        { "to the top", "Pads/Warm", "", "Moved folder \"Warm\" to the top of the bank, with everything in it.", "Pads/Soft.VELKPreset" },
        { "onto itself", "Pads", "Pads", "Cannot move \"Pads\" inside itself.", "Pads/Soft.VELKPreset" },
        { "into its own child", "Pads", "Pads/Warm", "Cannot move \"Pads\" inside itself.", "Pads/Soft.VELKPreset" },
        { "already there", "Pads/Warm", "Pads", "\"Warm\" is already in \"Pads\".", "Pads/Soft.VELKPreset" },
        { "the name is taken", "Pads/Warm", "Keys", "", "Pads/Soft.VELKPreset" },
        { "no such folder", "Pads", "?", "That folder is no longer in the bank. Nothing was moved.", "Pads/Soft.VELKPreset" },
        { "gone", "Strings", "Bass",
          "The folder \"Strings\" is gone (renamed, moved or deleted outside VELK). Nothing was moved.", "Pads/Soft.VELKPreset" },
        { "the root itself", "", "Bass",
          "The folder \"Presets\" is gone (renamed, moved or deleted outside VELK). Nothing was moved.", "Pads/Soft.VELKPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Like startAfresh, but it clears just the bank, since the folder outside it is needed
        // after the loop.
        TearDown();
        for (const auto& child : presetsRoot().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            child.deleteRecursively();
        messages.clear();
        SetUp();
        // Made after SetUp has loaded the bank, so the reload below is needed before the browser
        // can list it. It occupies the name that the row moving "Pads/Warm" to "Keys" wants.
        bank ("Keys/Warm").createDirectory();
        star ("Pads/Soft.VELKPreset");
        load ("Pads/Soft.VELKPreset");
        browser->reloadBank();

        const auto index = c.destination == "?" ? browser->folderPaths.size() : folderIndex (c.destination);
        const auto dragged = c.folder.isEmpty() ? presetsRoot() : bank (c.folder);
        browser->moveFolderTo (dragged.getFullPathName(), index);

        const auto expected = c.message.isNotEmpty() ? c.message
                                                     : "\"Keys\" already has a folder called \"Warm\". Rename one of them first; nothing was moved.";
        EXPECT_EQ (last(), expected);
        EXPECT_TRUE (bank (c.softAfter).existsAsFile());
        EXPECT_EQ (loadedPath(), c.softAfter);
        EXPECT_TRUE (isFavourite (bank (c.softAfter)));
    }

    // A destination whose name no favourites key can hold: the stars stay behind, counted.
    bank ("Odd\\Name").createDirectory();
    star ("Bass/Deep.VELKPreset");
    browser->reloadBank();
    // The last row of the loop was refused, so Pads is still in the root with Soft starred inside.
    // That one star is the "1 star(s)" of the message. Deep was starred separately for the preset
    // move that follows.
    browser->moveFolderTo (bank ("Pads").getFullPathName(), folderIndex ("Odd\\Name"));
    EXPECT_EQ (last(), "Moved folder \"Pads\" to \"Odd\\Name\", with everything in it. 1 star(s) inside DID NOT FOLLOW:"
                       " the destination folder's name holds a character the favorites list cannot store. Rename it and star them again.");
    browser->movePresetTo (bank ("Bass/Deep.VELKPreset").getFullPathName(), folderIndex ("Odd\\Name"));
    EXPECT_EQ (last(), "Moved \"Deep\" to \"Odd\\Name\". ITS STAR DID NOT FOLLOW: that folder's name holds a character"
                       " the favorites list cannot store. Rename the folder and star it again.");
    // Losing the star does not undo the move: both the folder and the preset have arrived.
    EXPECT_TRUE (bank ("Odd\\Name/Pads/Soft.VELKPreset").existsAsFile());
    EXPECT_TRUE (bank ("Odd\\Name/Deep.VELKPreset").existsAsFile());

    browser->moveFolderTo (outside.getFullPathName(), folderIndex ("Bass"));
    EXPECT_EQ (last(), "The folder \"Elsewhere\" is gone (renamed, moved or deleted outside VELK). Nothing was moved.");
    EXPECT_TRUE (outside.getChildFile ("x.VELKPreset").existsAsFile());
}

//==============================================================================
TEST_F (BrowserActions, DropRouting)
{
    const auto outside = testHomeFolder().getChildFile ("Elsewhere/Stray.VELKPreset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("stray");
    const auto deep = bank ("Bass/Deep.VELKPreset").getFullPathName();
    // The list on the left begins with Favorites in row 0 and Search in row 1, so the folder at
    // index i sits in row i + 2.
    const auto padsRow = folderIndex ("Pads") + 2;

    // The rows run in sequence on one bank. The second starring of Deep needs the first, and Deep
    // leaves Bass just before the end. The move of Keys comes last because it changes the folder
    // list that padsRow was worked out from. The "VELKFOLDER:" prefix marks a dragged folder; a
    // bare path is a preset.
    const struct { const char* label; juce::String description; int row; juce::String message; } cases[] = {
        { "folder on Favorites", "VELKFOLDER:" + bank ("Pads").getFullPathName(), 0,
          "Folders cannot be favorites. Star the presets inside it instead." },
        { "preset on Favorites", deep, 0, "\"Deep\" is now a favorite; the file did not move." },
        { "starred preset on Favorites", deep, 0, "\"Deep\" is already a favorite. Click its star to remove it." },
        { "gone preset on Favorites", bank ("Bass/Ghost.VELKPreset").getFullPathName(), 0,
          "\"Ghost\" is gone (deleted or moved outside VELK). It was not starred." },
        { "outside preset on Favorites", outside.getFullPathName(), 0,
          "\"Stray\" is gone (deleted or moved outside VELK). It was not starred." },
        { "anything on Search", deep, 1, "Search is a view, not a place. Drop it on a folder, or on Favorites to star it." },
        { "below the last row", deep, -1, "That folder is no longer in the bank. Nothing was moved." },
        { "preset on a folder", deep, padsRow, "Moved \"Deep\" to \"Pads\"." },
        { "folder on a folder", "VELKFOLDER:" + bank ("Keys").getFullPathName(), padsRow,
          "Moved folder \"Keys\" to \"Pads\", with everything in it." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        browser->handleCatDrop (c.description, c.row);
        EXPECT_EQ (last(), c.message);
    }

    EXPECT_TRUE (bank ("Pads/Deep.VELKPreset").existsAsFile());
    EXPECT_TRUE (isFavourite (bank ("Pads/Deep.VELKPreset")));
    EXPECT_TRUE (bank ("Pads/Keys").isDirectory());
    // Comparing the whole list shows that the star followed Deep to its new path and that neither
    // the missing preset nor the outside one was added.
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Pads/Deep.VELKPreset" }));
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (BrowserActions, DragDescriptions)
{
    showFolder ("Bass");
    juce::SparseSet<int> rows;
    EXPECT_TRUE (browser->getDragSourceDescription (rows).isVoid());
    // JUCE ranges exclude their end, so this is row 0 alone. Adding the range from 1 to 2 further
    // down makes two rows, for which there is nothing to drag.
    rows.addRange ({ 0, 1 });
    EXPECT_EQ (browser->getDragSourceDescription (rows).toString(), browser->rowFiles[0]);
    rows.addRange ({ 1, 2 });
    EXPECT_TRUE (browser->getDragSourceDescription (rows).isVoid());

    const auto pads = folderIndex ("Pads");
    // Rows 0 and 1 are the views and row 2 is the root, none of which can be dragged. The final
    // entry lies one row past the last folder and must also give an empty description.
    for (const auto& [row, expected] : std::vector<std::pair<int, juce::String>> {
             { 0, {} }, { 1, {} }, { 2, {} }, { pads + 2, "VELKFOLDER:" + bank ("Pads").getFullPathName() },
             { browser->folderPaths.size() + 2, {} } })
    {
        juce::SparseSet<int> one;
        one.addRange ({ row, row + 1 });
        EXPECT_EQ (browser->catModel.getDragSourceDescription (one).toString(), expected) << row;
    }

    const auto interested = [this] (const juce::var& description)
    {
        juce::DragAndDropTarget::SourceDetails details (description, nullptr, {});
        return browser->cats.isInterestedInDragSource (details);
    };
    // Interest is judged by the form of the description alone: the folder prefix or the preset
    // ending, both in exact case, and a value that is text. "VELKFOLDER:/x" is accepted although
    // it need not exist, because the drop itself checks the disk.
    EXPECT_TRUE (interested (browser->rowFiles[0]));
    EXPECT_TRUE (interested ("VELKFOLDER:/x"));
    EXPECT_FALSE (interested ("/x/a.velkpreset"));
    EXPECT_FALSE (interested ("velkfolder:/x"));
    EXPECT_FALSE (interested (42));
}

//==============================================================================
namespace
{
    // Builds the index within the call, so a test can hold on to an older one and hand it over at
    // the moment it chooses.
    BankIndexPtr indexOfBank()
    {
        auto index = std::make_shared<BankIndex>();
        EXPECT_TRUE (buildBankIndex (presetsRoot(), nullptr, *index, nullptr));
        return index;
    }

    // Renders a menu as plain texts, with "[x] " for a tick and "---" for a separator, so that
    // order, ticks and counts can be compared in one go.
    juce::StringArray textsOf (const std::vector<InlineMenu::Item>& items)
    {
        juce::StringArray texts;
        for (const auto& item : items)
            texts.add ((item.ticked ? "[x] " : "") + (item.separator ? juce::String ("---") : item.text));
        return texts;
    }
}

TEST_F (BrowserActions, TagMenuListsOwnTagsThenBankTagsByCount)
{
    writePreset ("Tags/Twelve.VELKPreset", {}, { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" });
    writePreset ("Tags/Many.VELKPreset", {}, { "Zed", "zed", "Alpha", "beta", "Gamma", "delta", "eps", "Pad", "m1", "m2" });
    browser->bankIndex = indexOfBank();

    std::vector<InlineMenu::Item> items;
    juce::StringArray tags;

    // Sub's own tag first, ticked; then the bank's by count, ties ignoring case.
    browser->buildTagMenu (bank ("Bass/Sub.VELKPreset"), items, tags);
    // Counting ignores case, so "Zed" and "zed" in one preset give 2. The menu stops at twelve
    // tags, which is why "Gamma" and "eps" are left to the last entry. Its 23 are Low, Warm and
    // Pad, the twelve letters, and eight more from Many.
    EXPECT_EQ (textsOf (items), juce::StringArray ({
        "Sub - tags", "[x] Low  (2)", "Pad  (2)", "Warm  (2)", "Zed  (2)", "a  (1)", "Alpha  (1)", "b  (1)",
        "beta  (1)", "c  (1)", "d  (1)", "delta  (1)", "e  (1)", "---", "New tag...", "More tags... (23 in the bank)" }))
        << textsOf (items).joinIntoString (" | ");
    EXPECT_EQ (tags.size(), 12);
    // Item 0 is the heading, so the tag at position i is item i + 1 and has the id 100 + i.
    // tagMenuChosen turns the id back into a tag in the same way.
    EXPECT_EQ (items[1].id, 100);
    EXPECT_EQ (items[12].id, 111);
    EXPECT_EQ (tags[3], "Zed");   // the form first met in the bank

    browser->buildTagMenu (bank ("Tags/Twelve.VELKPreset"), items, tags);
    // Twelve tags of its own fill the menu, so none from the rest of the bank gets in.
    EXPECT_EQ (tags, juce::StringArray ({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" }));
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE (items[(size_t) i].ticked);

    std::vector<ZVBankBrowser::TagCount> counts;
    juce::StringArray forms;
    browser->bankTagCounts (counts, forms);
    ASSERT_FALSE (counts.empty());
    // The counts come highest first, and each has its spelling in forms, so the two lists must be
    // equally long.
    EXPECT_EQ (counts[0].count, 2);
    EXPECT_EQ ((int) counts.size(), forms.size());

    // Without an index the preset's own tags still appear, read from the file, but with a count of
    // 0 and without the "More tags..." entry.
    browser->bankIndex = nullptr;
    browser->bankTagCounts (counts, forms);
    EXPECT_TRUE (counts.empty());
    browser->buildTagMenu (bank ("Bass/Deep.VELKPreset"), items, tags);
    EXPECT_EQ (textsOf (items), juce::StringArray ({ "Deep - tags", "[x] Low  (0)", "[x] Warm  (0)", "---", "New tag..." }));

    bank ("Bass/Sub.VELKPreset").replaceWithText ("junk");
    browser->buildTagMenu (bank ("Bass/Sub.VELKPreset"), items, tags);
    EXPECT_EQ (textsOf (items), juce::StringArray ({ "Sub - tags", "(could not read that preset)" }));
    EXPECT_FALSE (items[1].enabled);
}

TEST_F (BrowserActions, TagToggleAndStarToggle)
{
    const auto deep = bank ("Bass/Deep.VELKPreset");
    load ("Bass/Deep.VELKPreset");
    selectPreset ("Bass/Deep.VELKPreset");
    const auto paramsBefore = paramText (deep);

    juce::Thread::sleep (20);
    // Id 100 picks position 0, "Low", which Deep has, so it is removed. Id 102 picks position 2,
    // "Pad", which it lacks, so it is added. Starting from Low and Warm, the file ends with Warm
    // and Pad.
    browser->tagMenuChosen (deep, { "Low", "Warm", "Pad" }, 100);
    EXPECT_EQ (last(), "\"Low\" removed from \"Deep\".");
    browser->tagMenuChosen (deep, { "Low", "Warm", "Pad" }, 102);
    EXPECT_EQ (last(), "\"Pad\" added to \"Deep\".");

    PresetData written;
    ASSERT_TRUE (readPresetFile (deep, written));
    EXPECT_EQ (written.tags, juce::StringArray ({ "Warm", "Pad" }));
    EXPECT_EQ (written.description, "deep");
    EXPECT_EQ (paramText (deep), paramsBefore);
    EXPECT_FALSE (changedOnDisk (deep, processor->loadedPreset.modTime));

    browser->toggleTag (deep, "this tag is far too long for the rule");
    EXPECT_EQ (last(), capitaliseFirst (validateTag ("this tag is far too long for the rule")));

    const auto row = browser->rowFiles.indexOf (deep.getFullPathName());
    // The same row serves both toggles, because in a folder view a preset keeps its row whether
    // starred or not.
    browser->toggleStar (row);
    EXPECT_EQ (last(), "\"Deep\" starred.");
    EXPECT_TRUE (isFavourite (deep));
    browser->toggleStar (row);
    EXPECT_EQ (last(), "\"Deep\" un-starred.");
    EXPECT_FALSE (isFavourite (deep));

    messages.clear();
    // One row before the list and one past its end must both be ignored without a message.
    browser->toggleStar (-1);
    browser->toggleStar (browser->rowFiles.size());
    EXPECT_TRUE (messages.isEmpty());
}

//==============================================================================
TEST_F (BrowserActions, HandOverSettlesNotesAndReportsOnlyOutsideChanges)
{
    browser->setVisible (true);
    // The status text counts as shown only while statusUntil is not zero, so the helper below
    // resets both.
    const auto message = [this] { return browser->statusUntil != 0 ? browser->statusText : juce::String(); };
    const auto clearMessage = [this] { browser->statusText.clear(); browser->statusUntil = 0; };

    browser->reloadBank();
    // The fingerprint that reloadBank left behind is what the browser compares a hand-over with.
    // Zero would make the comparisons below meaningless, hence the assertion.
    const auto known = browser->lastFingerprint;
    ASSERT_NE (known, 0u);

    // The same bank: nothing to report.
    browser->onIndexReady (known, indexOfBank(), browser->indexGeneration);
    EXPECT_TRUE (message().isEmpty());

    // An own rewrite changes the fingerprint; neither the pass that ran during it (older
    // generation, old fingerprint) nor the next one reports it.
    const auto startedAt = browser->indexGeneration;
    const auto before = indexOfBank();
    selectPreset ("Bass/Deep.VELKPreset");
    juce::Thread::sleep (20);
    browser->toggleTag (bank ("Bass/Deep.VELKPreset"), "Fresh");
    // toggleTag posts its own confirmation, which must not be mistaken for a report of an outside
    // change.
    clearMessage();
    browser->onIndexReady (before->fingerprint, before, startedAt);
    EXPECT_TRUE (message().isEmpty());
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_TRUE (message().isEmpty());

    // A change made elsewhere is reported once.
    writePreset ("Bass/New.VELKPreset");
    // The preset was written without going through the browser, so this fingerprint is one it
    // cannot account for.
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_EQ (message(), "The bank changed on disk; the list has been re-read.");
    clearMessage();
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_TRUE (message().isEmpty());

    // An older generation keeps the stale notes (the index may still list what was deleted),
    // an equal one clears them; Search leaves the forgotten preset out meanwhile.
    const auto stale = indexOfBank();
    const auto generation = browser->indexGeneration;
    selectPreset ("Bass/Sub.VELKPreset");
    browser->doDelete();
    browser->warningPanel.onConfirm();
    ASSERT_GT (browser->indexGeneration, generation);

    browser->search.setText ("sub", true);
    // Called directly, so the rows are up to date without waiting for the search field's change
    // notification to be delivered.
    browser->rebuildView();
    browser->onIndexReady (stale->fingerprint, stale, generation);
    EXPECT_TRUE (browser->isStale (bank ("Bass/Sub.VELKPreset").getFullPathName()));
    EXPECT_EQ (browser->rowFiles.indexOf (bank ("Bass/Sub.VELKPreset").getFullPathName()), -1);

    // This index was built after the delete and carries the current generation, so it can be
    // relied on not to list Sub, and the notes are no longer needed.
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_TRUE (browser->staleFiles.empty());
    EXPECT_TRUE (browser->staleFolders.empty());

    // While the save panel is open a changed bank waits for the first hand-over after it.
    browser->savePanel.setVisible (true);
    clearMessage();
    writePreset ("Bass/Later.VELKPreset");
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_TRUE (message().isEmpty());
    // Closing the panel reports nothing by itself. The browser must not have taken the change as
    // known while the panel was open, or the next hand-over would find nothing new and the message
    // would be lost.
    browser->savePanel.setVisible (false);
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    EXPECT_EQ (message(), "The bank changed on disk; the list has been re-read.");
}

TEST_F (BrowserActions, SearchIsRebuiltAndReselectedByPathOnHandOver)
{
    browser->setVisible (true);
    // Search takes its rows from the index, so one must be handed over before the text is entered.
    browser->onIndexReady (bankFingerprint(), indexOfBank(), browser->indexGeneration);
    browser->search.setText ("soft", true);
    browser->rebuildView();
    ASSERT_EQ (browser->view, 2);
    const auto soft = bank ("Pads/Soft.VELKPreset").getFullPathName();
    ASSERT_EQ (browser->rowFiles, juce::StringArray ({ soft }));
    browser->files.selectRow (0);

    // A new preset sorts before the selected one; the selection follows the path.
    writePreset ("Pads/A Soft.VELKPreset");
    // Passing the fingerprint the browser already knows makes the bank count as unchanged, so what
    // is tested is the rebuild of the search from the new index alone.
    browser->onIndexReady (browser->lastFingerprint, indexOfBank(), browser->indexGeneration);
    ASSERT_EQ (browser->rowFiles.size(), 2);
    // Soft has moved from row 0 to row 1, behind "A Soft". Looking the row up and comparing paths
    // would catch a selection that had merely kept its number.
    EXPECT_EQ (browser->rowFiles[browser->files.getSelectedRow()], soft);
}
