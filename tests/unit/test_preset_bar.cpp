#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/ZVBankBar.h"
#include "browser/ZVBankBrowser.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Look.h"

namespace
{
    class PresetBar : public ::testing::Test
    {
    protected:
        PresetBar()
        {
            juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularTypeface());
            bar.setSize (320, 26);
        }

        juce::Image render() { return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f); }

        juce::File writePreset (const juce::String& name)
        {
            auto file = presetsRoot().getChildFile (name + ".VELKPreset");
            EXPECT_TRUE (writePresetFile (file, processor.captureCurrentPreset (name, {})));
            return file;
        }

        PluginProcessor processor;
        ZVBankBrowser browser { processor };
        ZVBankBar bar { processor, browser };
    };

    void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto position = p.toFloat();
        c.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &c, &c, now, position, now, 1, false));
    }
}

TEST_F (PresetBar, StartsAsInitWithItsWatchRunning)
{
    EXPECT_EQ (bar.presetName, "INIT");
    EXPECT_FALSE (bar.modified);
    EXPECT_FALSE (bar.fileMissing);
    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), 1000);
}

TEST_F (PresetBar, LaysOutTwoArrowsAroundTheNameBox)
{
    struct Case { int w, h; juce::Rectangle<int> left, name, right; };
    const Case cases[] = {
        { 320, 26, { 0, 0, 25, 26 }, { 27, 0, 266, 26 }, { 295, 0, 25, 26 } },  // the window at 1000 px
        { 210, 21, { 0, 0, 20, 21 }, { 22, 0, 166, 21 }, { 190, 0, 20, 21 } },  // u = 1
        { 30, 26, { 0, 0, 25, 26 }, { 27, 0, 0, 26 }, { 25, 0, 5, 26 } },       // no room for the name
        { 12, 26, { 0, 0, 12, 26 }, { 14, 0, 0, 26 }, { 12, 0, 0, 26 } },       // the left arrow takes all
    };
    for (const auto& c : cases)
    {
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.leftArrowArea, c.left) << c.w << " x " << c.h;
        EXPECT_EQ (bar.nameArea, c.name) << c.w << " x " << c.h;
        EXPECT_EQ (bar.rightArrowArea, c.right) << c.w << " x " << c.h;
    }
}

TEST_F (PresetBar, ArrowsStepAndTheNameTogglesTheBrowser)
{
    std::vector<int> steps;
    int nameClicks = 0;

    // Empty callbacks are not called.
    press (bar, { 5, 5 });
    press (bar, { 160, 13 });

    bar.onStep = [&] (int d) { steps.push_back (d); };
    bar.onNameClicked = [&] { ++nameClicks; };

    const auto right = juce::ModifierKeys::rightButtonModifier;
    press (bar, { 5, 13 });
    press (bar, { 310, 13 });
    press (bar, { 310, 13 }, right);   // a right-click on an arrow steps too
    press (bar, { 160, 13 });
    press (bar, { 160, 13 }, right);   // a right-click on the name does nothing
    press (bar, { 26, 13 });           // the gap between the arrow and the box

    EXPECT_EQ (steps, (std::vector<int> { -1, +1, +1 }));
    EXPECT_EQ (nameClicks, 1);
}

TEST_F (PresetBar, MarksTheLoadedFileDeletedWithinASecondAndClearsTheMarkWhenItReturns)
{
    const auto file = writePreset ("Watched");
    processor.setLoadedPresetInfo (file, "Watched");
    bar.setPresetName ("Watched");
    bar.timerCallback();
    EXPECT_FALSE (bar.fileMissing);

    const auto kept = file.loadFileAsString();
    ASSERT_TRUE (file.deleteFile());
    pumpMessageQueue (1100);
    EXPECT_TRUE (bar.fileMissing) << "the running watch sees the deletion within 1.1 s";

    ASSERT_TRUE (file.replaceWithText (kept));
    bar.timerCallback();
    EXPECT_FALSE (bar.fileMissing);

    // A folder in the file's place counts as missing.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    bar.timerCallback();
    EXPECT_TRUE (bar.fileMissing);
}

TEST_F (PresetBar, ANewlyNamedPresetDropsTheDeletedMarkAtOnce)
{
    // The loaded preset vanished and the bar marked it; stepping then loads one that exists.
    const auto gone = writePreset ("Gone");
    const auto next = writePreset ("Next");
    processor.setLoadedPresetInfo (gone, "Gone");
    bar.setPresetName ("Gone");
    ASSERT_TRUE (gone.deleteFile());
    bar.timerCallback();
    ASSERT_TRUE (bar.fileMissing);

    processor.setLoadedPresetInfo (next, "Next");
    bar.setPresetName ("Next");
    EXPECT_FALSE (bar.fileMissing) << "\"Next (deleted)\" must not show until the next tick";

    // And a name given for a file that is gone is marked at once too.
    ASSERT_TRUE (next.deleteFile());
    processor.setLoadedPresetInfo (next, "Next again");
    bar.setPresetName ("Next again");
    EXPECT_TRUE (bar.fileMissing);
}

TEST_F (PresetBar, ARestoredStateWhosePresetIsGoneShowsDeletedUntilTheFileExists)
{
    const auto expected = presetsRoot().getChildFile ("Drums/Kick.VELKPreset");
    struct Case { juce::String loadedName; bool missing; };
    const Case cases[] = {
        { "Kick", true },        // the name is still the one of the restore
        { "Other", false },      // another preset was named since: the restore's file no longer counts
    };
    for (const auto& c : cases)
    {
        {
            const juce::ScopedLock lock (processor.stateLock);
            processor.loadedPreset.path = juce::File();
            processor.loadedPreset.name = c.loadedName;
            processor.loadedPreset.missingPath = expected;
            processor.loadedPreset.missingName = "Kick";
        }
        bar.timerCallback();
        EXPECT_EQ (bar.fileMissing, c.missing) << c.loadedName;
    }

    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.loadedPreset.name = "Kick";
    }
    bar.timerCallback();
    ASSERT_TRUE (bar.fileMissing);
    ASSERT_TRUE (expected.getParentDirectory().createDirectory());
    ASSERT_TRUE (writePresetFile (expected, processor.captureCurrentPreset ("Kick", {})));
    bar.timerCallback();
    EXPECT_FALSE (bar.fileMissing);

    // Nothing loaded and nothing missing is never marked.
    processor.clearLoadedPresetInfo();
    bar.timerCallback();
    EXPECT_FALSE (bar.fileMissing);
}

TEST_F (PresetBar, PaintsTheModifiedDotAndTheDeletedMark)
{
    const auto& colours = palette();
    bar.setPresetName ("Warm Tape");

    const float u = 26.0f / 21.0f;
    const auto dotArea = juce::Rectangle<float> (27.0f + 6.0f * u, 13.0f - 3.0f * u, 6.0f * u, 6.0f * u)
                             .getSmallestIntegerContainer();

    auto plain = render();
    EXPECT_EQ (countPixelsLike (plain, colours.accent, dotArea, 10), 0);
    const int plainText = countPixelsLike (plain, colours.textTitle, bar.nameArea, 30);
    EXPECT_GT (plainText, 20) << "the name is drawn";

    bar.setModified (true);
    const auto marked = render();
    EXPECT_GT (countPixelsLike (marked, colours.accent, dotArea, 10), 10);
    keepSnapshotForALook (marked, "velk_bar_modified.png");

    const auto file = writePreset ("Warm Tape");
    processor.setLoadedPresetInfo (file, "Warm Tape");
    ASSERT_TRUE (file.deleteFile());
    bar.timerCallback();
    ASSERT_TRUE (bar.fileMissing);
    const auto deleted = render();
    keepSnapshotForALook (deleted, "velk_bar_deleted.png");
    // Drawn at alpha 199: no pixel reaches the full title colour; the longer text has more
    // pixels at the blended colour than the plain name had at full colour.
    const auto blended = colours.barFill.interpolatedWith (colours.textTitle, 199.0f / 255.0f);
    EXPECT_EQ (countPixelsLike (deleted, colours.textTitle, bar.nameArea, 12), 0);
    EXPECT_GT (countPixelsLike (deleted, blended, bar.nameArea, 12), plainText);

    // Arrows: the triangles are drawn in the button text colour inside their areas.
    EXPECT_GT (countPixelsLike (plain, colours.buttonText, bar.leftArrowArea, 20), 10);
    EXPECT_GT (countPixelsLike (plain, colours.buttonText, bar.rightArrowArea, 20), 10);
}

TEST_F (PresetBar, ANameBoxNarrowerThanTwiceTheInsetShowsNoText)
{
    // inset = round(26 x 0.76) = 20; a box of 38 px has no room left for text.
    bar.setSize (25 + 2 + 38 + 2 + 25, 26);
    ASSERT_EQ (bar.nameArea.getWidth(), 38);
    bar.setPresetName ("Anything At All");
    const auto image = render();
    EXPECT_EQ (countPixelsLike (image, palette().textTitle, bar.nameArea, 40), 0);
}
