/*
 * Builds a small preset bank on disk, opens the preset browser inside a real plugin editor and
 * checks what its menus, panels and lists show and what they do to the files. One fixture calls
 * the browser's functions directly and draws the editor into images; the one derived from it puts
 * the same editor on the desktop and feeds it mouse events. Both go through the same path:
 * showFolder selects a folder, rowFiles maps a preset's path to its row, and the result is read
 * from statusText, the menu pages or the bank itself. Rows shift when the bank changes, so they
 * are looked up again after changes that may move them.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "browser/ZVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/PresetFile.h"
#include "presets/Trash.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"

// The browser inside the editor: its menus rendered to images (no display needed), and drags,
// a menu rename and a delete done with a real mouse on an X display (skipped without one).
namespace
{
    // Only builds a path below the bank root; the file or folder need not exist, so it also serves
    // for move targets and for checks that something is gone.
    juce::File bank (const juce::String& relative)
    {
        return presetsRoot().getChildFile (relative);
    }

    // The name stored in the preset comes from the file name, so "Bass/Deep.VELKPreset" is written
    // with the name "Deep" and the two agree from the start.
    void writePreset (const juce::String& relative, const juce::String& description, const juce::StringArray& tags)
    {
        PresetData preset;
        preset.name = bank (relative).getFileNameWithoutExtension();
        preset.description = description;
        preset.tags = tags;
        preset.params["zv_velk_bits_s"] = 2.0f;
        // createDirectory also makes missing parents, which "Pads/Warm/Air.VELKPreset" relies on
        // for its two levels.
        bank (relative).getParentDirectory().createDirectory();
        // ASSERT_TRUE returns from the function it stands in, which must therefore be void. A
        // failed write ends this helper and marks the test as failed, but the caller carries on
        // with its next line.
        ASSERT_TRUE (writePresetFile (bank (relative), preset));
    }

    // Lists the entries of the page now showing, so after a submenu opens the result is that
    // submenu. The title counts as element 0 and separators appear as "---", which lets one
    // comparison check order and grouping too. Whether an entry is enabled is not part of the text
    // and has to be checked on the item. A menu without pages gives an empty list.
    juce::StringArray menuTexts (const InlineMenu& menu)
    {
        juce::StringArray texts;
        if (! menu.pages.empty())
            for (const auto& item : menu.pages[(size_t) menu.currentPage])
                texts.add (item.separator ? juce::String ("---") : item.text);
        return texts;
    }

    // Makes the bank, the editor and an open browser for each test and selects "Bass", without
    // needing a window on a display.
    class BrowserInEditor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The bank is written before the editor is built and the browser opened, so that
            // showFolder ("Bass") at the end of SetUp finds its folder.
            writePreset ("Bass/Deep.VELKPreset", "A round low end.", { "Low", "Warm" });
            writePreset ("Bass/Sub.VELKPreset", "Sub bass.", { "Low" });
            writePreset ("Pads/Soft.VELKPreset", "A soft pad.", { "Warm", "Pad" });
            writePreset ("Pads/Warm/Air.VELKPreset", "Air.", {});
            // A folder without presets, so that a whole folder can later be dragged without
            // changing the presets in the others.
            bank ("Keys").createDirectory();

            editor = std::make_unique<PluginEditor> (processor);
            editor->setSize (1000, 540);
            // Replaces the editor's way of opening a path with one that only records it. The
            // reveal entries can then be chosen without a file manager starting, and the tests
            // compare the recorded path.
            editor->openTarget = [this] (const juce::String& target) { opened.add (target); return true; };

            // The editor makes its browser once the preset bar is built; until then the test
            // puts one in the same place.
            if (editor->browser == nullptr)
            {
                editor->browser = std::make_unique<ZVBankBrowser> (processor);
                // addChildComponent adds the browser without making it visible; setOpen below is
                // what shows it.
                editor->addChildComponent (*editor->browser);
                editor->browser->setBounds (editor->getLocalBounds().reduced (40, 30));
            }

            browser = editor->browser.get();
            browser->setOpen (true);
            showFolder ("Bass");
        }

        void TearDown() override
        {
            // Destroys the editor while the fixture is still whole: openTarget holds this and
            // writes to opened, a member that would otherwise be destroyed before the editor. If a
            // derived SetUp skipped before making an editor, the pointer is null and reset does
            // nothing.
            editor.reset();
        }

        // Selects a folder by its path relative to the bank root and fails if the browser does not
        // list it. On failure only this helper returns, and the caller goes on with the former
        // selection.
        void showFolder (const juce::String& relative)
        {
            const auto index = browser->folderIndexOf (bank (relative).getFullPathName());
            ASSERT_GE (index, 0);
            browser->selectFolder (index);
            // The folder list has two rows ahead of the folders, the first of them Favorites, so a
            // folder's row is its index plus 2. The bank root has index 0 and sits in row 2. Code
            // that turns a folder into a row of cats must add the same 2.
            browser->cats.selectRow (index + 2);
        }

        // A point in the editor at the centre of a row of a list.
        juce::Point<int> rowCentre (juce::ListBox& list, int row) const
        {
            // With true, getRowPosition answers relative to the list's own top left corner,
            // including its scroll position. The point is then converted from the list's
            // coordinates to the editor's, which click and drag expect.
            const auto area = list.getRowPosition (row, true);
            return editor->getLocalPoint (&list, area.getCentre());
        }

        // Only supplies a place for the menu to open at; the row the menu is about is passed
        // separately. A row of -1, meaning below the last row, is clamped to 0 because it has no
        // position of its own.
        juce::MouseEvent rightClickOn (juce::ListBox& list, int row)
        {
            const auto local = list.getRowPosition (juce::jmax (0, row), true).getCentre();
            return editortest::mouseAt (list, local);
        }

        // Draws the whole editor with its children, so a menu or panel inside the window is in the
        // picture as well.
        void keep (const juce::String& name)
        {
            keepSnapshotForALook (editor->createComponentSnapshot (editor->getLocalBounds()), name);
        }

        // Declared before the editor, which is built on it, so that member destruction in reverse
        // order would also take the editor first.
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
        // Not owned: it points into the editor and is valid only until TearDown resets that.
        ZVBankBrowser* browser = nullptr;
        // The paths handed to openTarget, in the order they came; tests index into it, so one more
        // reveal earlier in a test shifts the later entries.
        juce::StringArray opened;
    };
}

TEST_F (BrowserInEditor, MenusShowTheirEntriesOverTheBrowser)
{
    const auto deepRow = browser->rowFiles.indexOf (bank ("Bass/Deep.VELKPreset").getFullPathName());
    ASSERT_GE (deepRow, 0);
    browser->files.selectRow (deepRow);
    // Called directly instead of through a click, so the menu can be tested without a window. The
    // row and the place are both given here.
    browser->showFileMenu (deepRow, rightClickOn (browser->files, deepRow));
    ASSERT_TRUE (editor->menu.isVisible());
    EXPECT_EQ (menuTexts (editor->menu), juce::StringArray ({ "Deep", "Load preset", "---", "Save here...", "Rename...",
                                                              "Edit description and tags...", "Tags", "Delete", "---",
                                                              "Save these settings as the startup default", "---",
                                                              "Reveal in Finder" }));
    keep ("browser_file_menu.png");

    // "Tags" opens the tag menu where the file menu was.
    editor->menu.chooseItem (8);
    ASSERT_TRUE (editor->menu.isVisible());
    EXPECT_EQ (menuTexts (editor->menu)[0], "Deep - tags");
    EXPECT_EQ (menuTexts (editor->menu)[1], "Low  (0)");   // no index yet: no counts
    keep ("browser_tag_menu.png");
    editor->menu.dismiss();

    // The folder menu counts the presets at any depth.
    const auto padsRow = browser->folderIndexOf (bank ("Pads").getFullPathName()) + 2;
    browser->showCatMenu (padsRow, rightClickOn (browser->cats, padsRow));
    // The 2 is made up of "Pads/Soft" and "Pads/Warm/Air"; counting only the folder's own files
    // would give 1.
    EXPECT_EQ (menuTexts (editor->menu), juce::StringArray ({ "Pads", "New folder...", "Rename folder...",
                                                              "Delete folder (2 presets)...", "---", "Reveal in Finder" }));
    keep ("browser_folder_menu.png");
    editor->menu.chooseItem (4);
    EXPECT_EQ (opened, juce::StringArray ({ bank ("Pads").getFullPathName() }));

    // Row 2 is the bank root, which offers neither renaming nor deleting.
    browser->showCatMenu (2, rightClickOn (browser->cats, 2));
    EXPECT_EQ (menuTexts (editor->menu), juce::StringArray ({ "Preset bank", "New folder...", "---", "Reveal in Finder" }));
    editor->menu.dismiss();

    // Below the last row: only the entries that need no preset.
    browser->showFileMenu (-1, rightClickOn (browser->files, 0));
    const auto& page = editor->menu.pages[0];
    EXPECT_EQ (page[0].text, "Bass");
    for (const auto& item : page)
    {
        if (item.separator || item.title)
            continue;

        // Compares two truth values, so it checks both directions: the three named entries must be
        // enabled and the remaining ones disabled. The item's text is printed on failure to tell
        // which one was wrong.
        EXPECT_EQ (item.enabled, item.text == "Save here..." || item.text == "Reveal in Finder"
                                     || item.text == "Save these settings as the startup default") << item.text;
    }
    editor->menu.chooseItem (5);
    // The second recorded path, after "Pads" above. With no preset under the menu, the reveal
    // entry goes to the folder being shown.
    EXPECT_EQ (opened[1], bank ("Bass").getFullPathName());

    // The load entry looks its preset up again when chosen: gone meanwhile, nothing is loaded.
    browser->showFileMenu (deepRow, rightClickOn (browser->files, deepRow));
    // The file moves while the menu is open, and the reload changes the rows under it. The path
    // the menu was opened for no longer exists when the entry is chosen.
    bank ("Bass/Deep.VELKPreset").moveFileTo (bank ("Deep moved.VELKPreset"));
    browser->reloadBank();
    editor->menu.chooseItem (1);
    EXPECT_EQ (browser->statusText, "That preset moved or vanished; nothing was loaded.");
    bank ("Deep moved.VELKPreset").moveFileTo (bank ("Bass/Deep.VELKPreset"));
    // Puts the listing back as it was, which makes deepRow point at "Deep" again for the lines
    // below.
    browser->reloadBank();

    // The TAGS button needs a selected preset.
    browser->files.deselectAllRows();
    browser->showTagsButtonMenu();
    EXPECT_EQ (browser->statusText, "Select a preset first; TAGS edits the tags of one preset.");
    browser->files.selectRow (deepRow);
    browser->showTagsButtonMenu();
    EXPECT_TRUE (editor->menu.isVisible());
    EXPECT_EQ (menuTexts (editor->menu)[0], "Deep - tags");
}

//==============================================================================
namespace
{
    // Runs the same bank and editor in a real X window, so that clicks and drags travel through
    // the window's own event handling.
    class BrowserOnScreen : public BrowserInEditor
    {
    protected:
        void SetUp() override
        {
            // Checked before the base SetUp runs: GTEST_SKIP returns from here, so without a
            // display no editor is made and nothing is asked of X.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no X display";

            installQuietXErrorHandler();
            BrowserInEditor::SetUp();
            editor->addToDesktop (0);
            editor->setVisible (true);
            // Creating and showing the window produces events that are only handled while the
            // message queue runs, so they are let through before the peer is used.
            pumpMessageQueue (200);
            peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
            browser->setOpen (true);
            showFolder ("Bass");
        }

        // warp also moves the X pointer (hover asks the server where it is); a drag leaves it
        // alone, since the server's own motion events carry no held button.
        void mouse (juce::Point<int> position, juce::ModifierKeys buttons = {}, bool warp = true)
        {
            if (warp)
                juce::Desktop::setMousePosition (editor->localPointToGlobal (position));
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        // Sends a move without a button, a press and a release. The first puts the pointer on the
        // target with the button up, so that the second reads as a new press; the third has no
        // button again, which ends it. The queue then runs briefly, so that work posted by the
        // click is done before the caller looks at the result.
        void click (juce::Point<int> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
        {
            mouse (position);
            mouse (position, button);
            mouse (position);
            pumpMessageQueue (30);
        }

        // Presses at from, moves to to in steps and lets go there, through the X server's test
        // extension, so that the server's own events carry the held button as a user's would.
        void drag (juce::Point<int> from, juce::Point<int> to)
        {
            using OpenDisplay = void* (*) (const char*);
            using FakeMotion = int (*) (void*, int, int, int, unsigned long);
            using FakeButton = int (*) (void*, unsigned int, int, unsigned long);
            using Flush = int (*) (void*);
            using CloseDisplay = int (*) (void*);

            // The libraries are loaded at run time and the function types written out above, with
            // void* for the display, so the test binary needs neither the X headers nor a link to
            // the test extension.
            void* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
            void* xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
            ASSERT_TRUE (x11 != nullptr && xtst != nullptr) << "the X test extension library is missing";
            const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            const auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
            const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
            const auto fakeMotion = reinterpret_cast<FakeMotion> (dlsym (xtst, "XTestFakeMotionEvent"));
            const auto fakeButton = reinterpret_cast<FakeButton> (dlsym (xtst, "XTestFakeButtonEvent"));
            // A null name means the display in DISPLAY. This is a connection separate from the
            // editor's, so the events reach the window by way of the server and are seen only
            // while the message queue is pumped.
            void* display = openDisplay (nullptr);
            ASSERT_NE (display, nullptr);

            const auto moveTo = [&] (juce::Point<int> p)
            {
                const auto global = editor->localPointToGlobal (p);
                // A screen number of -1 means the screen the pointer is on, and the last argument
                // is a delay of 0. The request stays in this connection's buffer until the flush.
                fakeMotion (display, -1, global.x, global.y, 0);
                flush (display);
                pumpMessageQueue (25);
            };

            moveTo (from);
            fakeButton (display, 1, 1, 0);   // sent with the first step: no pause to pass for a long press
            // Multiplies before dividing, so whole-number rounding never leaves the last step
            // short. From (100, 100) to (220, 160), step 1 is at (110, 105) and step 12 exactly at
            // (220, 160). The steps in between are what lets the window see a drag and not a jump.
            for (int step = 1; step <= 12; ++step)
                moveTo (from + (to - from) * step / 12);
            // Waits for a row to be marked, but goes on after 1500 ms without failing, because a
            // row that may not be dragged never marks one. In that case the wait after the release
            // ends at once, as the mark is already -1.
            runMessagesUntil ([this] { return browser->dropHoverRow >= 0; }, 1500); // a drag that started
            hoverDuringDrag = browser->dropHoverRow;
            fakeButton (display, 1, 0, 0);
            // The release needs its own flush, since no moveTo follows to send it.
            flush (display);
            // The drop ends the hover mark; a loaded machine (sanitizers) can take a while.
            runMessagesUntil ([this] { return browser->dropHoverRow == -1; }, 10000);
            pumpMessageQueue (250);
            closeDisplay (display);
        }

        // Clicks the entry of the open in-window menu with that text.
        void clickMenuEntry (const juce::String& text)
        {
            ASSERT_TRUE (editor->menu.isVisible());
            const auto& page = editor->menu.pages[(size_t) editor->menu.currentPage];
            int y = 0;
            for (const auto& item : page)
            {
                const auto h = item.separator ? InlineMenu::separatorHeight
                                              : item.title ? InlineMenu::titleHeight : InlineMenu::itemHeight;
                if (item.text == text)
                {
                    const auto local = juce::Point<int> (editor->menu.getWidth() / 2, y + h / 2);
                    // Asks the menu itself whether this point lies on an entry, so that a layout
                    // that has drifted from the sum above fails here and not later as a click
                    // without effect.
                    ASSERT_EQ (editor->menu.itemIndexAt (local) >= 0, true) << "menu geometry";
                    click (editor->getLocalPoint (&editor->menu, local));
                    return;
                }
                y += h;
            }
            FAIL() << "no entry " << text;
        }

        juce::ComponentPeer* peer = nullptr;
        // The row marked just before the button was released, or -1 if no drag began. It is a copy
        // because the drop sets dropHoverRow back to -1 before drag returns.
        int hoverDuringDrag = -1;
    };
}

TEST_F (BrowserOnScreen, DragAPresetOntoAFolderAndOntoFavorites)
{
    const auto deep = bank ("Bass/Deep.VELKPreset");
    const auto row = browser->rowFiles.indexOf (deep.getFullPathName());
    ASSERT_GE (row, 0);
    keep ("browser_open.png");

    drag (rowCentre (browser->files, row), rowCentre (browser->cats, 0));
    EXPECT_EQ (hoverDuringDrag, 0) << "the Favorites row is marked under the drag";
    EXPECT_EQ (browser->statusText, "\"Deep\" is now a favorite; the file did not move.");
    EXPECT_TRUE (isFavourite (deep));
    EXPECT_EQ (browser->dropHoverRow, -1);

    // The folder is selected again and the preset's row looked up anew below, so the second drag
    // does not depend on what the drop on Favorites did to the selection.
    showFolder ("Bass");
    const auto padsRow = browser->folderIndexOf (bank ("Pads").getFullPathName()) + 2;
    drag (rowCentre (browser->files, browser->rowFiles.indexOf (deep.getFullPathName())), rowCentre (browser->cats, padsRow));
    EXPECT_EQ (browser->statusText, "Moved \"Deep\" to \"Pads\".");
    EXPECT_TRUE (bank ("Pads/Deep.VELKPreset").existsAsFile());
    // The star has to follow the file to its new path.
    EXPECT_TRUE (isFavourite (bank ("Pads/Deep.VELKPreset")));

    // A folder row travels too; the bank root's row starts no drag.
    const auto keysRow = browser->folderIndexOf (bank ("Keys").getFullPathName()) + 2;
    // padsRow still holds, because the drag before this one moved a preset and no folder.
    drag (rowCentre (browser->cats, keysRow), rowCentre (browser->cats, padsRow));
    EXPECT_EQ (browser->statusText, "Moved folder \"Keys\" to \"Pads\", with everything in it.");
    EXPECT_TRUE (bank ("Pads/Keys").isDirectory());

    // Clears the message of the previous drag, so that an empty text afterwards shows that this
    // drag did nothing.
    browser->statusText.clear();
    drag (rowCentre (browser->cats, 2), rowCentre (browser->cats, browser->folderIndexOf (bank ("Bass").getFullPathName()) + 2));
    EXPECT_TRUE (browser->statusText.isEmpty()) << browser->statusText;
    EXPECT_TRUE (presetsRoot().isDirectory());
}

TEST_F (BrowserOnScreen, RenameFromTheMenuAndDeleteIntoTheTrash)
{
    const auto sub = bank ("Bass/Sub.VELKPreset");
    const auto row = browser->rowFiles.indexOf (sub.getFullPathName());
    ASSERT_GE (row, 0);

    click (rowCentre (browser->files, row), juce::ModifierKeys::rightButtonModifier);
    clickMenuEntry ("Rename...");
    ASSERT_TRUE (browser->savePanel.isVisible());
    browser->savePanel.nameEditor.setText ("Sub Zero", false);
    keep ("browser_rename_panel.png");
    // A button's bounds are relative to the panel it sits in, so the point is converted from the
    // panel to the editor before the click.
    click (editor->getLocalPoint (&browser->savePanel, browser->savePanel.okButton.getBounds().getCentre()));
    EXPECT_EQ (browser->statusText, "Renamed to Sub Zero");
    EXPECT_TRUE (bank ("Bass/Sub Zero.VELKPreset").existsAsFile());
    EXPECT_FALSE (sub.exists());

    const auto renamed = bank ("Bass/Sub Zero.VELKPreset");
    // The delete button has no row of its own to go by and acts on the selection, so the renamed
    // preset must still be the selected one or the next click would concern another file.
    ASSERT_EQ (browser->rowFiles[browser->files.getSelectedRow()], renamed.getFullPathName());
    click (editor->getLocalPoint (browser, browser->deleteButton.getBounds().getCentre()));
    ASSERT_TRUE (browser->warningPanel.isVisible());
    EXPECT_EQ (browser->warningPanel.message, "Delete \"Sub Zero\"?");
    keep ("browser_delete_question.png");
    click (editor->getLocalPoint (&browser->warningPanel, browser->warningPanel.okButton.getBounds().getCentre()));

    EXPECT_EQ (browser->statusText, "Deleted (moved to the Trash).");
    EXPECT_FALSE (renamed.exists());
    // The Trash keeps the file under "files" and a description of the same name plus ".trashinfo"
    // under "info". Only the text up to "DeletionDate=" is compared, since the time differs from
    // run to run.
    EXPECT_TRUE (homeTrashFolder().getChildFile ("files/Sub Zero.VELKPreset").existsAsFile());
    const auto info = homeTrashFolder().getChildFile ("info/Sub Zero.VELKPreset.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + trashInfoPath (renamed.getFullPathName()) + "\nDeletionDate=")) << info;
}

//==============================================================================
// A refusal while the save panel stays open: the panel covers most of the strip, so it shows
// the text itself, whole, above OK and CANCEL, at the smallest window and at the start-up size.
namespace juce
{
    // Readable failure output for the lists of covering components.
    inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ").toStdString() << " }"; }
}

namespace
{
    // The characters of a text that leave ink, to compare what was laid out with what was said.
    juce::String inkOf (const juce::String& text)
    {
        return text.removeCharacters (" \t\r\n");
    }

    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        // Cuts the area down to what both images cover, so no pixel is read outside them. An area
        // that misses either image gives a count of 0.
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    ++count;
        return count;
    }

    // The visible components drawn over area of component (its own children, and at every
    // level up to top the later siblings), leaving out the transparent click-outside layer.
    juce::StringArray componentsOver (juce::Component& component, juce::Rectangle<int> area, juce::Component& top,
                                      const juce::Component* transparent)
    {
        juce::StringArray over;
        const auto describe = [] (juce::Component* c)
        {
            return c->getName().isNotEmpty() ? c->getName()
                                             : juce::String (typeid (*c).name()) + " " + c->getBounds().toString();
        };

        for (auto* child : component.getChildren())
            if (child->isVisible() && child->getBounds().intersects (area))
                over.add (describe (child));

        for (auto* c = &component; c != &top && c->getParentComponent() != nullptr; c = c->getParentComponent())
        {
            auto* parent = c->getParentComponent();
            const auto inParent = parent->getLocalArea (&component, area);
            // Children are drawn in index order, so only siblings with a higher index than c can
            // cover it. The area is converted afresh from component to each parent, as sibling
            // bounds are in that parent's coordinates.
            for (int i = parent->getIndexOfChildComponent (c) + 1; i < parent->getNumChildComponents(); ++i)
            {
                auto* sibling = parent->getChildComponent (i);
                if (sibling != transparent && sibling->isVisible() && sibling->getBounds().intersects (inParent))
                    over.add (describe (sibling));
            }
        }
        return over;
    }
}

TEST_F (BrowserInEditor, RefusalsShowWholeInsideTheOpenPanel)
{
    // A name at the length limit without a blank: the longest refusal, wrapped inside its word.
    const auto longName = juce::String::repeatedString ("Dust", 57);
    writePreset ("Bass/" + longName + ".VELKPreset", "Long.", {});
    const auto deep = bank ("Bass/Deep.VELKPreset");
    auto& panel = browser->savePanel;

    const auto selectRow = [this] (const juce::String& relative)
    {
        // Passes on just the parent folder's own name, which is a path from the bank root only for
        // presets one level down. "Pads/Warm/Air.VELKPreset" would ask for "Warm" at the root and
        // fail.
        showFolder (bank (relative).getParentDirectory().getFileName());
        const auto row = browser->rowFiles.indexOf (bank (relative).getFullPathName());
        ASSERT_GE (row, 0) << relative;
        browser->files.selectRow (row);
        browser->folderSideActive = false;
    };

    // One way to make the panel refuse. The cases run once for each window size, so whatever open
    // changes on disk or in the processor must be put back by undo; an empty undo means there is
    // nothing to put back.
    struct Case
    {
        const char* panel;
        std::function<void()> open;   // opens the panel and fills it as the user would
        juce::String message;
        std::function<void()> undo;   // puts the bank back for the next case
    };

    const Case cases[] = {
        { "save",
          [&]
          {
              // The preset is noted as loaded first and its file time moved on by 5 seconds after
              // that, so the file on disk looks newer than what was loaded.
              processor.setLoadedPresetInfo (deep, "Deep");
              deep.setLastModificationTime (deep.getLastModificationTime() + juce::RelativeTime::seconds (5));
              browser->doSave (false);
          },
          "Changed on disk since you loaded it (another instance, or the Finder). Reload it, or use SAVE AS.",
          [&] { processor.clearLoadedPresetInfo(); } },
        { "save_as",
          [&] { browser->doSave (true); panel.nameEditor.setText ("CON", false); },
          "That name is reserved on Windows.", {} },
        { "rename",
          [&]
          {
              selectRow ("Bass/" + longName + ".VELKPreset");
              browser->doRename();
              // The folder disappears while the rename panel is already open, so the refusal comes
              // from OK and not from opening the panel. The undo also reloads the bank, because
              // the next case starts with showFolder ("Bass").
              bank ("Bass").moveFileTo (bank ("Bass moved"));
          },
          "The folder that held \"" + longName + "\" was renamed, moved or deleted outside VELK. VELK does not guess "
          "which folder it became. Nothing was renamed - close this, find the preset in the browser and rename it there.",
          [&] { bank ("Bass moved").moveFileTo (bank ("Bass")); browser->reloadBank(); } },
        { "new_folder",
          [&] { browser->doNewFolder(); panel.nameEditor.setText ("a/b", false); },
          "Names cannot contain  / \\ : * ? \" < > |", {} },
        { "rename_folder",
          [&] { browser->doRenameFolder (bank ("Bass")); panel.nameEditor.setText ("Pads", false); },
          "\"Pads\" already exists.", {} },
        { "description_and_tags",
          [&]
          {
              selectRow ("Bass/Deep.VELKPreset");
              browser->doEditMetadata();
              // 52 times "grit " is 260 characters and 259 after trim, which is 59 over the limit
              // of 200 named in the message.
              panel.descriptionEditor.setText (juce::String::repeatedString ("grit ", 52).trim(), false);
          },
          "Description is 59 characters over; the strip shows 200.", {} },
    };

    const auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // Both sizes are read before the loop starts resizing, so the second one is still the size
    // SetUp gave the editor.
    const juce::Point<int> sizes[] = { { limits->getMinimumWidth(), limits->getMinimumHeight() },
                                       { editor->getWidth(), editor->getHeight() } };

    for (const auto size : sizes)
    {
        editor->setSize (size.x, size.y);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.panel) + " at " + juce::String (size.x) + " x " + juce::String (size.y));
            showFolder ("Bass");
            c.open();
            ASSERT_TRUE (panel.isVisible());
            // Runs the button's handler directly, as there is no window to click in.
            panel.okButton.onClick();

            ASSERT_TRUE (panel.isVisible()) << "a refusal leaves the panel open";
            EXPECT_EQ (browser->statusText, c.message);
            // The same text goes to the strip and to the panel, and the two are checked separately
            // because the panel covers most of the strip.
            EXPECT_EQ (panel.refusal, c.message);

            // Laid out whole inside its area, which lies inside the window, with nothing over it.
            const auto area = panel.refusalArea();
            ASSERT_FALSE (area.isEmpty());
            EXPECT_TRUE (panel.getLocalBounds().contains (area));
            EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (&panel, area)));
            EXPECT_EQ (componentsOver (panel, area, *editor, &browser->outsideCatcher), juce::StringArray());

            // The glyph positions are in the panel's coordinates, like area. They show where the
            // text was placed, not that it was painted, which is what the pictures below are for.
            auto glyphs = panel.refusalLayout();
            juce::String laidOut;
            int first = -1, lastInk = -1;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            {
                const auto& glyph = glyphs.getGlyph (i);
                laidOut << juce::String::charToString (glyph.getCharacter());
                if (glyph.isWhitespace())
                    continue;
                // The small margin absorbs rounding in the float positions; a glyph that really
                // sticks out is still caught.
                EXPECT_TRUE (area.toFloat().expanded (0.01f).contains (glyph.getBounds()))
                    << glyph.getBounds().toString() << " outside " << area.toString();
                first = first < 0 ? i : first;
                lastInk = i;
            }
            EXPECT_EQ (inkOf (laidOut), inkOf (c.message));
            ASSERT_GE (first, 0);

            // Rendered: the first and the last glyph show in the window's picture.
            const auto shown = editor->createComponentSnapshot (editor->getLocalBounds());
            keepSnapshotForALook (shown, "browser_refusal_" + juce::String (c.panel) + "_" + juce::String (size.x) + ".png");
            // The second picture differs from the first only in the missing refusal, so any
            // changed pixel inside a glyph's box comes from the text. The refusal is put back
            // afterwards to leave the panel as it was.
            panel.refusal.clear();
            const auto without = editor->createComponentSnapshot (editor->getLocalBounds());
            panel.refusal = c.message;
            for (const auto index : { first, lastInk })
            {
                // The glyph's bounds are rounded outwards to whole pixels, so thin strokes at the
                // edge of the box are counted too.
                const auto box = editor->getLocalArea (&panel, glyphs.getGlyph (index).getBounds().getSmallestIntegerContainer());
                EXPECT_GT (differingPixels (shown, without, box), 0)
                    << "glyph " << index << " of " << glyphs.getNumGlyphs() << " not seen at " << box.toString();
            }

            // Closed before undo runs, so the bank is not put back underneath an open panel.
            browser->closeSavePanel();
            if (c.undo)
                c.undo();
        }
    }

    // The refusal lives as long as the strip's message, and a panel opened again starts clean.
    browser->doSave (true);
    panel.nameEditor.setText ("CON", false);
    panel.okButton.onClick();
    ASSERT_EQ (panel.refusal, "That name is reserved on Windows.");
    // Moves the message's end time into the past and calls the timer by hand, so its expiry is
    // tested without waiting for it.
    browser->statusUntil = juce::Time::getMillisecondCounter() - 1;
    browser->timerCallback();
    EXPECT_TRUE (panel.refusal.isEmpty());

    // The name is still "CON", so OK is refused again and gives the reopening below something to
    // clear.
    panel.okButton.onClick();
    ASSERT_FALSE (panel.refusal.isEmpty());
    browser->closeSavePanel();
    browser->doSave (true);
    EXPECT_TRUE (panel.refusal.isEmpty());

    // Once the panel has closed, a message goes to the strip alone.
    panel.okButton.onClick();
    browser->closeSavePanel();
    browser->showMessage ("Folder \"Lo\" ready; Save will put presets in it.");
    EXPECT_TRUE (panel.refusal.isEmpty());

    // The confirmation panel leaves the strip free: its messages are read there.
    browser->confirm ("Delete \"Deep\"?", {});
    EXPECT_FALSE (browser->warningPanel.getBounds().intersects (browser->helpStripArea()));
}

//==============================================================================
// The README's pictures: VELK_SNAPSHOT_DIR=docs build/tests/test_browser_on_screen
// --gtest_filter=BrowserInEditor.WindowAndOpenBrowserPictures writes velk-window.png and
// velk-browser.png from the editor at its start-up size.
TEST_F (BrowserInEditor, WindowAndOpenBrowserPictures)
{
    writePreset ("Drums/Crunch Box.VELKPreset", "Twelve-bit drum bus glue with a short freeze on the fills.", { "Drums", "Crunch" });
    writePreset ("Drums/Dusty Kit.VELKPreset", "Old sampler grit for breaks.", { "Drums", "Vintage" });
    writePreset ("Drums/Loops/Tape Loop.VELKPreset", "HOLD locked to the beat.", { "Loop" });
    writePreset ("Keys/Lo-Fi Rhodes.VELKPreset", "Soft eight-bit keys.", { "Keys", "Warm" });
    juce::String ignored;
    toggleFavourite (bank ("Drums/Crunch Box.VELKPreset"), ignored);

    browser->setOpen (false);
    editor->setSize (editor->getWidth(), editor->getHeight());
    const auto window = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_FALSE (browser->isVisible());
    keepSnapshotForALook (window, "velk-window.png");

    browser->setOpen (true);
    // "Drums" was written after SetUp had opened the browser, so this also needs the folder
    // listing to have been refreshed by now.
    showFolder ("Drums");
    const auto row = browser->rowFiles.indexOf (bank ("Drums/Crunch Box.VELKPreset").getFullPathName());
    ASSERT_GE (row, 0);
    browser->files.selectRow (row);
    browser->describeRow (row);
    // The star comes from the toggleFavourite call made while the browser was showing another
    // folder; it is checked before the picture is kept.
    EXPECT_TRUE (browser->isRowStarred (row));
    keepSnapshotForALook (editor->createComponentSnapshot (editor->getLocalBounds()), "velk-browser.png");
}
