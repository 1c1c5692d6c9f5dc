#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/ZVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"
#include "support/TestSupport.h"
#include "ui/EditorHooks.h"
#include "ui/InlineMenu.h"
#include "ui/Look.h"

namespace
{
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    juce::File writePreset (const juce::File& file, const juce::String& description = {},
                            const juce::StringArray& tags = {})
    {
        file.getParentDirectory().createDirectory();
        PresetData preset;
        preset.name = file.getFileNameWithoutExtension();
        preset.description = description;
        preset.tags = tags;
        EXPECT_TRUE (writePresetFile (file, preset)) << file.getFullPathName();
        return file;
    }

    juce::StringArray namesOf (const juce::StringArray& paths)
    {
        juce::StringArray names;
        for (const auto& p : paths)
            names.add (juce::File (p).getFileName());
        return names;
    }

    BankIndexPtr indexNow()
    {
        auto index = std::make_shared<BankIndex>();
        EXPECT_TRUE (buildBankIndex (presetsRoot(), nullptr, *index, nullptr));
        return index;
    }

    juce::MouseEvent pressAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                              juce::Time downTime, juce::Point<float> downPosition)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, juce::Time::getCurrentTime(), downPosition, downTime, 1,
                                 false);
    }

    const juce::ModifierKeys leftDown { juce::ModifierKeys::leftButtonModifier };

    struct BrowserFixture : public ::testing::Test
    {
        void SetUp() override
        {
            root = presetsRoot();
            root.createDirectory();
        }

        void TearDown() override
        {
            if (browser != nullptr)
                browser->setOpen (false);
            host.reset();
            browser.reset();
        }

        // A browser 720 x 368 inside a window-sized parent, as the editor places it.
        void makeBrowser (int width = 720, int height = 368)
        {
            host = std::make_unique<juce::Component>();
            host->setSize (1000, 540);
            browser = std::make_unique<ZVBankBrowser> (processor);
            host->addChildComponent (*browser);
            browser->setBounds (140, 42, width, height);
        }

        void open()
        {
            browser->setOpen (true);
            // The open starts a scan; tests here use an index they build themselves.
            browser->fingerprintThread.waitForThreadToExit (20000);
            pumpMessageQueue();
        }

        void typeSearch (const juce::String& text)
        {
            // The editor reports the change by a posted message, as typing does.
            browser->search.setText (text, true);
            pumpMessageQueue();
        }

        juce::File root;
        PluginProcessor processor;
        std::unique_ptr<juce::Component> host;
        std::unique_ptr<ZVBankBrowser> browser;
    };
}

//==============================================================================
// Layout at the design width and at twice it: margins, header, lists, strip, buttons, panels.
TEST_F (BrowserFixture, LayoutFollowsTheWidth)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> search, tags, star, count, cats, files, strip, firstButton, lastButton, save, warning;
        int rowHeight;
    };

    const Case cases[] = {
        { 720, 368, { 10, 10, 474, 22 }, { 492, 10, 90, 22 }, { 590, 10, 22, 22 }, { 620, 10, 90, 22 },
          { 10, 38, 190, 246 }, { 208, 38, 502, 246 }, { 10, 290, 700, 38 }, { 10, 334, 111, 24 },
          { 595, 334, 111, 24 }, { 120, 46, 480, 276 }, { 72, 110, 576, 147 }, 24 },
        { 1440, 736, { 20, 20, 948, 44 }, { 984, 20, 180, 44 }, { 1180, 20, 44, 44 }, { 1240, 20, 180, 44 },
          { 20, 76, 380, 492 }, { 416, 76, 1004, 492 }, { 20, 580, 1400, 76 }, { 20, 668, 223, 48 },
          { 1195, 668, 223, 48 }, { 240, 92, 960, 552 }, { 144, 221, 1152, 294 }, 48 },
    };

    makeBrowser();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        browser->setSize (c.width, c.height);
        EXPECT_EQ (browser->search.getBounds(), c.search);
        EXPECT_EQ (browser->tagsButton.getBounds(), c.tags);
        EXPECT_EQ (browser->favouritesOnlyButton.getBounds(), c.star);
        EXPECT_EQ (browser->searchCountLabel.getBounds(), c.count);
        EXPECT_EQ (browser->cats.getBounds(), c.cats);
        EXPECT_EQ (browser->files.getBounds(), c.files);
        EXPECT_EQ (browser->helpStripArea(), c.strip);
        EXPECT_EQ (browser->newFolderButton.getBounds(), c.firstButton);
        EXPECT_EQ (browser->closeButton.getBounds(), c.lastButton);
        EXPECT_EQ (browser->savePanel.getBounds(), c.save);
        EXPECT_EQ (browser->warningPanel.getBounds(), c.warning);
        EXPECT_EQ (browser->files.getRowHeight(), c.rowHeight);
        EXPECT_EQ (browser->cats.getRowHeight(), c.rowHeight);
    }
}

// The strip shows a message before the hover help, the hover help before the row's
// description, and the guidance line last; a message ends after 4 s.
TEST_F (BrowserFixture, StripPrecedenceAndMessageDeadline)
{
    makeBrowser();
    open();

    const auto guidance = utf8 ("hover a preset to read what it does. Click loads; double-click loads and closes.");
    EXPECT_EQ (browser->stripText(), guidance);

    browser->rowDescription = "row";
    EXPECT_EQ (browser->stripText(), "row");
    browser->helpText = "help";
    EXPECT_EQ (browser->stripText(), "help");
    browser->showMessage ("message");
    EXPECT_EQ (browser->stripText(), "message");
    EXPECT_NE (browser->statusUntil, 0u);

    // The deadline passes: the timer clears the message.
    browser->statusUntil = juce::Time::getMillisecondCounter() - 1;
    browser->timerCallback();
    EXPECT_EQ (browser->statusUntil, 0u);
    EXPECT_EQ (browser->stripText(), "row") << "no hover: the timer's hover pass emptied the help";

    // Hidden, a message goes to the editor's toast instead.
    juce::String toast;
    browser->onMessage = [&toast] (const juce::String& text) { toast = text; };
    browser->setOpen (false);
    browser->showMessage ("to the toast");
    EXPECT_EQ (toast, "to the toast");
}

// Texts the browser writes itself, in one table.
TEST_F (BrowserFixture, TextsOfTheStripCountersAndRows)
{
    writePreset (root.getChildFile ("Drums/Kicks/Thump.VELKPreset"));
    makeBrowser();
    open();
    const auto middleDot = utf8 ("\xc2\xb7");

    // Counters of the save panel.
    struct CounterCase { juce::String tags, description, tagText, descriptionText; bool tagAccent, descriptionAccent; };
    const CounterCase counters[] = {
        { "", "", "0 / 12", "200", false, false },
        { "a,, b ,", "  " + juce::String::repeatedString ("x", 200) + "  ", "2 / 12", "0", false, false },
        { "1,2,3,4,5,6,7,8,9,10,11,12,13", juce::String::repeatedString ("x", 201), "13 / 12", "-1", true, true },
    };
    for (const auto& c : counters)
    {
        browser->savePanel.tagsEditor.setText (c.tags, true);
        browser->savePanel.descriptionEditor.setText (c.description, true);
        pumpMessageQueue();
        browser->updateTagCounter();
        browser->updateDescriptionCounter();
        EXPECT_EQ (browser->savePanel.tagCounter.getText(), c.tagText);
        EXPECT_EQ (browser->savePanel.descriptionCounter.getText(), c.descriptionText);
        EXPECT_EQ (browser->savePanel.tagCounter.findColour (juce::Label::textColourId),
                   c.tagAccent ? palette().accent : palette().textSecondary);
        EXPECT_EQ (browser->savePanel.descriptionCounter.findColour (juce::Label::textColourId),
                   c.descriptionAccent ? palette().accent : palette().textSecondary);
    }

    // Suffixes of the hover help and the read-failure texts.
    EXPECT_EQ (ZVBankBrowser::descriptionSuffix ({ "warm", "dark" }, "desc"),
               "  " + middleDot + "  warm, dark  " + middleDot + "  desc");
    EXPECT_EQ (ZVBankBrowser::descriptionSuffix ({}, {}), "  (no description)");
    const auto existing = root.getChildFile ("Drums/Kicks/Thump.VELKPreset").getFullPathName();
    EXPECT_EQ (browser->readFailMessage (existing, "x"), "Could not read that file.");
    EXPECT_EQ (browser->readFailMessage (root.getChildFile ("gone.VELKPreset").getFullPathName(), "pick another"),
               "That preset moved or vanished; pick another.");
    EXPECT_EQ (browser->readFailMessage ({}, "t"), "That preset moved or vanished; t.");

    // Folder labels and depth.
    const auto kicks = browser->folderIndexOf (root.getChildFile ("Drums/Kicks").getFullPathName());
    ASSERT_GT (kicks, 0);
    EXPECT_EQ (browser->folderLabel (kicks), "Drums " + middleDot + " Kicks");
    EXPECT_EQ (browser->folderDepth (kicks), 2);
    EXPECT_EQ (browser->folderLabel (0), "All / root");
    EXPECT_EQ (browser->folderLabel (99), "All / root");

    // Rows of the folder list and the folder a preset row shows outside the folder view.
    const auto star = utf8 ("\xe2\x98\x85"), searchMark = utf8 ("\xe2\x8c\x95");
    const auto& cats = browser->catModel;
    saveFavourites ({ "a.VELKPreset", "b.VELKPreset" });
    browser->reloadFavourites();
    EXPECT_EQ (cats.rowText (0), star + "  Favorites (2)");
    EXPECT_EQ (cats.rowText (1), searchMark + "  Search (type above)");
    EXPECT_EQ (cats.rowText (2), "All / root");
    EXPECT_EQ (cats.rowText (kicks + 2), "Kicks");
    EXPECT_EQ (cats.rowText (99), "");
    browser->bankIndex = indexNow();
    typeSearch ("thump");
    EXPECT_EQ (cats.rowText (1), searchMark + "  Search (1)");
    EXPECT_EQ (browser->rowFolderText (0), "Drums " + middleDot + " Kicks");
    typeSearch ("default");
    EXPECT_EQ (browser->rowFolderText (0), "root");
    browser->clearSearch();
    EXPECT_EQ (browser->rowFolderText (0), "");

    // Guidance in the Search view, by index state and match count.
    browser->bankIndex = nullptr;
    typeSearch ("warm");
    EXPECT_EQ (browser->statusLine(), "still reading the bank - \"warm\" will be answered as soon as the first pass finishes.");

    auto pendingIndex = std::make_shared<BankIndex>();
    pendingIndex->entries.resize (7);
    pendingIndex->pending = 3;
    browser->bankIndex = pendingIndex;
    browser->rebuildView();
    EXPECT_EQ (browser->statusLine(), "no match yet for \"warm\" - still reading 3 of 7 presets.");

    browser->bankIndex = indexNow();
    browser->rebuildView();
    EXPECT_EQ (browser->statusLine(), "nothing matches \"warm\". Descriptions and tags are searched too; type #tag to search tags only.");
    EXPECT_EQ (browser->searchCountLabel.getText(), "0 / 0");

    typeSearch ("thump");
    EXPECT_EQ (browser->statusLine(), "1 match for \"thump\" - the folder each one lives in is on the right.");
    EXPECT_EQ (browser->searchCountLabel.getText(), "1 / 1");
}

//==============================================================================
// Folder view order, the Favorites view and what a folder listing leaves out.
TEST_F (BrowserFixture, FolderViewListsDefaultFirstAndSkipsOddEntries)
{
    const auto folder = root.getChildFile ("Pads");
    writePreset (folder.getChildFile ("b.VELKPreset"));
    writePreset (folder.getChildFile ("a.VELKPreset"));
    writePreset (folder.getChildFile ("Default.VELKPreset"));
    writePreset (folder.getChildFile ("._x.VELKPreset"));
    writePreset (folder.getChildFile (".hidden.VELKPreset"));
    writePreset (folder.getChildFile ("other.txt"));
    ASSERT_EQ (mkfifo (folder.getChildFile ("fifo.VELKPreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (symlink (folder.getChildFile ("a.VELKPreset").getFullPathName().toRawUTF8(),
                        folder.getChildFile ("link.VELKPreset").getFullPathName().toRawUTF8()), 0);
    {
        // A name that is not UTF-8.
        const auto bad = folder.getFullPathName() + "/\xff\xfe.VELKPreset";
        juce::File (folder.getChildFile ("a.VELKPreset")).copyFileTo (juce::File (folder.getChildFile ("tmp")));
        ASSERT_EQ (::rename (folder.getChildFile ("tmp").getFullPathName().toRawUTF8(), bad.toRawUTF8()), 0);
        const auto badFolder = root.getFullPathName() + "/\xc3\x28 folder";
        ASSERT_EQ (::mkdir (badFolder.toRawUTF8(), 0700), 0);
    }

    makeBrowser();
    open();
    const auto index = browser->folderIndexOf (folder.getFullPathName());
    ASSERT_GE (index, 0);
    browser->selectFolder (index);

    EXPECT_EQ (namesOf (browser->rowFiles),
               juce::StringArray ({ "Default.VELKPreset", ".hidden.VELKPreset", "a.VELKPreset", "b.VELKPreset" }));
    EXPECT_EQ (browser->view, 0);
    EXPECT_TRUE (browser->bankHasEntries);
    EXPECT_EQ (browser->folderPaths.size(), 2) << "the folder whose name is not UTF-8 is left out";

    // Favorites: only existing starred files; a key that points outside the bank names none.
    saveFavourites ({ "Pads/b.VELKPreset", "Pads/gone.VELKPreset", "../outside.VELKPreset" });
    juce::File (root.getParentDirectory().getChildFile ("outside.VELKPreset")).replaceWithText ("x");
    browser->reloadFavourites();
    browser->showFavouritesView();
    EXPECT_EQ (browser->view, 1);
    EXPECT_EQ (namesOf (browser->rowFiles), juce::StringArray ({ "b.VELKPreset" }));
    EXPECT_TRUE (browser->isRowStarred (0));
    EXPECT_FALSE (browser->isRowStarred (1));
}

// The search: every term must match, "#" terms look in the folded tags only, the star
// filter, and the 500-row cap with the full count.
TEST_F (BrowserFixture, SearchMatchesEveryTermAndCapsRows)
{
    writePreset (root.getChildFile ("Low/Sub.VELKPreset"), "round", { "Deep Bass" });
    writePreset (root.getChildFile ("Low/bass line.VELKPreset"), "plucked");
    writePreset (root.getChildFile ("Keys/Warm Pad.VELKPreset"), "soft", { "pad" });
    writePreset (root.getChildFile ("Keys/Warm Lead.VELKPreset"), "bright", { "lead" });
    writePreset (root.getChildFile ("Keys/Cold.VELKPreset"), "warm air");

    makeBrowser();
    open();
    browser->bankIndex = indexNow();

    struct Case { const char* query; juce::StringArray names; };
    const Case cases[] = {
        { "#bass", { "Sub.VELKPreset" } },
        { "bass", { "bass line.VELKPreset", "Sub.VELKPreset" } },
        { "warm #pad", { "Warm Pad.VELKPreset" } },
        { "#", { "Warm Lead.VELKPreset", "Warm Pad.VELKPreset", "Sub.VELKPreset" } },
        { "warm", { "Cold.VELKPreset", "Warm Lead.VELKPreset", "Warm Pad.VELKPreset" } },
        { "nothing", {} },
    };
    for (const auto& c : cases)
    {
        typeSearch (c.query);
        auto got = namesOf (browser->rowFiles);
        auto expected = c.names;
        got.sort (true);
        expected.sort (true);
        EXPECT_EQ (got, expected) << c.query;
        EXPECT_EQ (browser->matchCount, c.names.size()) << c.query;
        EXPECT_EQ (browser->view, 2) << c.query;
    }

    // The star filter: only favourites count; with none lit the guidance says why.
    typeSearch ("warm");
    browser->favouritesOnlyButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (browser->favouritesOnly);
    EXPECT_TRUE (browser->rowFiles.isEmpty());
    EXPECT_TRUE (browser->statusLine().endsWith (" The star is lit, so only favorites were considered."));
    saveFavourites ({ "Keys/Cold.VELKPreset" });
    browser->reloadFavourites();
    browser->rebuildView();
    EXPECT_EQ (namesOf (browser->rowFiles), juce::StringArray ({ "Cold.VELKPreset" }));

    // Keys compare ignoring letter case, and a fresh index is looked at afresh.
    saveFavourites ({ "keys/WARM PAD.VELKPreset", "Other/Bell.VELKPreset" });
    browser->reloadFavourites();
    browser->rebuildView();
    EXPECT_EQ (namesOf (browser->rowFiles), juce::StringArray ({ "Warm Pad.VELKPreset" }));
    EXPECT_TRUE (browser->isFavouritePath (root.getChildFile ("Keys/Warm Pad.VELKPreset")));
    const auto bell = root.getChildFile ("Other/Bell.VELKPreset");
    writePreset (bell, "warm glass");
    browser->bankIndex = indexNow();
    browser->rebuildView();
    EXPECT_EQ (browser->matchCount, 2);
    ASSERT_TRUE (bell.deleteFile());
    browser->bankIndex = indexNow();
    browser->favouritesOnlyButton.setToggleState (false, juce::sendNotificationSync);

    // A stale note hides an entry until a fresh index arrives.
    browser->forgetPath (root.getChildFile ("Keys/Cold.VELKPreset").getFullPathName());
    browser->rebuildView();
    EXPECT_EQ (browser->matchCount, 2);
    browser->invalidateFolder (root.getChildFile ("Keys").getFullPathName());
    browser->rebuildView();
    EXPECT_EQ (browser->matchCount, 0);

    // Emptying the query returns to the folder last shown, selected in the folder list.
    const auto keys = browser->folderIndexOf (root.getChildFile ("Keys").getFullPathName());
    typeSearch ("");
    browser->selectFolder (keys);
    typeSearch ("warm");
    typeSearch ("");
    EXPECT_EQ (browser->view, 0);
    EXPECT_EQ (browser->selectedFolder, keys);
    EXPECT_EQ (browser->cats.getSelectedRow(), keys + 2);
    EXPECT_TRUE (browser->searchCountLabel.getText().isEmpty());
}

TEST_F (BrowserFixture, SearchShowsFiveHundredRowsOfMoreMatches)
{
    for (int i = 0; i < 812; ++i)
        writePreset (root.getChildFile ("Bulk/Tone " + juce::String (i) + ".VELKPreset"));
    writePreset (root.getChildFile ("Other.VELKPreset"));

    makeBrowser();
    open();
    browser->bankIndex = indexNow();
    typeSearch ("tone");

    EXPECT_EQ (browser->rowFiles.size(), 500);
    EXPECT_EQ (browser->matchCount, 812);
    EXPECT_EQ (browser->searchCountLabel.getText(), "500 / 812");
    EXPECT_EQ (browser->statusLine(), "showing the first 500 of 812 matches - type another word.");
}

// reloadBank keeps the folder and the preset row that still exist, and falls back otherwise.
TEST_F (BrowserFixture, ReloadKeepsSelectionsThatStillExist)
{
    writePreset (root.getChildFile ("A/one.VELKPreset"));
    writePreset (root.getChildFile ("A/two.VELKPreset"));
    writePreset (root.getChildFile ("B/three.VELKPreset"));

    makeBrowser();
    open();
    const auto a = browser->folderIndexOf (root.getChildFile ("A").getFullPathName());
    browser->selectFolder (a);
    browser->files.selectRow (1);

    writePreset (root.getChildFile ("A/AAA/deeper.VELKPreset"));   // a folder sorted before B
    browser->reloadBank();
    EXPECT_EQ (browser->folderPaths[browser->selectedFolder], root.getChildFile ("A").getFullPathName());
    EXPECT_EQ (browser->cats.getSelectedRow(), browser->selectedFolder + 2);
    EXPECT_EQ (browser->files.getSelectedRow(), 1);
    EXPECT_EQ (juce::File (browser->rowFiles[1]).getFileName(), "two.VELKPreset");

    root.getChildFile ("A/two.VELKPreset").deleteFile();
    browser->reloadBank();
    EXPECT_EQ (browser->files.getSelectedRow(), -1);

    root.getChildFile ("A").deleteRecursively();
    browser->reloadBank();
    EXPECT_EQ (browser->selectedFolder, 0);
    EXPECT_NE (browser->lastFingerprint, 0u);
}

// Every sixth tick the Favorites view re-reads the favourites (keeping the selected row) and
// a scan pass starts; both wait while the save panel is open.
TEST_F (BrowserFixture, TimerRechecksFavouritesAndScansEverySixthTick)
{
    writePreset (root.getChildFile ("S/a.VELKPreset"));
    writePreset (root.getChildFile ("S/b.VELKPreset"));
    saveFavourites ({ "S/b.VELKPreset" });
    makeBrowser();
    open();
    browser->showFavouritesView();
    browser->files.selectRow (0);

    const auto toSixth = [this]
    {
        do
            browser->timerCallback();
        while (browser->tickCount % 6 != 0);
    };

    saveFavourites ({ "S/a.VELKPreset", "S/b.VELKPreset" });
    browser->savePanel.setVisible (true);
    toSixth();
    EXPECT_EQ (browser->rowFiles.size(), 1) << "paused while the save panel is open";
    EXPECT_FALSE (browser->fingerprintThread.isThreadRunning());

    browser->savePanel.setVisible (false);
    toSixth();
    EXPECT_EQ (namesOf (browser->rowFiles), juce::StringArray ({ "a.VELKPreset", "b.VELKPreset" }));
    EXPECT_EQ (browser->files.getSelectedRow(), 1) << "b stays selected";

    int installs = 0;
    browser->onIndexInstalled = [&installs] (juce::uint64, int) { ++installs; };
    ASSERT_TRUE (runMessagesUntil ([&] { return installs > 0; }, 10000)) << "the tick started a scan pass";
}

// A deferred rebuild for a browser that is gone does nothing.
TEST_F (BrowserFixture, DeferredRebuildOutlivesNoBrowser)
{
    makeBrowser();
    open();
    browser->showFavouritesView();
    browser->rebuildViewLater();
    host.reset();
    browser.reset();
    pumpMessageQueue (20);
    SUCCEED();
}

//==============================================================================
// handleKey: key by focus by panel state.
TEST_F (BrowserFixture, KeysFollowFocusAndPanels)
{
    writePreset (root.getChildFile ("one.VELKPreset"));
    writePreset (root.getChildFile ("two.VELKPreset"));
    makeBrowser();

    using KP = juce::KeyPress;
    const KP escape (KP::escapeKey), enter (KP::returnKey), up (KP::upKey), down (KP::downKey),
             left (KP::leftKey), del (KP::deleteKey), backspace (KP::backspaceKey), letter ('x'),
             ctrlS ('s', juce::ModifierKeys::commandModifier, 0);

    enum Panel { none, warning, save };
    enum Source { browserItself, catsList, filesList, searchBox };
    struct Case
    {
        const char* what;
        Panel panel;
        Source source;
        KP key;
        bool used;
        bool openAfter;
    };

    const Case cases[] = {
        { "warning: Escape cancels", warning, filesList, escape, true, true },
        { "warning: Ctrl+S swallowed", warning, filesList, ctrlS, true, true },
        { "warning: a letter passes", warning, filesList, letter, false, true },
        { "save: Escape closes the panel", save, searchBox, escape, true, true },
        { "save: cursor swallowed", save, catsList, up, true, true },
        { "save: Ctrl+S swallowed", save, browserItself, ctrlS, true, true },
        { "search: Backspace edits the text", none, searchBox, backspace, false, true },
        { "search: a letter is typed", none, searchBox, letter, false, true },
        { "search: down moves to the list", none, searchBox, down, true, true },
        { "search: Escape with no text closes", none, searchBox, escape, true, false },
        { "list: Escape closes", none, filesList, escape, true, false },
        { "browser: Escape closes", none, browserItself, escape, true, false },
        { "list: Ctrl+S", none, filesList, ctrlS, true, true },
        { "list: up in the folder view moves the selection", none, filesList, up, false, true },
        { "list: Delete", none, filesList, del, true, true },
        { "folders: Delete", none, catsList, del, true, true },
        { "folders: a letter passes", none, catsList, letter, false, true },
        { "list: left moves to the folders", none, filesList, left, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        browser->setOpen (true);
        bool cancelled = false;
        if (c.panel == warning)
        {
            browser->confirm ("sure?", {});
            browser->warningPanel.onCancel = [&] { cancelled = true; browser->warningPanel.setVisible (false); };
        }
        if (c.panel == save)
        {
            browser->renameMode = true;
            browser->savePanel.setVisible (true);
        }

        juce::Component* source = nullptr;
        if (c.source == catsList) source = &browser->cats;
        if (c.source == filesList) source = &browser->files;
        if (c.source == searchBox) source = &browser->search;

        EXPECT_EQ (browser->handleKey (c.key, source), c.used);
        EXPECT_EQ (browser->isVisible(), c.openAfter);
        if (c.panel == warning && c.key == escape)
        {
            EXPECT_TRUE (cancelled);
        }
        if (c.panel == save && c.key == escape)
        {
            EXPECT_FALSE (browser->savePanel.isVisible());
            EXPECT_FALSE (browser->renameMode);
        }
        browser->setOpen (false);
    }

    // A hidden browser uses no key.
    EXPECT_FALSE (browser->handleKey (escape, nullptr));
}

TEST_F (BrowserFixture, KeysOfTheSearchBoxAndTheLists)
{
    writePreset (root.getChildFile ("one.VELKPreset"), "first");
    makeBrowser();
    open();
    browser->bankIndex = indexNow();
    using KP = juce::KeyPress;

    // Escape with text clears the search; a second Escape closes.
    typeSearch ("one");
    EXPECT_EQ (browser->view, 2);
    EXPECT_TRUE (browser->handleKey (KP (KP::escapeKey), &browser->search));
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (browser->search.getText().isEmpty());
    EXPECT_EQ (browser->view, 0);

    // Cursor up on the first search result goes to the search box; in the folder view not.
    typeSearch ("one");
    browser->files.selectRow (0);
    EXPECT_TRUE (browser->handleKey (KP (KP::upKey), &browser->files));
    browser->clearSearch();
    browser->files.selectRow (0);
    EXPECT_FALSE (browser->handleKey (KP (KP::upKey), &browser->files));

    // Delete in an empty preset list acts on the folder.
    browser->rowFiles.clear();
    browser->files.updateContent();
    browser->folderSideActive = false;
    EXPECT_TRUE (browser->handleKey (KP (KP::deleteKey), &browser->files));
    EXPECT_TRUE (browser->folderSideActive);

    // Left from the preset list selects the current view's row in the folder list.
    browser->selectFolder (0);
    browser->cats.deselectAllRows();
    browser->files.selectRow (0);
    EXPECT_TRUE (browser->handleKey (KP (KP::leftKey), &browser->files));
    EXPECT_EQ (browser->cats.getSelectedRow(), 2);
    EXPECT_EQ (browser->files.getSelectedRow(), -1);
    EXPECT_TRUE (browser->folderSideActive);

    // Return in the save panel presses its OK; in the warning panel it confirms.
    int pressed = 0;
    browser->savePanel.okButton.onClick = [&pressed] { ++pressed; };
    browser->savePanel.setVisible (true);
    EXPECT_TRUE (browser->handleKey (KP (KP::returnKey), nullptr));
    EXPECT_EQ (pressed, 1);
    browser->confirm ("really?", [&pressed] { pressed += 10; });
    EXPECT_FALSE (browser->savePanel.isVisible());
    EXPECT_TRUE (browser->handleKey (KP (KP::returnKey), nullptr));
    EXPECT_EQ (pressed, 11);
    EXPECT_FALSE (browser->warningPanel.isVisible());

    // The panel's editors leave Escape to the browser; the description keeps Return.
    browser->savePanel.setVisible (true);
    EXPECT_FALSE (browser->savePanel.nameEditor.keyPressed (KP (KP::escapeKey)));
    EXPECT_FALSE (browser->savePanel.tagsEditor.keyPressed (KP (KP::returnKey)));
    EXPECT_TRUE (browser->savePanel.descriptionEditor.keyPressed (KP (KP::returnKey)));
}

// A confirm action may replace the panel's functions while it runs.
TEST_F (BrowserFixture, ConfirmRunsACopyOfItsAction)
{
    makeBrowser();
    open();
    int second = 0;
    browser->confirm ("first?", [&] { browser->confirm ("second?", [&second] { ++second; }); });
    browser->warningPanel.okButton.triggerClick();
    pumpMessageQueue (10);
    EXPECT_TRUE (browser->warningPanel.isVisible());
    EXPECT_EQ (browser->warningPanel.message, "second?");
    browser->warningPanel.okButton.triggerClick();
    pumpMessageQueue (10);
    EXPECT_EQ (second, 1);
    EXPECT_FALSE (browser->warningPanel.isVisible());
}

//==============================================================================
// Press and hold: fires once after a second, not on movement, right button or scroll bar.
TEST (HoldToMenuTest, FiresOnlyForAStillLeftPress)
{
    juce::Component list;
    list.setSize (200, 200);
    juce::ScrollBar bar (true);
    list.addAndMakeVisible (bar);
    bar.setBounds (190, 0, 10, 200);

    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        juce::Component* target;
        float moveBy;
        bool releaseEarly;
        bool fires;
    };
    const Case cases[] = {
        { "a still hold", leftDown, &list, 0.0f, false, true },
        { "jitter of 6 px", leftDown, &list, 6.0f, false, true },
        { "a move of 7 px", leftDown, &list, 7.0f, false, false },
        { "released early", leftDown, &list, 0.0f, true, false },
        { "right button", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), &list, 0.0f, false, false },
        { "on the scroll bar", leftDown, &bar, 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HoldToMenu hold;
        int calls = 0;
        std::optional<juce::MouseEvent> firedEvent;
        hold.callback = [&] (const juce::MouseEvent& e) { ++calls; firedEvent.emplace (e); };

        const auto downTime = juce::Time::getCurrentTime();
        const juce::Point<float> start { 50.0f, 50.0f };
        hold.mouseDown (pressAt (*c.target, start, c.mods, downTime, start));
        EXPECT_EQ (hold.allowsDrag(), ! hold.armed);
        if (c.moveBy > 0.0f)
            hold.mouseDrag (pressAt (*c.target, start.translated (c.moveBy, 0.0f), c.mods, downTime, start));
        if (c.moveBy > 0.0f && c.moveBy <= 6.0f)
        {
            EXPECT_FALSE (hold.allowsDrag()) << "a jitter must not start a drag";
        }
        if (c.releaseEarly)
            hold.mouseUp (pressAt (*c.target, start, {}, downTime, start));

        pumpMessageQueue (900);
        EXPECT_EQ (calls, 0) << "fired before a second";
        pumpMessageQueue (250);
        EXPECT_EQ (calls, c.fires ? 1 : 0);

        if (c.fires && firedEvent.has_value())
        {
            const auto& fired = *firedEvent;
            EXPECT_TRUE (fired.mods.isRightButtonDown());
            EXPECT_FALSE (fired.mouseWasDraggedSinceMouseDown());
            EXPECT_EQ (fired.mouseDownTime, downTime);
            EXPECT_FALSE (hold.allowsDrag()) << "no drag under the open menu";
            // The release of the same press is reported as a left click: ignored.
            EXPECT_TRUE (hold.isReleaseOfFiredHold (pressAt (list, start, {}, downTime, start)));
            EXPECT_FALSE (hold.isReleaseOfFiredHold (pressAt (list, start, {}, downTime + juce::RelativeTime (1.0), start)));
            hold.mouseUp (pressAt (list, start, {}, downTime, start));
            EXPECT_TRUE (hold.allowsDrag());
        }
    }
}

// A row component the list deletes during the hold ends the hold: nothing fires.
TEST (HoldToMenuTest, ARowDeletedDuringTheHoldFiresNothing)
{
    juce::Component list;
    list.setSize (200, 200);
    auto row = std::make_unique<juce::Component>();
    list.addAndMakeVisible (*row);
    row->setBounds (0, 0, 200, 20);

    HoldToMenu hold;
    int calls = 0;
    hold.callback = [&] (const juce::MouseEvent&) { ++calls; };

    const auto downTime = juce::Time::getCurrentTime();
    const juce::Point<float> start { 50.0f, 10.0f };
    hold.mouseDown (pressAt (*row, start, leftDown, downTime, start));
    ASSERT_TRUE (hold.armed);
    row.reset();

    pumpMessageQueue (1200);
    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (hold.armed);
}

// A long press on an unselected preset row opens its menu without loading, and its release
// does nothing; a short click acts on release.
TEST_F (BrowserFixture, LongPressOnARowActsAsARightClick)
{
    writePreset (root.getChildFile ("L/one.VELKPreset"));
    writePreset (root.getChildFile ("L/two.VELKPreset"));
    makeBrowser();
    open();
    browser->selectFolder (browser->folderIndexOf (root.getChildFile ("L").getFullPathName()));
    ASSERT_EQ (browser->rowFiles.size(), 2);

    // The framework's row component of row 1 (its model's own rows have no custom component).
    juce::Component* row = nullptr;
    for (auto* child : browser->files.getViewport()->getViewedComponent()->getChildren())
        if (child->getY() == browser->files.getRowHeight())
            row = child;
    ASSERT_NE (row, nullptr);
    const juce::Point<float> at { 100.0f, 10.0f };
    const auto downTime = juce::Time::getCurrentTime();

    // The press itself selects nothing (the framework would load on mouse-down otherwise).
    row->mouseDown (pressAt (*row, at, leftDown, downTime, at));
    browser->filesHold.mouseDown (pressAt (*row, at, leftDown, downTime, at));
    EXPECT_EQ (browser->files.getSelectedRow(), -1);

    pumpMessageQueue (1150);
    EXPECT_TRUE (browser->filesHold.fired);
    EXPECT_EQ (browser->files.getSelectedRow(), 1) << "the held press acts as a right-click on its row";

    // The release reports a left click of the same press: ignored.
    browser->folderSideActive = true;
    row->mouseUp (pressAt (*row, at, {}, downTime, at));
    browser->filesHold.mouseUp (pressAt (*row, at, {}, downTime, at));
    EXPECT_TRUE (browser->folderSideActive) << "the release of a long press was taken as a click";

    // A later short click acts on release.
    const auto later = downTime + juce::RelativeTime (2.0);
    row->mouseDown (pressAt (*row, at, leftDown, later, at));
    row->mouseUp (pressAt (*row, at, {}, later, at));
    EXPECT_FALSE (browser->folderSideActive);
}

// A key that moves the list's selection calls the selection hook once with the new row.
TEST_F (BrowserFixture, ListKeysReportSelectionMoves)
{
    BrowserListBox list ("list");
    struct Model : juce::ListBoxModel
    {
        int getNumRows() override { return 3; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    } model;
    list.setModel (&model);
    list.setBounds (0, 0, 100, 100);
    list.selectRow (0);

    std::vector<int> moves;
    list.selectionHook = [&moves] (int row) { moves.push_back (row); };
    list.keyHook = [] (const juce::KeyPress& key) { return key.getKeyCode() == 'q'; };

    EXPECT_TRUE (list.keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    list.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    list.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (moves, (std::vector<int> { 1, 0 }));
    list.setModel (nullptr);
}

//==============================================================================
// The star filter's star: in a 22 x 22 button its outer points lie 7.92 px from the centre.
TEST (BrowserWidgetsTest, StarScalesWithTheSmallerSide)
{
    const auto star = makeStarPath ({ 0.0f, 0.0f, 22.0f, 22.0f });
    const auto box = star.getBounds();
    EXPECT_NEAR (box.getY(), 11.0f - 7.92f, 0.01f);
    EXPECT_NEAR (box.getCentreX(), 11.0f, 0.01f);
    EXPECT_NEAR (box.getWidth(), 2.0f * 7.92f * std::sin (0.4f * juce::MathConstants<float>::pi), 0.02f);

    const auto wide = makeStarPath ({ 0.0f, 0.0f, 100.0f, 22.0f }).getBounds();
    EXPECT_NEAR (wide.getHeight(), box.getHeight(), 0.01f);
}

// The browser's colour table: derived scroll-bar colours truncate as specified.
TEST (BrowserWidgetsTest, ColourTableDerivesScrollBarColours)
{
    ZVBankBrowser::BrowserLAF laf;
    const auto outline = palette().outline;
    const auto thumb = laf.findColour (juce::ScrollBar::thumbColourId);
    EXPECT_EQ (thumb.getRed(), (juce::uint8) (255.0f - (float) (255 - outline.getRed()) / 1.15f));
    const auto track = laf.findColour (juce::ScrollBar::trackColourId);
    EXPECT_EQ (track.getGreen(), (juce::uint8) ((float) palette().fieldFill.getGreen() / 1.25f));
    EXPECT_EQ (laf.findColour (juce::TextEditor::highlightColourId).getAlpha(), 102);
}

//==============================================================================
// Hover help: from the index when its entry is current, else cached, else read once.
TEST_F (BrowserFixture, HoverHelpReadsEachFileVersionOnce)
{
    const auto file = writePreset (root.getChildFile ("H/Tone.VELKPreset"), "first words", { "warm" });
    makeBrowser();
    open();
    browser->selectFolder (browser->folderIndexOf (root.getChildFile ("H").getFullPathName()));
    const auto middleDot = utf8 ("\xc2\xb7");

    browser->bankIndex = indexNow();
    EXPECT_EQ (browser->rowHoverText (0), "Tone  " + middleDot + "  warm  " + middleDot + "  first words");
    EXPECT_TRUE (browser->descriptionCache.empty()) << "the index answered; nothing read";

    // File times count in milliseconds: each rewrite below moves its time on by a second, so
    // that a fast machine cannot give two versions one time.
    const auto moveTimeOn = [&file] (int seconds)
    {
        struct stat now {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &now), 0);
        struct timespec times[2] = { now.st_atim, now.st_mtim };
        times[1].tv_sec += seconds;
        ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    };

    // Changed since the scan: read, then cached by its time.
    writePreset (file, "second words");
    moveTimeOn (1);
    const auto changed = browser->rowHoverText (0);
    EXPECT_EQ (changed, "Tone  " + middleDot + "  second words");
    ASSERT_EQ (browser->descriptionCache.size(), 1u);

    // Same time, different bytes: the cache answers (no read).
    struct stat before {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);
    writePreset (file, "third words");
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    EXPECT_EQ (browser->rowHoverText (0), changed);

    // Unreadable.
    file.replaceWithText ("not a preset");
    moveTimeOn (2);
    EXPECT_EQ (browser->rowHoverText (0), "Tone  (unreadable preset)");

    // With the help-text switch off a row still shows; a button shows nothing.
    tooltipOnHook() = [] { return false; };
    EXPECT_EQ (browser->helpTextFor (&browser->closeButton, {}), "");
    tooltipOnHook() = [] { return true; };
    EXPECT_EQ (browser->helpTextFor (&browser->closeButton, {}), "Closes the browser. Nothing is saved or discarded by closing.");
    browser->folderSideActive = true;
    EXPECT_EQ (browser->helpTextFor (&browser->deleteButton, {}), "Moves the selected folder and everything in it to the Trash.");
    tooltipOnHook() = nullptr;
}

//==============================================================================
// A click outside closes the browser; for 400 ms more clicks land on the catcher; not with a
// panel open, and never while an in-window menu is up.
TEST_F (BrowserFixture, OutsideClickClosesWithAGuard)
{
    makeBrowser();
    open();
    auto& catcher = browser->outsideCatcher;
    ASSERT_EQ (catcher.getParentComponent(), host.get());
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_EQ (catcher.getBounds(), host->getLocalBounds());
    EXPECT_TRUE (catcher.hitTest (20, 20));
    EXPECT_FALSE (catcher.hitTest (200, 100)) << "inside the browser";

    // With a panel open the click does nothing.
    browser->confirm ("sure?", {});
    catcher.mouseDown (pressAt (catcher, { 20.0f, 20.0f }, leftDown, juce::Time::getCurrentTime(), {}));
    EXPECT_TRUE (browser->isVisible());
    browser->warningPanel.setVisible (false);

    // An in-window menu lets every click through.
    InlineMenu menu;
    host->addAndMakeVisible (menu);
    EXPECT_FALSE (catcher.hitTest (20, 20));
    host->removeChildComponent (&menu);

    catcher.mouseDown (pressAt (catcher, { 20.0f, 20.0f }, leftDown, juce::Time::getCurrentTime(), {}));
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_TRUE (catcher.hitTest (20, 20));
    EXPECT_TRUE (catcher.hitTest (200, 100)) << "the guard takes clicks where the browser was";

    ASSERT_TRUE (runMessagesUntil ([&] { return ! catcher.isVisible(); }, 1000));
    EXPECT_EQ (catcher.guardUntil, 0u);
    EXPECT_FALSE (catcher.hitTest (20, 20));
}

// A pass that does not stop in time is left to end alone and frees itself: never killed.
TEST_F (BrowserFixture, ASlowPassIsLeftToEndAlone)
{
    for (int i = 0; i < 400; ++i)
        writePreset (root.getChildFile ("F" + juce::String (i % 8)).getChildFile ("P" + juce::String (i) + ".VELKPreset"));
    makeBrowser();

    auto* thread = new ZVBankBrowser::FingerprintThread (*browser);
    ASSERT_TRUE (thread->startPass());
    ZVBankBrowser::FingerprintThread::stopAndDelete (thread, 0);

    // The pass sees the stop between entries and ends; the message thread deletes it.
    pumpMessageQueue (500);
    SUCCEED();
}

// The guard deadline never becomes the "no guard" value 0 at counter wrap.
TEST_F (BrowserFixture, DeadlinesSkipZeroAtCounterWrap)
{
    makeBrowser();
    auto& catcher = browser->outsideCatcher;
    catcher.guardUntil = 1;
    EXPECT_TRUE (catcher.guardRunning (0xffffffffu));
    EXPECT_TRUE (catcher.guardRunning (1));
    EXPECT_FALSE (catcher.guardRunning (2));
    catcher.guardUntil = 0;
    EXPECT_FALSE (catcher.guardRunning (0));
}

//==============================================================================
// A big bank: the editor opens the browser and is closed at once; it closes quickly and a
// new one opens.
TEST_F (BrowserFixture, EditorClosesAtOnceWithAScanRunning)
{
    const auto bytes = [] {
        juce::MemoryOutputStream out;
        PresetData preset;
        preset.description = "generated";
        const auto file = presetsRoot().getChildFile ("seed.VELKPreset");
        writePresetFile (file, preset);
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        file.deleteFile();
        return block;
    }();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (root.getChildFile ("F" + juce::String (i)).createDirectory());
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE (root.getChildFile ("F" + juce::String (i % 20)).getChildFile ("P" + juce::String (i) + ".VELKPreset")
                         .replaceWithData (bytes.getData(), bytes.getSize()));

    for (int round = 0; round < 2; ++round)
    {
        auto editor = std::make_unique<PluginEditor> (processor);
        ASSERT_NE (editor->browser, nullptr);
        editor->browser->setOpen (true);
        EXPECT_TRUE (editor->browser->isVisible());
        EXPECT_TRUE (editor->browser->fingerprintThread.isThreadRunning());

        const auto start = juce::Time::getMillisecondCounter();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 4000u);
        pumpMessageQueue (20);
    }
}

//==============================================================================
// The browser as a user sees it: drawn with its palette, the strip in the bar colour, lists
// in the field colour, a selected row in the selection colour.
TEST_F (BrowserFixture, RendersWithItsPalette)
{
    writePreset (root.getChildFile ("Bass/Deep.VELKPreset"), "a round low end", { "bass" });
    writePreset (root.getChildFile ("Bass/Default.VELKPreset"));
    writePreset (root.getChildFile ("Keys/Glass.VELKPreset"));
    saveFavourites ({ "Bass/Deep.VELKPreset" });

    makeBrowser();
    open();
    const auto bass = browser->folderIndexOf (root.getChildFile ("Bass").getFullPathName());
    browser->selectFolder (bass);
    browser->cats.selectRow (bass + 2);
    browser->files.selectRow (1);

    const auto image = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
    keepSnapshotForALook (image, "browser_folder_view.png");
    keepSnapshotForALook (browser->createComponentSnapshot ({ 480, 0, 240, 80 }, true, 4.0f), "browser_header_zoom.png");
    keepSnapshotForALook (browser->createComponentSnapshot ({ 0, 30, 300, 100 }, true, 3.0f), "browser_rows_zoom.png");
    const auto& p = palette();

    EXPECT_GT (countPixelsLike (image, p.barFill, browser->helpStripArea().reduced (12, 8)), 2000);
    EXPECT_GT (countPixelsLike (image, p.overlayFill, { 2, 140, 6, 100 }), 400);
    EXPECT_GT (countPixelsLike (image, p.fieldFill, browser->cats.getBounds().reduced (4).withTrimmedTop (120)), 4000);
    const auto filesBox = browser->files.getBounds();
    EXPECT_GT (countPixelsLike (image, p.fieldFill.overlaidWith (p.selectionFill), { filesBox.getX() + 200, filesBox.getY() + 26, 200, 20 }), 2000);
    // The starred row's star is filled in the accent colour.
    EXPECT_GT (countPixelsLike (image, p.accent, { filesBox.getX() + 2, filesBox.getY() + 26, 24, 22 }), 20);

    // The two panels over the lists: the save panel with a read-only name (its padlock), a
    // hint and hover help; the confirmation panel.
    auto& panel = browser->savePanel;
    panel.nameEditor.setText ("Deep");
    panel.nameEditor.setReadOnly (true);
    panel.descriptionEditor.setText ("a round low end");
    panel.tagsEditor.setText ("bass, warm");
    panel.hint = "Edit the description and tags; RENAME changes the name.";
    panel.hoverHelp = "Comma separated, up to 12 of them and 24 characters each.";
    browser->updateTagCounter();
    browser->updateDescriptionCounter();
    panel.setVisible (true);
    const auto panelImage = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
    keepSnapshotForALook (panelImage, "browser_save_panel.png");
    const auto panelBox = panel.getBounds();
    EXPECT_GT (countPixelsLike (panelImage, p.panelFill, panelBox.withTrimmedTop (panelBox.getHeight() - 20).reduced (20, 4)), 1000);
    EXPECT_GT (countPixelsLike (panelImage, p.textSecondary, panel.nameMarkArea + panelBox.getPosition(), 40), 30) << "padlock";
    panel.setVisible (false);

    browser->confirm ("Move the folder Bass and its 2 presets to the Trash?", {});
    keepSnapshotForALook (browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f), "browser_warning_panel.png");
    browser->warningPanel.setVisible (false);

    // Search view: the folder shows at the right of each row.
    browser->bankIndex = indexNow();
    typeSearch ("deep");
    const auto searchImage = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
    keepSnapshotForALook (searchImage, "browser_search_view.png");
    EXPECT_EQ (browser->rowFiles.size(), 1);
}
