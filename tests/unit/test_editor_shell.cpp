/*
 * Checks the editor's window logic without a desktop window, by calling its methods and timer
 * callback directly. The editor and processor share the A/B slots, their names and reference maps,
 * the loaded preset and the value tree, and the cases change one side and read the other. Several
 * changes are only requested at first and take effect at the next poll, so the order of action,
 * poll and check matters. Cases about what the constructor reads prepare a processor first and
 * build their own editor.
 */
#include <gtest/gtest.h>

#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

#include "editor/PluginEditor.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"
#include "ui/EditorHooks.h"
#include "ui/Look.h"

using editortest::plainOf;
using editortest::setPlain;

namespace
{
    class EditorShell : public ::testing::Test
    {
    protected:
        // Member initialisers run before this body, so the editor is already built when the
        // tooltips are switched on.
        EditorShell() { tooltipsOn.store (1); }

        // Runs one poll tick at once, so no case depends on the timer's interval or on a running
        // message loop.
        void poll() { editor->timerCallback (PluginEditor::pollTimerId); }

        PluginProcessor processor;
        // Held by pointer so that a case can close the editor while the processor lives on. It
        // comes after the processor because its initialiser uses it.
        std::unique_ptr<PluginEditor> editor = std::make_unique<PluginEditor> (processor);
    };
}

TEST_F (EditorShell, OpensAsTheMainEditorWithItsStripButtons)
{
    EXPECT_EQ (editor->getName(), "Main editor");
    EXPECT_EQ (editor->menuButton.getName(), "Menu");
    EXPECT_EQ (editor->menuButton.getTitle(), "Menu");
    EXPECT_EQ (editor->abButton.getName(), "A/B");
    EXPECT_EQ (editor->copyButton.getName(), "Copy");
    EXPECT_TRUE (editor->panel.isVisible());
    EXPECT_TRUE (editor->menuButton.isVisible());
    EXPECT_FALSE (editor->aboutWindow.isVisible());
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::pollTimerId));
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::displayTimerId));

    // No button anywhere in the window takes the keyboard focus from the host.
    std::function<void (juce::Component&)> check = [&check] (juce::Component& c)
    {
        // Descends through the whole child tree, so buttons nested inside the panel or other
        // children count too. The lambda calls itself through the captured reference, which is why
        // it needs a named std::function.
        for (auto* child : c.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                EXPECT_FALSE (button->getWantsKeyboardFocus()) << button->getName();
            }
            check (*child);
        }
    };
    check (*editor);

    ASSERT_TRUE (tooltipOnHook());
    tooltipsOn.store (0);
    EXPECT_FALSE (tooltipOnHook()());
    tooltipsOn.store (1);
    // The hook is called again after this reset, so it may not depend on the editor being alive.
    editor.reset();
    ASSERT_TRUE (tooltipOnHook()) << "the hook outlives the editor";
    EXPECT_TRUE (tooltipOnHook()());
}

TEST_F (EditorShell, ControlsMapToTheirParameterIndex)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        juce::Component probe;
        // The lookup goes by component name, which has to equal the parameter ID. The cast is
        // dereferenced unchecked, so this relies on every parameter being an
        // AudioProcessorParameterWithID.
        probe.setName (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->paramID);
        EXPECT_EQ (editor->getControlParameterIndex (probe), i);
    }

    // A component without a name and one whose name is no parameter ID both give -1, which cannot
    // be mistaken for index 0.
    juce::Component unnamed, other;
    other.setName ("zv_velk_nothing_s");
    EXPECT_EQ (editor->getControlParameterIndex (unnamed), -1);
    EXPECT_EQ (editor->getControlParameterIndex (other), -1);
    EXPECT_EQ (editor->getControlParameterIndex (editor->panel.mixKnob),
               parameters.indexOf (processor.valueTreeState.getParameter (ParamIDs::mix)));
}

TEST_F (EditorShell, ModifiedMarkFollowsEveryControlButBypass)
{
    EXPECT_FALSE (editor->isShownModified());
    // The snapshot holds one value per parameter, Bypass included; Bypass is left out when the
    // mark is worked out, not when the values are taken.
    EXPECT_EQ (editor->snapshot.size(), (size_t) processor.getParameters().size());

    const float bypass = plainOf (processor, ParamIDs::bypass);
    setPlain (processor, ParamIDs::bypass, bypass > 0.5f ? 0.0f : 1.0f);
    poll();
    EXPECT_FALSE (editor->isShownModified()) << "Bypass never counts as a change";

    const float mix = plainOf (processor, ParamIDs::mix);
    // Jumps to the far side so that the change is at least 40 whatever the starting value: 60 goes
    // to 10, 50 goes to 90.
    setPlain (processor, ParamIDs::mix, mix > 50.0f ? 10.0f : 90.0f);
    poll();
    EXPECT_TRUE (editor->isShownModified());

    // The mark is compared afresh with the snapshot rather than latched, so putting the old value
    // back clears it.
    setPlain (processor, ParamIDs::mix, mix);
    poll();
    EXPECT_FALSE (editor->isShownModified());

    // A NaN in the snapshot always reads as modified.
    editor->snapshot[ParamIDs::output] = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a plain "difference above tolerance" test would leave the
    // mark off here.
    poll();
    EXPECT_TRUE (editor->isShownModified());
}

TEST (EditorShellOpening, SnapshotComesFromTheLiveSlotsReferenceMap)
{
    PluginProcessor processor;

    // An empty reference map: a fresh snapshot, so no mark.
    processor.abSlots.referenceMaps[processor.abSlots.current].clear();
    // Filled from the first editor, which gives a complete map with one entry per parameter. That
    // editor is closed before the map is changed and handed back.
    std::map<juce::String, float> reference;
    {
        PluginEditor editor (processor);
        EXPECT_EQ (editor.snapshot.size(), (size_t) processor.getParameters().size());
        EXPECT_FALSE (editor.isShownModified());
        reference = editor.snapshot;
    }

    // A reference that differs from the current values: marked from the start.
    reference[ParamIDs::mix] += 7.0f;
    // Only the stored map moves by 7; the mix parameter keeps its value. The mark therefore shows
    // that the editor took this map instead of a new snapshot.
    processor.abSlots.referenceMaps[processor.abSlots.current] = reference;

    PluginEditor editor (processor);
    EXPECT_EQ (editor.snapshot, reference);
    EXPECT_TRUE (editor.isShownModified());
}

TEST (EditorShellOpening, FirstNameIsTheSlotNameElseTheLoadedPreset)
{
    // The shown name falls back in three steps: the live slot's name, then the loaded preset's
    // name, then "INIT".
    PluginProcessor processor;
    processor.abSlots.names[processor.abSlots.current] = "Crunchy";
    {
        PluginEditor editor (processor);
        EXPECT_EQ (editor.getShownPresetName(), "Crunchy");
    }

    // Closing an editor stores its shown name in the live slot, so the slot has to be cleared
    // again before each step; otherwise "Crunchy" would win here too.
    processor.abSlots.names[processor.abSlots.current] = {};
    {
        // The block gives the lock back before the next editor is built.
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedPreset.name = "Loaded One";
    }
    {
        PluginEditor editor (processor);
        EXPECT_EQ (editor.getShownPresetName(), "Loaded One");
    }

    processor.abSlots.names[processor.abSlots.current] = {};
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedPreset.name = {};
    }
    PluginEditor editor (processor);
    EXPECT_EQ (editor.getShownPresetName(), "INIT");
}

TEST_F (EditorShell, PollPicksUpAStateRestore)
{
    const auto withName = editortest::stateWith (0.0, "Restored Thing");
    const auto withoutName = editortest::stateWith (0.0);

    editortest::HostNotifications host (processor);

    struct Case { const juce::MemoryBlock* block; const char* expectedName; };
    for (const auto& c : { Case { &withName, "Restored Thing" }, Case { &withoutName, "INIT" } })
    {
        const int countBefore = processor.stateChangeCount.load();
        // Restored on the same thread as the poll, so the slots are already seeded when the poll
        // runs; a restore from another thread has to wait for the message queue.
        processor.setStateInformation (c.block->getData(), (int) c.block->getSize());
        ASSERT_NE (processor.stateChangeCount.load(), countBefore);

        // The restored state carries no width until the editor's poll writes it back.
        processor.valueTreeState.state.removeProperty ("zv_velk_wwidth", nullptr);
        // Emptied so that the match with the reference map below proves the poll filled it again.
        editor->snapshot.clear();
        // Reset after the restore, so that only notifications sent by the poll are counted.
        host.stateChanges = 0;
        poll();
        EXPECT_EQ (host.stateChanges, 1) << "the host hears of the restored state's new width";

        EXPECT_EQ (editor->getShownPresetName(), c.expectedName);
        // The editor notices a restore by comparing this count with the processor's. Once they
        // match, later polls leave the name and the host alone.
        EXPECT_EQ (editor->lastStateChangeCount, processor.stateChangeCount.load());
        EXPECT_EQ (editor->snapshot, processor.abSlots.referenceMaps[processor.abSlots.current]);
        EXPECT_EQ ((double) processor.valueTreeState.state.getProperty ("zv_velk_wwidth"), (double) editor->getWidth());
        EXPECT_FALSE (editor->isShownModified());
    }

    // A poll without a restore leaves the name alone and tells the host nothing.
    editor->presetRenamed ("Renamed");
    host.stateChanges = 0;
    poll();
    EXPECT_EQ (editor->getShownPresetName(), "Renamed");
    EXPECT_EQ (host.stateChanges, 0);
}

TEST_F (EditorShell, PollWaitsForTheSeedingOfARestoreFromAnotherThread)
{
    const auto block = editortest::stateWith (0.0, "Off Thread");
    std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    // Joining without pumping the queue keeps the seeding pending: the restore has finished, but
    // the message thread has had no chance to run its part.
    host.join();

    ASSERT_TRUE (processor.isSlotSeedingPending());
    const int seen = editor->lastStateChangeCount;
    poll();
    // Leaving the old count in place is what makes a later poll pick the restore up; taking the
    // new count now would lose it.
    EXPECT_EQ (editor->lastStateChangeCount, seen) << "the restore waits for its seeding";

    // Lets the posted seeding run, after which the next poll may take the name and the reference
    // map.
    pumpMessageQueue (20);
    poll();
    EXPECT_EQ (editor->lastStateChangeCount, processor.stateChangeCount.load());
    EXPECT_EQ (editor->getShownPresetName(), "Off Thread");
    EXPECT_EQ (editor->snapshot, processor.abSlots.referenceMaps[processor.abSlots.current]);
    EXPECT_FALSE (editor->isShownModified());
}

TEST_F (EditorShell, PresetLoadTakesANewSnapshotForTheLiveSlot)
{
    setPlain (processor, ParamIDs::mix, 33.0f);
    poll();
    ASSERT_TRUE (editor->isShownModified());

    // Only a name is passed in, so the new snapshot comes from the current parameter values: mix
    // stays at 33 and becomes the reference. The live slot's map has to be replaced along with it,
    // or reopening the editor would show the mark again.
    editor->presetLoaded ("Fresh");
    EXPECT_EQ (editor->getShownPresetName(), "Fresh");
    EXPECT_FALSE (editor->isShownModified());
    EXPECT_FLOAT_EQ (editor->snapshot.at (ParamIDs::mix), 33.0f);
    EXPECT_EQ (processor.abSlots.referenceMaps[processor.abSlots.current], editor->snapshot);
}

TEST_F (EditorShell, MessagesReplaceEachOtherAndEndWithinAPoll)
{
    const auto start = juce::Time::getMillisecondCounter();
    editor->showToast ("first", PluginEditor::messageMs);
    EXPECT_TRUE (editor->messageShowing);
    EXPECT_TRUE (isFlashing (editor->messageUntil));

    editor->showToast ("second", PluginEditor::messageMs);
    EXPECT_EQ (editor->messageText, "second");
    // The end time lies between the clock read before the first message plus messageMs and the
    // clock read now plus messageMs, so the check needs no exact timing.
    EXPECT_GE (editor->messageUntil, start + PluginEditor::messageMs);
    EXPECT_LE (editor->messageUntil, juce::Time::getMillisecondCounter() + PluginEditor::messageMs);

    poll();
    EXPECT_TRUE (editor->messageShowing) << "a running message stays";

    // Its time is up: the next poll ends it.
    editor->messageUntil = juce::Time::getMillisecondCounter() - 1;
    poll();
    EXPECT_FALSE (editor->messageShowing);
}

TEST_F (EditorShell, MessageStripDrawsOverThePanelFootOnlyWhileDue)
{
    editor->setSize (1000, 540);
    // The strip covers the bottom 40 pixels at scale 1: 540 - 40 = 500.
    const auto strip = editor->messageStripArea();
    EXPECT_EQ (strip, juce::Rectangle<int> (0, 500, 1000, 40));

    const juce::Colour stripFill (0xFF0B0E14);
    const juce::Colour text (0xFFE6F0FF);

    editor->showToast ("A/B - copied A over B; both slots now match.", PluginEditor::messageMs);
    auto shown = editor->createComponentSnapshot (editor->getLocalBounds());
    // Trimming 2 pixels at top and bottom leaves 36 rows, of which more than 20 full rows' worth
    // must be plain fill; the rest is room for text.
    EXPECT_GT (editortest::countPixelsLike (shown, stripFill, strip.reduced (0, 2), 2), strip.getWidth() * 20);
    EXPECT_GT (editortest::countPixelsLike (shown, text, strip.withWidth (500), 40), 50) << "the text is drawn";

    // No poll runs between this and the next picture, so the painting itself has to check the end
    // time.
    editor->messageUntil = 0;
    auto gone = editor->createComponentSnapshot (editor->getLocalBounds());
    // Measured against the first picture and not against zero, because the panel underneath may
    // have pixels close to the text colour.
    EXPECT_LT (editortest::countPixelsLike (gone, text, strip.withWidth (500).withTrimmedLeft (30), 40),
               editortest::countPixelsLike (shown, text, strip.withWidth (500).withTrimmedLeft (30), 40) / 4);
}

TEST (EditorShellOpening, PendingMessageShowsOnceForEightSeconds)
{
    PluginProcessor processor;
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.pendingMessage = "The startup Default could not be written: test.";
    }

    // Read before the editor is built, since the constructor starts the message and its end time
    // is checked from both sides.
    const auto before = juce::Time::getMillisecondCounter();
    auto first = std::make_unique<PluginEditor> (processor);
    EXPECT_EQ (first->messageText, "The startup Default could not be written: test.");
    EXPECT_GE (first->messageUntil, before + PluginEditor::startupMessageMs);
    EXPECT_LE (first->messageUntil, juce::Time::getMillisecondCounter() + PluginEditor::startupMessageMs);
    EXPECT_TRUE (processor.pendingMessage.isEmpty());
    first.reset();

    // The first editor emptied pendingMessage when it took the text, so a reopened window has
    // nothing to show.
    PluginEditor second (processor);
    EXPECT_TRUE (second.messageText.isEmpty());
    EXPECT_EQ (second.messageUntil, 0u);
}

TEST_F (EditorShell, ClosingStoresTheShownNameInTheLiveSlot)
{
    // Switches to B first, so that the name must go to the slot that is live at closing, not to
    // the one the editor opened with.
    editor->switchAB (1);
    ASSERT_EQ (processor.abSlots.current, 1);
    editor->presetRenamed ("Name On B");
    editor.reset();
    EXPECT_EQ (processor.abSlots.names[1], "Name On B");
}

TEST_F (EditorShell, AboutWindowHidesTheOthersAndClosesOnAClick)
{
    editor->setSize (1000, 540);
    editor->showAboutWindow();
    EXPECT_EQ (editor->aboutWindow.showing, 1);
    // The backdrop exists as soon as the window is requested, at the editor's full size and while
    // the panel is still visible. Hiding the children is left to the poll.
    ASSERT_TRUE (editor->aboutBackdrop.isValid());
    EXPECT_EQ (editor->aboutBackdrop.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (editor->panel.isVisible()) << "requested: the children stay until the poll";

    poll();
    EXPECT_TRUE (editor->aboutWindow.isVisible());
    EXPECT_EQ (editor->aboutWindow.shownState, 1);
    EXPECT_FALSE (editor->panel.isVisible());
    EXPECT_FALSE (editor->menuButton.isVisible());
    // Half the editor's size and centred: (1000 - 500) / 2 = 250 and (540 - 270) / 2 = 135.
    EXPECT_EQ (editor->aboutWindow.getBounds(), juce::Rectangle<int> (250, 135, 500, 270));

    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible()) << "the resize corner stays usable";

    // A click on the link keeps it open; anywhere else closes it at the next poll.
    auto& link = editor->aboutWindow.link;
    // The editor receives the event in its own coordinates, so the link's centre is converted from
    // the link's space first.
    editor->mouseDown (editortest::mouseAt (*editor, editor->getLocalPoint (&link, link.getLocalBounds().getCentre())));
    EXPECT_EQ (editor->aboutWindow.showing, 1);

    editor->mouseDown (editortest::mouseAt (*editor, { 20, 500 }));
    EXPECT_EQ (editor->aboutWindow.showing, 0);
    poll();
    EXPECT_FALSE (editor->aboutWindow.isVisible());
    EXPECT_TRUE (editor->panel.isVisible());
    EXPECT_TRUE (editor->menuButton.isVisible());
    // Children hidden for the about window are listed so that they can be shown again; an empty
    // list means none is left behind.
    EXPECT_TRUE (editor->hiddenChildren.isEmpty());
}

TEST_F (EditorShell, AboutWindowClosesTheMenu)
{
    editor->showMenu();
    ASSERT_TRUE (editor->menu.isVisible());
    editor->showAboutWindow();
    poll();
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_FALSE (editor->menu.backdrop.isVisible());
}

TEST (EditorShellOpening, AaxEditorAppliesTheStartupDefaultOnlyWithoutAStoredWidth)
{
    // The Default preset exists (the first processor writes it).
    { PluginProcessor writer; }
    ASSERT_TRUE (defaultPresetFile().existsAsFile());

    // Of these cases only AAX without a stored width loads the Default from the editor. A stored
    // width marks an instance that already has its own state, which must not be overwritten.
    struct Case { juce::AudioProcessor::WrapperType wrapper; bool storedWidth; bool expectLoadByEditor; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_AAX, false, true },
        { juce::AudioProcessor::wrapperType_AAX, true, false },
        { juce::AudioProcessor::wrapperType_VST3, false, false },
    };

    for (const auto& c : cases)
    {
        // The AudioProcessor constructor reads this type, so it is set just before the processor
        // is built and put back right after, or later processors would inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        PluginProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, c.wrapper);

        {
            const juce::ScopedLock lock (processor.stateLock);
            // A marker name: if it survives the editor's constructor, no preset was loaded there.
            processor.loadedPreset.name = "Before";
            if (c.storedWidth)
                processor.valueTreeState.state.setProperty ("zv_velk_wwidth", 800.0, nullptr);
            else
                processor.valueTreeState.state.removeProperty ("zv_velk_wwidth", nullptr);
        }

        PluginEditor editor (processor);
        EXPECT_EQ (editor.stateHadNoWidth, ! c.storedWidth);
        EXPECT_EQ (processor.getLoadedPresetName(), c.expectLoadByEditor ? "Default" : "Before")
            << "wrapper " << (int) c.wrapper << ", stored width " << c.storedWidth;
    }
}

TEST_F (EditorShell, HoverTextIsEmptyAwayFromTheStrip)
{
    EXPECT_TRUE (editor->hoverHelpText().isEmpty());
    // Both are callbacks the panel uses to reach the editor; an unset one would fail here.
    ASSERT_TRUE (editor->panel.shellHelpText);
    ASSERT_TRUE (editor->panel.shellToggleTooltips);
}

TEST_F (EditorShell, RendersALegibleWindow)
{
    editor->setSize (1000, 540);
    editor->showToast ("A/B - B started from A; change something, then compare.", PluginEditor::messageMs);
    const auto image = editor->createComponentSnapshot ({ 0, 0, 1000, 540 });
    ASSERT_EQ (image.getWidth(), 1000);
    ASSERT_EQ (image.getHeight(), 540);

    // The top strip: its fill left of the buttons and the lit A cell of the A/B button.
    EXPECT_GT (editortest::countPixelsLike (image, juce::Colour (0xFF181C23), { 0, 0, 300, 36 }, 2), 300 * 30);
    // At this size the A/B button is 64 pixels wide, so its left 32 are the A cell. The count
    // stays well below the cell's area to leave room for the letter and the edges.
    EXPECT_GT (editortest::countPixelsLike (image, palette().accentBright, editor->abButton.getBounds().withWidth (32), 8), 100);

    // For a look by eye (VELK_SNAPSHOT_DIR): the window, then with the menu open and with the
    // about window.
    keepSnapshotForALook (image, "velk_editor.png");
    editor->showMenu();
    editor->menu.showPage (1);
    keepSnapshotForALook (editor->createComponentSnapshot ({ 0, 0, 1000, 540 }), "velk_editor-menu.png");
    editor->menu.dismiss();
    editor->showAboutWindow();
    // Needed before the picture is taken, because the about window becomes visible only at a poll.
    poll();
    keepSnapshotForALook (editor->createComponentSnapshot ({ 0, 0, 1000, 540 }), "velk_editor-about.png");
}
