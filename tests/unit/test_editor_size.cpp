/*
 * Checks how the editor picks, limits and stores its size. Sizes follow a 1000 x 540 design frame:
 * the width is the stored value, the height and the child bounds are derived from it, and the
 * display caps the maximum. The width lives in the processor's value tree, where the constructor
 * reads it and every resize tested here writes it back, so it travels with the saved state and is
 * shared under stateLock. Expected values use the limit of whatever display is present, so most
 * cases run with or without one.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

#include "editor/DesignFrame.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "support/EditorTestSupport.h"

namespace
{
    // A void width removes the property, which is a different state from a stored 0, although the
    // editor treats both as having no width.
    void setStoredWidth (PluginProcessor& processor, const juce::var& width)
    {
        if (width.isVoid())
            processor.valueTreeState.state.removeProperty ("zv_velk_wwidth", nullptr);
        else
            processor.valueTreeState.state.setProperty ("zv_velk_wwidth", width, nullptr);
    }

    // A missing property reads as 0.0, because a void var converts to zero.
    double storedWidth (PluginProcessor& processor)
    {
        return (double) processor.valueTreeState.state.getProperty ("zv_velk_wwidth");
    }
}

TEST (DesignFrame, NearestRoundsHalvesToEven)
{
    // The usual cast of x + 0.5 would turn 0.5 into 1 and 2.5 into 3; here both go to the even
    // neighbour, 0 and 2.
    const std::pair<double, int> cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 }, { -1.5, -2 },
                                             { 1132.8, 1133 }, { 269.49, 269 }, { 665.2, 665 } };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ (DesignFrame::nearest (x), expected) << x;
}

TEST (EditorSize, LargestWidthForADisplay)
{
    // The smallest of three limits wins: 90 % of the width, the width whose height fills 90 % of
    // the display's, and 2000. For 1280 x 680 these are 1152, 1133.3 and 2000, giving 1133. The
    // 486 shows that the editor's minimum width of 500 is not applied here.
    struct Case { juce::Rectangle<int> userArea; int expected; };
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, 1728 },  // 90 % of the width
        { { 0, 0, 1280, 680 }, 1133 },   // the height decides: 680 x 0.9 x 1000 / 540
        { { 0, 0, 540, 1200 }, 486 },    // a narrow display: 540 x 0.9
        { { 1920, 0, 3840, 2160 }, 2000 },
        { {}, 2000 },                    // no display at all limits only to 2000
    };
    for (const auto& c : cases)
        EXPECT_EQ (PluginEditor::maxWidthForArea (c.userArea, 540.0f), c.expected) << c.userArea.toString();
}

TEST (EditorSize, OpensAtTheStoredWidthWithinTheLimits)
{
    // The widths as on a display of at least 2223 x 1200; a smaller one caps them at its limit.
    struct Case { juce::var stored; int defaultWidth; int width; int height; };
    const Case cases[] = {
        { {}, 0, 1000, 540 },
        { 3000.0, 0, 2000, 1080 },
        { 400.0, 0, 500, 270 },
        { 1234.9, 0, 1234, 666 },       // truncated, height by the ratio
        { {}, 1500, 1500, 810 },        // no stored width: the Default preset's
        { 0.0, 1500, 1500, 810 },
        { "wide", 0, 1000, 540 },       // not a number counts as none
        { 800.0, 1500, 800, 432 },      // the instance's own width wins
    };

    for (const auto& c : cases)
    {
        PluginProcessor processor;
        // Done after the processor is built, because its constructor may write the Default preset
        // and would undo the deletion.
        if (c.defaultWidth > 0)
            ASSERT_TRUE (saveDefaultWidth (c.defaultWidth));
        else
            defaultPresetFile().deleteFile();
        setStoredWidth (processor, c.stored);

        PluginEditor editor (processor);
        const int limit = editor.maxWidthForDisplay (editor.displayUnderEditor());
        const int width = juce::jmin (c.width, limit);
        // The table's height holds only while the display does not cap the width; otherwise it is
        // derived again from the capped width.
        const int height = width == c.width ? c.height : DesignFrame::nearest (540.0 * width / 1000.0);
        EXPECT_EQ (editor.getWidth(), width) << c.stored.toString() << " / " << c.defaultWidth;
        EXPECT_EQ (editor.getHeight(), height) << c.stored.toString() << " / " << c.defaultWidth;
        EXPECT_EQ (storedWidth (processor), (double) width) << "the opening size is written back";
    }
}

TEST (EditorSize, ResizeLimitsAndAspectRatio)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    // 2000 x 1080 without a display (and on any display of at least 2223 x 1200).
    const int maxW = editor.maxWidthForDisplay (editor.displayUnderEditor());
    const int maxH = DesignFrame::nearest (540.0 * maxW / 1000.0);
    if (editor.displayUnderEditor() == nullptr)
    {
        EXPECT_EQ (maxW, 2000);
    }

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1000.0 / 540.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 270);
    EXPECT_EQ (constrainer->getMaximumWidth(), maxW);
    EXPECT_EQ (constrainer->getMaximumHeight(), maxH);
    // The panel's 500 and the 40 of the top strip make up the design height of 540.
    EXPECT_FLOAT_EQ (processor.panelHeight, 500.0f);
    EXPECT_FLOAT_EQ (editor.designHeight(), 540.0f);

    // A host resize outside the limits or off the ratio is brought back into them.
    struct Case { int askW, askH, width, height; };
    for (const auto& c : { Case { 3000, 3000, maxW, maxH }, Case { 100, 100, 500, 270 } })
    {
        // Works on a copy of the bounds, so the editor keeps its size between cases. The last four
        // flags say which edges are dragged: bottom and right, so the top left corner stays put.
        auto bounds = editor.getBounds().withSize (c.askW, c.askH);
        constrainer->checkBounds (bounds, editor.getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                                  false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.width);
        EXPECT_EQ (bounds.getHeight(), c.height);
    }
}

TEST (EditorSize, ChildrenFollowTheDesignFrame)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    // Positions scale with halves going to the even neighbour: the A/B button's 839 becomes 1258.5
    // and then 1258 at 1.5, but 419.5 and then 420 at 0.5. The about window is centred with the
    // fraction dropped instead: (270 - 135) / 2 gives 67.
    struct Case { int width, height; juce::Rectangle<int> panel, menu, ab, copy, about; float scale; };
    const Case cases[] = {
        { 1000, 540, { 0, 40, 1000, 500 }, { 963, 7, 30, 26 }, { 839, 7, 64, 26 }, { 909, 7, 48, 26 },
          { 250, 135, 500, 270 }, 1.0f },
        { 1500, 810, { 0, 60, 1500, 750 }, { 1444, 10, 45, 39 }, { 1258, 10, 96, 39 }, { 1364, 10, 72, 39 },
          { 375, 202, 750, 405 }, 1.5f },
        { 500, 270, { 0, 20, 500, 250 }, { 482, 4, 15, 13 }, { 420, 4, 32, 13 }, { 454, 4, 24, 13 },
          { 125, 67, 250, 135 }, 0.5f },
    };

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        EXPECT_EQ (editor.panel.getBounds(), c.panel) << c.width;
        EXPECT_EQ (editor.menuButton.getBounds(), c.menu) << c.width;
        EXPECT_EQ (editor.abButton.getBounds(), c.ab) << c.width;
        EXPECT_EQ (editor.copyButton.getBounds(), c.copy) << c.width;
        EXPECT_EQ (editor.aboutWindow.getBounds(), c.about) << c.width;
        EXPECT_FLOAT_EQ (editor.scale, c.scale);
        EXPECT_EQ (storedWidth (processor), (double) c.width) << "every resize is written into the state";
    }
}

TEST (EditorSize, StoredWidthTravelsWithTheSavedState)
{
    juce::MemoryBlock saved;
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        editor.setSize (1100, 594);
        processor.getStateInformation (saved);
    }

    PluginProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    PluginEditor editor (restored);
    // Shows that the restored width was found, so the 1100 below is not a fallback.
    EXPECT_FALSE (editor.stateHadNoWidth);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 594);
}

TEST (EditorSize, WidthIsWrittenUnderTheStateLock)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    std::atomic<bool> locked { false };
    std::atomic<bool> released { false };
    std::thread holder ([&]
    {
        // The resize may start only once this lock is held, hence the wait on the locked flag. The
        // released flag is set before the lock ends, so a resize that waits for the lock must see
        // it set, while one that does not would return well within the 150 ms and see false.
        const juce::ScopedLock lock (processor.stateLock);
        locked = true;
        juce::Thread::sleep (150);
        released = true;
    });
    while (! locked)
        juce::Thread::yield();

    editor.setSize (1100, 594);
    EXPECT_TRUE (released.load()) << "the resize wrote the width while another thread held stateLock";
    holder.join();
    EXPECT_EQ (storedWidth (processor), 1100.0);
}

TEST (EditorSize, DisplayWatchRecomputesTheLimitsWhenTheAreaChanges)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    const auto* display = editor.displayUnderEditor();

    // A made-up area, so that finding the display's own area afterwards proves it was read again.
    const juce::Rectangle<int> stale (5, 5, 600, 400);
    for (int watch = 0; watch < 2; ++watch)
    {
        editor.displayArea = stale;
        // Two ways lead to the same check: the display timer, for a display that changes under a
        // resting window, and moved(), for a window taken to another display.
        if (watch == 0)
            editor.timerCallback (PluginEditor::displayTimerId);
        else
            editor.moved();

        // With a display its area is taken again; without one there is nothing to compare.
        EXPECT_EQ (editor.displayArea, display != nullptr ? display->userArea : stale);
    }
}
