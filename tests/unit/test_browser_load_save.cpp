/*
 * Checks what loading, SAVE, SAVE AS, writing the start-up Default and stepping leave behind in
 * four places: the files on disk, the processor's loaded record, the browser's own state and the
 * messages it sends. The fixture writes a small bank, reads it into the browser and then moves the
 * mix away from the preset values, so that a load can be seen in one parameter. Helpers turn short
 * relative names into files and rows, and a folder has to be shown before a row in it can be
 * loaded. A save takes two steps: doSave opens the panel or refuses, then commit fills the panel
 * and presses its OK. Several tests also set members of the browser or the processor directly, to
 * reach states such as an emptied record or foreign neighbours.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/stat.h>

#include "browser/ZVBankBrowser.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Look.h"

using editortest::plainOf;
using editortest::setPlain;

// The browser's load, SAVE, SAVE AS and start-up Default actions, and stepping, on a fixture
// bank in the private HOME. The browser stays hidden, so every message reaches onMessage.
namespace
{
    // The role ending " — L" (a function: the separator is another file's static).
    juce::String roleL() { return VelkStrings::roleSeparator + "L"; }

    class BrowserLoadSave : public ::testing::Test
    {
    protected:
        // The order matters: the files and the star come first, reloadBank then reads them into
        // the lists, and the mix is set last because writePreset moves it.
        BrowserLoadSave()
        {
            juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularTypeface());
            root = presetsRoot();

            // Mix tells the presets apart once loaded.
            writePreset ("Bass" + roleL(), 10.0f);
            writePreset ("Default 2", 20.0f);
            writePreset ("Keys/Default 2", 30.0f);
            writePreset ("Keys/Taken", 40.0f);
            writePreset ("Pads/Warm", 50.0f, "Soft and slow", { "drums", "lofi" });
            writePreset ("Pads/Tagged Only", 60.0f, {}, { "drums", "lofi" });
            for (auto name : { "A", "B", "C", "D", "E" })
                writePreset (juce::String ("Step/") + name, 70.0f);
            // A folder with a single preset, for the cases where the next and the previous row are
            // the same row.
            writePreset ("One/Only", 80.0f);
            root.getChildFile ("Empty").createDirectory();
            // It has the preset extension, so it gets a row like the others, but its content
            // cannot be parsed. The tests use it for a failing load and for the unreadable
            // description line.
            root.getChildFile ("Pads/Garbage.VELKPreset").replaceWithText ("not a preset at all");

            juce::String error;
            // The only star the fixture sets. The role-ending tests follow it through a rename,
            // and the empty Favorites case takes it away again.
            toggleFavourite (file ("Bass" + roleL()), error);

            browser.onMessage = [this] (const juce::String& text) { messages.add (text); };
            browser.onPresetLoaded = [this] (const juce::String& name) { loadedCalls.add (name); };
            browser.setSize (720, 368);
            browser.reloadBank();
            // The presets hold mixes from 10 to 80, so 99 can only mean that no load has happened
            // yet.
            setPlain (processor, ParamIDs::mix, 99.0f);
        }

        // Takes a path relative to the bank root without the extension, such as "Pads/Warm". A
        // name beginning with ~ does not work here, because getChildFile takes that as an absolute
        // path.
        juce::File file (const juce::String& relative) const
        {
            return root.getChildFile (relative + VelkStrings::presetExtension);
        }

        // Sets the live mix and captures the processor, so every call also changes the processor's
        // own settings. The preset name is the part after the last slash, or the whole text if
        // there is none: "Keys/Taken" is stored as "Taken". A failed assertion ends only this
        // helper, not its caller.
        void writePreset (const juce::String& relative, float mix, const juce::String& description = {},
                          juce::StringArray tags = {})
        {
            setPlain (processor, ParamIDs::mix, mix);
            auto preset = processor.captureCurrentPreset (relative.fromLastOccurrenceOf ("/", false, false), description);
            preset.tags = tags;
            ASSERT_TRUE (writePresetFile (file (relative), preset));
        }

        // An empty path means the bank root. The folder must be one that the browser has already
        // read, so a folder made later needs reloadBank first.
        void showFolder (const juce::String& relative)
        {
            const auto index = browser.folderIndexOf (relative.isEmpty() ? root.getFullPathName()
                                                                         : root.getChildFile (relative).getFullPathName());
            ASSERT_GE (index, 0) << relative;
            browser.selectFolder (index);
        }

        // Looks only in the list shown at the moment and gives -1 for a preset elsewhere. Row
        // numbers go stale when the view changes or the bank is read again, so the tests ask for
        // them anew.
        int rowOf (const juce::String& relative) const
        {
            return browser.rowFiles.indexOf (file (relative).getFullPathName());
        }

        // The folder of the preset must be the one shown; otherwise the row is -1 and nothing is
        // loaded.
        void loadRow (const juce::String& relative)
        {
            const int row = rowOf (relative);
            ASSERT_GE (row, 0) << relative;
            browser.loadPresetAtRow (row, false);
        }

        juce::String lastMessage() const { return messages.isEmpty() ? juce::String() : messages[messages.size() - 1]; }

        // Fills the open save panel and presses OK.
        void commit (bool saveAs, const juce::String& name = {}, const juce::String& description = {},
                     const juce::String& tags = {})
        {
            // The name is typed for SAVE AS only. In a SAVE the panel holds the loaded name as
            // fixed text, and that is what must be used.
            if (saveAs)
                browser.savePanel.nameEditor.setText (name, false);
            // Both texts are replaced even when the caller gives none, so commit (false) clears
            // the description and tags that doSave had put into the panel.
            browser.savePanel.descriptionEditor.setText (description, false);
            browser.savePanel.tagsEditor.setText (tags, false);
            // Calling an empty std::function would throw, so a missing action is reported as a
            // failed assertion instead.
            ASSERT_TRUE (browser.savePanel.okButton.onClick != nullptr) << "the panel's OK has its action";
            browser.savePanel.okButton.onClick();
        }

        juce::File loadedPath() const { return processor.getLoadedPresetPath(); }

        // A file that does not exist gives an empty block, so comparing blocks also notices a file
        // that has vanished.
        static juce::MemoryBlock bytesOf (const juce::File& f)
        {
            juce::MemoryBlock block;
            f.loadFileAsData (block);
            return block;
        }

        // Must stay above the browser, which is built with a reference to it. Members are
        // destroyed in reverse order, so the browser goes before the processor.
        PluginProcessor processor;
        ZVBankBrowser browser { processor };
        juce::File root;
        juce::StringArray messages, loadedCalls;
    };
}

//==============================================================================
TEST_F (BrowserLoadSave, ALoadAppliesTheRowRecordsItAndShowsItsDescription)
{
    showFolder ("Pads");
    loadRow ("Pads/Warm");

    EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::mix), 50.0f);
    EXPECT_EQ (loadedPath(), file ("Pads/Warm"));
    EXPECT_EQ (processor.getLoadedPresetName(), "Warm");
    // The record must carry the file's own modification time, because a later SAVE compares the
    // two to detect a change made elsewhere.
    EXPECT_FALSE (changedOnDisk (file ("Pads/Warm"), processor.loadedPreset.modTime));
    EXPECT_EQ (browser.loadedName, "Warm");
    EXPECT_EQ (browser.files.getSelectedRow(), rowOf ("Pads/Warm"));
    EXPECT_EQ (loadedCalls, juce::StringArray ("Warm"));
    EXPECT_EQ (messages, juce::StringArray ("Soft and slow")) << "the description is the toast";
    EXPECT_EQ (processor.abSlots.names[0], "Warm");

    // A preset without a description shows nothing; the save panel closes on a load.
    messages.clear();
    browser.savePanel.setVisible (true);
    loadRow ("Pads/Tagged Only");
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_FALSE (browser.savePanel.isVisible());
}

TEST_F (BrowserLoadSave, AFailedLoadShowsWhyAndChangesNothing)
{
    showFolder ("Pads");
    loadRow ("Pads/Warm");
    // 12 is neither Warm's 50 nor the 60 of Tagged Only, so both a load that went through and a
    // reset to the loaded preset would show.
    setPlain (processor, ParamIDs::mix, 12.0f);
    messages.clear();
    loadedCalls.clear();

    struct Case { juce::String relative; bool deleteFirst; juce::String message; };
    const Case cases[] = {
        { "Pads/Garbage", false, "Could not read that file." },
        { "Pads/Tagged Only", true, "That preset moved or vanished; nothing was loaded." },
    };
    for (const auto& c : cases)
    {
        const int row = rowOf (c.relative);
        ASSERT_GE (row, 0);
        // Deleted only after the row has been looked up: the list still shows the preset, and the
        // load itself has to discover that the file is gone.
        if (c.deleteFirst)
        {
            ASSERT_TRUE (file (c.relative).deleteFile());
        }
        browser.loadPresetAtRow (row, true);

        EXPECT_EQ (lastMessage(), c.message) << c.relative;
        EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::mix), 12.0f) << c.relative;
        EXPECT_EQ (loadedPath(), file ("Pads/Warm")) << c.relative;
        EXPECT_EQ (browser.loadedName, "Warm") << c.relative;
        EXPECT_TRUE (loadedCalls.isEmpty()) << c.relative;
    }

    // Rows outside the list do nothing at all.
    messages.clear();
    browser.loadPresetAtRow (-1, false);
    // The size is one past the last valid row, so together with -1 this covers both edges of the
    // list.
    browser.loadPresetAtRow (browser.rowFiles.size(), false);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (BrowserLoadSave, NeighboursWrapAndTheDescriptionLineJoinsTagsAndText)
{
    showFolder ("Step");
    ASSERT_EQ (browser.rowFiles.size(), 5);
    // Row 0 of five: the previous one wraps to row 4, which is E, and the next is row 1, which is
    // B.
    browser.rememberNeighbours (0);
    EXPECT_EQ (browser.prevPath, file ("Step/E").getFullPathName());
    EXPECT_EQ (browser.nextPath, file ("Step/B").getFullPathName());
    // The key records which list the neighbours came from, so that stepping can ignore them in
    // another view.
    EXPECT_EQ (browser.neighbourViewKey, "/" + root.getChildFile ("Step").getFullPathName());

    // Row 7 does not exist in a list of five. An invalid row must clear the paths and the key
    // together, or stepping would use old neighbours; the stepping tests pass -1 for this purpose.
    browser.rememberNeighbours (7);
    EXPECT_TRUE (browser.prevPath.isEmpty() && browser.nextPath.isEmpty() && browser.neighbourViewKey.isEmpty());

    showFolder ("One");
    browser.rememberNeighbours (0);
    EXPECT_EQ (browser.prevPath, file ("One/Only").getFullPathName());
    EXPECT_EQ (browser.nextPath, file ("One/Only").getFullPathName());

    showFolder ("Pads");
    // A middle dot with two spaces on each side, written as UTF-8 bytes so that it does not depend
    // on the encoding of the source.
    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    struct Case { juce::String relative; juce::String line; };
    // With tags but no description the separator stays at the end of the line. The text for an
    // unreadable file replaces the whole line.
    const Case cases[] = {
        { "Pads/Warm", "drums, lofi" + dot + "Soft and slow" },
        { "Pads/Tagged Only", "drums, lofi" + dot },
        { "Pads/Garbage", "(unreadable preset)" },
    };
    for (const auto& c : cases)
    {
        browser.describeRow (rowOf (c.relative));
        EXPECT_EQ (browser.rowDescription, c.line) << c.relative;
    }
    browser.describeRow (-1);
    EXPECT_TRUE (browser.rowDescription.isEmpty());
}

// The first character tells the kinds of list apart: a slash and the path for a folder, a star for
// the favourites, a question mark and the text for a search. Stored neighbours are matched by this
// key, so two different lists must not share one.
TEST_F (BrowserLoadSave, TheViewKeyNamesTheListShown)
{
    showFolder ("Pads");
    EXPECT_EQ (browser.currentViewKey(), "/" + root.getChildFile ("Pads").getFullPathName());
    browser.showFavouritesView();
    EXPECT_EQ (browser.currentViewKey(), "*");
    // Passing false sends no change notification, so the view has to be rebuilt by hand.
    browser.search.setText ("warm", false);
    browser.rebuildView();
    EXPECT_EQ (browser.currentViewKey(), "?warm");
    // Folder view with an index one past the last folder: the key is the bare slash instead of a
    // read outside the list. The search text is still "warm", but the view decides.
    browser.view = 0;
    browser.selectedFolder = browser.folderPaths.size();
    EXPECT_EQ (browser.currentViewKey(), "/");
}

TEST_F (BrowserLoadSave, TheStarSquareTakesNoDoubleClick)
{
    showFolder ("Pads");
    juce::Component row;
    struct Case { int rowHeight; juce::Point<int> at; bool inside; };
    // With rows of 24 the square covers 3 to 20, and 2 and 21 are already outside. With rows of 10
    // it still reaches to 13, so it does not shrink in proportion to the row.
    const Case cases[] = {
        { 24, { 3, 3 }, true }, { 24, { 20, 20 }, true }, { 24, { 21, 10 }, false }, { 24, { 2, 10 }, false },
        { 10, { 2, 2 }, true }, { 10, { 13, 13 }, true }, { 10, { 14, 5 }, false },
    };
    for (const auto& c : cases)
    {
        browser.files.setRowHeight (c.rowHeight);
        EXPECT_EQ (browser.isInStarSquare (0, editortest::mouseAt (row, c.at)), c.inside)
            << "row height " << c.rowHeight << " at " << c.at.x << ", " << c.at.y;
    }
    // The point lies inside the square for both row heights, so it is the invalid row alone that
    // makes the answer false.
    EXPECT_FALSE (browser.isInStarSquare (-1, editortest::mouseAt (row, { 5, 5 })));

    // A double-click in the square neither loads nor closes; outside it loads and closes.
    browser.files.setRowHeight (24);
    // The browser has to be visible here, or its closing could not be observed.
    browser.setVisible (true);
    const int warm = rowOf ("Pads/Warm");
    browser.listBoxItemDoubleClicked (warm, editortest::mouseAt (row, { 8, 8 }));
    EXPECT_TRUE (loadedCalls.isEmpty());
    EXPECT_TRUE (browser.isVisible());
    browser.listBoxItemDoubleClicked (warm, editortest::mouseAt (row, { 100, 8 }));
    EXPECT_EQ (loadedCalls, juce::StringArray ("Warm"));
    EXPECT_FALSE (browser.isVisible());
}

//==============================================================================
// SAVE and SAVE AS: every message of the actions, with what they leave on disk, in the stars,
// in the loaded record and in the panel.
TEST_F (BrowserLoadSave, SaveAndSaveAsRefuseOrWriteWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;     // from a fresh state: root folder shown, nothing loaded
        juce::String message;
        bool panelOpen;
        std::function<void()> check;   // what else must hold afterwards
    };

    // Takes the expected text from the naming rules themselves, so the case checks that the
    // browser passes the reason on, not how it is worded.
    const auto rule = [] (const juce::String& name) { return capitaliseFirst (validatePresetName (name)); };
    // The bytes are read when the table is built, before any case has run, and compared when the
    // check is called. A file named here must therefore not be validly rewritten by an earlier
    // case.
    const auto unchanged = [this] (const juce::String& relative)
    {
        return [this, relative, bytes = bytesOf (file (relative))]
        { EXPECT_TRUE (bytesOf (file (relative)) == bytes) << relative << " is unchanged"; };
    };

    // The case with the vanished file deletes Warm; these bytes put it back exactly, so the later
    // checks that it is unchanged still hold.
    const auto warmBytes = bytesOf (file ("Pads/Warm"));

    const Case cases[] = {
        { "SAVE AS My Pad", [this] { browser.doSave (true); commit (true, "My Pad", "Round and wide", "pad, warm"); },
          "Saved My Pad", false,
          [this] {
              EXPECT_TRUE (file ("My Pad").existsAsFile());
              EXPECT_EQ (loadedPath(), file ("My Pad"));
              EXPECT_EQ (browser.loadedName, "My Pad");
              EXPECT_EQ (loadedCalls, juce::StringArray ("My Pad"));
              EXPECT_EQ (browser.files.getSelectedRow(), rowOf ("My Pad"));
          } },
        { "SAVE AS CON", [this] { browser.doSave (true); commit (true, "CON"); }, rule ("CON"), true,
          [this] { EXPECT_FALSE (file ("CON").exists()); EXPECT_TRUE (loadedCalls.isEmpty()); } },
        { "SAVE AS a/b", [this] { browser.doSave (true); commit (true, "a/b"); }, rule ("a/b"), true,
          [this] { EXPECT_FALSE (root.getChildFile ("a").exists()); } },
        { "SAVE AS a name beginning with ~", [this] { showFolder ("Keys"); browser.doSave (true); commit (true, "~mine"); },
          "Saved ~mine", false,
          [this] {
              // The path is joined as text because getChildFile would read "~mine" as a home
              // directory. The save has to avoid the same trap, or the preset would land outside
              // the folder shown.
              EXPECT_TRUE (juce::File (root.getChildFile ("Keys").getFullPathName() + "/~mine.VELKPreset").existsAsFile())
                  << "it stays in the folder";
              EXPECT_EQ (loadedPath().getParentDirectory(), root.getChildFile ("Keys"));
          } },
        { "SAVE AS a taken name",
          [this] { showFolder ("Keys"); browser.doSave (true); commit (true, "Taken"); },
          "\"Taken\" is taken here. Pick another name, or rename the other one first.", true, unchanged ("Keys/Taken") },
        { "SAVE AS in Search",
          [this] { browser.search.setText ("warm", false); browser.rebuildView(); browser.doSave (true); },
          "Pick a folder on the left to save into; Search is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.",
          false, [] {} },
        { "SAVE AS in Favorites", [this] { browser.showFavouritesView(); browser.doSave (true); },
          "Pick a folder on the left to save into; Favorites is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.",
          false, [] {} },
        { "SAVE with nothing loaded", [this] { browser.doSave (false); },
          "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).", false, [] {} },
        { "SAVE of a file gone",
          [this] { showFolder ("Pads"); loadRow ("Pads/Warm"); file ("Pads/Warm").deleteFile(); browser.doSave (false); },
          loadedFileGoneMessage (file ("Pads/Warm")), false, [] {} },
        { "SAVE of a file changed on disk",
          [this] {
              // Only the file's time moves, by two seconds, so that rounding to whole seconds
              // cannot hide it. The content stays the same, which shows that the time alone is
              // enough for the refusal.
              showFolder ("Pads"); loadRow ("Pads/Warm");
              const auto f = file ("Pads/Warm");
              f.setLastModificationTime (juce::Time (fileTimeMs (f) + 2000));
              browser.doSave (false); commit (false, {}, "Soft and slow");
          },
          "Changed on disk since you loaded it (another instance, or the Finder). Reload it, or use SAVE AS.", true,
          unchanged ("Pads/Warm") },
        { "SAVE after a host restore emptied the record",
          [this] { showFolder ("Pads"); loadRow ("Pads/Warm"); browser.doSave (false);
                   // The record is emptied between opening the panel and pressing OK, so the check
                   // made by doSave is not enough and OK has to look at the record again. The
                   // panel closes, since no further try from it could succeed.
                   processor.clearLoadedPresetInfo(); commit (false); },
          "There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.", false,
          [] {} },
        { "SAVE of a read-only file", [this] {
              // Mode 0444 takes the write permission from the owner too. The loop sets 0644 again
              // before the next case.
              showFolder ("Pads"); loadRow ("Pads/Warm");
              ::chmod (file ("Pads/Warm").getFullPathName().toRawUTF8(), 0444);
              browser.doSave (false); commit (false);
          },
          "Could not write that file.", true, unchanged ("Pads/Warm") },
        { "SAVE with a rename whose write fails", [this] {
              // Saving this preset would also rename it to "Bass". When the write fails the rename
              // must not happen either: no "Bass" appears and the star stays on the old file.
              loadRow ("Bass" + roleL());
              ::chmod (file ("Bass" + roleL()).getFullPathName().toRawUTF8(), 0444);
              browser.doSave (false); commit (false);
          },
          "Could not write that file. Nothing was changed.", true,
          [this] { EXPECT_FALSE (file ("Bass").exists()); EXPECT_TRUE (isFavourite (file ("Bass" + roleL()))); } },
        { "SAVE with a description too long", [this] {
              // A text refused by validateDescription leaves the panel open, so what was typed can
              // be shortened and sent again.
              showFolder ("Pads"); loadRow ("Pads/Warm"); browser.doSave (false);
              commit (false, {}, juce::String::repeatedString ("x", 201));
          },
          capitaliseFirst (validateDescription (juce::String::repeatedString ("x", 201))), true, [] {} },
        { "SAVE with too many tags", [this] {
              // Thirteen tags. As with the description, the expected message comes from the
              // validating function.
              showFolder ("Pads"); loadRow ("Pads/Warm"); browser.doSave (false);
              commit (false, {}, {}, "a,b,c,d,e,f,g,h,i,j,k,l,m");
          },
          capitaliseFirst (validateTagList ("a,b,c,d,e,f,g,h,i,j,k,l,m")), true, [] {} },
        { "SAVE of Default 2 in the root", [this] { loadRow ("Default 2"); browser.doSave (false); commit (false); },
          "Saved Default 2 - your startup Default is kept unchanged", false,
          [this] { EXPECT_EQ (loadedPath(), file ("Default 2")); } },
        { "SAVE of Default 2 in a folder",
          [this] { showFolder ("Keys"); loadRow ("Keys/Default 2"); browser.doSave (false); commit (false); },
          "Saved Default 2", false, [] {} },
        { "SAVE of the start-up Default", [this] { loadRow ("Default"); browser.doSave (false); commit (false); },
          "Saved Default", false, [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A fresh state: the root folder shown, nothing loaded, no panel.
        for (const auto& f : juce::StringArray { "Pads/Warm", "Bass" + roleL() })
            ::chmod (file (f).getFullPathName().toRawUTF8(), 0644);
        // Needed after the case that deletes Warm. It has to come before reloadBank, or the list
        // would lack the row that later cases load.
        if (! file ("Pads/Warm").existsAsFile())
        {
            ASSERT_TRUE (file ("Pads/Warm").replaceWithData (warmBytes.getData(), warmBytes.getSize()));
        }
        // Files written by earlier cases, such as My Pad, stay in the bank, so a new case must not
        // count on those names being free.
        processor.clearLoadedPresetInfo();
        browser.closeSavePanel();
        browser.clearSearch();
        browser.reloadBank();
        showFolder ({});
        messages.clear();
        loadedCalls.clear();

        // The messages were cleared just before, so the text compared next can only come from this
        // case.
        c.act();
        EXPECT_EQ (lastMessage(), c.message);
        EXPECT_EQ (browser.savePanel.isVisible(), c.panelOpen);
        c.check();
    }
}

TEST_F (BrowserLoadSave, SaveAsWritesTheCurrentSettingsAsAPresetFile)
{
    // Gives the Default a stored window width, so the check on the EXTRA elements below has
    // something that could wrongly be carried over.
    ASSERT_TRUE (saveDefaultWidth (1234));
    // 37.5, -3.25 and 2 are exact in binary, so rounding in the float itself cannot blur the
    // comparison.
    setPlain (processor, ParamIDs::mix, 37.5f);
    setPlain (processor, ParamIDs::input, -3.25f);
    setPlain (processor, ParamIDs::model, 2.0f);

    browser.doSave (true);
    EXPECT_EQ (browser.savePanel.nameLabel.getText(), "NAME");
    EXPECT_FALSE (browser.savePanel.nameEditor.isReadOnly());
    // The name has spaces to trim, and the tag text has an empty entry and a trailing comma. What
    // must remain is "My Pad" and the two tags pad and warm.
    commit (true, "  My Pad  ", "Round and wide", "pad, , warm ,");
    ASSERT_EQ (lastMessage(), "Saved My Pad");

    const auto xml = readPresetXml (file ("My Pad"));
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ids.add (param->getStringAttribute ("id"));
        const float stored = (float) param->getDoubleAttribute ("value");
        // Compared exactly, not approximately: the number written as text must give back the same
        // float when read.
        EXPECT_EQ (stored, plainOf (processor, ids[ids.size() - 1])) << ids[ids.size() - 1];
    }
    // The processor may list its parameters in another order, so the expected list is sorted, with
    // case respected, before it is compared with the order in the file.
    auto expectedIds = processor.getParameterIDs();
    expectedIds.sort (false);
    EXPECT_EQ (ids, expectedIds) << "13 PARAM elements in ID order";
    EXPECT_EQ (ids.size(), 13);

    PresetData back;
    ASSERT_TRUE (readPresetFile (file ("My Pad"), back));
    EXPECT_EQ (back.name, "My Pad");
    EXPECT_EQ (back.description, "Round and wide");
    EXPECT_EQ (back.tags, juce::StringArray ("pad", "warm"));
    EXPECT_FLOAT_EQ (back.params[ParamIDs::mix], 37.5f);
    EXPECT_FLOAT_EQ (back.params[ParamIDs::input], -3.25f);

    for (auto* extra : xml->getChildWithTagNameIterator ("EXTRA"))
        EXPECT_NE (extra->getStringAttribute ("id"), "zv_velk_wwidth") << "only the Default keeps a window width";
    for (const auto& f : root.findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (f.getFileName().contains ("_temp")) << "no temporary file is left: " << f.getFileName();
}

TEST_F (BrowserLoadSave, SaveOpensWithTheLoadedNameFixedAndItsTexts)
{
    showFolder ("Pads");
    loadRow ("Pads/Warm");
    browser.doSave (false);

    // The same panel object serves SAVE and SAVE AS, so whatever one sets the other has to undo.
    // The second half of the test checks this.
    auto& panel = browser.savePanel;
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.nameEditor.getText(), "Warm");
    EXPECT_TRUE (panel.nameEditor.isReadOnly()) << "the padlock shows";
    EXPECT_EQ (panel.nameEditor.findColour (juce::TextEditor::textColourId), palette().textFaint);
    EXPECT_EQ (panel.nameLabel.getText(), "NAME (fixed - a different name is SAVE AS or RENAME)");
    EXPECT_EQ (panel.descriptionEditor.getText(), "Soft and slow");
    EXPECT_EQ (panel.tagsEditor.getText(), "drums, lofi");

    // SAVE AS afterwards opens an editable, empty panel.
    browser.doSave (true);
    EXPECT_FALSE (panel.nameEditor.isReadOnly());
    // The faint colour must be removed, not replaced by another one, so that the editor takes its
    // colour from the look again.
    EXPECT_FALSE (panel.nameEditor.isColourSpecified (juce::TextEditor::textColourId));
    EXPECT_TRUE (panel.nameEditor.getText().isEmpty());
    EXPECT_TRUE (panel.descriptionEditor.getText().isEmpty());
    EXPECT_TRUE (panel.tagsEditor.getText().isEmpty());
}

TEST_F (BrowserLoadSave, SaveDropsTheRoleEndingAndTheStarFollows)
{
    loadRow ("Bass" + roleL());
    browser.doSave (false);
    // The shortened name shows before anything is written, so the user sees what the file will be
    // called.
    EXPECT_EQ (browser.savePanel.nameEditor.getText(), "Bass");
    // The fixture wrote this preset with a mix of 10, so finding 33 in the new file proves that
    // the current settings were saved and the old file was not merely renamed.
    setPlain (processor, ParamIDs::mix, 33.0f);
    commit (false);

    EXPECT_EQ (lastMessage(), "Saved Bass");
    EXPECT_FALSE (file ("Bass" + roleL()).exists());
    ASSERT_TRUE (file ("Bass").existsAsFile());
    PresetData saved;
    ASSERT_TRUE (readPresetFile (file ("Bass"), saved));
    EXPECT_FLOAT_EQ (saved.params[ParamIDs::mix], 33.0f);
    EXPECT_TRUE (isFavourite (file ("Bass")));
    EXPECT_FALSE (isFavourite (file ("Bass" + roleL())));
    EXPECT_EQ (loadedPath(), file ("Bass"));
    EXPECT_EQ (browser.loadedName, "Bass");
    EXPECT_EQ (loadedCalls[loadedCalls.size() - 1], "Bass");
    // The path without a file is marked as stale. When the rename fails, the next test expects the
    // opposite for the same path.
    EXPECT_TRUE (browser.isStale (file ("Bass" + roleL()).getFullPathName()));
}

TEST_F (BrowserLoadSave, ASaveWhoseRenameFailsKeepsTheOldFileLoadedAndItsStar)
{
    // A folder holds the new name: the name check passes, the rename cannot.
    ASSERT_TRUE (file ("Bass").createDirectory());
    loadRow ("Bass" + roleL());
    // Kept so that the end of the test can show that the bank counts as changed even though the
    // rename failed.
    const int generation = browser.indexGeneration;
    browser.doSave (false);
    setPlain (processor, ParamIDs::mix, 44.0f);
    commit (false);

    EXPECT_EQ (lastMessage(), "Saved, but could not rename the file to \"Bass\" (something took that name, or "
                              "permissions). The name will follow on the next save.");
    EXPECT_FALSE (browser.savePanel.isVisible());
    PresetData kept;
    ASSERT_TRUE (readPresetFile (file ("Bass" + roleL()), kept)) << "the settings are in the old file";
    // 44 in the old file shows that the settings are written before the rename is tried, so a
    // failed rename loses nothing.
    EXPECT_FLOAT_EQ (kept.params[ParamIDs::mix], 44.0f);
    EXPECT_EQ (loadedPath(), file ("Bass" + roleL())) << "the record names the file that exists";
    // The write has changed the file's time. Without a new time in the record, the next SAVE below
    // would be refused as changed on disk.
    EXPECT_FALSE (changedOnDisk (loadedPath(), processor.loadedPreset.modTime));
    EXPECT_EQ (browser.loadedName, "Bass" + roleL());
    EXPECT_EQ (loadedCalls[loadedCalls.size() - 1], "Bass" + roleL());
    EXPECT_TRUE (isFavourite (file ("Bass" + roleL()))) << "the star stays with the file";
    EXPECT_FALSE (browser.isStale (file ("Bass" + roleL()).getFullPathName()));
    EXPECT_GT (browser.indexGeneration, generation);

    // Once the name is free the next SAVE renames.
    ASSERT_TRUE (file ("Bass").deleteRecursively());
    browser.doSave (false);
    commit (false);
    EXPECT_EQ (lastMessage(), "Saved Bass");
    EXPECT_TRUE (file ("Bass").existsAsFile());
    EXPECT_TRUE (isFavourite (file ("Bass")));
}

TEST_F (BrowserLoadSave, OwnWritesAreNotReportedAsAChangedBank)
{
    browser.setVisible (true);
    browser.reloadBank();
    // Fingerprint and generation together stand for a scan that began before the save; they are
    // handed to onIndexReady later as its result.
    const auto before = browser.lastFingerprint;
    const int generation = browser.indexGeneration;

    // A scan pass started before the save hands in the bank as it was.
    browser.doSave (true);
    commit (true, "Fresh");
    ASSERT_TRUE (browser.statusText.startsWith ("Saved Fresh"));
    // The save itself must renew the fingerprint, or the next scan would take the new file for
    // somebody else's change.
    EXPECT_NE (browser.lastFingerprint, before);
    browser.onIndexReady (before, std::make_shared<BankIndex>(), generation);
    EXPECT_NE (browser.statusText, "The bank changed on disk; the list has been re-read.");

    // A pass that starts after it sees what reloadBank saw.
    browser.onIndexReady (browser.lastFingerprint, std::make_shared<BankIndex>(), browser.indexGeneration);
    EXPECT_NE (browser.statusText, "The bank changed on disk; the list has been re-read.");
}

//==============================================================================
TEST_F (BrowserLoadSave, TheStartupDefaultMergesTheOldTagsAndDescription)
{
    struct Case { const char* what; bool exists; juce::String oldDescription; juce::StringArray oldTags;
                  juce::String description; juce::StringArray tags; };
    // A description of spaces only counts as blank and gets the standard sentence, while a real
    // one is kept. Old tags are kept in either case.
    const Case cases[] = {
        { "blank description", true, "   ", { "init", "base" }, "Loaded on every new instance of VELK.", { "init", "base" } },
        { "own description", true, "My start", {}, "My start", {} },
        { "no Default yet", false, {}, {}, "Loaded on every new instance of VELK.", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        defaultPresetFile().deleteFile();
        if (c.exists)
        {
            auto old = processor.captureCurrentPreset ("Default", {});
            old.description = c.oldDescription;
            old.tags = c.oldTags;
            ASSERT_TRUE (writePresetFile (defaultPresetFile(), old));
            // Comes after the write, because the old Default was deleted above and there is no
            // file before that to hold a width.
            ASSERT_TRUE (saveDefaultWidth (1200));
        }
        setPlain (processor, ParamIDs::mix, 66.0f);
        messages.clear();

        browser.saveAsStartupDefault();
        EXPECT_EQ (lastMessage(), "Saved as the startup default (in the bank root); every new insert of VELK starts "
                                  "here. Save over it again to change it.");
        PresetData written;
        ASSERT_TRUE (readPresetFile (defaultPresetFile(), written));
        EXPECT_EQ (written.description, c.description);
        EXPECT_EQ (written.tags, c.tags);
        EXPECT_FLOAT_EQ (written.params[ParamIDs::mix], 66.0f);
        EXPECT_EQ (defaultPresetWidth(), c.exists ? 1200 : 0) << "a stored window width stays";
        EXPECT_EQ (browser.view, 0);
        EXPECT_EQ (browser.selectedFolder, 0);
        // Folder 0 is the bank root and sits at row 2 of the category list, so two other rows
        // stand before the folders.
        EXPECT_EQ (browser.cats.getSelectedRow(), 2);
        EXPECT_EQ (browser.files.getSelectedRow(), rowOf ("Default"));
        // Writing the Default is not a load, so the listener must not be told of one.
        EXPECT_TRUE (loadedCalls.isEmpty());
    }

    // With the Default loaded, its record stays and its time follows the new file.
    loadRow ("Default");
    const auto f = defaultPresetFile();
    // The time is set back by five seconds and then taken into the record. The save gives the file
    // a new time, so a record that was not updated would report a change on disk.
    f.setLastModificationTime (juce::Time (fileTimeMs (f) - 5000));
    processor.setLoadedPresetInfo (f, "Default");
    browser.saveAsStartupDefault();
    EXPECT_EQ (loadedPath(), f);
    EXPECT_EQ (processor.getLoadedPresetName(), "Default");
    EXPECT_FALSE (changedOnDisk (f, processor.loadedPreset.modTime));
}

TEST_F (BrowserLoadSave, TheStartupDefaultReportsAFailedWrite)
{
    ::chmod (defaultPresetFile().getFullPathName().toRawUTF8(), 0444);
    // Reading is still allowed with mode 0444, so the content can be compared after the refused
    // write.
    const auto bytes = bytesOf (defaultPresetFile());
    browser.saveAsStartupDefault();
    EXPECT_EQ (lastMessage(), "Could not write the startup default.");
    EXPECT_TRUE (bytesOf (defaultPresetFile()) == bytes);
}

//==============================================================================
// Stepping: the row found by path, else by name, else the remembered neighbours; wrapping.
TEST_F (BrowserLoadSave, StepsThroughTheListAndWrapsAtBothEnds)
{
    showFolder ("Step");
    struct Case { const char* what; juce::String loaded; int delta; juce::String expected; };
    const Case cases[] = {
        { "next", "Step/C", +1, "Step/D" },
        { "previous", "Step/C", -1, "Step/B" },
        { "past the end", "Step/E", +1, "Step/A" },
        { "before the start", "Step/A", -1, "Step/E" },
    };
    for (const auto& c : cases)
    {
        // Each case loads its own starting preset, so none depends on where the one before it
        // ended.
        loadRow (c.loaded);
        browser.stepPreset (c.delta);
        EXPECT_EQ (loadedPath(), file (c.expected)) << c.what;
    }

    // Found by name when the record has no path (a restored state).
    processor.clearLoadedPresetInfo();
    // The name is set by hand because clearing the record leaves no path to search for. B is found
    // by name and the step goes on to C.
    browser.loadedName = "B";
    browser.stepPreset (+1);
    EXPECT_EQ (loadedPath(), file ("Step/C"));

    // No path, no name, no neighbours of this view: the ends of the list.
    processor.clearLoadedPresetInfo();
    // No row of this folder is called INIT, and -1 clears the neighbours, so neither the name nor
    // an old neighbour can supply a starting point.
    browser.loadedName = "INIT";
    browser.rememberNeighbours (-1);
    browser.stepPreset (+1);
    EXPECT_EQ (loadedPath(), file ("Step/A"));
    // Everything is cleared again because the step above loaded A, which would otherwise be the
    // starting point.
    processor.clearLoadedPresetInfo();
    browser.loadedName = "INIT";
    browser.rememberNeighbours (-1);
    browser.stepPreset (-1);
    EXPECT_EQ (loadedPath(), file ("Step/E"));

    // A list of one preset loads it again either way.
    showFolder ("One");
    loadRow ("One/Only");
    // With one row, a step up and a step down both wrap back to row 0, and the preset is still
    // loaded again rather than skipped.
    for (int delta : { +1, -1 })
    {
        loadedCalls.clear();
        browser.stepPreset (delta);
        EXPECT_EQ (loadedCalls, juce::StringArray ("Only"));
    }
}

TEST_F (BrowserLoadSave, APresetGoneFromTheListIsSteppedFromItsNeighbours)
{
    showFolder ("Step");
    // Without the preset extension the file is no longer listed, but it can be moved back unharmed
    // for the second round.
    const auto aside = root.getChildFile ("Step/C.bak");
    for (int delta : { +1, -1 })
    {
        loadRow ("Step/C");
        ASSERT_TRUE (file ("Step/C").moveFileTo (aside));
        browser.stepPreset (delta);   // hidden: the list is read again first, C is no longer in it
        EXPECT_EQ (loadedPath(), file (delta > 0 ? "Step/D" : "Step/B")) << delta;
        ASSERT_TRUE (aside.moveFileTo (file ("Step/C")));
        // Puts C back into the list, so that loadRow finds it when the loop runs again.
        browser.reloadBank();
    }

    // Neighbours of another view do not count.
    loadRow ("Step/C");
    file ("Step/C").deleteFile();
    browser.showFavouritesView();
    showFolder ("Step");
    // Marks the neighbours as coming from the favourites. With the key of the Step folder the step
    // would go to D; as the key does not match, it starts at the first row, A.
    browser.neighbourViewKey = "*";
    browser.stepPreset (+1);
    EXPECT_EQ (loadedPath(), file ("Step/A"));
}

TEST_F (BrowserLoadSave, SteppingAnEmptyListSaysSoAndTheHiddenListIsReadFirst)
{
    struct Case { std::function<void()> show; juce::String what; };
    // The view is named differently in each message: "this folder" for a folder, but the view's
    // own name for Favorites and Search. The second case first removes the fixture's only star.
    const Case cases[] = {
        { [this] { showFolder ("Empty"); }, "this folder is empty" },
        { [this] { juce::String e; toggleFavourite (file ("Bass" + roleL()), e); browser.reloadBank(); browser.showFavouritesView(); },
          "Favorites is empty" },
        { [this] { browser.search.setText ("nothing matches this", false); browser.rebuildView(); }, "Search is empty" },
    };
    for (const auto& c : cases)
    {
        c.show();
        messages.clear();
        loadedCalls.clear();
        browser.stepPreset (+1);
        EXPECT_EQ (lastMessage(), "Nothing to step through: " + c.what + ". Open the browser and pick a folder.");
        EXPECT_TRUE (loadedCalls.isEmpty());
        browser.clearSearch();
    }

    // A preset added on disk while the browser is hidden is found by the next step.
    showFolder ("Empty");
    // Written after the folder was shown and without reloadBank, so the step can find it only by
    // reading the bank again itself.
    writePreset ("Empty/New", 5.0f);
    browser.stepPreset (+1);
    EXPECT_EQ (loadedPath(), file ("Empty/New"));
}
