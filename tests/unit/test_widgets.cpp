/*
 * Draws the editor's widgets off screen and judges them by counting pixels of an expected colour
 * or alpha at expected places. The places are computed from the widget's size with the same
 * fractions the drawing uses, so a changed proportion needs a change here too. Fixtures set the
 * widgets' public state directly in place of the editor's updates. The peak holder has no picture:
 * it is driven by pushed values and by calling its timer callback by hand, which keeps nearly all
 * of its tests independent of real time. A last test puts all widgets on one panel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/LAFs.h"
#include "editor/MBitScope.h"
#include "editor/MControls.h"
#include "editor/MSegmentArc.h"
#include "editor/PeakHolder.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"
#include "ui/Look.h"

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    juce::Image snapshot (juce::Component& c)
    {
        // At scale 1 an image pixel is a component pixel, so the tests can use component
        // coordinates. A component that is not opaque is drawn on a transparent image, which is
        // why alpha alone tells drawn from untouched.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // Pixels whose alpha is at least minAlpha, in the given area (the whole image by default).
    int countPixels (const juce::Image& image, juce::Rectangle<int> area = {}, int minAlpha = 1)
    {
        // An empty rectangle stands for the whole image, so an area that shrinks to nothing by
        // mistake counts everything instead of giving 0.
        if (area.isEmpty())
            area = image.getBounds();
        // Clipping keeps the loops from reading outside the image. Right and bottom edges are
        // exclusive.
        area = area.getIntersection (image.getBounds());

        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
                    ++count;
        return count;
    }

    // Pixels of at least minAlpha close to the given colour (each channel within tolerance), in
    // the given area (the whole image by default).
    int countOpaquePixelsLike (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {},
                               int minAlpha = 0x80, int tolerance = 40)
    {
        // countPixelsLike takes the tolerance before the alpha, the reverse of the order in this
        // signature. Both are ints, so a swap would compile.
        return countPixelsLike (image, colour, area.isEmpty() ? image.getBounds() : area, tolerance, minAlpha);
    }

    // A small square around the point at this angle (radians from twelve o'clock, clockwise)
    // and radius from the centre.
    juce::Rectangle<int> spotAt (juce::Point<float> centre, float radius, float angle, int halfSize = 2)
    {
        // The y axis points down, hence the minus before the cosine. With centre (125, 125),
        // radius 100 and angle pi/2 the point is (225, 125), and the default half size gives the 5
        // by 5 square from (223, 123).
        const auto p = centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
        return { juce::roundToInt (p.x) - halfSize, juce::roundToInt (p.y) - halfSize, 2 * halfSize + 1, 2 * halfSize + 1 };
    }

    const juce::Colour arcGreen (0xFF3DFF8A);
    const juce::Colour knobCyan (0xFF27E6FF);
    const juce::Colour panelText (0xFFE6F0FF);
    const juce::Colour scopeGreen (0xFF19E6C8);
    const juce::Colour bypassRed (0xFFFF2A6D);
}

// ---------------------------------------------------------------------------------------------
// Knob, box and toggle

TEST (Controls, AreNamedByTheirParameterAndShowTheParameterTexts)
{
    PluginProcessor processor;
    auto& state = processor.getValueTreeState();

    // The texts come from the parameters through the attachment, so they fix each parameter's
    // decimals and unit as the knob shows them.
    const struct { juce::String id; double value; const char* text; } cases[] = {
        { ParamIDs::holdRate, 8.0, "8.0 Hz" },
        { ParamIDs::holdRate, 1.5, "1.5 Hz" },
        { ParamIDs::holdSegment, 37.0, "37 %" },
        { ParamIDs::input, -3.5, "-3.50 dB" },
        { ParamIDs::output, 12.0, "12.00 dB" },
        { ParamIDs::mix, 12.5, "12.5% D" },
    };
    for (const auto& c : cases)
    {
        MSlider knob (c.id);
        EXPECT_EQ (knob.getName(), c.id);
        // The attachment gives the knob the parameter's range and text conversion, so it must
        // exist before the value is set. Being declared after the knob, it is also destroyed
        // first, while the knob it listens to is still alive.
        juce::AudioProcessorValueTreeState::SliderAttachment attachment (state, c.id, knob);
        // The synchronous notification makes the attachment write the parameter before the next
        // lines read it.
        knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), juce::String (c.text)) << c.id;
        // The parameter stores a normalised float, so the value is converted back and compared
        // with a small tolerance.
        EXPECT_NEAR (state.getParameter (c.id)->convertFrom0to1 (state.getParameter (c.id)->getValue()), c.value, 1.0e-4) << c.id;
    }

    MComboBox box (ParamIDs::model);
    EXPECT_EQ (box.getName(), ParamIDs::model);
    // The items must be in the box before the attachment is made, because it selects among them at
    // once. IDs start at 1 since JUCE keeps 0 for no selection.
    box.addItemList (modelChoices, 1);
    juce::AudioProcessorValueTreeState::ComboBoxAttachment boxAttachment (state, ParamIDs::model, box);
    // The choice counts from 0, so 3 selects the fourth item of modelChoices.
    state.getParameter (ParamIDs::model)->setValueNotifyingHost (state.getParameter (ParamIDs::model)->convertTo0to1 (3.0f));
    pumpMessageQueue (50);
    EXPECT_EQ (box.getText(), "ZX Spectrum 128");

    MToggleButton bypass (ParamIDs::bypass);
    EXPECT_EQ (bypass.getName(), ParamIDs::bypass);
}

// ---------------------------------------------------------------------------------------------
// Segment arc

namespace
{
    struct SegmentFixture
    {
        SegmentFixture()
        {
            knob.setRange (10.0, 90.0, 1.0);
            arc.setBounds (0, 0, 250, 250);
        }

        // The arc keeps a pointer to the knob, so the knob is declared first and destroyed last.
        MSlider knob { ParamIDs::holdSegment };
        MSegmentArc arc { &knob };
        const juce::Point<float> centre { 125.0f, 125.0f };
        // The arc runs at 0.86 of the half width, here 107.5 pixels from the centre.
        const float arcRadius = 125.0f * 0.86f;
    };
}

TEST (SegmentArc, MapsFractionsOntoTheKnobsTravel)
{
    SegmentFixture f;
    // The knob's 10 to 90 % spread evenly over -0.75 pi to 0.75 pi. For 0.3 that is (0.3 - 0.1) /
    // 0.8 = 0.25 of the travel, so -0.75 pi + 0.25 * 1.5 pi = -0.375 pi. Fractions outside the
    // range stop at the nearer end.
    const struct { float fraction; float angle; } cases[] = {
        { 0.5f, 0.0f }, { 0.1f, -0.75f * pi }, { 0.9f, 0.75f * pi },
        { 0.05f, -0.75f * pi }, { 0.0f, -0.75f * pi }, { 1.0f, 0.75f * pi }, { 0.3f, -0.375f * pi },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (f.arc.angleForFraction (c.fraction), c.angle, 1.0e-5) << c.fraction;
}

TEST (SegmentArc, IgnoresTheMouseAndStartsWithNothingToShow)
{
    SegmentFixture f;
    EXPECT_FLOAT_EQ (f.arc.safeFraction, -1.0f);
    EXPECT_EQ (f.arc.lastHistoryCount, -1);
    // Both start as true, so the checks below can pass only if the call writes false.
    bool self = true, children = true;
    f.arc.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (SegmentArc, DrawsNothingWithoutAPositiveFraction)
{
    SegmentFixture f;
    // -1 is the starting value. NaN fails every ordered comparison, so a test for "less than or
    // equal to zero" would let it through to the drawing.
    for (const float fraction : { -1.0f, 0.0f, -0.2f, std::numeric_limits<float>::quiet_NaN() })
    {
        f.arc.safeFraction = fraction;
        EXPECT_EQ (countPixels (snapshot (f.arc)), 0) << fraction;
    }
}

TEST (SegmentArc, DrawsFromTheSafeFractionToTheEndOfTravel)
{
    SegmentFixture f;
    f.arc.safeFraction = 0.5f;
    const auto image = snapshot (f.arc);

    // From 50 % (twelve o'clock) clockwise to 90 % (the end of travel); nothing before it.
    for (const float angle : { 0.1f * pi, 0.35f * pi, 0.65f * pi })
        EXPECT_GT (countOpaquePixelsLike (image, arcGreen, spotAt (f.centre, f.arcRadius, angle)), 0) << angle;
    // The alpha limit of 0x10 leaves room for a trace of glow. The last angle, 0.9 pi, lies past
    // the end of travel in the gap at the bottom.
    for (const float angle : { -0.1f * pi, -0.4f * pi, -0.65f * pi, 0.9f * pi })
        EXPECT_EQ (countPixels (image, spotAt (f.centre, f.arcRadius, angle), 0x10), 0) << angle;
    // The glow never reaches the centre.
    EXPECT_EQ (countPixels (image, { 100, 100, 50, 50 }), 0);

    // This lies below the knob's minimum of 10 %, so the arc must begin at the start of travel and
    // cover all of it.
    f.arc.safeFraction = 0.05f;
    const auto fromStart = snapshot (f.arc);
    for (const float angle : { -0.7f * pi, -0.4f * pi, 0.0f, 0.7f * pi })
        EXPECT_GT (countOpaquePixelsLike (fromStart, arcGreen, spotAt (f.centre, f.arcRadius, angle)), 0) << angle;
}

// ---------------------------------------------------------------------------------------------
// Scope

namespace
{
    // The scope at twice the panel's design size.
    struct ScopeFixture
    {
        ScopeFixture()
        {
            scope.setBounds (0, 0, 669, 112);
            // Painting waits for this flag, which has to be set by hand because no update runs in
            // these tests.
            scope.hasData = true;
        }

        // Replaces both traces with the same number of samples. With 0 samples the functions are
        // not called, so empty ones may be passed; calling an empty std::function would throw.
        void fill (int numSamples, std::function<float (int)> in, std::function<float (int)> out)
        {
            scope.inSamples.clearQuick();
            scope.outSamples.clearQuick();
            for (int i = 0; i < numSamples; ++i)
            {
                scope.inSamples.add (in (i));
                scope.outSamples.add (out (i));
            }
        }

        // The trace area's centre line, and columns by fraction of the width, clear of the readouts.
        int centreY() const { return juce::roundToInt (112.0f * (0.16f + 0.34f)); }
        juce::Rectangle<int> columns (float from, float to, int top, int bottom) const
        {
            // The fractions are cut to whole pixels: 0.05 to 0.5 covers columns 33 to 333, and the
            // bottom row is exclusive.
            return juce::Rectangle<int>::leftTopRightBottom ((int) (669.0f * from), top, (int) (669.0f * to), bottom);
        }

        MBitScope scope;
    };
}

TEST (BitScope, FormatsLevelsWithOneDecimalOrMinusInf)
{
    // The limit is applied before rounding: -99.05 is below -99 and becomes -inf, while -98.96 is
    // above it and merely rounds to -99.0.
    const struct { float db; const char* text; } cases[] = {
        { -99.0f, "-99.0" }, { -99.05f, "-inf" }, { -120.0f, "-inf" }, { -12.34f, "-12.3" },
        { 0.0f, "0.0" }, { 3.0f, "3.0" }, { -0.96f, "-1.0" }, { -98.96f, "-99.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MBitScope::formatLevel (c.db), juce::String (c.text)) << c.db;
}

TEST (BitScope, DrawsNothingBeforeTheFirstUpdate)
{
    ScopeFixture f;
    f.scope.hasData = false;
    // Both traces are full of signal, so the flag alone can keep the picture empty.
    f.fill (4096, [] (int i) { return std::sin ((float) i * 0.05f); }, [] (int i) { return std::sin ((float) i * 0.05f); });
    EXPECT_EQ (countPixels (snapshot (f.scope)), 0);
}

TEST (BitScope, SilenceLiesOnTheCentreLine)
{
    ScopeFixture f;
    f.fill (4096, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    const auto image = snapshot (f.scope);

    const auto cy = f.centreY();
    // The area is 301 columns by 2 rows, so more than 300 matching pixels mean a nearly unbroken
    // line. The rows from 4 pixels away on must be empty, which leaves room for the line's width.
    EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, f.columns (0.05f, 0.5f, cy - 1, cy + 1)), 300);
    EXPECT_EQ (countPixels (image, f.columns (0.05f, 0.5f, 0, cy - 4)), 0);
    EXPECT_EQ (countPixels (image, f.columns (0.05f, 0.5f, cy + 4, 112)), 0);
}

TEST (BitScope, ScalesToTheLargestSampleOfTheShownStretch)
{
    // A square wave of +-0.4 on both traces: its two levels sit at 0.48 of the trace area's
    // height above and below the centre line; a quieter one would be drawn just as tall.
    ScopeFixture f;
    // Each level lasts 64 samples, so 256 shown samples hold two whole periods and the upper and
    // lower level both appear.
    f.fill (4096, [] (int i) { return (i / 64) % 2 == 0 ? 0.4f : -0.4f; }, [] (int i) { return (i / 64) % 2 == 0 ? 0.4f : -0.4f; });
    const auto image = snapshot (f.scope);

    const auto ah = 112.0f * 0.68f;
    // The trace area is 112 * 0.68 = 76.16 pixels high and 0.48 of that is 36.56, so around the
    // centre row 56 the levels lie at rows 19 and 93.
    const auto top = juce::roundToInt (f.centreY() - ah * 0.48f);
    const auto bottom = juce::roundToInt (f.centreY() + ah * 0.48f);
    EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, f.columns (0.05f, 0.5f, top - 1, top + 1)), 40);
    EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, f.columns (0.05f, 0.5f, bottom - 1, bottom + 1)), 40);
}

TEST (BitScope, TriggersOnTheNewestRisingZeroCrossing)
{
    // The input rises through zero 300 samples before the end (within the searched stretch
    // N - 2n .. N - n); the output has a 20-sample pulse right there, so it opens the trace.
    ScopeFixture f;
    constexpr int crossing = 4096 - 300;
    f.fill (4096, [] (int i) { return i < crossing ? -0.5f : 0.5f; },
            [] (int i) { return i >= crossing && i < crossing + 20 ? 0.8f : 0.0f; });
    const auto withCrossing = snapshot (f.scope);
    const auto pulseY = juce::roundToInt (f.centreY() - 112.0f * 0.68f * 0.48f);
    // The pulse fills 20 of the 256 shown samples, about 8 % of the trace, so it sits at the left
    // edge. From 0.15 of the width on, its height must be empty again, even of faint pixels.
    EXPECT_GT (countOpaquePixelsLike (withCrossing, scopeGreen, f.columns (0.035f, 0.09f, pulseY - 1, pulseY + 1)), 20);
    EXPECT_EQ (countOpaquePixelsLike (withCrossing, scopeGreen, f.columns (0.15f, 0.6f, pulseY - 1, pulseY + 1), 0x20), 0);

    // No crossing in the last 512 samples: the last 256 are drawn across the whole width.
    f.fill (4096, [] (int) { return 0.5f; }, [] (int i) { return i < 4096 - 256 ? 0.0f : 0.8f; });
    const auto withoutCrossing = snapshot (f.scope);
    const auto cy = f.centreY();
    EXPECT_GT (countOpaquePixelsLike (withoutCrossing, scopeGreen, f.columns (0.44f, 0.6f, 0, 112)), 40);
    EXPECT_EQ (countOpaquePixelsLike (withoutCrossing, scopeGreen, f.columns (0.05f, 0.6f, cy - 2, cy + 2), 0x20), 0)
        << "the older silent output must not be drawn";
}

TEST (BitScope, WithTooFewSamplesStillDrawsBothReadouts)
{
    ScopeFixture f;
    f.scope.inLevelDb = -12.0f;
    f.scope.outLevelDb = -6.0f;

    // A line needs two points, so neither 0 nor 1 sample gives a trace, yet the readouts depend
    // only on the levels.
    for (const int numSamples : { 0, 1 })
    {
        f.fill (numSamples, [] (int) { return 0.5f; }, [] (int) { return 0.5f; });
        const auto image = snapshot (f.scope);
        EXPECT_EQ (countPixels (image, f.columns (0.0f, 0.6f, 0, 112)), 0) << numSamples;
        EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, f.columns (0.7f, 1.0f, 0, 56)), 20) << "OUT readout, top right";
        EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, f.columns (0.7f, 1.0f, 56, 112)), 20) << "IN readout, bottom right";
    }
}

TEST (BitScope, SilentReadoutsAreDimmed)
{
    ScopeFixture f;
    f.fill (0, {}, {});

    // This returns the highest alpha in the area and does not look at the colour. Text has soft
    // edges, so the strongest pixel is the one that shows the alpha it was drawn with.
    const auto brightestGreen = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };

    f.scope.outLevelDb = -99.0f;
    f.scope.inLevelDb = -99.05f;
    const auto image = snapshot (f.scope);
    EXPECT_GT (brightestGreen (image, f.columns (0.6f, 1.0f, 0, 56)), 0xF0) << "-99 dB is a level: opaque";
    const auto dim = brightestGreen (image, f.columns (0.6f, 1.0f, 56, 112));
    // The lower bound shows that the text is there at all, the upper one that it is dimmed to
    // 0x66, which is 40 %.
    EXPECT_GT (dim, 0x50);
    EXPECT_LE (dim, 0x66) << "below -99 dB the readout is drawn at alpha 0x66";
}

// ---------------------------------------------------------------------------------------------
// Peak holder

namespace
{
    // Configured as the control panel configures its two holders.
    struct PanelPeakHolder
    {
        PanelPeakHolder()
        {
            // The rate counts updates, not audio samples: one every 33 ms. A fall time of 800 ms
            // is therefore 800 / 33 = 24.2, which gives the 24 steps the tests below count.
            holder.prepare ({ 1000.0 / 33.0, 1, 1 });
            holder.setRestValue (0.0f);
            holder.setHoldTime (1000.0f);
            holder.setFallTime (800.0f);
        }

        PeakHolder holder;
    };
}

TEST (PeakHolder, HoldsTheLargestValueUntilTheHoldEnds)
{
    PanelPeakHolder f;
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.0);

    f.holder.pushValue (0.5);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.5);
    for (const double smaller : { 0.2, 0.0, 0.49 })
    {
        f.holder.pushValue (smaller);
        EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.5) << smaller;
    }
    f.holder.pushValue (0.8);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.8);
    // Timer 0 ends the hold, with the hold time as its interval in milliseconds. Pushing more
    // values does not bring the end nearer.
    EXPECT_TRUE (f.holder.isTimerRunning (0));
    EXPECT_EQ (f.holder.getTimerInterval (0), 1000);
}

TEST (PeakHolder, AfterTheHoldFallsToRestInTwentyFourUpdates)
{
    PanelPeakHolder f;
    f.holder.pushValue (1.2);
    // Calling the callback by hand stands for the end of the hold, so the test need not wait a
    // second.
    f.holder.timerCallback (0);

    // The first update after the hold starts the fall; each later one lowers by a 24th.
    f.holder.pushValue (0.01);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 1.2);
    // Each step takes 1.2 / 24 = 0.05 off: after 12 steps the value is 0.6, after 23 it is 0.05.
    // That is still above the pushed 0.01, so no push counts as a new peak.
    for (int step = 1; step <= 23; ++step)
    {
        f.holder.pushValue (step % 2 == 0 ? 0.0 : 0.01);
        EXPECT_NEAR (f.holder.getValue(), 1.2 - 1.2 * step / 24.0, 1.0e-9) << step;
    }
    f.holder.pushValue (0.0);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.0);
    // One more update shows that the value rests at 0 and does not go on below it.
    f.holder.pushValue (0.0);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.0);
}

TEST (PeakHolder, ALargerValueDuringTheFallIsHeldAgain)
{
    PanelPeakHolder f;
    f.holder.pushValue (1.2);
    f.holder.timerCallback (0);
    // The first of the 13 updates only starts the fall and the other 12 lower it, so 1.2 - 12 *
    // 0.05 = 0.6 remains.
    for (int i = 0; i < 13; ++i)
        f.holder.pushValue (0.0);
    ASSERT_NEAR (f.holder.getValue(), 0.6, 1.0e-9);

    f.holder.pushValue (0.5);
    EXPECT_NEAR (f.holder.getValue(), 0.55, 1.0e-9) << "below the falling value: the fall goes on";
    f.holder.pushValue (0.9);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.9);
    // The timer callback is not called again, so the new peak stays however many smaller values
    // follow.
    for (int i = 0; i < 10; ++i)
        f.holder.pushValue (0.3);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.9) << "held again until the next hold end";
}

TEST (PeakHolder, AValueThatIsNotANumberFallsLikeSilence)
{
    PanelPeakHolder f;
    // A comparison with NaN is false both ways. Were it stored once, no later peak could be
    // larger, and the display would be stuck.
    f.holder.pushValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.0);

    f.holder.pushValue (0.6);
    f.holder.timerCallback (0);
    // The fall needs 25 updates, one to start and 24 to lower, so 30 also cover some at rest.
    for (int i = 0; i < 30; ++i)
    {
        f.holder.pushValue (std::numeric_limits<double>::quiet_NaN());
        ASSERT_FALSE (std::isnan (f.holder.getValue())) << i;
    }
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.0);
    f.holder.pushValue (0.25);
    EXPECT_DOUBLE_EQ (f.holder.getValue(), 0.25) << "a later peak is still taken";
}

// The engine's float peaks may reach infinity for a finite double block: held, fallen and
// read, the value stays a number, and a later peak is taken as usual.
TEST (PeakHolder, ValuesBeyondAFloatAreHeldAsTheLargestFloat)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // 1.0e300 is finite as a double but too large for a float, so it is limited like infinity. The
    // exact comparison of 1.0e30 shows that a value within the range is not rounded to float
    // precision.
    const struct { double pushed; double held; } cases[] = {
        { std::numeric_limits<double>::infinity(), largest },
        { 1.0e300, largest },
        { largest, largest },
        { 1.0e30, 1.0e30 },
    };
    for (const auto& c : cases)
    {
        PanelPeakHolder f;
        f.holder.pushValue (c.pushed);
        EXPECT_EQ (f.holder.getValue(), c.held) << c.pushed;
        f.holder.timerCallback (0);
        // After 23 steps a 24th of the start value is left, still far above 1.0. The last step
        // would reach rest, so the pushed 1.0 is then the larger value and is taken.
        for (int i = 0; i < 30; ++i)
        {
            f.holder.pushValue (1.0);
            ASSERT_TRUE (std::isfinite (f.holder.getValue())) << c.pushed << ", update " << i;
        }
        EXPECT_DOUBLE_EQ (f.holder.getValue(), 1.0) << c.pushed << ": a full-scale signal reads again after the fall";
    }
}

TEST (PeakHolder, TheHoldTimerReleasesTheValue)
{
    PeakHolder holder;
    holder.prepare ({ 1000.0 / 33.0, 1, 1 });
    holder.setHoldTime (40.0f);
    // 100 / 33 = 3.03, hence three steps.
    holder.setFallTime (100.0f); // 3 steps

    holder.pushValue (0.9);
    // Here the real timer must fire, which needs a running message loop. 200 ms leaves ample room
    // for the 40 ms hold.
    pumpMessageQueue (200);
    // One update starts the fall and three lower it, so the fifth is to spare.
    for (int i = 0; i < 5; ++i)
        holder.pushValue (0.0);
    EXPECT_DOUBLE_EQ (holder.getValue(), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Look-and-feels

namespace
{
    struct KnobFixture
    {
        KnobFixture()
        {
            knob.setLookAndFeel (&look);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            // Without a text box the dial gets the full 250 by 250 square, on which the centre and
            // radius below rely.
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setRange (0.0, 1.0);
            knob.setBounds (0, 0, 250, 250);
        }
        // JUCE does not own the look-and-feel, so the knob lets go of it before either is
        // destroyed.
        ~KnobFixture() { knob.setLookAndFeel (nullptr); }

        LAFs::SliderLAF look;
        MSlider knob { ParamIDs::mix };
        const juce::Point<float> centre { 125.0f, 125.0f };
        const float r = 125.0f;
    };
}

TEST (SliderLAF, AtTheStartDrawsOnlyThePointer)
{
    KnobFixture f;
    f.knob.setValue (0.0);
    const auto image = snapshot (f.knob);

    // The low alpha limit and wide tolerance make this strict: even a faint trace of the arc's
    // colour would be counted.
    EXPECT_EQ (countOpaquePixelsLike (image, knobCyan, {}, 0x10, 60), 0) << "no value arc";
    EXPECT_GT (countOpaquePixelsLike (image, panelText, spotAt (f.centre, f.r * 0.61f, -0.75f * pi)), 5) << "pointer to the lower left";
    EXPECT_EQ (countPixels (image, spotAt (f.centre, f.r * 0.61f, 0.0f)), 0);
}

TEST (SliderLAF, TheValueArcFollowsThePosition)
{
    KnobFixture f;
    // The value arc runs just inside the edge, at about 117.6 pixels, well outside the pointer
    // spots at 0.61 of the radius.
    const auto arcRadius = f.r * 0.941f;

    f.knob.setValue (1.0);
    const auto full = snapshot (f.knob);
    for (const float angle : { -0.7f * pi, -0.3f * pi, 0.0f, 0.3f * pi, 0.7f * pi })
        EXPECT_GT (countOpaquePixelsLike (full, knobCyan, spotAt (f.centre, arcRadius, angle)), 0) << angle;
    EXPECT_EQ (countPixels (full, spotAt (f.centre, arcRadius, pi)), 0) << "the gap at six o'clock";
    EXPECT_GT (countOpaquePixelsLike (full, panelText, spotAt (f.centre, f.r * 0.61f, 0.75f * pi)), 5) << "pointer to the lower right";

    // Half way, the arc runs from the lower left to twelve o'clock, so nine o'clock is lit and
    // three o'clock is not.
    f.knob.setValue (0.5);
    const auto half = snapshot (f.knob);
    EXPECT_GT (countOpaquePixelsLike (half, knobCyan, spotAt (f.centre, arcRadius, -0.5f * pi)), 0);
    EXPECT_EQ (countOpaquePixelsLike (half, knobCyan, spotAt (f.centre, arcRadius, 0.5f * pi), 0x10, 60), 0);
    EXPECT_GT (countOpaquePixelsLike (half, panelText, spotAt (f.centre, f.r * 0.61f, 0.0f)), 5) << "pointer up";
}

TEST (SliderLAF, SetsTheTextBoxColours)
{
    LAFs::SliderLAF look;
    EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFD0D4DC));
    // Only the alpha counts here, since a fully transparent colour draws nothing whatever its
    // other channels hold.
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxBackgroundColourId).getAlpha(), 0);
}

TEST (ButtonLAF, OffDrawsNothingAndOnDrawsTheRedFrame)
{
    LAFs::ButtonLAF look;
    MToggleButton bypass (ParamIDs::bypass);
    bypass.setLookAndFeel (&look);
    bypass.setButtonText ("BYPASS");
    bypass.setBounds (0, 0, 215, 74);

    EXPECT_EQ (countPixels (snapshot (bypass)), 0);

    bypass.setToggleState (true, juce::dontSendNotification);
    const auto image = snapshot (bypass);
    // h' = 72, frame inset 1 + 4.32 px, outline 2.88 px wide.
    EXPECT_GT (countOpaquePixelsLike (image, bypassRed, { 3, 30, 5, 14 }, 0xC0), 10) << "left edge";
    // The outline is centred on 5.32 and reaches 1.44 to each side, about 3.9 to 6.8 pixels, so a
    // strip 5 pixels deep from 3 holds its full width.
    EXPECT_GT (countOpaquePixelsLike (image, bypassRed, { 90, 3, 30, 5 }, 0xC0), 10) << "top edge";
    // This is the middle of the button, where a caption would lie. 0x1A is about a tenth of full
    // alpha, and text on top would raise it.
    const auto inside = image.getPixelAt (107, 37);
    EXPECT_NEAR (inside.getAlpha(), 0x1A, 2) << "faint fill, no caption";
    EXPECT_EQ (countPixels (image, { 0, 0, 2, 2 }), 0) << "rounded corner";
    bypass.setLookAndFeel (nullptr);
}

TEST (ComboBoxLAF, DrawsOnlyTheLabelInItsBoldFont)
{
    LAFs::ComboBoxLAF look;
    MComboBox box (ParamIDs::model);
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 317, 60);

    const auto font = look.getComboBoxFont (box);
    EXPECT_FLOAT_EQ (font.getHeight(), 60.0f * 0.46f);
    // Comparing pointers shows that both fonts share one typeface object. The size passed to
    // makeFont plays no part in that.
    EXPECT_EQ (font.getTypefacePtr().get(), makeFont (10.0f, true).getTypefacePtr().get());

    // Nothing is selected yet, so there is no label text and any pixel would come from a body or
    // an arrow.
    EXPECT_EQ (countPixels (snapshot (box)), 0) << "no body, no arrow";

    box.addItemList (modelChoices, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    const auto image = snapshot (box);
    EXPECT_GT (countOpaquePixelsLike (image, panelText, { 17, 0, 120, 60 }), 50) << "the label at the left";
    EXPECT_EQ (countPixels (image, { 0, 0, 17, 60 }), 0) << "left margin of 0.055 of the width";
    // The label covers 17 + 237 = 254 pixels, so this area begins just past its end, where an
    // arrow would otherwise sit.
    EXPECT_EQ (countPixels (image, { 255, 0, 62, 60 }), 0) << "nothing right of the label";

    juce::Label label;
    // A separate label receives the position and font, so the layout can be checked without
    // reaching into the box's own label.
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (17, 0, 237, 60));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 60.0f * 0.46f);
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLAF, SetsTheBoxAndPopupColoursAndTheDefaultTypeface)
{
    LAFs::ComboBoxLAF look;
    // The full ARGB value is compared, so the three transparent entries must match in their colour
    // channels too.
    const struct { int id; juce::uint32 argb; } cases[] = {
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { juce::ComboBox::outlineColourId, 0x00000000 },
        { juce::ComboBox::arrowColourId, 0x00000000 },
        { juce::ComboBox::textColourId, 0xFFE6F0FF },
        { juce::PopupMenu::backgroundColourId, 0xFF0F141C },
        { juce::PopupMenu::textColourId, 0xFFE6F0FF },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFF1B6F80 },
        { juce::PopupMenu::highlightedTextColourId, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f)).get(), regularTypeface().get());
}

// ---------------------------------------------------------------------------------------------
// All widgets together on the panel's fill, as a look at the whole (kept as velk_widgets.png
// when VELK_SNAPSHOT_DIR is set).

TEST (WidgetGallery, EveryWidgetDrawsOnThePanel)
{
    struct Gallery : public juce::Component
    {
        Gallery()
        {
            // Later children are drawn on top, so the arc comes after the segment knob whose
            // bounds it shares.
            for (auto* c : std::initializer_list<juce::Component*> { &bypass, &box, &holdRate, &segment, &mix, &arc, &scope })
                addAndMakeVisible (c);

            bypass.setLookAndFeel (&buttonLook);
            bypass.setToggleState (true, juce::dontSendNotification);
            box.setLookAndFeel (&boxLook);
            box.addItemList (modelChoices, 1);
            box.setSelectedId (3, juce::dontSendNotification);
            for (auto* knob : { &holdRate, &segment, &mix })
            {
                knob->setLookAndFeel (&sliderLook);
                knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            }
            holdRate.setRange (1.0, 16.0);
            holdRate.setValue (4.0);
            segment.setRange (10.0, 90.0);
            segment.setValue (60.0);
            mix.setRange (0.0, 100.0);
            mix.setValue (100.0);
            arc.safeFraction = 0.35f;

            for (int i = 0; i < 4096; ++i)
            {
                // The sine repeats every 97 samples, which gives the scope rising zero crossings
                // to trigger on.
                const auto x = std::sin ((float) i * 2.0f * pi / 97.0f) * 0.7f;
                scope.inSamples.add (x);
                // The output is rounded to steps of 0.25, so its trace shows stairs: the peak 0.7
                // becomes round (2.8) / 4 = 0.75.
                scope.outSamples.add (std::round (x * 4.0f) / 4.0f);
            }
            scope.inLevelDb = -3.1f;
            // This is below the -99 dB limit, so the picture also contains a dimmed -inf readout.
            scope.outLevelDb = -120.0f;
            scope.hasData = true;

            setSize (1000, 300);
            bypass.setBounds (800, 20, 180, 60);
            box.setBounds (20, 200, 300, 60);
            holdRate.setBounds (350, 120, 160, 160);
            segment.setBounds (530, 120, 160, 160);
            arc.setBounds (segment.getBounds());
            mix.setBounds (710, 120, 160, 160);
            scope.setBounds (20, 20, 669, 112);
        }

        ~Gallery() override
        {
            // The arc and the scope are left out because they were given no look-and-feel of their
            // own.
            for (auto* c : std::initializer_list<juce::Component*> { &bypass, &box, &holdRate, &segment, &mix })
                c->setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF181C23)); }

        LAFs::ButtonLAF buttonLook;
        LAFs::ComboBoxLAF boxLook;
        LAFs::SliderLAF sliderLook;
        MToggleButton bypass { ParamIDs::bypass };
        MComboBox box { ParamIDs::model };
        MSlider holdRate { ParamIDs::holdRate }, segment { ParamIDs::holdSegment }, mix { ParamIDs::mix };
        // It takes the address of the segment knob, so it must stay declared after it.
        MSegmentArc arc { &segment };
        MBitScope scope;
    };

    Gallery gallery;
    const auto image = snapshot (gallery);

    // The panel fill makes every pixel opaque, so in these checks the colour alone tells a widget
    // from the background.
    EXPECT_GT (countOpaquePixelsLike (image, bypassRed, gallery.bypass.getBounds(), 0xF0), 100);
    EXPECT_GT (countOpaquePixelsLike (image, panelText, gallery.box.getBounds(), 0xF0, 60), 100);
    EXPECT_GT (countOpaquePixelsLike (image, knobCyan, gallery.holdRate.getBounds(), 0xF0), 100);
    EXPECT_GT (countOpaquePixelsLike (image, arcGreen, gallery.segment.getBounds(), 0xF0), 50);
    EXPECT_GT (countOpaquePixelsLike (image, scopeGreen, gallery.scope.getBounds(), 0xF0), 300);

    keepSnapshotForALook (image, "velk_widgets.png");
}
