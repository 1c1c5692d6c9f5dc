/*
 * Checks the panel's help strip with a real PluginProcessor and PluginGUI: the text for each
 * control, the refresh of the shown text, the click that switches help, and the painting. Two
 * callbacks stand in for the editor around the panel, one supplying text and one counting toggles.
 * Help on or off is the shared tooltipsOn flag. A change to it or to the text callback reaches
 * helpText through updateHelpText or the timer, so the paint test updates before it renders.
 */
#include <gtest/gtest.h>

#include "editor/PluginGUI.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"

namespace
{
    // The expected colours are written out here instead of read from the panel, so a change of its
    // palette fails the paint test.
    const juce::Colour stripFill (0xFF0B0E14);
    const juce::Colour stripSeparator (0xFF2A3340);
    const juce::Colour helpOffGrey (0xFF4A5664);
    const juce::Colour helpWhite (0xFFE6F0FF);

    // Rows 461 to 499, since 461 + 39 is the panel height of 500. The separator is painted on the
    // row above, 460.
    const juce::Rectangle<int> stripArea { 0, 461, 1000, 39 };


    class HelpStrip : public ::testing::Test
    {
    protected:
        HelpStrip()
        {
            tooltipsOn.store (1);
            // The click and pixel positions in the tests assume this size.
            panel.setSize (1000, 500);
            // Counts and leaves tooltipsOn alone, so repeated clicks in a test start from the same
            // help state.
            panel.shellToggleTooltips = [this] { ++toggles; };
        }

        ~HelpStrip() override
        {
            // Both values outlive the fixture; a right button left set here would reach the clicks
            // of the next test.
            tooltipsOn.store (0);
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        }

        // Takes the value in the parameter's own units, for a choice its index, and converts it to
        // the 0 to 1 range that setValueNotifyingHost expects. The ASSERT leaves this helper only,
        // so after an unknown id the test is marked failed but runs on.
        void setPlain (const juce::String& id, float value)
        {
            auto* p = processor.getValueTreeState().getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // Builds a left click without real mouse input. The target is both event component and
        // originator, which tells a click on the panel from one on a child.
        juce::MouseEvent clickAt (juce::Component& target, juce::Point<float> position)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                     juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
        }

        void clickPanel (float x, float y) { panel.mouseDown (clickAt (panel, { x, y })); }

        // At scale 1 an image pixel is one panel unit, so pixel checks and clicks share their
        // coordinates.
        juce::Image render() { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); }

        PluginProcessor processor;
        // Declared after processor because it is built from it and has to be destroyed first.
        PluginGUI panel { processor };
        int toggles = 0;
    };
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F (HelpStrip, TextOfEveryControlFollowsTheHoldModeAndItsChoice)
{
    // A choice of -1 leaves the parameter alone. The rows share one panel, so a choice set by one
    // row still holds in the later ones.
    struct Case { int hold; const char* id; int choice; const char* text; };
    const Case cases[] = {
        { 0, "zv_velk_holdsegment_s", -1, "Does nothing while HOLD is off. With a hold it is the part of each grab that plays untouched before it freezes." },
        { 1, "zv_velk_holdsegment_s", -1, "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound." },
        { 2, "zv_velk_holdsegment_s", -1, "How much of each grab plays untouched before it freezes. The green arc is the safe part: from there on every hit plays as it is." },
        { 0, "zv_velk_holdrate_s",    -1, "Does nothing while HOLD is off. In Free it is how often the hold grabs, 1 to 16 times a second." },
        { 1, "zv_velk_holdrate_s",    -1, "How often the hold grabs in Free, 1 to 16 times a second. Faster turns the freeze into a rhythmic stutter." },
        { 2, "zv_velk_holdrate_s",    -1, "Not in use: in Sync the grabs follow DIVISION. Switch HOLD to Free for a rate of your own." },
        { 0, "zv_velk_division_s",     4, "Does nothing while HOLD is off. In Sync it is the note value of the grabs, locked to your tempo." },
        { 1, "zv_velk_division_s",     4, "Not in use: in Free the grabs follow HOLD RATE. Switch HOLD to Sync to lock them to your tempo." },
        { 2, "zv_velk_division_s",     4, "A grab every dotted 1/8 of your tempo: a swung, off-grid stutter." },
        { 2, "zv_velk_division_s",     8, "A grab every 1/16T of your tempo. Triplets over straight drums: raise SEGMENT to about 75 % to keep the hits." },
        { 2, "zv_velk_division_s",     0, "A grab every 1/4 of your tempo, locked to the grid." },
        { 0, "zv_velk_hold_s",        -1, "Off: your track goes straight to the crusher. Free and Sync grab slices of it and freeze them." },
        { 1, "zv_velk_hold_s",        -1, "Free: grabs at HOLD RATE. Each grab plays untouched for SEGMENT, then freezes until the next grab." },
        { 2, "zv_velk_hold_s",        -1, "Sync: grabs on DIVISION of your tempo. Each grab plays untouched for SEGMENT, then freezes; the green arc shows the safe SEGMENT." },
        { 0, "zv_velk_model_s",        1, "E-mu's SP-1200: a 12 bit sampler at 26 kHz with its input filter. Punchy and dark, the classic hip hop crunch." },
        { 0, "zv_velk_model_s",        0, "A word length you set with BITS and RATE: the cleanest crush. More bits for a cleaner sound, fewer for grit and noise." },
        { 0, "zv_velk_bits_s",         4, "12 bit: the word of the classic samplers. Grain on quiet parts, the hits stay clean." },
        { 0, "zv_velk_rate_s",         1, "Held at 44.1 kHz: nothing above 22.1 kHz, a little of the top end goes. Almost clean." },
        { 0, "zv_velk_rate_s",         6, "Held at 11.025 kHz: nothing above 5512 Hz. Telephone band, the classic lo-fi." },
        { 0, "zv_velk_multiply_s",     0, "1x: the M.93 at 32 kHz, its filters at 12.0 kHz. The full band of the unit." },
        { 0, "zv_velk_multiply_s",     3, "8x: 4 kHz, filters at 1.5 kHz. Muffled and gritty, the longest delay of the unit." },
        { 0, "zv_velk_zxchannels_s",   1, "Stereo: a chip for each side. Their errors differ, so held synths move across the field and drums crackle at the sides." },
        { 0, "zv_velk_bypass_b",      -1, "Your track as it is, delayed by the plugin's latency so it stays in time with the mix." },
        { 0, "zv_velk_input_s",       -1, "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays." },
        { 0, "zv_velk_mix_s",         -1, "Blends the processed sound (W) with your dry track (D). The two stay in time, so any blend is free of comb filtering." },
        { 0, "zv_velk_output_s",      -1, "Final level after MIX. SHIFT + drag: INPUT counters it, so the level stays while the crush changes." },
        { 0, "",                      -1, "" },
        { 0, "zv_velk_unknown_s",     -1, "" },
    };

    for (const auto& c : cases)
    {
        // Set for each row, because some texts depend on it: DIVISION at choice 4 has a different
        // text for hold 0, 1 and 2.
        setPlain (ParamIDs::hold, (float) c.hold);
        // The row with the unknown id relies on skipping this, as setPlain would find no parameter
        // and fail.
        if (c.choice >= 0)
            setPlain (c.id, (float) c.choice);
        EXPECT_EQ (panel.helpTextFor (c.id), juce::String (c.text)) << c.id << " hold " << c.hold << " choice " << c.choice;
    }
}

// The component name is the key to the text, so a control added to helpControls under a name
// without one fails here.
TEST_F (HelpStrip, EveryWatchedControlHasAText)
{
    for (int hold = 0; hold < 3; ++hold)
    {
        setPlain (ParamIDs::hold, (float) hold);
        for (auto* control : panel.helpControls)
            EXPECT_TRUE (panel.helpTextFor (control->getName()).isNotEmpty()) << control->getName() << " hold " << hold;
    }
}

// ---------------------------------------------------------------------------------------------
// The hover update and the help switch

TEST_F (HelpStrip, HelpOffShowsNothingAndNeverAsksTheEditor)
{
    int asked = 0;
    panel.shellHelpText = [&asked] { ++asked; return juce::String ("MENU: from the editor"); };

    tooltipsOn.store (0);
    panel.updateHelpText();
    // An update that yields no text still sets the flag, so an empty helpText alone does not tell
    // whether an update has run.
    EXPECT_TRUE (panel.helpTextSet);
    EXPECT_TRUE (panel.helpText.isEmpty());
    EXPECT_EQ (asked, 0);

    tooltipsOn.store (1);
    panel.updateHelpText();
    EXPECT_EQ (panel.helpText, "MENU: from the editor") << "nothing of the panel under the mouse: the editor's text";
    EXPECT_EQ (asked, 1);

    // Without a callback the update has to clear the earlier text, not keep it.
    panel.shellHelpText = {};
    panel.updateHelpText();
    EXPECT_TRUE (panel.helpText.isEmpty());

    // The 33 ms timer runs the same update.
    panel.shellHelpText = [] { return juce::String ("A/B: from the editor"); };
    panel.timerCallback (PluginGUI::scopeTimerId);
    EXPECT_EQ (panel.helpText, "A/B: from the editor");
}

TEST_F (HelpStrip, OneClickOnTheStripTogglesHelpOnce)
{
    // The panel hears its own click twice, as the component and as its own mouse listener.
    clickPanel (500.0f, 480.0f);
    clickPanel (500.0f, 480.0f);
    EXPECT_EQ (toggles, 1);

    juce::Thread::sleep (50);
    clickPanel (500.0f, 480.0f);
    EXPECT_EQ (toggles, 1) << "50 ms later is still the same click";

    // The next click comes at least 80 ms after the one that counted, but only about 30 ms after
    // the last ignored one. It toggles, so the time runs from the accepted click and ignored
    // clicks do not extend it.
    juce::Thread::sleep (30);
    clickPanel (999.0f, 499.0f);
    EXPECT_EQ (toggles, 2) << "the strip reaches the bottom-right pixel";
}

TEST_F (HelpStrip, ClicksOutsideTheStripOrNotOnThePanelDoNothing)
{
    clickPanel (500.0f, 459.0f);
    EXPECT_EQ (toggles, 0) << "above the strip";

    // Goes to the panel's handler with modelBox as its component, the way a listener on a child
    // receives it.
    panel.mouseDown (clickAt (panel.modelBox, { 5.0f, 5.0f }).withNewPosition (juce::Point<float> (5.0f, 5.0f)));
    EXPECT_EQ (toggles, 0) << "an event of a child";

    // clickAt always puts the left button into the event, so the right button can reach the panel
    // only through this global state.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    clickPanel (500.0f, 480.0f);
    EXPECT_EQ (toggles, 0) << "right button";

    // The next click follows the refused ones at once and still toggles, so a refused click does
    // not start the time in which repeats are ignored.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    clickPanel (500.0f, 461.0f);
    EXPECT_EQ (toggles, 1) << "the strip's top row";
}

TEST_F (HelpStrip, WithoutAnEditorAClickChangesNothing)
{
    // The panel leaves the switch to the callback: without one, a click must not flip tooltipsOn
    // by itself.
    panel.shellToggleTooltips = {};
    clickPanel (500.0f, 480.0f);
    EXPECT_EQ (tooltipsOn.load(), 1);
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F (HelpStrip, PaintsTheOffInvitationTheTextOrOnlyItsFill)
{
    tooltipsOn.store (0);
    panel.updateHelpText();
    const auto off = render();
    EXPECT_EQ (off.getPixelAt (500, 460), stripSeparator);
    EXPECT_EQ (off.getPixelAt (990, 490), stripFill);
    EXPECT_GT (countPixelsLike (off, helpOffGrey, { 30, 461, 300, 39 }, 12), 20) << "HELP OFF line at the left";
    EXPECT_EQ (countPixelsLike (off, helpWhite, stripArea, 40), 0);

    tooltipsOn.store (1);
    panel.shellHelpText = {};
    panel.updateHelpText();
    const auto empty = render();
    EXPECT_EQ (countPixelsLike (empty, helpWhite, stripArea, 40), 0);
    EXPECT_EQ (countPixelsLike (empty, helpOffGrey, stripArea, 12), 0);
    EXPECT_EQ (empty.getPixelAt (500, 460), stripSeparator);

    panel.shellHelpText = [] { return juce::String ("PRESET: short."); };
    panel.updateHelpText();
    const auto oneLine = render();
    // Rows 461 to 479 and 481 to 499. A single line has to stay in the upper half and is not
    // centred in the strip.
    const juce::Rectangle<int> upper { 30, 461, 940, 19 }, lower { 30, 481, 940, 19 };
    EXPECT_GT (countPixelsLike (oneLine, helpWhite, upper, 40), 20);
    EXPECT_EQ (countPixelsLike (oneLine, helpWhite, lower, 40), 0);

    // 40 times 29 characters make 1160, far more than 940 pixels can hold on one line, so both
    // halves must show text.
    juce::String longText;
    for (int i = 0; i < 40; ++i)
        longText << "Crunch and freeze the track. ";
    panel.shellHelpText = [longText] { return longText; };
    panel.updateHelpText();
    const auto twoLines = render();
    EXPECT_GT (countPixelsLike (twoLines, helpWhite, upper, 40), 20);
    EXPECT_GT (countPixelsLike (twoLines, helpWhite, lower, 40), 20);
}
