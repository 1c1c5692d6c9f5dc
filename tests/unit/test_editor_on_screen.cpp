/*
 * Drives a PluginEditor in a desktop window through its native peer, so hit-testing, hover and
 * button handling run as they would for a user. The fixture opens the editor at 1000 x 540 and
 * keeps the peer; the mouse helpers move the pointer and feed events to that peer. The cases then
 * read the editor, panel and processor state, calling the poll by hand where a visible change
 * waits for it.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"

// These cases need the window on a real X server, so that a real mouse can hover and click:
// they run under xvfb-run and are skipped without a display.
namespace
{

    class EditorOnScreen : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The skip leaves SetUp before the editor exists. GoogleTest still calls TearDown
            // then, so TearDown has to work with a null editor and must not touch the peer.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no X display";

            installQuietXErrorHandler();
            tooltipsOn.store (1);

            editor = std::make_unique<PluginEditor> (processor);
            editor->setSize (1000, 540);
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessageQueue (200);
            peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
        }

        void TearDown() override
        {
            tooltipsOn.store (0);
            editor.reset();
        }

        // Moves the pointer itself too: hovering asks the X server where it is.
        void mouse (juce::Point<int> position, juce::ModifierKeys buttons = {})
        {
            // The desktop wants screen coordinates, while the peer takes positions inside its own
            // window. The editor is that window, so its local position goes to the peer
            // unconverted.
            juce::Desktop::setMousePosition (editor->localPointToGlobal (position));
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        // Three events at one spot: a move without buttons, the left button going down, then no
        // buttons again, which is the release. The queue is pumped last so that work posted by the
        // click has run before the caller looks.
        void click (juce::Point<int> position)
        {
            mouse (position);
            mouse (position, juce::ModifierKeys::leftButtonModifier);
            mouse (position);
            pumpMessageQueue (20);
        }

        // Declared before the editor, which refers to it, so that it is destroyed after it.
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
        // Belongs to the editor's desktop window; it is not valid once the editor has been reset.
        juce::ComponentPeer* peer = nullptr;
    };
}

TEST_F (EditorOnScreen, StripHelpTextsReachThePanelsHelpStrip)
{
    struct Case { juce::Component* over; int liveSlot; const char* text; };
    const Case cases[] = {
        { &editor->menuButton, 0, "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
        { &editor->abButton, 0, "A/B: Two complete settings to compare. Click to switch; the lit letter is the one you hear." },
        { &editor->copyButton, 0, "COPY: Makes B match what you hear now, so you can tweak from here." },
        { &editor->copyButton, 1, "COPY: Makes A match what you hear now, so you can tweak from here." },
        { editor->bar.get(), 0, "PRESET: Click the name to browse, arrows to step. The dot means a control moved since the last load or save." },
        { nullptr, 0, "" },   // the empty top strip left of the bar
    };

    for (const auto& c : cases)
    {
        // COPY names the slot that is not live, so its button is listed twice: slot 0 live gives
        // "Makes B match", slot 1 "Makes A match".
        processor.abSlots.current = c.liveSlot;
        mouse (c.over != nullptr ? c.over->getBounds().getCentre() : juce::Point<int> (200, 20));
        EXPECT_EQ (editor->hoverHelpText(), c.text);

        if (c.over != nullptr)
        {
            editor->panel.updateHelpText();
            EXPECT_EQ (editor->panel.helpText, c.text) << "the panel asks the editor for its own elements";
        }
    }
}

TEST_F (EditorOnScreen, RealClicksSwitchOpenTheMenuAndCloseTheAbout)
{
    // With B marked as empty, the switch has to fill it from A, which the message below reports.
    processor.abSlots.hasState[1] = false;
    click (editor->abButton.getBounds().getCentre());
    EXPECT_EQ (processor.abSlots.current, 1);
    EXPECT_EQ (editor->messageText, "A/B - B started from A; change something, then compare.");

    click (editor->menuButton.getBounds().getCentre());
    ASSERT_TRUE (editor->menu.isVisible());
    click ({ 100, 300 });  // on the backdrop
    EXPECT_FALSE (editor->menu.isVisible());

    editor->showAboutWindow();
    editor->timerCallback (PluginEditor::pollTimerId);
    ASSERT_TRUE (editor->aboutWindow.isVisible());
    click ({ 100, 300 });  // beside the about window, where the panel was
    // The click only withdraws the request; the window stays up until the next poll.
    EXPECT_EQ (editor->aboutWindow.showing, 0);
    editor->timerCallback (PluginEditor::pollTimerId);
    EXPECT_FALSE (editor->aboutWindow.isVisible());
    EXPECT_TRUE (editor->panel.isVisible());
}

TEST_F (EditorOnScreen, LimitsComeFromTheDisplayUnderTheWindow)
{
    const auto* display = editor->displayUnderEditor();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (editor->displayArea, display->userArea);
    const int maxW = PluginEditor::maxWidthForArea (display->userArea, 540.0f);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), maxW);
    // Adding 0.5 before the cast rounds to nearest: a width of 1920 gives 1728.5, cut to 1728. The
    // check is an upper bound because the display's height or the 2000 limit may allow less.
    EXPECT_LE (maxW, (int) (display->userArea.getWidth() * 0.9f + 0.5f));
}
