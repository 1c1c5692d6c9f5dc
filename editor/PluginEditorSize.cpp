/*
 * Chooses, limits and remembers the size of the editor and lays out its children. setupWindowSize
 * picks a start width from the saved state, the Default preset or a fallback, and each resize
 * writes the current width back to the state under the processor's stateLock. The largest size
 * follows from the work area of the display under the editor, and a move to a display with another
 * area sets new limits. Heights always derive from widths through the design's proportions.
 */
#include "editor/PluginEditor.h"

#include "editor/DesignFrame.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/VelkStrings.h"

namespace
{
    const juce::Identifier widthProperty { VelkStrings::windowWidthKey };
    constexpr int smallestWidth = 500;
    constexpr int largestWidth = 2000;
    constexpr int fallbackWidth = 1000;

    // Without displays the result stays empty, which maxWidthForArea turns into largestWidth.
    juce::Rectangle<int> allUserAreas()
    {
        juce::Rectangle<int> area;
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            area = area.isEmpty() ? display.userArea : area.getUnion (display.userArea);
        return area;
    }
}

//==============================================================================
void PluginEditor::resized()
{
    // The scale comes from the width alone and is set first, because the menu transform below uses
    // it.
    scale = (float) getWidth() / DesignFrame::width;
    storeWidthInState();

    // A hidden menu needs nothing here, since showMenuPages sets its transform each time it opens.
    if (menu.isVisible())
    {
        const auto transform = juce::AffineTransform::scale (scale);
        menu.setTransform (transform);
        menu.backdrop.setTransform (transform);
    }

    // The top strip takes its share of the height and the panel gets what is left, never less than
    // 0.
    const int top = DesignFrame::nearest ((float) getHeight() * DesignFrame::topStripHeight / designHeight());
    panel.setBounds (0, top, getWidth(), juce::jmax (getHeight() - top, 0));

    if (bar != nullptr)
        bar->setBounds (placeScaled (340.0f, 7.0f, 320.0f, 26.0f));
    if (browser != nullptr)
        browser->setBounds (placeScaled (140.0f, 42.0f, 720.0f, 368.0f));
    menuButton.setBounds (placeScaled (963.0f, 7.0f, 30.0f, 26.0f));
    abButton.setBounds (placeScaled (839.0f, 7.0f, 64.0f, 26.0f));
    copyButton.setBounds (placeScaled (909.0f, 7.0f, 48.0f, 26.0f));

    aboutWindow.setBounds (getWidth() / 4, getHeight() / 4, getWidth() / 2, getHeight() / 2);
}

void PluginEditor::moved()
{
    checkDisplay();
}

juce::Rectangle<int> PluginEditor::placeScaled (float x, float y, float w, float h) const
{
    // Each axis has its own factor, as the rounded height need not match the width's exactly. At
    // twice the design size, 963, 7, 30, 26 becomes 1926, 14, 60, 52.
    const float sx = (float) getWidth() / DesignFrame::width;
    const float sy = (float) getHeight() / designHeight();
    return { DesignFrame::nearest (x * sx), DesignFrame::nearest (y * sy),
             DesignFrame::nearest (w * sx), DesignFrame::nearest (h * sy) };
}

//==============================================================================
void PluginEditor::setupWindowSize()
{
    setResizable (true, true);
    // PluginGUI::toY divides by this height and returns 0 until it is positive, so it has to be
    // set before a layout that uses it.
    processor.panelHeight = 500.0f;
    const float d = designHeight();
    getConstrainer()->setFixedAspectRatio ((double) DesignFrame::width / (double) d);

    // The saved width must be read before the first setSize: resized() stores the current width in
    // the same property and would overwrite it.
    const int w = savedEditorWidth();
    const int h = DesignFrame::nearest (d * (float) w / DesignFrame::width);
    setSize (w, h);
    updateResizeLimits();

    // A size change the host sees even when the first size equals its own.
    setSize (getWidth() + 1, getHeight() + 1);
    // Ends on w, so that the width resized() stores last is w and not w + 1.
    setSize (w, h);

    startTimer (displayTimerId, 500);
}

int PluginEditor::savedEditorWidth() const
{
    int w = 0;
    {
        // The lock is held only while the property is read; the default preset is looked up after
        // its release.
        const juce::ScopedLock lock (processor.stateLock);
        const auto stored = processor.valueTreeState.state.getProperty (widthProperty);
        const double value = stored.isVoid() ? 0.0 : (double) stored;
        // Converting a double outside the range of int is undefined, so such values, infinities
        // and NaN leave w at 0 and the next source is tried. A stored 1200.7 gives 1200.
        if (std::isfinite (value) && value > -1.0e9 && value < 1.0e9)
            w = (int) value;
    }

    if (w < 1)
        w = defaultPresetWidth();
    if (w < 1)
        w = fallbackWidth;

    // On a small display the maximum can fall below smallestWidth and then wins. With m = 450
    // every width ends as 450; with m = 1700, 300 becomes 500 and 2400 becomes 1700.
    const int m = maxWidthForDisplay (displayUnderEditor());
    const int lo = juce::jmin (m, smallestWidth);
    return w < lo ? lo : juce::jmin (m, w);
}

int PluginEditor::defaultSizeWidth() const
{
    return juce::jlimit (smallestWidth, largestWidth, getWidth());
}

void PluginEditor::storeWidthInState()
{
    // Passing no undo manager keeps window sizes out of the undo history.
    const juce::ScopedLock lock (processor.stateLock);
    processor.valueTreeState.state.setProperty (widthProperty, (double) getWidth(), nullptr);
}

//==============================================================================
const juce::Displays::Display* PluginEditor::displayUnderEditor() const
{
    // The pointer leads into the desktop's own display list, so callers use it at once and keep a
    // copy of the area instead. It is null only if no display is found.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return nullptr;

    const juce::Displays::Display* found = nullptr;
    // Before the editor is on screen its bounds say nothing about the display, so the mouse
    // position decides, then the primary display.
    if (isShowing() && getTopLevelComponent()->isOnDesktop())
    {
        const auto r = getScreenBounds();
        if (r.getWidth() >= 1 && r.getHeight() >= 1)
            found = displays.getDisplayForRect (r);
    }

    if (found == nullptr)
        found = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (found == nullptr)
        found = displays.getPrimaryDisplay();
    return found;
}

int PluginEditor::maxWidthForArea (juce::Rectangle<int> userArea, float designHeight)
{
    if (userArea.isEmpty())
        return largestWidth;

    // The editor may fill 90 % of the area on either axis, with the height limit converted to a
    // width. A 1000 x 500 design on a 1920 x 1040 area gives 1872 by height and 1728 by width, so
    // 1728 wins.
    const int byHeight = DesignFrame::nearest ((float) userArea.getHeight() * 0.9f * DesignFrame::width / designHeight);
    const int byWidth = DesignFrame::nearest ((float) userArea.getWidth() * 0.9f);
    return juce::jmin (largestWidth, byHeight, byWidth);
}

int PluginEditor::maxWidthForDisplay (const juce::Displays::Display* display) const
{
    return maxWidthForArea (display != nullptr ? display->userArea : allUserAreas(), designHeight());
}

void PluginEditor::updateResizeLimits()
{
    const auto* display = displayUnderEditor();
    // Remembered so that checkDisplay can tell when the area has changed.
    displayArea = display != nullptr ? display->userArea : allUserAreas();

    const float d = designHeight();
    const int maxW = maxWidthForDisplay (display);
    const int maxH = DesignFrame::nearest (d * (float) maxW / DesignFrame::width);
    // The minimum is held at or below the maximum, which can drop under 500 on a small display.
    const int minW = juce::jmin (maxW, smallestWidth);
    const int minH = juce::jmin (maxH, DesignFrame::nearest (0.5f * d));
    setResizeLimits (minW, minH, maxW, maxH);
}

void PluginEditor::checkDisplay()
{
    const auto* display = displayUnderEditor();
    // Comparing areas, not displays, also catches a work area that changes on the same display.
    // With no display found the old limits stay.
    if (display != nullptr && display->userArea != displayArea)
        updateResizeLimits();
}
