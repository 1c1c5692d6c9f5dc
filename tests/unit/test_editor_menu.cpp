/*
 * Exercises the editor's menu, the actions behind it and the A/B slots by calling the editor
 * directly. Menu pages are built as data and compared as text, item ids go straight to
 * menuItemChosen, and results are read from the message text, the settings, the Default preset and
 * the processor's slots. Targets to open are recorded by a replacement opener, so no browser or
 * file manager starts. Guides and presets are real files on disk, which is why several tests
 * create or delete folders before they ask for the pages or choose an item.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/MakerSite.h"
#include "editor/PluginEditor.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/GlobalSettings.h"
#include "presets/PresetFile.h"
#include "support/EditorTestSupport.h"
#include "ui/Look.h"

using editortest::plainOf;
using editortest::setPlain;

namespace
{
    class EditorMenu : public ::testing::Test
    {
    protected:
        EditorMenu()
        {
            tooltipsOn.store (1);
            // Records the target and reports success, as an opener that worked would.
            editor->openTarget = [this] (const juce::String& target)
            {
                opened.add (target);
                return true;
            };
        }

        ~EditorMenu() override
        {
            // The opener writes to opened, which is declared after the editor and would be
            // destroyed before it. Ending the editor here keeps that lambda from outliving its
            // list.
            editor.reset();
            // The page test expects every guide to be off, so no guide may stay behind for it.
            userGuideFolder().deleteRecursively();
        }

        static juce::File userGuideFolder() { return presetsRoot().getParentDirectory().getChildFile ("User Guides"); }

        void poll() { editor->timerCallback (PluginEditor::pollTimerId); }

        // Returns a reference into pages, so the caller has to keep them alive or copy the item.
        // Separators and titles are passed over even when their id matches. A miss records a
        // failure and hands back an empty item, so the test can go on.
        const InlineMenu::Item& item (const std::vector<InlineMenu::Page>& pages, int page, int id)
        {
            for (const auto& i : pages[(size_t) page])
                if (i.id == id && ! i.separator && ! i.title)
                    return i;
            ADD_FAILURE() << "no item " << id << " on page " << page;
            static InlineMenu::Item none;
            return none;
        }

        // Must come before the editor, whose initialiser below takes a reference to it.
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor = std::make_unique<PluginEditor> (processor);
        juce::StringArray opened;
    };

    // Gives one line per item: id 12, enabled and ticked, becomes "12 Tooltip is ON (ticked)". A
    // title shows in brackets without its id, and its enabled state is left out.
    juce::String describe (const InlineMenu::Item& i)
    {
        if (i.separator)
            return "---";
        juce::String s = i.title ? "[" + i.text + "]" : juce::String (i.id) + " " + i.text;
        if (! i.enabled && ! i.title)
            s << " (off)";
        if (i.ticked)
            s << " (ticked)";
        return s;
    }

    juce::StringArray describe (const InlineMenu::Page& page)
    {
        juce::StringArray lines;
        for (const auto& i : page)
            lines.add (describe (i));
        return lines;
    }
}

TEST_F (EditorMenu, PagesWithNoGuidesInstalled)
{
    const auto pages = editor->buildMenuPages();
    ASSERT_EQ (pages.size(), 2u);

    // Joining the lines makes the order of the rows part of the check, not just their presence.
    EXPECT_EQ (describe (pages[0]).joinIntoString ("|"),
               "1 About|-101 Manuals|---|12 Tooltip is ON (ticked)|10 Open Preset Folder|11 Set Default Size");
    // The first part holds bytes outside ASCII, so it goes through CharPointer_UTF8; a
    // juce::String made from a plain char pointer expects ASCII. Guides that are not installed
    // keep their rows and are switched off.
    EXPECT_EQ (describe (pages[1]).joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 ("-100 \xe2\x80\xb9  Back|[Manuals]|9 Quick Guides|---|"))
                   + "6 EN - Dark (off)|3 EN - Print (off)|7 DE - Dark (off)|4 DE - Print (off)|"
                     "8 JA - Dark (off)|5 JA - Print (off)");
}

TEST_F (EditorMenu, InstalledGuidesAreEnabledAndOpened)
{
    ASSERT_TRUE (userGuideFolder().createDirectory());
    // The _D name is the dark guide, id 7. The print guide in the same language, id 4, has a file
    // of its own and so stays off.
    ASSERT_TRUE (userGuideFolder().getChildFile ("VELK User Guide-DE_D.pdf").replaceWithText ("pdf"));
    ASSERT_TRUE (userGuideFolder().getChildFile ("VELK User Guide-JA.pdf").createDirectory()); // a folder is no guide

    const auto pages = editor->buildMenuPages();
    EXPECT_TRUE (item (pages, 1, 7).enabled);
    EXPECT_FALSE (item (pages, 1, 5).enabled);
    EXPECT_FALSE (item (pages, 1, 4).enabled);

    editor->menuItemChosen (7);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], userGuideFolder().getChildFile ("VELK User Guide-DE_D.pdf").getFullPathName());
    EXPECT_FALSE (editor->messageShowing);

    // These rows are off in the menu, but their ids are sent anyway: menuItemChosen has to check
    // for the file itself.
    for (int id : { 3, 4, 5, 6, 8 })
    {
        // Cleared on each pass, so the message from the id before cannot satisfy the check.
        editor->messageText.clear();
        editor->menuItemChosen (id);
        EXPECT_EQ (editor->messageText, "MANUALS - that guide is not installed yet.") << id;
    }
    EXPECT_EQ (opened.size(), 1) << "a missing guide opens nothing";
}

TEST_F (EditorMenu, QuickGuideAndPresetFolderGoThroughTheOpener)
{
    editor->menuItemChosen (9);
    editor->menuItemChosen (10);
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], juce::String (MakerSite::address) + "/velk_quick_guide/");
    EXPECT_EQ (opened[1], presetsRoot().getFullPathName());

    // A bank root that is gone: a message, nothing opened.
    ASSERT_TRUE (presetsRoot().deleteRecursively());
    editor->menuItemChosen (10);
    EXPECT_EQ (opened.size(), 2);
    EXPECT_EQ (editor->messageText, "The preset folder is not there yet.");
    // Puts the root back, now empty, for whatever uses it next.
    presetsRoot().createDirectory();

    // Ids without an action do nothing.
    editor->messageText.clear();
    // 0, 2 and 13 belong to no row, while -100 and -101 are the rows that lead between the pages.
    for (int id : { 0, 2, 13, -100, -101 })
        editor->menuItemChosen (id);
    EXPECT_EQ (opened.size(), 2);
    EXPECT_TRUE (editor->messageText.isEmpty());
}

TEST_F (EditorMenu, TooltipSwitchReachesTheSettingsFileAndEndsTheMessage)
{
    // A message is put up first, so that the zero in messageUntil below shows it was ended by the
    // switch.
    editor->showToast ("something", PluginEditor::messageMs);
    editor->menuItemChosen (12);
    EXPECT_EQ (tooltipsOn.load(), 0);
    EXPECT_EQ (editor->messageUntil, 0u);
    EXPECT_EQ (openGlobalSettings()->getValue (GlobalSettingsKeys::tooltipOn), "0");

    // Copied with auto, since the pages are a temporary that is gone after this line.
    auto item12 = item (editor->buildMenuPages(), 0, 12);
    EXPECT_EQ (item12.text, "Tooltip is OFF");
    EXPECT_FALSE (item12.ticked);

    // The panel's help strip click goes the same way.
    ASSERT_TRUE (editor->panel.shellToggleTooltips);
    editor->panel.shellToggleTooltips();
    EXPECT_EQ (tooltipsOn.load(), 1);
    EXPECT_EQ (openGlobalSettings()->getValue (GlobalSettingsKeys::tooltipOn), "1");
    EXPECT_EQ (item (editor->buildMenuPages(), 0, 12).text, "Tooltip is ON");

    // Any value other than 0 counts as on and turns off.
    tooltipsOn.store (7);
    editor->toggleTooltips();
    EXPECT_EQ (tooltipsOn.load(), 0);
}

TEST_F (EditorMenu, SetDefaultSizeWritesTheDefaultPreset)
{
    // 666 is 1234 * 540 / 1000 rounded down, so the window keeps the design's proportions; 702 for
    // 1300 further down is made the same way.
    editor->setSize (1234, 666);
    // The loaded preset is the very file about to be rewritten, so its recorded time has to follow
    // the rewrite.
    processor.setLoadedPresetInfo (defaultPresetFile(), "Default");
    {
        // loadedPreset is read and written under stateLock. The inner scope lets go of it before
        // the menu action runs.
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedPreset.modTime = 1;  // as if recorded before the rewrite
    }

    // Created after the setup, so the count covers the menu actions only.
    editortest::HostNotifications host (processor);
    editor->menuItemChosen (11);
    EXPECT_EQ (editor->messageText, "SIZE - a new instance will open at 1234 px wide.");
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (defaultPresetWidth(), 1234);
    {
        const juce::ScopedLock lock (processor.stateLock);
        EXPECT_GT (processor.loadedPreset.modTime, 1) << "the rewritten file's time is taken again";
        EXPECT_EQ (processor.loadedPreset.name, "Default");
    }

    // A Default preset that cannot be read is left alone.
    ASSERT_TRUE (defaultPresetFile().replaceWithText ("not a preset"));
    {
        const juce::ScopedLock lock (processor.stateLock);
        // Back to 1, so the last check can tell that a failed write leaves the recorded time as it
        // was.
        processor.loadedPreset.modTime = 1;
    }
    editor->setSize (1300, 702);
    editor->menuItemChosen (11);
    EXPECT_EQ (editor->messageText, "SIZE - could not write the Default preset. The default size was NOT changed.");
    EXPECT_EQ (defaultPresetFile().loadFileAsString(), "not a preset");
    EXPECT_EQ (host.stateChanges, 2) << "the host is told even when the write failed";
    const juce::ScopedLock lock (processor.stateLock);
    EXPECT_EQ (processor.loadedPreset.modTime, 1);
}

// A new instance takes a stored width of 500..2000 only: the width stored, and the one the
// message names, lie in that range whatever the window's width.
TEST_F (EditorMenu, SetDefaultSizeStoresAWidthNewInstancesTake)
{
    // 486 and 499 are raised to 500 and 2100 is lowered to 2000; the limits themselves pass
    // unchanged.
    const struct { int window; int stored; } cases[] = { { 486, 500 }, { 499, 500 }, { 500, 500 }, { 2000, 2000 }, { 2100, 2000 } };
    for (const auto& c : cases)
    {
        editor->setBounds (0, 0, c.window, c.window * 540 / 1000); // a narrow display lets a window below 500
        // If the window did not take the width asked for, the case would test some other number,
        // so the test stops here.
        ASSERT_EQ (editor->getWidth(), c.window);
        editor->menuItemChosen (11);
        EXPECT_EQ (editor->messageText, "SIZE - a new instance will open at " + juce::String (c.stored) + " px wide.") << c.window;
        EXPECT_EQ (defaultPresetWidth(), c.stored) << c.window;
    }
}

TEST_F (EditorMenu, MenuOpensBelowItsButtonInsideTheWindow)
{
    for (int width : { 1000, 1500 })
    {
        // Width 1500 gives a height of 810 and a scale of 1.5. The menu keeps its bounds in design
        // units and is enlarged by its transform, so the expected positions are the same for both
        // widths: 1000 - 4 = 996.
        editor->setSize (width, width * 540 / 1000);
        editor->showMenu();
        ASSERT_TRUE (editor->menu.isVisible());
        EXPECT_EQ (editor->menu.getParentComponent(), editor.get());
        EXPECT_EQ (editor->menu.pages.size(), 2u);
        // Shifted left to end 4 design units from the right edge, just below the button.
        EXPECT_EQ (editor->menu.getRight(), 996) << width;
        EXPECT_EQ (editor->menu.getY(), 33) << width;
        EXPECT_EQ (editor->menu.backdrop.getBounds(), juce::Rectangle<int> (0, 0, 1000, 540));
        EXPECT_FLOAT_EQ (editor->menu.getTransform().mat00, (float) width / 1000.0f);

        editor->menu.chooseItem (1);
        EXPECT_FALSE (editor->menu.isVisible());
        EXPECT_EQ (editor->aboutWindow.showing, 1) << "About chosen from the menu";
        // Cleared so that the next width has to open About by itself.
        editor->aboutWindow.showing = 0;
        poll();
    }

    // A resize while the menu is open rescales it.
    editor->setSize (1000, 540);
    // Opened through the general call with a single item, so rescaling is checked for any inline
    // menu, not just the main one. 1200 / 1000 gives the 1.2 expected on both axes.
    editor->showInlineMenuAt (editor->abButton, { 0, 0 }, { makeMenuItem (5, "Only") }, [] (int) {});
    editor->setSize (1200, 648);
    EXPECT_FLOAT_EQ (editor->menu.getTransform().mat00, 1.2f);
    EXPECT_FLOAT_EQ (editor->menu.backdrop.getTransform().mat11, 1.2f);
}

TEST_F (EditorMenu, ABSwitchStartsThenCompares)
{
    processor.abSlots.hasState[1] = false;  // B never filled (a preset load fills both)
    editor->presetRenamed ("My Sound");
    // A's value, kept to recognise A when the switch comes back to it.
    const float mix = plainOf (processor, ParamIDs::mix);

    // B is empty: it starts as a copy of A, the name stays.
    editor->abButton.onClick();
    EXPECT_EQ (processor.abSlots.current, 1);
    EXPECT_EQ (editor->messageText, "A/B - B started from A; change something, then compare.");
    EXPECT_EQ (editor->getShownPresetName(), "My Sound");
    EXPECT_EQ (processor.abSlots.names[0], "My Sound");

    // Move a control on B, then back to A: A's settings, name and reference come back.
    setPlain (processor, ParamIDs::mix, mix > 50.0f ? 20.0f : 80.0f);
    // The modified state is worked out in the poll, so it has to run before the question is asked.
    poll();
    EXPECT_TRUE (editor->isShownModified());
    // Read back instead of assumed, so any rounding by the parameter cannot upset the later
    // comparison.
    const float mixOnB = plainOf (processor, ParamIDs::mix);
    // Renames only the live slot: the switch back to A must still show "My Sound".
    editor->presetRenamed ("B Name");

    editor->abButton.onClick();
    EXPECT_EQ (processor.abSlots.current, 0);
    EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::mix), mix);
    EXPECT_EQ (editor->getShownPresetName(), "My Sound");
    EXPECT_EQ (editor->messageText, "A/B - now on A: My Sound.");
    EXPECT_FALSE (editor->isShownModified());

    // B is filled by now, so this click restores its stored state instead of starting it from A
    // again.
    editor->abButton.onClick();
    EXPECT_EQ (processor.abSlots.current, 1);
    EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::mix), mixOnB);
    EXPECT_EQ (editor->messageText, "A/B - now on B: B Name.");
    EXPECT_TRUE (editor->isShownModified()) << "B's reference map is A's, from which it moved";

    // Switching to the live slot does nothing.
    editor->messageText.clear();
    editor->switchAB (1);
    EXPECT_TRUE (editor->messageText.isEmpty());
}

TEST_F (EditorMenu, CopyMakesBothSlotsMatchAndFlashes)
{
    editor->presetRenamed ("Kept");
    // There is no poll before the copy, so the 42 has to be taken from the live parameters.
    setPlain (processor, ParamIDs::mix, 42.0f);
    editor->copyButton.onClick();
    EXPECT_EQ (editor->messageText, "A/B - copied A over B; both slots now match.");
    EXPECT_TRUE (processor.abSlots.hasState[1]);
    EXPECT_EQ (processor.abSlots.names[1], "Kept");
    EXPECT_FLOAT_EQ (processor.abSlots.slots[1].params.at (ParamIDs::mix), 42.0f);
    // The reference goes along with the values, so both slots measure "modified" against the same
    // snapshot.
    EXPECT_EQ (processor.abSlots.referenceMaps[1], editor->snapshot);

    // Read after the click, so the deadline cannot lie beyond now + copyFlashMs. The 5 ms allow
    // for time spent in between: with a click at 1000 and now at 1002, the deadline is 2 ms below
    // the upper limit and still passes.
    const auto now = juce::Time::getMillisecondCounter();
    EXPECT_GE (editor->copyFlashUntil, now + PluginEditor::copyFlashMs - 5);
    EXPECT_LE (editor->copyFlashUntil, now + PluginEditor::copyFlashMs);
    poll();
    EXPECT_NE (editor->copyFlashUntil, 0u) << "still lit right after the click";
    // Moves the deadline to the present, so the next poll ends the flash without a wait. Zero
    // stands for no flash.
    editor->copyFlashUntil = juce::Time::getMillisecondCounter();
    poll();
    EXPECT_EQ (editor->copyFlashUntil, 0u);

    // With B live the same call copies the other way: the source is the live slot, not a fixed
    // one.
    editor->switchAB (1);
    editor->copyAB();
    EXPECT_EQ (editor->messageText, "A/B - copied B over A; both slots now match.");
}

TEST_F (EditorMenu, StripButtonsShowTheLiveSlotAndTheFlash)
{
    editor->setSize (1000, 540);
    const auto& colours = palette();

    // Draws one button into an image and counts the bright accent pixels in its left or right
    // half. For an odd width the last column is in neither half: 51 gives columns 0 to 24 and 25
    // to 49.
    auto litPixels = [&] (juce::Component& button, bool rightHalf)
    {
        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        auto half = image.getBounds().withWidth (image.getWidth() / 2);
        if (rightHalf)
            half.setX (image.getWidth() / 2);
        return editortest::countPixelsLike (image, colours.accentBright, half, 8);
    };

    // A is drawn in the left half and B in the right. The two limits lie far apart, so a few
    // blended edge pixels do not decide the result.
    EXPECT_GT (litPixels (editor->abButton, false), 200);
    EXPECT_LT (litPixels (editor->abButton, true), 10);

    editor->switchAB (1);
    EXPECT_LT (litPixels (editor->abButton, false), 10);
    EXPECT_GT (litPixels (editor->abButton, true), 200);

    EXPECT_LT (litPixels (editor->copyButton, false), 10);
    // Ten seconds ahead, so the flash cannot run out before the snapshot is drawn.
    editor->copyFlashUntil = juce::Time::getMillisecondCounter() + 10000;
    EXPECT_GT (litPixels (editor->copyButton, false), 200);

    // The menu button: three bars in the button text colour.
    const auto menuImage = editor->menuButton.createComponentSnapshot (editor->menuButton.getLocalBounds());
    EXPECT_GT (editortest::countPixelsLike (menuImage, colours.buttonText, menuImage.getBounds(), 10), 30);
}
