// The control panel's help strip: the bottom 40 design units, the hover check that picks the
// text, the texts that depend on the HOLD mode or on a control's choice, and the click that
// switches help on or off.

#include "editor/PluginGUI.h"

#include "editor/HelpStripTexts.h"
#include "editor/HelpTextTable.h"
#include "editor/PanelColours.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "ui/Look.h"

namespace
{
    constexpr float helpStripUnits = 40.0f;
    constexpr juce::uint32 doubleClickGuardMs = 60;


    const char* const helpOffText = "HELP OFF - click here to turn it on";

    bool helpIsOn()
    {
        return tooltipsOn.load() != 0;
    }
}

// The strip scales with the height alone and the cast truncates. With a panelHeight of 500 and a
// component 750 pixels high, 460 * 750 / 500 gives 690, which leaves a strip of 60 pixels.
int PluginGUI::helpStripTop() const noexcept
{
    const float panelHeight = processor.panelHeight;
    // The negated comparison also catches NaN. Returning the full height gives a strip of no
    // height, so nothing is divided by zero and no click can land in it.
    if (! (panelHeight > 0.0f))
        return getHeight();
    return (int) ((panelHeight - helpStripUnits) * (float) getHeight() / panelHeight);
}

//==============================================================================
juce::String PluginGUI::helpTextFor (const juce::String& controlId) const
{
    // As the texts below show, 0 is off, 1 is Free and 2 is Sync. The mode is tested first, so a
    // knob or box that does nothing in this mode says so before its ordinary text is considered.
    const int h = processor.getHoldMode();

    if (controlId == ParamIDs::holdSegment)
    {
        if (h == 0)
            return "Does nothing while HOLD is off. With a hold it is the part of each grab that plays untouched before it freezes.";
        if (h == 1)
            return "How much of each grab plays untouched before it freezes. Short is more freeze, long is more of the real sound.";
        return "How much of each grab plays untouched before it freezes. The green arc is the safe part: from there on every hit plays as it is.";
    }

    // Free (1) falls through, because there the rate is in use and the general text at the end
    // applies. DIVISION does the same in Sync.
    if (controlId == ParamIDs::holdRate)
    {
        if (h == 0)
            return "Does nothing while HOLD is off. In Free it is how often the hold grabs, 1 to 16 times a second.";
        if (h == 2)
            return "Not in use: in Sync the grabs follow DIVISION. Switch HOLD to Free for a rate of your own.";
    }

    if (controlId == ParamIDs::division)
    {
        if (h == 0)
            return "Does nothing while HOLD is off. In Sync it is the note value of the grabs, locked to your tempo.";
        if (h == 1)
            return "Not in use: in Free the grabs follow HOLD RATE. Switch HOLD to Sync to lock them to your tempo.";
    }

    auto& state = processor.getValueTreeState();
    // The cast gives null for an unknown identifier as well as for a parameter that is not a
    // choice; both go on to the general table, as does a choice whose text is empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (controlId)))
    {
        const auto text = choiceHelpText (controlId, choice->getIndex(), m93Cutoffs (processor));
        if (text.isNotEmpty())
            return text;
    }

    return helpTextForId (controlId, [] (const juce::String&) { return 0.0f; });
}

//==============================================================================
bool PluginGUI::isUnderMouse (juce::Component& control) const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // A touch counts only while the finger is dragging, since a finger that has lifted hovers
        // over nothing.
        const bool counts = source.isMouse() || source.isPen() || (source.isTouch() && source.isDragging());
        if (! counts)
            continue;

        auto* under = source.getComponentUnderMouse();
        // The component found is the innermost one, for example a label inside a slider, so a
        // descendant counts as the control too.
        if (under != nullptr && (under == &control || control.isParentOf (under)))
            return true;
    }

    return false;
}

void PluginGUI::updateHelpText()
{
    juce::String text;

    if (helpIsOn())
    {
        // There is no break, so where watched controls overlap the last one in helpControls sets
        // the text. With none under the mouse the text stays empty, which clears the strip.
        for (auto* control : helpControls)
            if (control->isVisible() && control->isShowing() && isUnderMouse (*control))
                text = helpTextFor (control->getName());

        // The panel's own controls come first. The hook is tested before the call because calling
        // an empty std::function throws.
        if (text.isEmpty() && shellHelpText)
            text = shellHelpText();
    }

    helpTextSet = true;

    // This runs on a repeating timer, so the strip is redrawn only when the text really changes.
    if (text != helpText)
    {
        helpText = text;
        repaint (0, helpStripTop(), getWidth(), getHeight() - helpStripTop());
    }
}

//==============================================================================
void PluginGUI::paintHelpStrip (juce::Graphics& g) const
{
    const float panelHeight = processor.panelHeight;
    if (! (panelHeight > 0.0f))
        return;

    const int width = getWidth();
    const int height = getHeight();
    const float u = (float) height / panelHeight;
    const int top = helpStripTop();
    const int stripHeight = height - top;

    g.setColour (PanelColours::stripFill);
    g.fillRect (0, top, width, stripHeight);
    g.setColour (PanelColours::outline);
    // The top line is one design unit thick but at least one pixel, so it does not fade on a small
    // panel: at u = 0.6 it is still drawn 1 pixel high.
    g.fillRect (0.0f, (float) top, (float) width, juce::jmax (u, 1.0f));

    const float columnX = 30.0f * u;
    const float columnWidth = juce::jmax ((float) width - 60.0f * u, 0.0f);

    if (! helpIsOn())
    {
        g.setColour (PanelColours::unlit);
        g.setFont (makeFont (13.0f * u, true));
        g.drawText (helpOffText, juce::Rectangle<float> (columnX, (float) top, columnWidth, (float) stripHeight),
                    juce::Justification::centredLeft, true);
        return;
    }

    // The fill and top line are already drawn, so an empty text leaves a blank strip.
    if (helpText.isEmpty())
        return;

    const auto font = makeFont (16.5f * u, true);
    juce::String line1, line2;
    // The split must use the same font and width as the drawing below, or the lines would break in
    // the wrong place.
    splitHelpText (font, helpText, columnWidth, line1, line2);

    g.setColour (PanelColours::text);
    g.setFont (font);
    // The two rows cover 8 to 50 and 50 to 92 percent of the strip. In a strip of 60 pixels they
    // start 4.8 and 30 pixels down, each 25.2 high.
    g.drawText (line1, juce::Rectangle<float> (columnX, (float) top + 0.08f * (float) stripHeight, columnWidth, 0.42f * (float) stripHeight),
                juce::Justification::centredLeft, true);

    if (line2.isNotEmpty())
        g.drawText (line2, juce::Rectangle<float> (columnX, (float) top + 0.5f * (float) stripHeight, columnWidth, 0.42f * (float) stripHeight),
                    juce::Justification::centredLeft, true);
}

//==============================================================================
void PluginGUI::mouseDown (const juce::MouseEvent& e)
{
    // The panel hears its own clicks twice (as the component and as its own mouse listener);
    // the guard lets one click count once.
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown() || e.eventComponent != this)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // Zero means no click has counted yet. The unsigned difference stays right when the
    // millisecond counter wraps; after a click at 1000, one at 1060 is dropped and one at 1061
    // counts.
    if (lastHelpClickMs != 0 && now - lastHelpClickMs <= doubleClickGuardMs)
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    const int top = helpStripTop();
    if (position.x < 0 || position.x > getWidth() - 1 || position.y < top || position.y > getHeight() - 1)
        return;

    // Set only once the click is known to be on the strip, so clicks elsewhere on the panel do not
    // start the guard.
    lastHelpClickMs = now;

    if (shellToggleTooltips)
        shellToggleTooltips();

    // The off text depends on the switch and not on helpText, so updateHelpText() would not redraw
    // the strip when the text stays empty.
    repaint (0, top, getWidth(), getHeight() - top);
}
