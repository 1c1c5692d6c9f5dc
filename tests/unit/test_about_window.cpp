/*
 * Checks the about window's starting state, text, link layout, click handling and painting, and
 * then that an external target stays a single command argument. Each fixture test gets its own
 * processor and window and calls the window's methods directly. The drawing tests render the
 * window into an image and count pixels close to the palette's colours, so they depend on the
 * window's current size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/MakerSite.h"
#include "editor/VersionWindowGui.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"
#include "ui/Look.h"
#include "ui/OpenExternally.h"

namespace
{
    // Padding to eight digits keeps the alpha pair visible: a fully transparent black prints as
    // 00000000 instead of 0.
    juce::String describe (juce::Colour c)
    {
        return juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toUpperCase();
    }

    // Alpha is compared too, so callers that care about the hue of a translucent pixel first set
    // its alpha to 255.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    struct AboutFixture : public ::testing::Test
    {
        // The window is built from the processor, so the processor is declared first: it is
        // constructed before the window and destroyed after it.
        PluginProcessor processor;
        VersionWindowGui about { processor };
    };
}

TEST_F (AboutFixture, StartsHiddenAtItsDesignSizeWithTheVersionAndBuildDate)
{
    EXPECT_EQ (about.version, "1.0.0");
    EXPECT_EQ (about.showing, 0);
    EXPECT_EQ (about.shownState, -1);
    EXPECT_EQ (about.getWidth(), 480);
    EXPECT_EQ (about.getHeight(), 250);

    // The compiler's date: three-letter month, day (blank-padded) and year.
    EXPECT_TRUE (std::regex_match (about.buildDate.toStdString(), std::regex ("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}")))
        << about.buildDate;
    EXPECT_EQ (about.buildYear, about.buildDate.substring (about.buildDate.length() - 4));
}

TEST_F (AboutFixture, TextIsFiveLinesWithTheYearFromTheBuildDate)
{
    const auto lines = juce::StringArray::fromLines (about.aboutText());

    ASSERT_EQ (lines.size(), 5) << about.aboutText();
    EXPECT_EQ (lines[0], "VELK v1.0.0");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "Build date: " + about.buildDate);
    EXPECT_EQ (lines[3], "");
    EXPECT_EQ (lines[4], juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + about.buildYear + " Zentavo. All rights reserved.");

    // The maker line names buildYear, whatever the build date says.
    about.buildYear = "1999";
    EXPECT_TRUE (juce::StringArray::fromLines (about.aboutText())[4].contains ("1999 Zentavo"));
}

TEST_F (AboutFixture, LinkPointsAtTheMakerSiteInTheLinkColour)
{
    EXPECT_EQ (about.link.getParentComponent(), &about);
    EXPECT_TRUE (about.link.isVisible());
    EXPECT_EQ (about.link.getURL().toString (false), juce::String (MakerSite::address));
    EXPECT_EQ (about.link.getTooltip(), juce::String (MakerSite::address));
    EXPECT_EQ (about.link.getButtonText(), juce::String (MakerSite::hostName));
    EXPECT_EQ (about.link.findColour (juce::HyperlinkButton::textColourId), palette().linkText);
    EXPECT_TRUE (juce::String (MakerSite::address).endsWith (MakerSite::hostName));
}

TEST_F (AboutFixture, LinkSitsCentredNearTheBottom)
{
    // nearest() rounds halves to even: 0.95 x 250 = 237.5 gives 238, 0.95 x 270 = 256.5 gives 256.
    const struct { int width, height; juce::Rectangle<int> expected; } cases[] = {
        { 480, 250, { 24, 231, 432, 15 } },
        { 500, 270, { 25, 248, 450, 16 } },
        { 961, 500, { 48, 460, 865, 30 } },   // 480.5 gives 480
        { 0, 0,     { 0, 0, 0, 0 } },
    };

    // The rows fit a box of 0.9 of the width by 0.06 of the height, set around the rounded centre
    // with whole-number halves. At 500 x 270 the box is 450 x 16 around (250, 256), so x = 250 -
    // 225 = 25 and y = 256 - 8 = 248.
    for (const auto& c : cases)
    {
        about.setSize (c.width, c.height);
        EXPECT_EQ (about.link.getBounds(), c.expected) << c.width << " x " << c.height;
    }
}

TEST_F (AboutFixture, ClickAnywhereButTheLinkClosesIt)
{
    const auto onLink = about.link.getBounds().getCentre();

    const struct { juce::Point<int> at; int showingAfter; } cases[] = {
        { { 240, 100 }, 0 },                        // the text
        { { 2, 2 }, 0 },                            // a corner
        { { onLink.x, about.link.getY() - 1 }, 0 }, // just above the link
        { onLink, 1 },
        { about.link.getPosition(), 1 },
    };

    for (const auto& c : cases)
    {
        // Set again for each row, since a closing click leaves 0 behind and the next row expecting
        // 0 would then pass without testing anything.
        about.showing = 1;
        about.mouseDown (mouseAt (about, c.at));
        EXPECT_EQ (about.showing, c.showingAfter) << c.at.toString();
    }

    // A press that began on the link and reaches the window keeps it open as well.
    about.showing = 1;
    // getEventRelativeTo moves the position into the window's coordinates but keeps the link as
    // the original component. With the link at (24, 231), the press at (3, 3) arrives as (27,
    // 234).
    about.mouseDown (mouseAt (about.link, { 3, 3 }).getEventRelativeTo (&about));
    EXPECT_EQ (about.showing, 1);
}

TEST_F (AboutFixture, DrawsItsPanelTextAndLink)
{
    const auto& p = palette();
    const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 480);

    // The panel is overlayFill at 0.94 opacity; the corners are rounded off.
    const auto fill = image.getPixelAt (30, 30);
    // 0.94 x 255 = 239.7, which rounds to 240; the margin of 2 absorbs rounding in the renderer.
    EXPECT_NEAR (fill.getAlpha(), 240, 2);
    EXPECT_TRUE (near (fill.withAlpha ((juce::uint8) 255), p.overlayFill, 3)) << describe (fill);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    // These are the middles of the four sides, well away from the rounded corners, where the
    // outline would be blended or absent.
    for (auto at : { juce::Point<int> (240, 0), juce::Point<int> (0, 125), juce::Point<int> (479, 125), juce::Point<int> (240, 249) })
        EXPECT_TRUE (near (image.getPixelAt (at.x, at.y).withAlpha ((juce::uint8) 255), p.outline, 8))
            << at.toString() << " " << describe (image.getPixelAt (at.x, at.y));

    // Text in textPrimary in the upper 85 %, and none in the lowest 15 % outside the link.
    EXPECT_GT (countPixelsLike (image, p.textPrimary, { 0, 0, 480, 212 }, 12), 40);
    // 85 % of 250 is 212.5, cut to 212, which leaves 250 - 212 = 38 rows for the lower strip.
    EXPECT_EQ (countPixelsLike (image, p.textPrimary, { 0, 212, 480, 38 }, 12), 0);

    // The link text is drawn in linkText, inside the link's bounds only.
    EXPECT_GT (countPixelsLike (image, p.linkText, about.link.getBounds(), 12), 10);
    EXPECT_EQ (countPixelsLike (image, p.linkText, { 0, 0, 480, 212 }, 12), 0);

    about.setSize (960, 500);
    keepSnapshotForALook (about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f), "velk_about_window.png");
}

TEST_F (AboutFixture, TextScalesWithHeight)
{
    // Twice the height: the five lines span twice as many pixel rows.
    const auto textRows = [this]
    {
        const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
        const auto textArea = juce::Rectangle<int> (0, 0, about.getWidth(), about.getHeight() * 85 / 100);
        auto first = -1, last = -1;
        // The scan starts two pixels in from the top and the sides, so that the outline is not
        // taken for a row of text.
        for (int y = 2; y < textArea.getBottom(); ++y)
            if (countPixelsLike (image, palette().textPrimary, { 2, y, textArea.getWidth() - 4, 1 }, 40) > 0)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        // Both end rows belong to the span, hence the + 1: text from row 40 to row 99 gives 60.
        // The blank lines in between count as well, and an image without text gives 0.
        return first < 0 ? 0 : last - first + 1;
    };

    // The lambda measures the window at its current size, so the small measurement must be taken
    // before setSize.
    const auto small = textRows();
    about.setSize (960, 500);
    const auto large = textRows();

    // With more than 30 rows, one row gained or lost to antialiasing moves the ratio by only a few
    // hundredths, inside the 0.15 margin.
    ASSERT_GT (small, 30);
    EXPECT_NEAR ((double) large / small, 2.0, 0.15) << small << " rows, then " << large;
}

TEST (OpenExternally, TargetReachesTheOpenerAsOneArgument)
{
    const juce::String targets[] = {
        "https://www.zentavo.com/velk_quick_guide/",
        "/home/u/Documents/Zentavo/VELK/Presets/$(touch pwned)",
        "/home/u/a; rm -rf ~; b.pdf",
        "/home/u/`id` && echo \"quoted\" 'single' | cat > x",
        "/home/u/with spaces/and\ttab\nnewline",
        juce::String (juce::CharPointer_UTF8 ("/home/u/\xc3\xbc" "ber/Gr\xc3\xbc\xc3\x9f" "e.pdf")),
    };

    for (const auto& target : targets)
    {
        const auto command = openCommandFor (target);
        // Exactly two elements means that blanks, quotes, semicolons and newlines split nothing.
        // The assertion also stops the test before a shorter list is indexed.
        ASSERT_EQ (command.size(), 2) << target;
        EXPECT_EQ (command[0], "xdg-open");
        EXPECT_EQ (command[1], target);
    }

    EXPECT_FALSE (openWithSystem ({})) << "an empty target opens nothing";
}
