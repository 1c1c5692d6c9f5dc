/*
 * Draws the loaded preset's name between two arrow buttons and passes clicks on to the owner's
 * callbacks. resized() computes three areas that painting and mouseDown() share, so what is drawn
 * and what reacts to a click stay in step. Independently of that, a timer started in the
 * constructor compares the processor's loaded-preset record with the disk, and a change of the
 * result switches how the name is drawn. That record is shared with other code and is read under
 * the processor's stateLock.
 */
#include "browser/ZVBankBar.h"

#include "engine/PluginProcessor.h"
#include "ui/Look.h"

namespace
{
    // The bar is drawn in units of a 21st of its height.
    constexpr float unitsPerHeight = 21.0f;

    constexpr float textHeightFactor = 0.68f;   // of the bar's height
    constexpr float textInsetFactor = 0.76f;    // of the bar's height, on each side
    constexpr juce::uint8 missingTextAlpha = 199;

    // The embedded typeface has no italic: the bold glyphs are slanted by this much.
    constexpr float italicSlant = 0.2f;

    // A bar 42 pixels high has a unit of 2, so every size given in units doubles from its value at
    // height 21.
    float unitOf (const juce::Component& c) { return (float) c.getHeight() / unitsPerHeight; }
}

ZVBankBar::ZVBankBar (PluginProcessor& processorToUse, ZVBankBrowser& browserToUse)
    : processor (processorToUse),
      browser (browserToUse)
{
    startTimer (checkIntervalMs);
}

ZVBankBar::~ZVBankBar()
{
    stopTimer();
}

void ZVBankBar::setPresetName (const juce::String& name)
{
    if (name == presetName)
        return;
    presetName = name;

    // A newly named preset is checked at once: the mark of the one before must not linger
    // on it until the next tick.
    updateFileMissing();
    // Needed even after the check, which repaints only when the missing state changes.
    repaint();
}

void ZVBankBar::setModified (bool isModified)
{
    if (isModified == modified)
        return;
    modified = isModified;
    repaint();
}

juce::String ZVBankBar::shownText() const
{
    return fileMissing ? presetName + " (deleted)" : presetName;
}

//==============================================================================
void ZVBankBar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const float u = unitOf (*this);

    // Space goes to the left arrow first, then the right, then the name. At 400 by 42 the arrows
    // are 40 wide and the name area starts at 44 with width 312; at width 50 the right arrow gets
    // 10 and the name nothing.
    const int a = juce::roundToInt (20.0f * u);
    leftArrowArea = { 0, 0, juce::jmin (w, a), h };
    const int rest = w - leftArrowArea.getWidth();

    const int rightWidth = juce::jmin (rest, a);
    rightArrowArea = { w - rightWidth, 0, rightWidth, h };
    const int middle = rest - rightWidth;

    const int pad = juce::roundToInt (2.0f * u);
    nameArea = { leftArrowArea.getWidth() + pad, 0, juce::jmax (0, middle - 2 * pad), juce::jmax (0, h) };
}

void ZVBankBar::paint (juce::Graphics& g)
{
    const float u = unitOf (*this);
    const auto& colours = palette();

    paintArrow (g, leftArrowArea, true, u);
    paintArrow (g, rightArrowArea, false, u);

    const auto box = nameArea.toFloat();
    g.setColour (colours.barFill);
    g.fillRoundedRectangle (box, 3.0f * u);
    g.setColour (colours.outline);
    g.drawRoundedRectangle (box, 3.0f * u, u);

    paintName (g);

    if (modified)
    {
        // The dot spans 6 to 12 units from the name area's left edge. The text is inset by 0.76 of
        // the height, about 16 units, so the two do not overlap.
        g.setColour (colours.accent);
        g.fillEllipse (box.getX() + 6.0f * u, box.getCentreY() - 3.0f * u, 6.0f * u, 6.0f * u);
    }
}

void ZVBankBar::paintArrow (juce::Graphics& g, juce::Rectangle<int> area, bool pointsLeft, float u) const
{
    if (area.isEmpty())
        return;

    const auto& colours = palette();
    const auto body = area.toFloat().reduced (u);
    const auto button = body.withSize (juce::jmax (0.0f, body.getWidth()), juce::jmax (0.0f, body.getHeight()));

    g.setColour (colours.buttonFill);
    g.fillRoundedRectangle (button, 3.0f * u);
    g.setColour (colours.buttonOutline);
    g.drawRoundedRectangle (button, 3.0f * u, u);

    const auto centre = area.toFloat().getCentre();
    // The sign turns the triangle round: the upright edge lies 3 units from the centre on one side
    // and the tip 3 units on the other.
    const float back = pointsLeft ? 3.0f * u : -3.0f * u;
    juce::Path triangle;
    triangle.addTriangle (centre.x + back, centre.y - 4.5f * u,
                          centre.x + back, centre.y + 4.5f * u,
                          centre.x - back, centre.y);
    g.setColour (colours.buttonText);
    g.fillPath (triangle);
}

void ZVBankBar::paintName (juce::Graphics& g) const
{
    const float h = (float) getHeight();
    const int inset = juce::roundToInt (h * textInsetFactor);
    const auto textArea = nameArea.withTrimmedLeft (inset).withWidth (juce::jmax (0, nameArea.getWidth() - 2 * inset));
    if (textArea.getWidth() <= 0 || textArea.getHeight() <= 0)
        return;

    const auto& colours = palette();
    g.setColour (fileMissing ? colours.textTitle.withAlpha (missingTextAlpha) : colours.textTitle);

    // Laid out as Graphics::drawText lays out one centred line with an ellipsis, so that the
    // missing mark can be drawn slanted.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (makeFont (h * textHeightFactor, true), shownText(),
                                   0.0f, 0.0f, (float) textArea.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) textArea.getX(), (float) textArea.getY(),
                          (float) textArea.getWidth(), (float) textArea.getHeight(), juce::Justification::centred);

    if (! fileMissing)
    {
        glyphs.draw (g);
        return;
    }

    // Slant about the text's vertical centre, so that the line stays where it was.
    const float centreY = (float) textArea.getCentreY();
    // Shear moves x by -0.2 times y, so with the centre at 0 a point 10 pixels above moves 2 to
    // the right and one 10 below moves 2 to the left.
    glyphs.draw (g, juce::AffineTransform::translation (0.0f, -centreY)
                        .followedBy (juce::AffineTransform::shear (-italicSlant, 0.0f))
                        .translated (0.0f, centreY));
}

//==============================================================================
void ZVBankBar::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // A popup click on the name does nothing, while on an arrow it steps like a left click.
    if (e.mods.isPopupMenu() && nameArea.contains (p))
        return;

    if (leftArrowArea.contains (p))
    {
        if (onStep)
            onStep (-1);
    }
    else if (rightArrowArea.contains (p))
    {
        if (onStep)
            onStep (+1);
    }
    else if (nameArea.contains (p))
    {
        if (onNameClicked)
            onNameClicked();
    }
}

//==============================================================================
void ZVBankBar::timerCallback()
{
    updateFileMissing();
}

void ZVBankBar::updateFileMissing()
{
    // Paths are copied under the lock and tested on disk after it is released, so that a slow
    // drive does not hold up other users of the lock.
    juce::File loadedPath, missingPath;
    {
        const juce::ScopedLock lock (processor.stateLock);
        loadedPath = processor.loadedPreset.path;
        // missingPath counts only while the record still bears the name it was noted for.
        if (processor.loadedPreset.name == processor.loadedPreset.missingName)
            missingPath = processor.loadedPreset.missingPath;
    }

    // loadedPath takes precedence. With both paths empty there is no file to miss, so the name
    // stays unmarked.
    bool missing = false;
    if (loadedPath.getFullPathName().isNotEmpty())
        missing = ! loadedPath.existsAsFile();
    else if (missingPath.getFullPathName().isNotEmpty())
        missing = ! missingPath.existsAsFile();

    if (missing != fileMissing)
    {
        fileMissing = missing;
        repaint();
    }
}
