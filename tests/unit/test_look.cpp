/*
 * Pins what the editor shows to exact values: palette colours, fonts, help texts, two UI hooks and
 * the size and transparency of the panel images. Several tests loop over a local table of inputs
 * and expected results and put the row's name or id into the failure message. The help text lookup
 * takes a callback that supplies live values by key, so its tests pass small lambdas that return a
 * constant, count the calls or record the keys.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VelkBinaryData.h"
#include "editor/HelpTextTable.h"
#include "engine/Parameters.h"
#include "ui/EditorHooks.h"
#include "ui/Look.h"

namespace
{
    // The lookup hands its callback a key; this one ignores it, which is enough while a text
    // depends on a single live value.
    std::function<float (const juce::String&)> constantValue (float v)
    {
        return [v] (const juce::String&) { return v; };
    }

    // Makes a failed colour check readable as ARGB digits. toHexString drops leading zeros, so
    // inputFill would come out as fffffff; padding to 8 digits restores 0x0FFFFFFF.
    juce::String hex (juce::Colour c)
    {
        return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toUpperCase();
    }
}

TEST (Palette, EveryFieldHasItsValueIncludingTheDerivedAlphas)
{
    const auto& p = palette();
    // The top byte is alpha. Derived colours keep the RGB of their base: textDisabled is
    // textSecondary at 0x8C, 140 of 255 or about 55 %. A changed base colour therefore needs its
    // translucent rows changed too.
    const struct { juce::Colour colour; juce::uint32 argb; const char* name; } cases[] = {
        { p.panelFill, 0xFF1A2029, "panelFill" },
        { p.overlayFill, 0xFF151A22, "overlayFill" },
        { p.fieldFill, 0xFF212833, "fieldFill" },
        { p.menuFill, 0xFF1A2029, "menuFill" },
        { p.browserButtonFill, 0xFF27313D, "browserButtonFill" },
        { p.barFill, 0xFF0B0E14, "barFill" },
        { p.inputFill, 0x0FFFFFFF, "inputFill" },
        { p.buttonFill, 0xFF27313D, "buttonFill" },
        { p.buttonFillOver, 0xFF313D4C, "buttonFillOver" },
        { p.textPrimary, 0xFFE6F0FF, "textPrimary" },
        { p.textSecondary, 0xFF8D9AAB, "textSecondary" },
        { p.textDisabled, 0x8C8D9AAB, "textDisabled" },
        { p.textSecondarySoft, 0xCC8D9AAB, "textSecondarySoft" },
        { p.textTitle, 0xFFC8FBFF, "textTitle" },
        { p.buttonText, 0xFFE6F0FF, "buttonText" },
        { p.buttonTextOnAccent, 0xFF0B0E14, "buttonTextOnAccent" },
        { p.buttonTextDim, 0xFF5D6977, "buttonTextDim" },
        { p.textFaint, 0x8CFFFFFF, "textFaint" },
        { p.accent, 0xFF1B6F80, "accent" },
        { p.accentBright, 0xFF27E6FF, "accentBright" },
        { p.linkText, 0xFF27E6FF, "linkText" },
        { p.selectionFill, 0x381B6F80, "selectionFill" },
        { p.selectionFillStrong, 0x4C1B6F80, "selectionFillStrong" },
        { p.menuHighlight, 0x381B6F80, "menuHighlight" },
        { p.outline, 0xFF34404F, "outline" },
        { p.outlineFaint, 0x7334404F, "outlineFaint" },
        { p.buttonOutline, 0xFF3A4757, "buttonOutline" },
    };

    // Works while Palette holds nothing but colours: its size divided by that of one colour is the
    // number of fields. A field added without a row here stops the build instead of going
    // unchecked.
    static_assert (sizeof (Palette) == std::size (cases) * sizeof (juce::Colour), "one case per palette field");
    for (const auto& c : cases)
        EXPECT_EQ (hex (c.colour), hex (juce::Colour (c.argb))) << c.name;
}

TEST (Palette, IsBuiltOnceAndSharedByEveryCaller)
{
    EXPECT_EQ (&palette(), &palette());
}

TEST (Fonts, EmbeddedTypefacesAreInterAtTheirShippedSizes)
{
    EXPECT_GT (VelkBinaryData::InterRegular_ttfSize, 100000);
    EXPECT_GT (VelkBinaryData::InterBold_ttfSize, 100000);

    ASSERT_NE (regularTypeface(), nullptr);
    ASSERT_NE (boldTypeface(), nullptr);
    EXPECT_EQ (regularTypeface()->getName(), "Inter");
    EXPECT_EQ (boldTypeface()->getName(), "Inter");
    EXPECT_EQ (regularTypeface()->getStyle(), "Regular");
    EXPECT_EQ (boldTypeface()->getStyle(), "Bold");
}

TEST (Fonts, MakeFontWrapsTheSharedTypefaceAtTheAskedHeight)
{
    const auto* regular = regularTypeface().get();
    const auto* bold = boldTypeface().get();
    ASSERT_NE (regular, bold);

    for (const float height : { 6.0f, 13.5f, 16.5f, 48.0f })
    {
        // Repeated requests have to come back with the same typeface object each time, not an
        // equal copy.
        for (int i = 0; i < 50; ++i)
        {
            const auto r = makeFont (height, false);
            const auto b = makeFont (height, true);
            ASSERT_EQ (r.getTypefacePtr().get(), regular) << height;
            ASSERT_EQ (b.getTypefacePtr().get(), bold) << height;
            ASSERT_FLOAT_EQ (r.getHeight(), height);
            ASSERT_FLOAT_EQ (b.getHeight(), height);
        }
    }
}

TEST (Fonts, BoldTextIsWiderThanRegularAndBothHaveGlyphs)
{
    const juce::String text ("HELP OFF - click here to turn it on");
    const auto regularWidth = makeFont (16.0f, false).getStringWidthFloat (text);
    const auto boldWidth = makeFont (16.0f, true).getStringWidthFloat (text);
    EXPECT_GT (regularWidth, 100.0f);
    EXPECT_GT (boldWidth, regularWidth);
    // Width scales with height: 32 is twice 16, so the width doubles too, with 1 px left for
    // rounding.
    EXPECT_NEAR (makeFont (32.0f, false).getStringWidthFloat (text), 2.0f * regularWidth, 1.0f);
}

TEST (HelpTextTable, FixedTextsAreQuotedExactly)
{
    const struct { juce::String id; const char* text; } cases[] = {
        { ParamIDs::holdRate, "How often the hold grabs in Free, 1 to 16 times a second. Faster turns the freeze into a rhythmic stutter." },
        { ParamIDs::division, "The note value of the grabs in Sync, locked to your tempo. Triplets over straight drums: raise SEGMENT to about 75 %." },
        { ParamIDs::bypass, "Your track as it is, delayed by the plugin's latency so it stays in time with the mix." },
        { ParamIDs::input, "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays." },
        { ParamIDs::mix, "Blends the processed sound (W) with your dry track (D). The two stay in time, so any blend is free of comb filtering." },
        { ParamIDs::output, "Final level after MIX. SHIFT + drag: INPUT counters it, so the level stays while the crush changes." },
        { "tt_preset", "PRESET: Click the name to browse, arrows to step. The dot means a control moved since the last load or save." },
        { "tt_ab", "A/B: Two complete settings to compare. Click to switch; the lit letter is the one you hear." },
        { "tt_menu", "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
    };

    int calls = 0;
    // A lookup that queried the callback up front for each id would fail the count below even with
    // the right text.
    const auto counting = [&calls] (const juce::String&) { ++calls; return 0.0f; };
    for (const auto& c : cases)
        EXPECT_EQ (helpTextForId (c.id, counting), juce::String (c.text)) << c.id;
    EXPECT_EQ (calls, 0) << "only the COPY text asks for a value";
}

TEST (HelpTextTable, CopyNamesTheSlotThatIsNotHeard)
{
    juce::StringArray askedKeys;
    // Recording the keys shows which value is asked for and how often: a second request would make
    // the array longer and fail the comparison.
    const auto recording = [&askedKeys] (const juce::String& key) { askedKeys.add (key); return 0.0f; };
    EXPECT_EQ (helpTextForId ("tt_abcopy", recording), "COPY: Makes B match what you hear now, so you can tweak from here.");
    EXPECT_EQ (askedKeys, juce::StringArray ("tt_live_abslot"));

    // The value says which slot is heard, and the text names the other one: below 0.5 slot A is
    // heard, so the target is B; from 0.5 up it is A. NaN is not below anything, so it falls on
    // the A side.
    const struct { float live; const char* letter; } cases[] = {
        { 0.0f, "B" }, { 0.49f, "B" }, { -1.0f, "B" },
        { 0.5f, "A" }, { 1.0f, "A" }, { std::numeric_limits<float>::quiet_NaN(), "A" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (helpTextForId (ElementIds::abCopy, constantValue (c.live)),
                   "COPY: Makes " + juce::String (c.letter) + " match what you hear now, so you can tweak from here.")
            << c.live;
}

// Matching is exact: a different case, a trailing space or the bare prefix finds nothing and gives
// an empty string.
TEST (HelpTextTable, OtherIdentifiersHaveNoText)
{
    // Parameters with texts of their own in the panel, the live-slot key, case variants, empty.
    for (const juce::String& id : { juce::String(), ParamIDs::model, ParamIDs::bits, ParamIDs::hold,
                                   ParamIDs::holdSegment, ElementIds::liveAbSlot, juce::String ("TT_MENU"),
                                   juce::String ("zv_velk_Mix_s"), juce::String ("tt_menu "), juce::String ("tt_") })
        EXPECT_TRUE (helpTextForId (id, constantValue (0.0f)).isEmpty()) << id;
}

TEST (HelpTextTable, ElementIdentifiersHaveTheirTexts)
{
    EXPECT_EQ (ElementIds::menu, "tt_menu");
    EXPECT_EQ (ElementIds::preset, "tt_preset");
    EXPECT_EQ (ElementIds::ab, "tt_ab");
    EXPECT_EQ (ElementIds::abCopy, "tt_abcopy");
    EXPECT_EQ (ElementIds::liveAbSlot, "tt_live_abslot");
}

TEST (Hooks, TooltipHookIsEmptyUntilSetAndKeepsTheLastFunction)
{
    auto& hook = tooltipOnHook();
    EXPECT_FALSE (static_cast<bool> (hook));
    EXPECT_EQ (&hook, &tooltipOnHook());

    bool on = false;
    // Captures by reference, so the hook reads the current value at each call: false at first,
    // true once the local changes. The hook must not keep this lambda past the test, where the
    // local is gone.
    hook = [&on] { return on; };
    EXPECT_FALSE (tooltipOnHook()());
    on = true;
    EXPECT_TRUE (tooltipOnHook()());

    hook = [] { return false; };
    EXPECT_FALSE (tooltipOnHook()());
    // Restores the empty state that the first check relies on, for instance when the tests are
    // repeated in one process.
    hook = nullptr;
}

TEST (Hooks, IsFlashingUntilTheDeadline)
{
    // With a deadline of 0 nothing flashes. Otherwise the deadline itself is already outside: 4999
    // is within a flash ending at 5000, 5000 is not.
    EXPECT_FALSE (isFlashing (0, 0));
    EXPECT_FALSE (isFlashing (0, 12345));
    EXPECT_TRUE (isFlashing (5000, 4999));
    EXPECT_FALSE (isFlashing (5000, 5000));
    EXPECT_FALSE (isFlashing (5000, 5001));

    const auto now = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (isFlashing (now + 4000));
    // A clock at 0 would turn the deadline into the special 0, so 1 is used then; the time passed
    // is also 1, and a deadline that is reached counts as over.
    EXPECT_FALSE (isFlashing (now > 0 ? now : 1u, now + 1));
}

TEST (Artwork, PanelImagesDecodeAtTheirSizes)
{
    const struct { const char* data; int size; int width; int height; const char* name; } cases[] = {
        { VelkBinaryData::velk_background_png, VelkBinaryData::velk_background_pngSize, 2000, 920, "background" },
        { VelkBinaryData::velk_bits_png, VelkBinaryData::velk_bits_pngSize, 350, 116, "bits" },
        { VelkBinaryData::velk_rate_png, VelkBinaryData::velk_rate_pngSize, 350, 116, "rate" },
        { VelkBinaryData::velk_multiply_png, VelkBinaryData::velk_multiply_pngSize, 350, 116, "multiply" },
        { VelkBinaryData::velk_channels_png, VelkBinaryData::velk_channels_pngSize, 350, 116, "channels" },
    };
    for (const auto& c : cases)
    {
        const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }

    // The background is opaque everywhere; an option image is clear around its box, which
    // lies 18 px in and 42 px down (9 and 21 units).
    const auto background = juce::ImageCache::getFromMemory (VelkBinaryData::velk_background_png, VelkBinaryData::velk_background_pngSize);
    // Two opposite corners and the middle; 1999 and 919 are the last column and row of a 2000 x
    // 920 image.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (1999, 919), juce::Point<int> (1000, 460) })
        EXPECT_EQ (background.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();

    const auto bits = juce::ImageCache::getFromMemory (VelkBinaryData::velk_bits_png, VelkBinaryData::velk_bits_pngSize);
    // Row 60 is already below the 42 px top margin, so these two points are clear because of the
    // side margins alone.
    EXPECT_EQ (bits.getPixelAt (5, 60).getAlpha(), 0);
    EXPECT_EQ (bits.getPixelAt (345, 60).getAlpha(), 0);
    EXPECT_EQ (bits.getPixelAt (175, 72).getAlpha(), 255) << "inside the box";
}
