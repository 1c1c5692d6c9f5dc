/*
 * Tests the plug-in's control panel against a real processor. The fixture owns both, and the tests
 * change parameters as a host would, move controls or feed audio, then read the panel's members or
 * the pixels of a snapshot. Enabled states, option box visibility and the safe arc are read after
 * a hand-made call of the model poll, and levels and traces after a hand-made scope update, so no
 * test waits for a timer. Pixel checks rely on the 1000 x 500 size that the fixture sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/PluginGUI.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/PluginProcessorProbe.h"
#include "support/TestSupport.h"

// Reaches the engine's HOLD history, which only the audio thread writes in the product.
struct DspEngineProbe
{
    // Writes entries as a ring: the count only grows, and its remainder by historySize picks the
    // slot. The count therefore tells how many entries were ever pushed, which the arc test
    // compares with the panel's lastHistoryCount.
    static void pushHoldHistory (DspEngine& engine, std::initializer_list<float> entries)
    {
        auto& unit = engine.holdUnit;
        for (float e : entries)
        {
            const int count = unit.historyCountValue.load();
            unit.history[(size_t) (count % HoldUnit::historySize)].store (e);
            // The count goes up after the entry is stored, so a reader that sees the new count
            // also finds the entry in its slot.
            unit.historyCountValue.store (count + 1);
        }
    }
};

namespace
{
    // Opaque ARGB colours the pixel tests look for. They must follow the panel's own palette, or
    // the rendering tests fail.
    const juce::Colour stripFill (0xFF0B0E14);
    const juce::Colour stripSeparator (0xFF2A3340);
    const juce::Colour panelFill (0xFF181C23);
    const juce::Colour cyan (0xFF27E6FF);
    const juce::Colour unlitGrey (0xFF4A5664);
    const juce::Colour valueBoxFill (0xFF070A10);
    const juce::Colour panelText (0xFFE6F0FF);

    // Builds a layout with exactly one input and one output bus, the form the mono and stereo
    // cases pass to the processor.
    juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }


    // Compares red, green and blue, each within the tolerance, and leaves alpha out. The channels
    // are 8-bit values that widen to int before the subtraction, so a negative difference reaches
    // std::abs intact.
    bool pixelIs (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 2)
    {
        const auto p = image.getPixelAt (x, y);
        return std::abs (p.getRed() - colour.getRed()) <= tolerance
            && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
            && std::abs (p.getBlue() - colour.getBlue()) <= tolerance;
    }

    // Each test gets its own processor and panel, so parameter values, hold history and held peaks
    // do not carry over. Global state does, which is why the destructor resets the modifier keys.
    class ControlPanel : public ::testing::Test
    {
    protected:
        ControlPanel()
        {
            tooltipsOn.store (0);
            // Members are built before this body runs, so the panel exists and can be laid out
            // here. All fixed coordinates in the tests assume this size, unless a test sets
            // another.
            panel.setSize (1000, 500);
        }

        ~ControlPanel() override
        {
            // JUCE keeps the current modifiers in a static, so the shift key one test sets would
            // stay down for the tests after it.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        }

        // Looks a parameter up by its id, which must exist in the processor's state, since the
        // result is handed back as a reference.
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor.getValueTreeState().getParameter (id);
            EXPECT_NE (p, nullptr) << id.toStdString();
            return *p;
        }

        // Takes the value in the parameter's own unit, such as dB, percent or a choice index, and
        // normalises it to 0..1, the range a host notification carries.
        void setPlain (const juce::String& id, float value)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        // Reads the atomic that holds the value in plain units, so it can be compared directly
        // with what setPlain was given.
        float plain (const juce::String& id)
        {
            return processor.getValueTreeState().getRawParameterValue (id)->load();
        }

        // Runs one model poll on the spot. Tests call it between a parameter change and the checks
        // on what the poll refreshes.
        void poll() { panel.timerCallback (PluginGUI::modelPollTimerId); }

        // Types into a value label the way a user does: open its editor, type, press return.
        void typeInto (int labelIndex, const juce::String& text)
        {
            auto* label = panel.valueLabels[labelIndex];
            label->showEditor();
            // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
            ASSERT_NE (label->getCurrentTextEditor(), nullptr);
            label->getCurrentTextEditor()->setText (text, false);
            // The false means the typed text is not discarded, so closing the editor commits it as
            // the return key would.
            label->hideEditor (false);
        }

        // At scale 1 one image pixel is one panel unit, so component bounds can be used as pixel
        // coordinates.
        juce::Image render()
        {
            return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        }

        // The order of these two matters: the panel is constructed from the processor and, as the
        // later member, is destroyed first.
        PluginProcessor processor;
        PluginGUI panel { processor };
    };

    // Indices into panel.valueLabels. The order must match the order in which the panel adds its
    // labels.
    enum LabelIndex { holdRateLabel, segmentLabel, inputLabel, mixLabel, outputLabel };
}

// ---------------------------------------------------------------------------------------------
// Bindings

TEST_F (ControlPanel, ControlsAreNamedByTheirParametersInHelpOrder)
{
    // Position counts here as well as content, because entry i is compared with helpControls[i].
    const juce::StringArray expected { ParamIDs::bypass, ParamIDs::hold, ParamIDs::division, ParamIDs::model,
                                       ParamIDs::bits, ParamIDs::rate, ParamIDs::multiply, ParamIDs::zxChannels,
                                       ParamIDs::holdRate, ParamIDs::holdSegment, ParamIDs::input, ParamIDs::mix,
                                       ParamIDs::output };
    // An ASSERT, as the loop below indexes helpControls up to the expected size and must not run
    // on a shorter list.
    ASSERT_EQ (panel.helpControls.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (panel.helpControls[i]->getName(), expected[i]);
        EXPECT_EQ (panel.helpControls[i]->getParentComponent(), &panel);
        EXPECT_FALSE (panel.helpControls[i]->getWantsKeyboardFocus()) << expected[i];
    }
    EXPECT_NE (panel.bypassAttachment, nullptr);
    for (auto& a : panel.boxAttachments)
        EXPECT_NE (a, nullptr);
    for (auto& a : panel.knobAttachments)
        EXPECT_NE (a, nullptr);
}

TEST_F (ControlPanel, ChoiceBoxesFollowAndDriveTheirParameters)
{
    // fromParameter and fromBox differ in every row, so the second step is a real change and a box
    // that fails to write back is caught.
    struct Case { MComboBox& box; juce::String id; int fromParameter; int fromBox; };
    const Case cases[] = {
        { panel.modelBox,      ParamIDs::model,      3, 1 },
        { panel.bitsBox,       ParamIDs::bits,      11, 4 },
        { panel.rateBox,       ParamIDs::rate,       6, 10 },
        { panel.multiplyBox,   ParamIDs::multiply,   3, 1 },
        { panel.zxChannelsBox, ParamIDs::zxChannels, 1, 0 },
        { panel.holdBox,       ParamIDs::hold,       2, 1 },
        { panel.divisionBox,   ParamIDs::division,   8, 0 },
    };

    for (const auto& c : cases)
    {
        // Only the choice type offers the list of texts and the current index, which the box is
        // compared with item by item.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (c.box.getNumItems(), choice->choices.size()) << c.id;
        EXPECT_EQ (c.box.getSelectedItemIndex(), choice->getIndex()) << c.id << ": starts on the parameter's choice";

        setPlain (c.id, (float) c.fromParameter);
        EXPECT_EQ (c.box.getSelectedItemIndex(), c.fromParameter) << c.id;
        EXPECT_EQ (c.box.getText(), choice->choices[c.fromParameter]) << c.id;

        // The synchronous notification runs the box's listeners before the call returns, so the
        // parameter can be read on the next line.
        c.box.setSelectedItemIndex (c.fromBox, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), c.fromBox) << c.id;
    }
}

TEST_F (ControlPanel, KnobsAndBypassFollowAndDriveTheirParameters)
{
    // As with the boxes, the two values of a row differ, so each direction has to move something.
    // Each value must lie inside its parameter's range, or the comparison would meet a limited
    // value.
    struct Case { MSlider& knob; juce::String id; float fromParameter; double fromKnob; };
    const Case cases[] = {
        { panel.holdRateKnob, ParamIDs::holdRate,     4.5f,  12.0 },
        { panel.segmentKnob,  ParamIDs::holdSegment, 37.0f,  75.0 },
        { panel.inputKnob,    ParamIDs::input,       -6.25f, 3.5 },
        { panel.mixKnob,      ParamIDs::mix,         33.3f,  80.0 },
        { panel.outputKnob,   ParamIDs::output,      12.0f, -18.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << c.id;
        EXPECT_EQ (c.knob.getTextBoxPosition(), juce::Slider::NoTextBox) << c.id;

        setPlain (c.id, c.fromParameter);
        // A small tolerance, because the value goes from plain to normalised and back in float
        // while the knob holds a double.
        EXPECT_NEAR (c.knob.getValue(), c.fromParameter, 1e-4) << c.id;

        c.knob.setValue (c.fromKnob, juce::sendNotificationSync);
        EXPECT_NEAR (plain (c.id), c.fromKnob, 1e-4) << c.id;
    }

    // Bypass is a toggle button, so it is checked apart from the knobs: on from the parameter,
    // then off from the button.
    setPlain (ParamIDs::bypass, 1.0f);
    EXPECT_TRUE (panel.bypassButton.getToggleState());
    panel.bypassButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain (ParamIDs::bypass), 0.0f);
    EXPECT_TRUE (panel.bypassButton.getClickingTogglesState());
}

// ---------------------------------------------------------------------------------------------
// Value labels

TEST_F (ControlPanel, ValueLabelsShowTheParameterTextsAndFollowThePoll)
{
    // Guards the indexing below, and the LabelIndex values used throughout, against a label list
    // of another length.
    ASSERT_EQ (panel.valueLabels.size(), 5);
    const char* defaults[] = { "8.0 Hz", "50 %", "0.00 dB", "0% D", "0.00 dB" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panel.valueLabels[i]->getText(), defaults[i]) << i;

    // The three changes are read back after a single poll. Mix shows a decimal when it needs one:
    // 12.5 reads "12.5% D" while the default 0 reads "0% D".
    setPlain (ParamIDs::holdRate, 16.0f);
    setPlain (ParamIDs::mix, 12.5f);
    setPlain (ParamIDs::output, -24.0f);
    poll();
    EXPECT_EQ (panel.valueLabels[holdRateLabel]->getText(), "16.0 Hz");
    EXPECT_EQ (panel.valueLabels[mixLabel]->getText(), "12.5% D");
    EXPECT_EQ (panel.valueLabels[outputLabel]->getText(), "-24.00 dB");

    // Value area (2x + 8 units in from each side and 3 from top and bottom) at the design size.
    EXPECT_EQ (panel.valueLabels[inputLabel]->getBounds(), juce::Rectangle<int> (493, 301, 101, 20));
    EXPECT_TRUE (panel.valueLabels[inputLabel]->isEditableOnSingleClick());
    EXPECT_FALSE (panel.valueLabels[inputLabel]->isEditableOnDoubleClick());
}

TEST_F (ControlPanel, TypedValuesReachTheParameterOnlyWhenTheyAreFiniteNumbers)
{
    // The rows run in order on one panel, so a rejected entry expects what the row before it left:
    // ".5" sets 0.5, and "abc", an empty text, "nan" and "1e999" (too large for a double) all
    // leave 0.5. "99" is a finite number, so it is accepted and limited to 24. A unit after the
    // number is allowed, as in "2.5 Hz". The ids are literals, so this table must follow any
    // change to them.
    struct Case { int label; const char* id; const char* typed; float expected; const char* shown; };
    const Case cases[] = {
        { inputLabel,    "zv_velk_input_s",       "12",      12.0f,  "12.00 dB" },
        { inputLabel,    "zv_velk_input_s",       "  -6.5 ", -6.5f,  "-6.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "+3",       3.0f,  "3.00 dB" },
        { inputLabel,    "zv_velk_input_s",       ".5",       0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "abc",      0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "",         0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "-",        0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "nan",      0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "inf",      0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "1e999",    0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "-1e999",   0.5f,  "0.50 dB" },
        { inputLabel,    "zv_velk_input_s",       "99",      24.0f,  "24.00 dB" },
        { mixLabel,      "zv_velk_mix_s",         "40% D",   40.0f,  "40% D" },
        { segmentLabel,  "zv_velk_holdsegment_s", "37",      37.0f,  "37 %" },
        { holdRateLabel, "zv_velk_holdrate_s",    "2.5 Hz",   2.5f,  "2.5 Hz" },
        { outputLabel,   "zv_velk_output_s",      "-3.5 dB", -3.5f,  "-3.50 dB" },
    };

    for (const auto& c : cases)
    {
        typeInto (c.label, c.typed);
        EXPECT_NEAR (plain (c.id), c.expected, 1e-4) << c.typed;
        EXPECT_TRUE (std::isfinite (plain (c.id))) << c.typed;
        // No poll runs in this loop, so the label must already show the parameter's own text once
        // editing ends: "+3" turns into "3.00 dB", and a rejected "abc" goes back to "0.50 dB".
        EXPECT_EQ (panel.valueLabels[c.label]->getText(), c.shown) << c.typed;
    }
}

TEST_F (ControlPanel, TypingIntoOneLevelNeverMovesTheOther)
{
    setPlain (ParamIDs::output, -2.0f);
    // Shift is down but no mouse button flag is set, so neither the typed value nor the knob
    // change below may carry the other level along.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    typeInto (inputLabel, "6");
    EXPECT_FLOAT_EQ (plain (ParamIDs::input), 6.0f);
    EXPECT_FLOAT_EQ (plain (ParamIDs::output), -2.0f);

    // A knob moved with no mouse button down (automation, a host, the keyboard) is not linked.
    panel.outputKnob.setValue (-9.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (ParamIDs::input), 6.0f);
    // The remembered positions follow both knobs even when a move is not linked: -9 from the knob
    // and 6 from the typed text.
    EXPECT_DOUBLE_EQ (panel.lastOutputValue, -9.0);
    EXPECT_DOUBLE_EQ (panel.lastInputValue, 6.0);
}

// ---------------------------------------------------------------------------------------------
// The 100 ms poll

TEST_F (ControlPanel, OptionBoxesShowPerModel)
{
    // The input layout matters for model 3 alone: its channels box shows in stereo and hides in
    // mono. The last row checks that mono leaves the BITS and RATE boxes of model 0 visible.
    struct Case { int model; bool stereoInput; bool bits, rate, multiply, channels; };
    const Case cases[] = {
        { 0, true,  true,  true,  false, false },
        { 1, true,  false, false, false, false },
        { 2, true,  false, false, true,  false },
        { 3, true,  false, false, false, true },
        { 3, false, false, false, false, false },
        { 0, false, true,  true,  false, false },
    };

    for (const auto& c : cases)
    {
        const auto set = c.stereoInput ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        // The poll has to see this layout, so it is set first. An ASSERT stops the test if the
        // processor refuses it, as the row would then check the wrong layout.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (set, set)));
        setPlain (ParamIDs::model, (float) c.model);
        poll();

        const auto what = "model " + std::to_string (c.model) + (c.stereoInput ? " stereo" : " mono");
        EXPECT_EQ (panel.bitsBox.isVisible(), c.bits) << what;
        EXPECT_EQ (panel.rateBox.isVisible(), c.rate) << what;
        EXPECT_EQ (panel.multiplyBox.isVisible(), c.multiply) << what;
        EXPECT_EQ (panel.zxChannelsBox.isVisible(), c.channels) << what;
        EXPECT_TRUE (panel.modelBox.isVisible()) << what;
    }
}

TEST_F (ControlPanel, HoldModeEnablesAndDimsItsControls)
{
    // Hold 0 is off, 1 runs freely at the HOLD rate and 2 is Sync. Rate and division exclude each
    // other, while the segment is used in both running modes.
    struct Case { int hold; bool holdRate, division, segment; };
    const Case cases[] = { { 0, false, false, false }, { 1, true, false, true }, { 2, false, true, true } };

    for (const auto& c : cases)
    {
        setPlain (ParamIDs::hold, (float) c.hold);
        poll();

        const auto what = "hold " + std::to_string (c.hold);
        EXPECT_EQ (panel.holdRateKnob.isEnabled(), c.holdRate) << what;
        EXPECT_EQ (panel.divisionBox.isEnabled(), c.division) << what;
        EXPECT_EQ (panel.segmentKnob.isEnabled(), c.segment) << what;
        // A JUCE component keeps its alpha in 8 bits, so 0.35 is stored as 89/255, about 0.349.
        // The tolerance of one step covers that rounding.
        EXPECT_NEAR (panel.holdRateKnob.getAlpha(), c.holdRate ? 1.0f : 0.35f, 1.0f / 255) << what;
        EXPECT_NEAR (panel.divisionBox.getAlpha(), c.division ? 1.0f : 0.35f, 1.0f / 255) << what;
        EXPECT_NEAR (panel.segmentKnob.getAlpha(), c.segment ? 1.0f : 0.35f, 1.0f / 255) << what;
        EXPECT_EQ (panel.valueLabels[holdRateLabel]->isEnabled(), c.holdRate) << what;
        EXPECT_EQ (panel.valueLabels[segmentLabel]->isEnabled(), c.segment) << what;
        // The level controls do not belong to HOLD and stay enabled in all three modes.
        EXPECT_TRUE (panel.valueLabels[inputLabel]->isEnabled()) << what;
        EXPECT_TRUE (panel.inputKnob.isEnabled()) << what;
    }
}

TEST_F (ControlPanel, SafeSegmentArcFollowsTheHoldHistoryInSync)
{
    setPlain (ParamIDs::hold, 2.0f);

    // Five entries are one short of the six the arc needs, so both the fraction and the remembered
    // count stay at -1, the mark for no arc.
    DspEngineProbe::pushHoldHistory (PluginProcessorProbe::engine (processor), { 0.3f, 0.95f, 0.5f, 0.2f, 0.4f });
    poll();
    EXPECT_EQ (panel.segmentArc.safeFraction, -1.0f) << "fewer than 6 entries";
    EXPECT_EQ (panel.segmentArc.lastHistoryCount, -1);

    // The NaN is the sixth entry: it counts towards the six but not towards the result. Of 0.3,
    // 0.95, 0.5, 0.2 and 0.4, the largest within the safe range is 0.5.
    DspEngineProbe::pushHoldHistory (PluginProcessorProbe::engine (processor), { std::numeric_limits<float>::quiet_NaN() });
    poll();
    EXPECT_FLOAT_EQ (panel.segmentArc.safeFraction, 0.5f) << "0.95 lies beyond the safe range, NaN is skipped";
    EXPECT_EQ (panel.segmentArc.lastHistoryCount, 6);

    // 0.505 is the new largest usable entry but only 0.005 above the arc, too small a step to move
    // it. The remembered count still advances to 7.
    DspEngineProbe::pushHoldHistory (PluginProcessorProbe::engine (processor), { 0.505f });
    poll();
    EXPECT_FLOAT_EQ (panel.segmentArc.safeFraction, 0.5f) << "a change under 0.01 leaves the arc";
    EXPECT_EQ (panel.segmentArc.lastHistoryCount, 7);

    // 0.62 is 0.12 above the arc and still within the safe range, so this time the arc moves.
    DspEngineProbe::pushHoldHistory (PluginProcessorProbe::engine (processor), { 0.62f });
    poll();
    EXPECT_FLOAT_EQ (panel.segmentArc.safeFraction, 0.62f);

    // 64 later entries push the old ones out of the window; below 0.1 the arc starts at 0.1.
    for (int i = 0; i < 64; ++i)
        DspEngineProbe::pushHoldHistory (PluginProcessorProbe::engine (processor), { 0.05f });
    poll();
    EXPECT_FLOAT_EQ (panel.segmentArc.safeFraction, 0.1f);

    // Leaving Sync puts back both marks although the history still holds entries. A remembered
    // count of -1 can match no real count.
    setPlain (ParamIDs::hold, 1.0f);
    poll();
    EXPECT_EQ (panel.segmentArc.safeFraction, -1.0f) << "only Sync shows the arc";
    EXPECT_EQ (panel.segmentArc.lastHistoryCount, -1);

    // The arc lies exactly over the segment knob and keeps a pointer to it, so the two must be
    // laid out together.
    EXPECT_EQ (panel.segmentArc.getBounds(), panel.segmentKnob.getBounds());
    EXPECT_EQ (panel.segmentArc.segmentSlider, &panel.segmentKnob);
}

// ---------------------------------------------------------------------------------------------
// The 33 ms scope update

TEST_F (ControlPanel, ScopeStartsEmptyUntilTheFirstUpdate)
{
    // A second pair is built and given no timer call by the test, so what the scope holds here
    // comes from construction alone: full-length traces, data present and both levels at the -120
    // dB floor.
    PluginProcessor other;
    PluginGUI fresh (other);
    EXPECT_EQ (fresh.scope.inSamples.size(), PluginGUI::scopeLength);
    EXPECT_EQ (fresh.scope.outSamples.size(), PluginGUI::scopeLength);
    EXPECT_TRUE (fresh.scope.hasData) << "the constructor runs both timers once";
    EXPECT_EQ (fresh.scope.inLevelDb, -120.0f) << "silence";
    EXPECT_EQ (fresh.scope.outLevelDb, -120.0f);
}

TEST_F (ControlPanel, ScopeAndLevelsComeFromTheProcessedAudio)
{
    // The processor has to be prepared before processBlock, with a block size no smaller than the
    // 512 samples used below.
    processor.prepareToPlay (44100.0, 512);
    setPlain (ParamIDs::bits, 0.0f); // 24 bit: the output is the input to well within the checks

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The sample counter runs on across blocks, so the sine has no jump at block edges. At 441 Hz
    // and 44100 Hz a cycle is 100 samples and sample 25 falls on the crest, so the peak really is
    // 0.5.
    int t = 0;
    for (int block = 0; block < 16; ++block)
    {
        // processBlock writes its output into the same buffer, so the input has to be filled again
        // for each block.
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++t)
        {
            const float v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * t / 44100.0);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        processor.processBlock (buffer, midi);
    }

    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_TRUE (panel.scope.hasData);
    // A peak of 0.5 is about -6.02 dB. The output has a wider tolerance than the input, here and
    // in the trace peaks below, because it has passed through the processing.
    EXPECT_NEAR (panel.scope.inLevelDb, 20.0f * std::log10 (0.5f), 0.2f);
    EXPECT_NEAR (panel.scope.outLevelDb, 20.0f * std::log10 (0.5f), 0.5f);

    const auto peakOf = [] (const juce::Array<float>& samples)
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = juce::jmax (peak, std::abs (s));
        return peak;
    };
    EXPECT_NEAR (peakOf (panel.scope.inSamples), 0.5f, 0.01f);
    EXPECT_NEAR (peakOf (panel.scope.outSamples), 0.5f, 0.05f);

    // The held peak stays while nothing louder arrives: the engine's peak was taken and reset.
    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_NEAR (panel.scope.inLevelDb, 20.0f * std::log10 (0.5f), 0.2f);
}

// One double block of 1e300 (finite) reaches the float peaks and rings as infinity; then a
// full-scale signal plays. The readouts and traces stay numbers, and the signal reads 0 dB once
// the held peak has fallen.
TEST_F (ControlPanel, AHugeFiniteBlockKeepsTheReadoutsAndTracesNumbers)
{
    // The precision is chosen before prepareToPlay, so that the processor is prepared for the
    // double blocks that follow.
    processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    processor.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<double> buffer (2, 512);

    // Plays one block and then updates the scope. The sign alternates from sample to sample, so
    // the peak equals the level given and both polarities reach the traces.
    const auto playAndUpdate = [&] (double level)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, i % 2 == 0 ? level : -level);
        processor.processBlock (buffer, midi);
        panel.timerCallback (PluginGUI::scopeTimerId);
    };

    const auto allFinite = [] (const juce::Array<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    };

    playAndUpdate (1.0e300);
    EXPECT_TRUE (std::isfinite (panel.scope.inLevelDb));
    // 1e300 is far beyond the largest float, about 3.4e38, whose level is 20 * log10 (3.4e38),
    // about 770.6 dB. The readout stops there instead of showing infinity, hence the "770" below.
    EXPECT_GT (panel.scope.inLevelDb, 700.0f) << "the loudest level a float peak can tell";
    EXPECT_EQ (MBitScope::formatLevel (panel.scope.inLevelDb).substring (0, 3), "770");

    panel.inputPeak.timerCallback (0); // the hold has ended
    panel.outputPeak.timerCallback (0);
    // Each turn plays a full-scale block and makes one update. The held peak must fall from about
    // 770 dB to 0 within these 40 turns, with levels and traces finite at every step on the way.
    for (int update = 0; update < 40; ++update)
    {
        playAndUpdate (1.0);
        ASSERT_TRUE (std::isfinite (panel.scope.inLevelDb) && std::isfinite (panel.scope.outLevelDb)) << update;
        ASSERT_TRUE (allFinite (panel.scope.inSamples) && allFinite (panel.scope.outSamples)) << update;
        EXPECT_NE (MBitScope::formatLevel (panel.scope.inLevelDb), "inf") << update;
    }
    EXPECT_NEAR (panel.scope.inLevelDb, 0.0f, 0.01f);
    EXPECT_TRUE (std::isfinite (panel.scope.outLevelDb));

    const auto image = render(); // the scope draws from those traces
    EXPECT_TRUE (image.isValid());
}

TEST_F (ControlPanel, FullScalePeakReadsZeroDecibels)
{
    // Sets the engine's peaks directly, with no audio played. A peak of 1 is 0 dB, while 0 has no
    // finite logarithm and must read as the -120 dB floor.
    PluginProcessorProbe::engine (processor).parameterBlock.inputPeak.store (1.0f);
    PluginProcessorProbe::engine (processor).parameterBlock.outputPeak.store (0.0f);
    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_FLOAT_EQ (panel.scope.inLevelDb, 0.0f);
    EXPECT_FLOAT_EQ (panel.scope.outLevelDb, -120.0f);
    // Taking a peak also resets it, so a second take straight after the update finds 0.
    EXPECT_EQ (processor.takeInputPeak(), 0.0f) << "the update takes the engine's peak";
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

TEST_F (ControlPanel, LayoutInDesignUnitsScalesWithTheSize)
{
    EXPECT_EQ (panel.bypassButton.getBounds(), juce::Rectangle<int> (826, 59, 107, 37));
    EXPECT_EQ (panel.holdBox.getBounds(), juce::Rectangle<int> (63, 175, 125, 30));
    EXPECT_EQ (panel.modelBox.getBounds(), juce::Rectangle<int> (60, 371, 158, 30));
    // BITS, MULTIPLY and the channels box share one place. That works because no model shows more
    // than one of them.
    EXPECT_EQ (panel.bitsBox.getBounds(), panel.multiplyBox.getBounds());
    EXPECT_EQ (panel.bitsBox.getBounds(), panel.zxChannelsBox.getBounds());
    EXPECT_EQ (panel.rateBox.getBounds(), juce::Rectangle<int> (420, 371, 158, 30));
    EXPECT_EQ (panel.outputKnob.getBounds(), juce::Rectangle<int> (757, 163, 125, 125));
    EXPECT_EQ (panel.scope.getBounds(), juce::Rectangle<int> (332, 50, 334, 56));

    // One and a half times the design size: the scope's 332, 50, 334, 56 become 498, 75, 501, 84.
    // The arc has to move along with its knob.
    panel.setSize (1500, 750);
    EXPECT_EQ (panel.segmentKnob.getBounds(), juce::Rectangle<int> (515, 244, 187, 187));
    EXPECT_EQ (panel.segmentArc.getBounds(), panel.segmentKnob.getBounds());
    EXPECT_EQ (panel.scope.getBounds(), juce::Rectangle<int> (498, 75, 501, 84));
}

TEST_F (ControlPanel, RendersAtItsDesignSize)
{
    setPlain (ParamIDs::model, 0.0f);
    setPlain (ParamIDs::hold, 0.0f);
    poll();
    const auto image = render();
    // ASSERTs, since the fixed coordinates below mean nothing in a picture of another size.
    ASSERT_EQ (image.getWidth(), 1000);
    ASSERT_EQ (image.getHeight(), 500);

    // The help strip: its separator and fill along the foot.
    EXPECT_TRUE (pixelIs (image, 500, 460, stripSeparator));
    EXPECT_TRUE (pixelIs (image, 990, 495, stripFill));

    // Lit chevrons on HOLD, MODEL, BITS and RATE; DIVISION is unlit while HOLD is off.
    const auto chevronArea = [] (float x, float y, float w) { return juce::Rectangle<int> ((int) (x + w - 24), (int) y + 9, 16, 13); };
    EXPECT_GT (countPixelsLike (image, cyan, chevronArea (63.5f, 175.5f, 125.0f)), 5);
    EXPECT_GT (countPixelsLike (image, cyan, chevronArea (60.0f, 371.0f, 158.5f)), 5);
    EXPECT_GT (countPixelsLike (image, cyan, chevronArea (240.5f, 371.0f, 158.5f)), 5);
    EXPECT_GT (countPixelsLike (image, cyan, chevronArea (420.5f, 371.0f, 158.5f)), 5);
    // The DIVISION box is still drawn while HOLD is off, so the test wants no cyan there but some
    // grey in the same area.
    EXPECT_EQ (countPixelsLike (image, cyan, chevronArea (63.5f, 259.0f, 125.0f)), 0);
    EXPECT_GT (countPixelsLike (image, unlitGrey, chevronArea (63.5f, 259.0f, 125.0f), 10), 3);

    // The MIX value box (fill at its left end, away from the text) and the W and D letters.
    EXPECT_TRUE (pixelIs (image, 631, 311, valueBoxFill, 3));
    EXPECT_GT (countPixelsLike (image, panelText, { 623, 269, 20, 15 }, 40), 5);
    EXPECT_GT (countPixelsLike (image, panelText, { 721, 269, 20, 15 }, 40), 5);
    // Value texts under the knobs.
    EXPECT_GT (countPixelsLike (image, panelText, { 489, 298, 109, 26 }, 40), 10);

    // Sync lights DIVISION; SP-1200 has no option box and so no chevron there.
    setPlain (ParamIDs::hold, 2.0f);
    // Both parameters change before one poll, and a new picture is taken, because the first one
    // keeps the old state.
    setPlain (ParamIDs::model, 1.0f);
    poll();
    const auto sync = render();
    EXPECT_GT (countPixelsLike (sync, cyan, chevronArea (63.5f, 259.0f, 125.0f)), 5);
    EXPECT_EQ (countPixelsLike (sync, cyan, chevronArea (240.5f, 371.0f, 158.5f)), 0);
    EXPECT_EQ (countPixelsLike (sync, cyan, chevronArea (420.5f, 371.0f, 158.5f)), 0);

    // This is the first picture, with HOLD off and model 0, not the Sync one.
    keepSnapshotForALook (image, "velk_control_panel.png");
}

TEST_F (ControlPanel, PaintsWithoutItsArtwork)
{
    // A default-constructed Image is a null image, so painting has to manage without the
    // background and the option pictures. The fills, chevrons and texts checked below must not
    // depend on them.
    panel.backgroundImage = {};
    panel.bitsImage = {};
    panel.rateImage = {};
    panel.multiplyImage = {};
    panel.channelsImage = {};
    const auto image = render();

    EXPECT_TRUE (pixelIs (image, 3, 3, panelFill));
    EXPECT_TRUE (pixelIs (image, 990, 495, stripFill));
    // The area chevronArea gives for HOLD in the test above: 63.5 + 125 - 24 = 164.5, cut to 164,
    // and 175 + 9 = 184.
    EXPECT_GT (countPixelsLike (image, cyan, { 164, 184, 16, 13 }), 5) << "HOLD chevron";
    EXPECT_GT (countPixelsLike (image, panelText, { 489, 298, 109, 26 }, 40), 10) << "INPUT value";
}

TEST_F (ControlPanel, DimmedKnobsDimTheirValueTexts)
{
    setPlain (ParamIDs::hold, 0.0f);
    poll();
    // Each picture is taken after a poll, because the poll is what sets the knob's alpha.
    const auto off = render();
    setPlain (ParamIDs::hold, 1.0f);
    poll();
    const auto free = render();

    // Same size and height as the INPUT value box, but under the HOLD rate knob, which is dimmed
    // while HOLD is off and lit when it runs freely.
    const juce::Rectangle<int> holdRateValue { 213, 298, 109, 26 };
    EXPECT_EQ (countPixelsLike (off, panelText, holdRateValue, 30), 0) << "alpha 0.35 leaves no bright text";
    EXPECT_GT (countPixelsLike (free, panelText, holdRateValue, 30), 10);
}

// The background layer is drawn once per size, scale and look and then copied: every pixel of
// the panel must match a panel that draws it afresh, whole or in part, at two sizes and at a
// doubled pixel scale, and after a model or HOLD change that alters the layer.
TEST_F (ControlPanel, CachedBackgroundPaintsTheSamePixelsAsAFreshOne)
{
    // Scans row by row and returns the place and both colours of the first mismatch, or an empty
    // string when the pictures match, so a failing EXPECT_EQ prints where to look.
    const auto firstDifference = [] (const juce::Image& a, const juce::Image& b) -> juce::String
    {
        // The sizes are compared first, because the loops take their limits from a and use them to
        // index b.
        if (a.getBounds() != b.getBounds())
            return "sizes differ";
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return "first difference at " + juce::String (x) + ", " + juce::String (y) + ": "
                         + da.getPixelColour (x, y).toDisplayString (true) + " against " + db.getPixelColour (x, y).toDisplayString (true);
        return {};
    };

    const auto largestChannelDifference = [] (const juce::Image& a, const juce::Image& b)
    {
        // 256 is more than two 8-bit channels can differ, so a size mismatch fails whatever limit
        // the caller sets.
        if (a.getBounds() != b.getBounds())
            return 256;
        int largest = 0;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            }
        return largest;
    };

    // Sets the flag before each drawing and leaves it that way, so every call has to say whether
    // it wants the cached or the fresh background.
    const auto snapshot = [this] (juce::Rectangle<int> area, float scale, bool cached)
    {
        panel.cachesBackground = cached;
        return panel.createComponentSnapshot (area, true, scale);
    };

    const struct { int width, height; float model, hold; } cases[] = {
        { 1000, 500, 0.0f, 0.0f },  // Linear: BITS and RATE, DIVISION unlit
        { 1500, 750, 2.0f, 2.0f },  // M.93: MULTIPLY, DIVISION lit
        { 1133, 566, 1.0f, 1.0f },  // SP-1200: no option box, a width off the design grid
    };

    // The same panel goes through all cases, so a layer kept from the previous size or look would
    // show up as a difference here.
    for (const auto& c : cases)
    {
        panel.setSize (c.width, c.height);
        setPlain (ParamIDs::model, c.model);
        setPlain (ParamIDs::hold, c.hold);
        poll();

        for (const float scale : { 1.0f, 2.0f })
        {
            const auto where = juce::String (c.width) + " x " + juce::String (c.height) + " at scale " + juce::String (scale);
            const auto fresh = snapshot (panel.getLocalBounds(), scale, false);
            snapshot (panel.getLocalBounds(), scale, true); // builds the layer
            // The second cached snapshot is the one compared, so its background is copied from the
            // layer instead of being drawn while the layer is built. Whole pictures must match
            // exactly.
            const auto cached = snapshot (panel.getLocalBounds(), scale, true);
            EXPECT_EQ (firstDifference (cached, fresh), "") << where;

            // A repaint of part of the panel, as the scope's and a knob's are. Painted afresh,
            // the stretched artwork in part of the panel may differ from the whole picture by one
            // step in a channel (the resampler's rounding at another origin), two where a trace
            // is blended over it; the copied layer stays within those steps.
            for (auto* part : { static_cast<juce::Component*> (&panel.scope), static_cast<juce::Component*> (&panel.mixKnob) })
            {
                // The margin of 3 brings in some of the background around the part, so the area is
                // not filled by the component alone.
                const auto area = part->getBounds().expanded (3);
                // C++ does not fix which of the two snapshots is drawn first. Either order works,
                // because each call sets the flag for itself.
                EXPECT_LE (largestChannelDifference (snapshot (area, scale, true), snapshot (area, scale, false)), 2)
                    << where << ", part " << part->getName();
            }
        }
    }

    // A layer built for one look is not reused for another.
    panel.setSize (1000, 500);
    setPlain (ParamIDs::model, 0.0f);
    poll();
    // Builds the layer for model 0 with HOLD at 1, left over from the last case. Size and scale
    // stay the same in the next comparison, so only the changed look can tell that this layer is
    // out of date.
    snapshot (panel.getLocalBounds(), 1.0f, true);
    setPlain (ParamIDs::model, 3.0f);
    setPlain (ParamIDs::hold, 2.0f);
    poll();
    EXPECT_EQ (firstDifference (snapshot (panel.getLocalBounds(), 1.0f, true), snapshot (panel.getLocalBounds(), 1.0f, false)), "")
        << "after a model and HOLD change";
}

// A knob that the host moves (no mouse button down) holds its repaint until the next scope
// update instead of repainting on every change; a picture of the panel always shows the knob
// where it is.
TEST_F (ControlPanel, AHostChangeRedrawsItsKnobAtTheNextScopeUpdate)
{
    // The repaint holder is installed as the knob's cached component image. The cast gives null if
    // another kind, or none, is set, and the ASSERT then ends the test before the pointer is used.
    auto* held = dynamic_cast<HeldRepaints*> (panel.mixKnob.getCachedComponentImage());
    ASSERT_NE (held, nullptr);
    // Lets through whatever repaints the construction and layout left held, so the test starts
    // from a known state.
    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_FALSE (held->isHolding());

    const juce::Rectangle<int> mixArcStart { 630, 250, 14, 14 }; // the arc's start, lower left
    setPlain (ParamIDs::mix, 0.0f);
    // With MIX at 0 this count is the baseline. At 100 the lit arc covers its starting corner, so
    // the count there must rise.
    const auto before = countPixelsLike (render(), cyan, mixArcStart, 40);
    setPlain (ParamIDs::mix, 100.0f);
    EXPECT_TRUE (held->isHolding()) << "the host's change waits for the next scope update";
    EXPECT_GT (countPixelsLike (render(), cyan, mixArcStart, 40), before) << "a picture shows the knob where it is";

    // Another host change asks for a repaint again, so the scope update that follows has one to
    // let through.
    setPlain (ParamIDs::mix, 50.0f);
    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_FALSE (held->isHolding()) << "the scope update lets the repaint through";
}
