// Browser inline panels: the confirmation panel, the name, description and tags panel, their
// counters and hover help.

#include "browser/ZVBankBrowser.h"

#include "presets/NamingRules.h"
#include "ui/EditorHooks.h"
#include "ui/Look.h"

namespace
{
    // Turns design units into pixels for a panel drawn at designWidth units across. Only the width
    // sets the scale: a 576-unit panel shown 864 pixels wide gives s = 1.5, so R (12) is 18. Line
    // widths, corner radii and font sizes use s directly and stay fractional.
    struct PanelScale
    {
        PanelScale (int width, float designWidth) : s ((float) width / designWidth) {}
        // Each length is rounded by itself, so sums must be built from the same rounded parts. At
        // s = 1.1, 2 * R (16) is 36 while R (32) is 35.
        int operator() (float v) const { return juce::roundToInt (v * s); }
        float s;
    };

    void styleEdgeButton (juce::TextButton& button, juce::Colour fill, juce::LookAndFeel& laf)
    {
        button.setColour (juce::TextButton::buttonColourId, fill);
        button.setColour (juce::TextButton::textColourOffId, palette().textPrimary);
        // The button only refers to laf and does not own it, so both panel destructors reset it to
        // nullptr.
        button.setLookAndFeel (&laf);
    }
}

//==============================================================================
void ZVBankBrowser::confirm (const juce::String& text, std::function<void()> action)
{
    savePanel.setVisible (false);

    warningPanel.infoOnly = false;
    // Changing infoOnly alone triggers no layout, and resized() is what shows Cancel and places OK
    // from that flag.
    warningPanel.resized();
    warningPanel.repaint();

    // The action moves into the stored function and stays there until the next confirm() replaces
    // it.
    warningPanel.onConfirm = [this, action = std::move (action)]
    {
        // Hidden before the action runs, so an action that asks a second question through
        // confirm() leaves that question on screen. Hiding afterwards would close it.
        warningPanel.setVisible (false);
        if (action)
            action();
    };
    warningPanel.onCancel = [this] { warningPanel.setVisible (false); };

    warningPanel.setVisible (true);
    // The message is a plain member that paint() reads, so a new text shows only after the repaint
    // that follows.
    warningPanel.message = text;
    warningPanel.repaint();
    warningPanel.toFront (true);
}

void ZVBankBrowser::closeSavePanel()
{
    // The three mode flags go back to false with the panel, so updatePanelHelp() falls back to its
    // new-preset text for the name field.
    savePanel.setVisible (false);
    renameMode = false;
    metadataMode = false;
    folderMode = false;
}

void ZVBankBrowser::updateDescriptionCounter()
{
    // Spaces and line breaks at either end do not count. The result may go below zero: three
    // characters too many show as -3 in the accent colour. Typing is not blocked here;
    // checkDescription() is what reports a refusal.
    const auto left = maxDescriptionLength - savePanel.descriptionEditor.getText().trim().length();
    savePanel.descriptionCounter.setText (juce::String (left), juce::dontSendNotification);
    savePanel.descriptionCounter.setColour (juce::Label::textColourId,
                                            left < 0 ? palette().accent : palette().textSecondary);
}

void ZVBankBrowser::updateTagCounter()
{
    // Counts the tags that splitTags() returns rather than the commas typed. Exactly maxTagCount
    // tags keep the normal colour; the accent starts at one more.
    const auto n = splitTags (savePanel.tagsEditor.getText()).size();
    savePanel.tagCounter.setText (juce::String (n) + " / " + juce::String (maxTagCount), juce::dontSendNotification);
    savePanel.tagCounter.setColour (juce::Label::textColourId,
                                    n > maxTagCount ? palette().accent : palette().textSecondary);
}

void ZVBankBrowser::updatePanelHelp()
{
    juce::String text;
    const auto& hook = tooltipOnHook();

    // Help counts as switched on when no hook is set or when the hook returns true. When it is
    // off, text stays empty and the comparison at the end clears whatever help was showing.
    if (! (hook && ! hook()))
    {
        // The true argument includes child components. A text editor shows its text inside inner
        // components, so without it the mouse over the text would not count as over the editor.
        const auto under = [] (juce::Component& c) { return c.isVisible() && c.isMouseOver (true); };

        if (under (savePanel.nameEditor))
        {
            if (folderMode)
                text = "The folder is created inside whichever folder is selected on the left.";
            else if (metadataMode)
                text = "Edit the description and tags here. Use Rename to change the name.";
            else
                text = "The name of the new preset. It is also its file name.";
        }
        else if (under (savePanel.descriptionEditor))
        {
            text = "Read in the browser BEFORE loading, and the one field the Finder cannot edit. Up to "
                   + juce::String (maxDescriptionLength)
                   + " characters - the strip beneath the lists shows two lines, and the counter beside the label tracks what is left.";
        }
        else if (under (savePanel.tagsEditor))
        {
            text = "Comma separated, up to " + juce::String (maxTagCount) + " of them and " + juce::String (maxTagLength)
                   + " characters each. They travel INSIDE the preset file, so a Finder rename or a copied bank keeps them, and searching #warm finds every preset tagged warm. Case does not make two tags; the spelling you type first is the one stored.";
        }
    }

    // Repaints only on a change, so calling this repeatedly while the mouse rests costs no
    // drawing. Leaving all three fields makes text empty, which removes the old help.
    if (text != savePanel.hoverHelp)
    {
        savePanel.hoverHelp = text;
        savePanel.repaint();
    }
}

bool ZVBankBrowser::checkTags (const juce::String& text)
{
    // An empty message means the list is accepted. Otherwise the user sees the reason and the
    // caller gets false; the text itself is not altered.
    const auto message = validateTagList (text);
    if (message.isEmpty())
        return true;
    showMessage (capitaliseFirst (message));
    return false;
}

bool ZVBankBrowser::checkDescription (const juce::String& text)
{
    const auto message = validateDescription (text);
    if (message.isEmpty())
        return true;
    showMessage (capitaliseFirst (message));
    return false;
}

void ZVBankBrowser::setUpSavePanel()
{
    const auto& p = palette();
    auto& panel = savePanel;

    for (auto* label : { &panel.nameLabel, &panel.descriptionLabel, &panel.tagsLabel })
    {
        label->setColour (juce::Label::textColourId, p.textSecondary);
        // A starting size only: SavePanel::resized() sets these fonts again, scaled to the panel's
        // width.
        label->setFont (makeFont (10.0f, false));
    }

    for (auto* editor : { &panel.nameEditor, &panel.descriptionEditor, &panel.tagsEditor })
    {
        editor->setColour (juce::TextEditor::backgroundColourId, p.inputFill);
        editor->setColour (juce::TextEditor::outlineColourId, p.outline);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
        editor->setColour (juce::CaretComponent::caretColourId, p.accentBright);
        // Escape and Return travel on to the browser's key handler (a new line stays a new
        // line in the description).
        editor->setEscapeAndReturnKeysConsumed (false);
    }
    panel.descriptionEditor.setMultiLine (true, true);
    panel.descriptionEditor.setReturnKeyStartsNewLine (true);
    panel.nameEditor.setSelectAllWhenFocused (true);

    for (auto* counter : { &panel.descriptionCounter, &panel.tagCounter })
    {
        counter->setJustificationType (juce::Justification::centredRight);
        counter->setFont (makeFont (10.0f, false));
        // Lets clicks on a counter pass through to what lies behind it.
        counter->setInterceptsMouseClicks (false, false);
    }

    // The list's type is spelled out because labels, editors and buttons give different pointer
    // types, from which no common element type could be deduced.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &panel.nameLabel, &panel.descriptionLabel, &panel.descriptionCounter, &panel.tagsLabel,
             &panel.tagCounter, &panel.nameEditor, &panel.descriptionEditor, &panel.tagsEditor,
             &panel.okButton, &panel.cancelButton })
        panel.addAndMakeVisible (child);

    panel.cancelButton.onClick = [this] { closeSavePanel(); };
    // These run on text change messages. Setting an editor's text with those messages suppressed
    // bypasses them, so the counters then need a direct update call.
    panel.descriptionEditor.onTextChange = [this] { updateDescriptionCounter(); };
    panel.tagsEditor.onTextChange = [this] { updateTagCounter(); };
}

//==============================================================================
ZVBankBrowser::WarningInlinePanel::WarningInlinePanel()
{
    styleEdgeButton (okButton, palette().accentBright, edgeLaf);
    styleEdgeButton (cancelButton, palette().textSecondary, edgeLaf);

    // The buttons run a copy: an action may replace the panel's functions while it runs.
    okButton.onClick = [this]
    {
        if (auto action = onConfirm)
            action();
    };
    cancelButton.onClick = [this]
    {
        // Without an onCancel function the panel still closes itself, whereas OK without an
        // onConfirm function does nothing.
        if (auto action = onCancel)
            action();
        else
            setVisible (false);
    };

    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    setVisible (false);
}

ZVBankBrowser::WarningInlinePanel::~WarningInlinePanel()
{
    // Detaches the buttons while edgeLaf still exists, so the order in which the members are
    // destroyed does not matter.
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void ZVBankBrowser::WarningInlinePanel::resized()
{
    // Buttons are placed from the right edge inwards. In a 576 by 120 panel the row spans y 84 to
    // 108, Cancel takes x 470 to 560 and OK 372 to 462. With infoOnly set, Cancel is hidden and OK
    // takes its place at 470.
    const PanelScale R (getWidth(), 576.0f);
    auto inner = getLocalBounds().reduced (R (16), R (12));
    auto row = inner.removeFromBottom (R (24));

    cancelButton.setVisible (! infoOnly);
    if (! infoOnly)
    {
        cancelButton.setBounds (row.removeFromRight (R (90)));
        row.removeFromRight (R (8));
    }
    okButton.setBounds (row.removeFromRight (R (90)));
}

void ZVBankBrowser::WarningInlinePanel::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const PanelScale R (getWidth(), 576.0f);
    const auto s = R.s;

    g.setColour (p.panelFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f * s);
    g.setColour (p.outline);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 6.0f * s, 1.4f * s);

    g.setColour (p.textPrimary);
    g.setFont (makeFont (12.0f * s, false));
    // The text ends above the buttons: R (32) covers their 24 units and a gap of 8. At 576 by 120
    // the area is 544 by 64. The jmax calls keep a very small panel from producing negative sizes,
    // and the text is fitted into at most four lines.
    g.drawFittedText (message,
                      { R (16), R (12), juce::jmax (0, getWidth() - 2 * R (16)),
                        juce::jmax (0, getHeight() - 2 * R (12) - R (32)) },
                      juce::Justification::centredTop, 4);
}

//==============================================================================
ZVBankBrowser::SavePanel::SavePanel()
{
    // Only the buttons are styled here; setUpSavePanel() adds the children and styles the labels
    // and editors.
    styleEdgeButton (okButton, palette().accentBright, edgeLaf);
    styleEdgeButton (cancelButton, palette().textSecondary, edgeLaf);
}

ZVBankBrowser::SavePanel::~SavePanel()
{
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void ZVBankBrowser::SavePanel::resized()
{
    const PanelScale R (getWidth(), 480.0f);
    const auto s = R.s;

    for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel, &descriptionCounter, &tagCounter })
        label->setFont (makeFont (10.0f * s, false));
    // Changes text already typed as well as text still to come, so a resize with the panel open
    // rescales everything.
    for (auto* editor : { &nameEditor, &descriptionEditor, &tagsEditor })
        editor->applyFontToAllText (makeFont (14.0f * s, false));

    // Rows are cut off the top in order, each removal moving the next one down. At 480 wide the
    // name field spans y 26 to 48, the description 68 to 120 and the tags 140 to 162.
    auto inner = getLocalBounds().reduced (R (10), R (12));

    nameLabel.setBounds (inner.removeFromTop (R (14)));
    auto nameRow = inner.removeFromTop (R (22));
    // This strip is kept free even when no mark is drawn in it, so the name field has the same
    // width in every mode.
    nameMarkArea = nameRow.removeFromRight (R (26));
    nameEditor.setBounds (nameRow);
    inner.removeFromTop (R (6));

    auto descriptionHead = inner.removeFromTop (R (14));
    descriptionCounter.setBounds (descriptionHead.removeFromRight (R (56)));
    descriptionLabel.setBounds (descriptionHead);
    descriptionEditor.setBounds (inner.removeFromTop (R (52)));
    inner.removeFromTop (R (6));

    auto tagsHead = inner.removeFromTop (R (14));
    tagCounter.setBounds (tagsHead.removeFromRight (R (56)));
    tagsLabel.setBounds (tagsHead);
    tagsEditor.setBounds (inner.removeFromTop (R (22)));

    // Taken from what the fields left over, so on a panel that is too short the buttons shrink
    // instead of covering the tags.
    auto buttons = inner.removeFromBottom (R (24));
    cancelButton.setBounds (buttons.removeFromRight (R (90)));
    buttons.removeFromRight (R (8));
    okButton.setBounds (buttons.removeFromRight (R (90)));
}

juce::Rectangle<int> ZVBankBrowser::SavePanel::hoverHelpArea() const
{
    const PanelScale R (getWidth(), 480.0f);
    // The space between the tags field and the hint line, which paint() starts R (52) above the
    // foot. At 480 by 260 it runs from y 166 to 206.
    const auto top = tagsEditor.getBottom() + R (4);
    const auto bottom = getHeight() - (R (52) + R (2));
    // Under 10 units there is no room for one line of the help's 10-unit font, so paint() gets an
    // empty area and draws none.
    if (bottom - top < R (10))
        return {};
    return { R (12), top, juce::jmax (0, getWidth() - 2 * R (12)), bottom - top };
}

juce::Rectangle<int> ZVBankBrowser::SavePanel::refusalArea() const
{
    // Ends where hoverHelpArea() ends but accepts any positive height, since refusalLayout()
    // shrinks the text to fit. With the tags hidden, a 480 by 260 panel gives y 52 to 206.
    const PanelScale R (getWidth(), 480.0f);
    // Right below the last field shown (the folder modes hide all but the name).
    const auto top = (tagsEditor.isVisible() ? tagsEditor : nameEditor).getBottom() + R (4);
    const auto bottom = getHeight() - (R (52) + R (2));
    if (bottom <= top)
        return {};
    return { R (12), top, juce::jmax (0, getWidth() - 2 * R (12)), bottom - top };
}

juce::GlyphArrangement ZVBankBrowser::SavePanel::refusalLayout() const
{
    juce::GlyphArrangement glyphs;
    const auto area = refusalArea().toFloat();
    if (refusal.isEmpty() || area.isEmpty())
        return glyphs;

    const auto s = (float) getWidth() / 480.0f;
    // Tries sizes from 12 down to 6 units in half steps, 13 at most, and keeps the first whose
    // last line ends inside the area. The size limit is what guarantees an end: at 6 the layout is
    // returned even if it is too tall.
    for (auto height = 12.0f;; height -= 0.5f)
    {
        const auto font = makeFont (height * s, false);
        // Adding text appends to the arrangement, so the glyphs of the previous, larger attempt
        // have to go first.
        glyphs.clear();
        // The y given is the first line's baseline, so the ascent is added to keep its top inside
        // the area.
        glyphs.addJustifiedText (font, refusal, area.getX(), area.getY() + font.getAscent(), area.getWidth(),
                                 juce::Justification::left);
        if (height <= 6.0f || glyphs.getBoundingBox (0, -1, false).getBottom() <= area.getBottom())
            return glyphs;
    }
}

void ZVBankBrowser::SavePanel::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const PanelScale R (getWidth(), 480.0f);
    const auto s = R.s;

    g.setColour (p.panelFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f * s);
    g.setColour (p.outline);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 6.0f * s, 1.4f * s);

    g.setColour (p.textSecondary);
    g.setFont (makeFont (12.0f * s, false));
    g.drawText (hint, R (12), getHeight() - R (52), juce::jmax (0, getWidth() - 2 * R (12)), R (16),
                juce::Justification::centredLeft, true);

    const auto helpArea = hoverHelpArea();
    // A refusal takes precedence over the hover help, as their areas overlap.
    if (refusal.isNotEmpty())
    {
        const juce::Graphics::ScopedSaveState keep (g);
        // The smallest layout may still run past the area, and the clip keeps it off the hint
        // line. The saved state restores the full clip for the name mark drawn further down.
        g.reduceClipRegion (refusalArea());
        g.setColour (p.textTitle);
        refusalLayout().draw (g);
    }
    else if (! helpArea.isEmpty() && hoverHelp.isNotEmpty())
    {
        g.setFont (makeFont (10.0f * s, false));
        // One line for every 12 units of height: 40 pixels at scale 1 allow three. The inner jmax
        // avoids a division by zero when a tiny panel rounds R (12) to 0, and the outer one asks
        // for at least one line.
        g.drawFittedText (hoverHelp, helpArea, juce::Justification::topLeft,
                          juce::jmax (1, helpArea.getHeight() / juce::jmax (1, R (12))), 0.85f);
    }

    // The mark appears when the name cannot be edited. Until resized() has set nameMarkArea the
    // area is empty and nothing is drawn.
    if ((nameEditor.isReadOnly() || ! nameEditor.isEnabled()) && ! nameMarkArea.isEmpty())
    {
        g.setColour (p.textSecondary.withAlpha ((juce::uint8) 230));
        const auto centre = nameMarkArea.getCentre().toFloat().translated (0.0f, 2.0f * s);
        const auto body = juce::Rectangle<float> (13.0f * s, 9.0f * s).withCentre (centre);
        g.fillRoundedRectangle (body, 1.5f * s);

        const auto radius = 4.0f * s;
        const auto shackleCentre = juce::Point<float> (body.getCentreX(), body.getY() - 4.0f * s);
        juce::Path shackle;
        shackle.addCentredArc (shackleCentre.x, shackleCentre.y, radius, radius, 0.0f,
                               juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
        g.strokePath (shackle, juce::PathStrokeType (1.6f * s));
    }
}
