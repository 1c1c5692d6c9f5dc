/*
 * Drives the preset bar of a real PluginEditor: the fixture writes three presets that differ in
 * mix to disk, then the tests send clicks, parameter moves and a restored state and read the bar's
 * fields back. The editor picks up changes made on the processor in its poll timer callback, so
 * the tests run that callback by hand before looking at the bar. Bar and browser belong to the
 * editor and are only borrowed here.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/ZVBankBar.h"
#include "browser/ZVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Look.h"

using editortest::plainOf;
using editortest::setPlain;

// The preset bar inside the window: the name and the modified dot the editor gives it, the
// browser it opens and the list its arrows step through.
namespace
{
    class EditorBar : public ::testing::Test
    {
    protected:
        EditorBar()
        {
            // tooltipsOn outlives the fixture, so it is set for each test instead of keeping what
            // an earlier one left.
            tooltipsOn.store (1);
            const auto startMix = plainOf (processor, ParamIDs::mix);
            // Each file gets its own mix, so the value alone tells which preset was loaded: 20 can
            // only be Second.
            for (auto [name, mix] : { std::pair { "First", 10.0f }, std::pair { "Second", 20.0f }, std::pair { "Third", 30.0f } })
            {
                setPlain (processor, ParamIDs::mix, mix);
                auto preset = processor.captureCurrentPreset (name, juce::String (name) == "Second" ? "The middle one" : "");
                EXPECT_TRUE (writePresetFile (presetsRoot().getChildFile ("Set/" + juce::String (name) + ".VELKPreset"), preset));
            }
            // The starting mix goes back before the editor is built, so the editor opens on an
            // unmodified sound.
            setPlain (processor, ParamIDs::mix, startMix);
            editor = std::make_unique<PluginEditor> (processor);
            bar = editor->bar.get();
            browser = editor->browser.get();
        }

        // A test body does not return to a message loop, so the timer cannot deliver this call by
        // itself.
        void poll() { editor->timerCallback (PluginEditor::pollTimerId); }

        // The point is in the bar's own coordinates. Only mouseDown is sent, so a click has to
        // take effect on the press.
        void press (juce::Point<int> p)
        {
            bar->mouseDown (editortest::mouseAt (*bar, p));
        }

        juce::File preset (const juce::String& name) const
        {
            return presetsRoot().getChildFile ("Set/" + name + ".VELKPreset");
        }

        // Declared before the editor, which works on it: members are destroyed in reverse order,
        // so the editor goes first.
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
        ZVBankBar* bar = nullptr;
        ZVBankBrowser* browser = nullptr;
    };
}

TEST_F (EditorBar, TheBarSitsInTheTopStripAndNamesTheLoadedPreset)
{
    ASSERT_NE (bar, nullptr);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (bar->isVisible());
    EXPECT_FALSE (browser->isVisible());
    // 340 + 320 / 2 = 500, the middle of the 1000 unit wide design.
    EXPECT_EQ (bar->getBounds(), editor->placeScaled (340.0f, 7.0f, 320.0f, 26.0f));
    EXPECT_EQ (bar->presetName, editor->getShownPresetName());

    // The name opens the browser and closes it again.
    const auto name = bar->nameArea.getCentre();
    press (name);
    EXPECT_TRUE (browser->isVisible());
    press (name);
    EXPECT_FALSE (browser->isVisible());

    // The arrows step through the folder shown; the loaded name reaches the bar with no mark.
    browser->reloadBank();
    // The folder is looked up by path, so other folders in the bank cannot shift the index.
    browser->selectFolder (browser->folderIndexOf (presetsRoot().getChildFile ("Set").getFullPathName()));
    processor.setLoadedPresetInfo (preset ("First"), "First");
    browser->loadedName = "First";
    // 77 is in none of the three files, so the 20 read after the step must come from the preset.
    setPlain (processor, ParamIDs::mix, 77.0f);
    poll();
    ASSERT_TRUE (bar->modified);

    press (bar->rightArrowArea.getCentre());
    EXPECT_EQ (bar->presetName, "Second");
    EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::mix), 20.0f);
    EXPECT_FALSE (bar->modified);
    EXPECT_EQ (editor->messageText, "The middle one") << "the description is the toast";
    // Two steps back from Second: the first lands on First, the second wraps to Third.
    press (bar->leftArrowArea.getCentre());
    press (bar->leftArrowArea.getCentre());
    EXPECT_EQ (bar->presetName, "Third") << "stepping back from the first row wraps";
}

TEST_F (EditorBar, TheDotFollowsAnAutomatedChangeButNeverBypass)
{
    ASSERT_FALSE (bar->modified);

    // What a host's automation does: the parameter moves through its host path.
    const auto bypassValue = plainOf (processor, ParamIDs::bypass);
    // The flip starts from the current value, so bypass really moves whatever its default is.
    setPlain (processor, ParamIDs::bypass, bypassValue > 0.5f ? 0.0f : 1.0f);
    poll();
    EXPECT_FALSE (bar->modified);

    const auto mix = plainOf (processor, ParamIDs::mix);
    // The target lies across 50 from the present value, a move of at least 25: 50 goes to 75, 60
    // goes to 25.
    setPlain (processor, ParamIDs::mix, mix > 50.0f ? 25.0f : 75.0f);
    poll();
    EXPECT_TRUE (bar->modified);
    EXPECT_TRUE (editor->isShownModified());

    // Bypass is still flipped here, yet putting mix back is enough to clear the dot: the mark
    // compares values and leaves bypass out.
    setPlain (processor, ParamIDs::mix, mix);
    poll();
    EXPECT_FALSE (bar->modified);
}

TEST_F (EditorBar, ARestoredStateNamesItsPresetOnTheBarAndClosesTheSavePanel)
{
    browser->savePanel.setVisible (true);
    browser->renameMode = true;
    const auto block = editortest::stateWith (0.0, "Restored");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    poll();
    EXPECT_EQ (bar->presetName, "Restored");
    EXPECT_EQ (browser->loadedName, "Restored");
    EXPECT_FALSE (browser->savePanel.isVisible());
    EXPECT_FALSE (browser->renameMode);

    // Closing the window keeps the bar's name in the live slot.
    bar->setPresetName ("Kept");
    // bar and browser dangle from here on, so the check reads the processor alone.
    editor.reset();
    EXPECT_EQ (processor.abSlots.names[processor.abSlots.current], "Kept");
}

TEST_F (EditorBar, TheWindowWithTheBarAndTheOpenBrowserForALook)
{
    browser->reloadBank();
    browser->selectFolder (browser->folderIndexOf (presetsRoot().getChildFile ("Set").getFullPathName()));
    // Row 1 is Second with a mix of 20; moving it to 66 lights the dot for the picture.
    browser->loadPresetAtRow (1, false);
    setPlain (processor, ParamIDs::mix, 66.0f);
    poll();
    ASSERT_TRUE (bar->modified);

    const auto closed = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    keepSnapshotForALook (closed, "velk_window_bar.png");
    // The snapshot is taken at scale 1 from the editor's origin, so the bar's bounds can be used
    // directly as image coordinates.
    EXPECT_GT (countPixelsLike (closed, palette().accent, bar->getBounds(), 10), 10) << "the modified dot";

    browser->setOpen (true);
    keepSnapshotForALook (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                          "velk_window_bar_browser.png");
    browser->doSave (false);
    keepSnapshotForALook (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                          "velk_window_save_panel.png");
    EXPECT_TRUE (browser->savePanel.isVisible());
}
