/*
 * Draws a centred about text on a rounded, nearly opaque panel, with a link near its bottom edge.
 * The constructor sets the design size and prepares the link; after that paint() and resized()
 * work from the current size. A click outside the link only clears the showing flag, and the
 * window does not hide itself here.
 */
#include "editor/VersionWindowGui.h"

#include "editor/MakerSite.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "ui/Look.h"
#include "ui/OpenExternally.h"

#include <cmath>

namespace
{
    // Rounds to the nearest integer, halves to even (the default rounding mode).
    int nearest (double x)
    {
        return (int) std::nearbyint (x);
    }

    const char* const makerName = "Zentavo";
}

void VersionWindowGui::SiteLink::clicked()
{
    openWithSystem (getURL().toString (true));
}

// Both overloads open the address the same way, so modifier keys make no difference.
void VersionWindowGui::SiteLink::clicked (const juce::ModifierKeys&)
{
    clicked();
}

// __DATE__ has the form "Mmm dd yyyy", so its last four characters are the year. The class must
// declare buildDate before buildYear, because members are initialised in that order.
VersionWindowGui::VersionWindowGui (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      buildDate (__DATE__),
      buildYear (buildDate.getLastCharacters (4))
{
    setSize (designWidth, designHeight);

    link.setURL (juce::URL (MakerSite::address));
    link.setButtonText (MakerSite::hostName);
    link.setFont (makeFont (14.0f, false).withStyle (juce::Font::underlined), true);
    link.setColour (juce::HyperlinkButton::textColourId, palette().linkText);
    addAndMakeVisible (link);
}

VersionWindowGui::~VersionWindowGui() = default;

juce::String VersionWindowGui::aboutText() const
{
    const auto makerLine = juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + buildYear + " " + makerName
                           + ". All rights reserved.";

    return VelkStrings::productName + " v" + version + "\n\nBuild date: " + buildDate + "\n" + "\n" + makerLine;
}

void VersionWindowGui::mouseDown (const juce::MouseEvent& e)
{
    if (! link.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        showing = 0;
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto& colours = palette();
    const auto width = getWidth();
    const auto height = getHeight();
    const auto corner = 0.02f * (float) width;

    g.setColour (colours.overlayFill);
    // This has to follow setColour, which brings its own alpha.
    g.setOpacity (0.94f);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);
    g.setOpacity (1.0f);

    g.setColour (colours.outline);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, corner, 1.0f);

    g.setFont (makeFont (12.0f * (float) height / (float) designHeight, false));
    g.setColour (colours.textPrimary);
    // The lowest 15 percent is kept free for the link: at height 250 the text area ends at 212.
    g.drawFittedText (aboutText(), 0, 0, width, juce::jmax (height - nearest (0.15 * height), 0),
                      juce::Justification::centred, 10, 1.0f);
}

void VersionWindowGui::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto lw = nearest (0.9 * width);
    const auto lh = nearest (0.06 * height);

    // At 480 x 250 the link is 432 x 15 pixels, placed at x = 240 - 216 = 24 and y = 238 - 7 =
    // 231.
    link.setBounds (nearest (0.5 * width) - lw / 2, nearest (0.95 * height) - lh / 2, lw, lh);
}
