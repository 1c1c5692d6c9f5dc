/*
 * Drives the real panel in an X window with synthetic mouse events and checks what hovering,
 * dragging and clicking do to the help text, the parameters and the tooltip toggle. The fixture
 * builds the window and fetches its peer; the tests then send positions and button states through
 * that peer, as the window system would. Modifier keys and the tooltip switch are global, so they
 * are reset after each test.
 */
#include <gtest/gtest.h>

#include "editor/PluginGUI.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"

#include <dlfcn.h>

// These cases need a real window, so a real mouse can hover and drag: they run under an X
// server (xvfb-run) and are skipped without one.
namespace
{

    class PanelOnScreen : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A skip here prevents the test body from running, but TearDown still runs, with panel
            // null, which its reset accepts.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no X display";

            installQuietXErrorHandler();

            panel = std::make_unique<PluginGUI> (processor);
            panel->setSize (1000, 500);
            panel->addToDesktop (0);
            panel->setVisible (true);
            pumpMessageQueue (200);
            peer = panel->getPeer();
            ASSERT_NE (peer, nullptr);
        }

        void TearDown() override
        {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
            tooltipsOn.store (0);
            panel.reset();
        }

        // There is no separate press or release: the change in modifiers between two calls makes
        // the event. Adding the left button presses, keeping it while moving drags, and leaving it
        // out releases. The global state is set first, for code that reads it instead of the
        // event.
        void mouse (juce::Point<float> position, juce::ModifierKeys modifiers)
        {
            juce::ModifierKeys::currentModifiers = modifiers;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        float plain (const juce::String& id)
        {
            return processor.getValueTreeState().getRawParameterValue (id)->load();
        }

        // The panel refers to the processor, so the processor is declared first and destroyed
        // last. The peer belongs to the panel's window and is invalid once the panel is reset.
        PluginProcessor processor;
        std::unique_ptr<PluginGUI> panel;
        juce::ComponentPeer* peer = nullptr;
    };
}

TEST_F (PanelOnScreen, HoverPicksTheControlUnderTheMouse)
{
    tooltipsOn.store (1);
    panel->shellHelpText = [] { return juce::String ("from the editor"); };

    mouse (panel->inputKnob.getBounds().getCentre().toFloat(), {});
    panel->updateHelpText();
    EXPECT_EQ (panel->helpText, panel->helpTextFor (ParamIDs::input));

    mouse (panel->bypassButton.getBounds().getCentre().toFloat(), {});
    panel->updateHelpText();
    EXPECT_EQ (panel->helpText, "Your track as it is, delayed by the plugin's latency so it stays in time with the mix.");

    // No control lies under this corner point, so the text comes from the shellHelpText callback.
    mouse ({ 5.0f, 5.0f }, {});
    panel->updateHelpText();
    EXPECT_EQ (panel->helpText, "from the editor");
}

TEST_F (PanelOnScreen, ShiftDragOnOneLevelCountersTheOther)
{
    const auto start = panel->inputKnob.getBounds().getCentre().toFloat();
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);

    mouse (start, {});
    mouse (start, shiftLeft);
    // Ten steps of 3 pixels move the mouse 30 pixels up, since y grows downwards. The release
    // afterwards keeps SHIFT held, so the whole gesture runs with it.
    for (int i = 1; i <= 10; ++i)
        mouse (start - juce::Point<float> (0.0f, 3.0f * (float) i), shiftLeft);
    mouse (start - juce::Point<float> (0.0f, 30.0f), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));

    const float input = plain (ParamIDs::input);
    EXPECT_GT (input, 0.5f) << "the drag raised INPUT";
    // Expecting -input relies on both levels starting at 0.
    EXPECT_NEAR (plain (ParamIDs::output), -input, 0.02f) << "OUTPUT went down as far";

    // Without SHIFT only the dragged knob moves.
    const float output = plain (ParamIDs::output);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // Starts where the first drag ended and moves back down, so INPUT must fall while OUTPUT keeps
    // the value just read.
    const auto from = start - juce::Point<float> (0.0f, 30.0f);
    mouse (from, {});
    mouse (from, left);
    for (int i = 1; i <= 10; ++i)
        mouse (from + juce::Point<float> (0.0f, 3.0f * (float) i), left);
    mouse (from + juce::Point<float> (0.0f, 30.0f), {});
    EXPECT_LT (plain (ParamIDs::input), input);
    EXPECT_FLOAT_EQ (plain (ParamIDs::output), output);
}

TEST_F (PanelOnScreen, ARealClickOnTheStripTogglesOnceAndOneOnAKnobNever)
{
    int toggles = 0;
    panel->shellToggleTooltips = [&toggles] { ++toggles; };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Hover, press and release at one point make a click.
    mouse ({ 500.0f, 480.0f }, {});
    mouse ({ 500.0f, 480.0f }, left);
    mouse ({ 500.0f, 480.0f }, {});
    EXPECT_EQ (toggles, 1);

    juce::Thread::sleep (100);
    const auto knob = panel->mixKnob.getBounds().getCentre().toFloat();
    mouse (knob, {});
    mouse (knob, left);
    mouse (knob, {});
    EXPECT_EQ (toggles, 1);
}
