/*
 * Supplies the input and drawing helpers that the preset browser is built from. HoldToMenu arms on
 * a left press and starts a timer; unless movement or release cancels it, the timer hands a
 * right-button copy of that press to the callback. The list and text boxes offer a key to their
 * owner's hook first and fall back to the framework's handling when the hook declines it. The
 * drawing code sizes its star and magnifier from the area given and takes its colours from the
 * palette or the button.
 */
#include "browser/BrowserWidgets.h"

#include "browser/ZVBankBrowser.h"
#include "ui/Look.h"

namespace BrowserGlyphs
{
    const juce::String& star()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid and later calls build nothing.
        static const juce::String text { juce::CharPointer_UTF8 ("\xe2\x98\x85") };
        return text;
    }

    const juce::String& hollowStar()
    {
        static const juce::String text { juce::CharPointer_UTF8 ("\xe2\x98\x86") };
        return text;
    }

    const juce::String& searchGlyph()
    {
        static const juce::String text { juce::CharPointer_UTF8 ("\xe2\x8c\x95") };
        return text;
    }

    const juce::String& dotSeparator()
    {
        static const juce::String text { juce::CharPointer_UTF8 (" \xc2\xb7 ") };
        return text;
    }

    const juce::String& suffixSeparator()
    {
        static const juce::String text { juce::CharPointer_UTF8 ("  \xc2\xb7  ") };
        return text;
    }
}

//==============================================================================
HoldToMenu::~HoldToMenu()
{
    stopTimer();
}

void HoldToMenu::mouseDown (const juce::MouseEvent& e)
{
    // Clears the previous press before the early returns below, so that a right click or a press
    // on a scroll bar leaves no earlier hold armed.
    stopTimer();
    armed = false;
    pressDown = true;
    pressEvent.reset();

    if (e.mods.isRightButtonDown() || ! e.mods.isLeftButtonDown())
        return;

    // A listener for nested children also hears presses on the list's scroll bar, whose thumb may
    // well be held still for a second. Walking up the parents catches parts inside the bar too.
    for (auto* c = e.originalComponent; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::ScrollBar*> (c) != nullptr)
            return;

    // emplace constructs the copy, since a MouseEvent has const members and cannot be assigned.
    // Its raw component pointers may dangle by the time the timer fires, hence the two
    // SafePointers beside it.
    pressEvent.emplace (e);
    pressEventComponent = e.eventComponent;
    pressOriginalComponent = e.originalComponent;
    armed = true;
    startTimer (holdMs);
}

void HoldToMenu::mouseDrag (const juce::MouseEvent& e)
{
    // The rounded distance counts: 6.4 pixels gives 6 and keeps the hold, 6.6 gives 7 and ends it.
    // Moving back does not arm it again.
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > slopPixels)
    {
        stopTimer();
        armed = false;
    }
}

void HoldToMenu::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
    armed = false;
    pressDown = false;
}

bool HoldToMenu::isReleaseOfFiredHold (const juce::MouseEvent& e) const
{
    // The mouse-down time identifies the press. The right-button test keeps out the event built in
    // timerCallback(), which carries the same mouse-down time as the press that fired.
    return fired && e.mouseDownTime == firedDownTime && ! e.mods.isRightButtonDown();
}

bool HoldToMenu::allowsDrag() const
{
    if (! pressDown)
        return true;
    if (armed)
        return false;
    // fired stays true after the first hold, so the times decide: a later press has a new
    // mouse-down time and may drag.
    return ! (fired && pressEvent.has_value() && pressEvent->mouseDownTime == firedDownTime);
}

void HoldToMenu::timerCallback()
{
    stopTimer();
    if (! armed || ! pressEvent.has_value())
        return;

    if (pressEventComponent == nullptr || pressOriginalComponent == nullptr)
    {
        armed = false;
        pressEvent.reset();
        return;
    }

    const auto& p = *pressEvent;

    // A drag that began during the hold keeps the mouse: no menu opens under it.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (p.eventComponent))
    {
        if (container->isDragAndDropActive())
        {
            armed = false;
            return;
        }
    }

    // Position, times and components are those of the original press, so the receiver finds the
    // row that was pressed. The right-button flag is added to the modifiers; the left one stays
    // set.
    const juce::MouseEvent held (p.source, p.position, p.mods.withFlags (juce::ModifierKeys::rightButtonModifier),
                                 p.pressure, p.orientation, p.rotation, p.tiltX, p.tiltY,
                                 p.eventComponent, p.originalComponent, p.eventTime,
                                 p.mouseDownPosition, p.mouseDownTime, p.getNumberOfClicks(), false);
    // Settled before the callback runs, so that isReleaseOfFiredHold() and allowsDrag() already
    // count the hold as fired for code called from it.
    armed = false;
    fired = true;
    firedDownTime = p.mouseDownTime;

    if (callback)
        callback (held);
}

//==============================================================================
BrowserListBox::BrowserListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : juce::ListBox (listName, listModel)
{
}

bool BrowserListBox::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    const auto before = getSelectedRow();
    if (! juce::ListBox::keyPressed (key))
        return false;

    // Rows are compared because a handled key need not move the selection: Down on the last row is
    // consumed without a report.
    const auto after = getSelectedRow();
    if (after != before && selectionHook)
        selectionHook (after);
    return true;
}

CatListBox::CatListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : BrowserListBox (listName, listModel)
{
}

//==============================================================================
bool SearchEditor::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;
    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
juce::Path makeStarPath (juce::Rectangle<float> area)
{
    const auto centre = area.getCentre();
    const auto outer = 0.36f * juce::jmin (area.getWidth(), area.getHeight());
    const auto inner = 0.42f * outer;

    juce::Path star;
    for (int i = 0; i < 10; ++i)
    {
        const auto radius = (i % 2 == 0) ? outer : inner;
        // Starts at -90 degrees, which is up because y grows downwards, and steps by 36: i = 0 is
        // the top tip, i = 1 an inner corner at -54. A 100 by 50 area gives radii of 18 and 7.56.
        const auto angle = ((float) i / 5.0f - 0.5f) * juce::MathConstants<float>::pi;
        const juce::Point<float> point { centre.x + std::cos (angle) * radius, centre.y + std::sin (angle) * radius };
        if (i == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }
    star.closeSubPath();
    return star;
}

juce::Path makeSearchGlyphPath (juce::Rectangle<float> area)
{
    // A ring in the upper left and a handle towards the lower right, stroked at a tenth of the
    // smaller side.
    const auto side = juce::jmin (area.getWidth(), area.getHeight()) * 0.8f;
    const auto box = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const auto radius = side * 0.3f;
    const juce::Point<float> centre { box.getX() + side * 0.42f, box.getY() + side * 0.42f };

    juce::Path outline;
    outline.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    // 0.7071 is the cosine of 45 degrees, so the handle starts on the ring and not at its centre.
    const auto reach = radius * 0.7071f;
    outline.startNewSubPath (centre.x + reach, centre.y + reach);
    outline.lineTo (box.getRight() - side * 0.08f, box.getBottom() - side * 0.08f);

    juce::Path stroked;
    juce::PathStrokeType (juce::jmax (1.0f, side * 0.1f), juce::PathStrokeType::curved,
                          juce::PathStrokeType::rounded).createStrokedPath (stroked, outline);
    return stroked;
}

//==============================================================================
namespace
{
    // Each channel moved towards white (brighter) or black (darker) as the framework's
    // Colour::brighter / darker do, with the truncation written out.
    juce::Colour brighterBy (juce::Colour c, float amount)
    {
        const auto channel = [amount] (juce::uint8 v)
        {
            // Shrinks the distance to white: 100 with amount 0.15 gives 255 - 155 / 1.15 = 120.2,
            // cut to 120.
            return (juce::uint8) (255.0f - (float) (255 - v) / (1.0f + amount));
        };
        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }

    juce::Colour darkerBy (juce::Colour c, float amount)
    {
        const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) ((float) v / (1.0f + amount)); };
        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }
}

ZVBankBrowser::BrowserLAF::BrowserLAF()
{
    const auto& p = palette();
    setColour (juce::TextButton::buttonColourId, p.buttonFill);
    setColour (juce::TextButton::buttonOnColourId, p.buttonFillOver);
    setColour (juce::TextButton::textColourOffId, p.buttonText);
    setColour (juce::TextButton::textColourOnId, p.buttonText);
    setColour (juce::ComboBox::outlineColourId, p.outline);
    setColour (juce::ToggleButton::textColourId, p.textPrimary);
    setColour (juce::ToggleButton::tickColourId, p.accentBright);
    setColour (juce::ToggleButton::tickDisabledColourId, p.outline);
    setColour (juce::TextEditor::backgroundColourId, p.fieldFill);
    setColour (juce::TextEditor::textColourId, p.textPrimary);
    setColour (juce::TextEditor::outlineColourId, p.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with the
    // float one.
    setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha ((juce::uint8) 102));
    setColour (juce::TextEditor::highlightedTextColourId, p.textPrimary);
    setColour (juce::CaretComponent::caretColourId, p.accentBright);
    setColour (juce::ScrollBar::thumbColourId, brighterBy (p.outline, 0.15f));
    setColour (juce::ScrollBar::trackColourId, darkerBy (p.fieldFill, 0.25f));
    setColour (juce::ListBox::backgroundColourId, p.fieldFill);
    setColour (juce::ListBox::outlineColourId, p.outline);
}

juce::Font ZVBankBrowser::BrowserLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeFont (0.6f * (float) buttonHeight, false);
}

void ZVBankBrowser::BrowserLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                  bool highlighted, bool down)
{
    // At height 24 the font is 18 and the box 19.8, ending at x = 23.8; the text starts at 30.
    const auto f = 0.75f * (float) button.getHeight();
    const auto tickSide = 1.1f * f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickSide) * 0.5f, tickSide, tickSide,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.setFont (makeFont (f, false));
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickSide) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void ZVBankBrowser::EdgeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                         const juce::Colour&, bool highlighted, bool down)
{
    // The colour passed in is ignored: the button's own colour stays the same in each state, and
    // fill and outline width show hover and press.
    const auto c = button.findColour (juce::TextButton::buttonColourId);
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                           juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    if (down)
    {
        g.setColour (c);
        g.fillRoundedRectangle (r, 3.0f);
    }
    else if (highlighted)
    {
        g.setColour (c.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (r, 3.0f);
    }

    g.setColour (c);
    g.drawRoundedRectangle (r, 3.0f, down ? 1.6f : 1.2f);
}

void ZVBankBrowser::GlyphFitLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    // The star replaces the button's text, so its size follows the button and not a font.
    g.fillPath (makeStarPath (button.getLocalBounds().toFloat()));
}
