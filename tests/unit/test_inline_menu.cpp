/*
 * Exercises a paged popup menu that lives as a child component of a window, by calling its
 * handlers directly and reading its state, without putting a window on the desktop or running an
 * event loop. The fixture shows pages through open() and gathers reported ids in results, so an
 * empty results means that its callback did not run. Tests choose rows by key, mouse or direct
 * call and check the state left behind. Row positions come from rowTop(), which must follow the
 * menu's own row heights, and drawing tests read pixels from snapshots through the colour helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestSupport.h"
#include "ui/InlineMenu.h"
#include "ui/Look.h"

namespace
{
    using Page = InlineMenu::Page;

    // The first character is not ASCII and is given as UTF-8 bytes. CharPointer_UTF8 makes the
    // String decode them as such, where the plain char constructor expects ASCII.
    const juce::String backText { juce::CharPointer_UTF8 ("\xe2\x80\xb9  Back") };

    // The editor's two pages: general entries, and the manuals behind a link.
    std::vector<Page> editorPages()
    {
        // A negative id is a link to page -100 - id, so -101 leads to page 1; a positive id is an
        // action that goes to the callback. Tests address rows by their index in this list, for
        // example 1 for the link and 4 for the action with id 10.
        Page general { makeMenuItem (1, "About"),
                       makeMenuItem (-101, "Manuals"),
                       makeMenuSeparator(),
                       makeMenuItem (12, "Tooltip is ON", true, true),
                       makeMenuItem (10, "Open Preset Folder"),
                       makeMenuItem (11, "Set Default Size") };

        // -100 gives page 0, which makes this row the link back. The last two rows are both
        // disabled, so tests can tell the last row (9) from the last selectable one (7).
        Page manuals { makeMenuItem (-100, backText),   // 0
                       makeMenuTitle ("Manuals"),       // 1
                       makeMenuItem (9, "Quick Guides"),// 2
                       makeMenuSeparator(),             // 3
                       makeMenuItem (6, "EN - Dark", false),
                       makeMenuItem (3, "EN - Print"),  // 5
                       makeMenuItem (7, "DE - Dark", false),
                       makeMenuItem (4, "DE - Print"),  // 7
                       makeMenuItem (8, "JA - Dark", false),
                       makeMenuItem (5, "JA - Print", false) };

        return { general, manuals };
    }

    // Builds one page of enabled actions with ids 1 to count. The short default text leaves the
    // menu at its minimum width of 150, so just the height, 8 + 22 * count, varies.
    Page actions (int count, const juce::String& text = "Entry")
    {
        Page page;
        for (int i = 0; i < count; ++i)
            page.push_back (makeMenuItem (i + 1, text));
        return page;
    }

    // Top of row index on the menu's current page.
    int rowTop (const InlineMenu& menu, int index)
    {
        // Starts below the 4 pixel top margin and adds the height of each row above index. On page
        // 1 of editorPages(), row 2 starts at 4 + 22 + 18 = 44 and row 4 at 44 + 22 + 7 = 73. The
        // result depends on currentPage, so it has to be taken again after a page change.
        auto y = 4;
        const auto& page = menu.pages[(size_t) menu.currentPage];
        for (int i = 0; i < index; ++i)
        {
            const auto& item = page[(size_t) i];
            y += item.separator ? 7 : (item.title ? 18 : 22);
        }
        return y;
    }

    juce::KeyPress key (int code, juce::ModifierKeys mods = {})
    {
        return juce::KeyPress (code, mods, 0);
    }

    // Compares each channel on its own, alpha included. The 8-bit channels are promoted to int
    // before the subtraction, so a difference can go negative and abs() sees its true size.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    juce::String describe (juce::Colour c)
    {
        return juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toUpperCase();
    }

    // Smallest channel distance from target over a pixel region.
    int closestTo (const juce::Image& image, juce::Rectangle<int> region, juce::Colour target)
    {
        // A channel distance is at most 255, so 1000 is replaced by the first pixel read and comes
        // back only for an empty region. Alpha is left out.
        auto best = 1000;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto d = juce::jmax (std::abs (c.getRed() - target.getRed()),
                                           std::abs (c.getGreen() - target.getGreen()),
                                           std::abs (c.getBlue() - target.getBlue()));
                best = juce::jmin (best, d);
            }
        return best;
    }

    // The pixel of a region that differs most from a background colour: the core of a stroke.
    juce::Colour strongest (const juce::Image& image, juce::Rectangle<int> region, juce::Colour background)
    {
        auto best = background;
        // Starting at -1 lets the first pixel win even when it equals the background. An empty
        // region returns the background itself.
        auto bestDistance = -1;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto d = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                             + std::abs (c.getBlue() - background.getBlue());
                if (d > bestDistance)
                {
                    bestDistance = d;
                    best = c;
                }
            }
        return best;
    }

    float brightest (const juce::Image& image, juce::Rectangle<int> region)
    {
        auto best = 0.0f;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness());
        return best;
    }

    // Each test gets a fresh window with a panel filling it, so the panel is the sibling the menu
    // has to cover. The menu is declared after the window and so is destroyed first, while its
    // parent still exists.
    struct MenuFixture : public ::testing::Test
    {
        MenuFixture()
        {
            window.setBounds (0, 0, 1000, 540);
            window.addAndMakeVisible (panel);
            panel.setBounds (window.getLocalBounds());
        }

        // Ids are appended to results, which is not cleared here: those of an earlier menu in the
        // same test stay.
        void open (std::vector<Page> pages, juce::Point<int> anchor = { 100, 50 })
        {
            menu.show (window, anchor, window.getLocalBounds(), std::move (pages),
                       [this] (int id) { results.push_back (id); });
        }

        juce::Component window;
        juce::Component panel;
        InlineMenu menu;
        std::vector<int> results;
    };
}

TEST (InlineMenuItems, FactoriesSetTheFlagsAndSelectability)
{
    // The last column is the derived one: isSelectable() holds for an enabled entry that is
    // neither separator nor title, and a link with a negative id counts as such an entry.
    const struct { InlineMenu::Item item; int id; bool enabled, ticked, separator, title, selectable; } cases[] = {
        { makeMenuItem (3, "x"),               3,    true,  false, false, false, true },
        { makeMenuItem (12, "x", true, true),  12,   true,  true,  false, false, true },
        { makeMenuItem (6, "x", false),        6,    false, false, false, false, false },
        { makeMenuItem (-101, "x"),            -101, true,  false, false, false, true },
        { makeMenuTitle ("Manuals"),           0,    false, false, false, true,  false },
        { makeMenuSeparator(),                 0,    false, false, true,  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item.text + " id " + juce::String (c.id));
        EXPECT_EQ (c.item.id, c.id);
        EXPECT_EQ (c.item.enabled, c.enabled);
        EXPECT_EQ (c.item.ticked, c.ticked);
        EXPECT_EQ (c.item.separator, c.separator);
        EXPECT_EQ (c.item.title, c.title);
        EXPECT_EQ (c.item.isSelectable(), c.selectable);
    }

    EXPECT_EQ (makeMenuTitle ("Manuals").text, "Manuals");
    EXPECT_TRUE (makeMenuSeparator().text.isEmpty());

    // A title or separator that is marked enabled is still never selectable.
    auto title = makeMenuTitle ("T");
    title.enabled = true;
    auto rule = makeMenuSeparator();
    rule.enabled = true;
    EXPECT_FALSE (title.isSelectable());
    EXPECT_FALSE (rule.isSelectable());
}

TEST_F (MenuFixture, ShowPutsTheBackdropUnderTheMenuOverEverythingElse)
{
    open (editorPages());

    ASSERT_EQ (menu.getParentComponent(), &window);
    ASSERT_EQ (menu.backdrop.getParentComponent(), &window);
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (menu.backdrop.isVisible());
    EXPECT_EQ (menu.backdrop.getBounds(), window.getLocalBounds());
    EXPECT_EQ (menu.area, window.getLocalBounds());
    EXPECT_EQ (menu.anchor, juce::Point<int> (100, 50));
    EXPECT_EQ (menu.currentPage, 0);
    EXPECT_EQ (menu.highlighted, -1);
    EXPECT_TRUE (menu.getWantsKeyboardFocus());

    // A higher child index is drawn in front and hit first, so the order has to be panel,
    // backdrop, menu. A backdrop above the menu would take its clicks.
    EXPECT_LT (window.getIndexOfChildComponent (&panel), window.getIndexOfChildComponent (&menu.backdrop));
    EXPECT_LT (window.getIndexOfChildComponent (&menu.backdrop), window.getIndexOfChildComponent (&menu));

    // Opening again neither adds the components twice nor keeps the old state.
    menu.moveHighlight (1);
    menu.showPage (1);
    open (editorPages());
    EXPECT_EQ (window.getNumChildComponents(), 3);
    EXPECT_EQ (menu.currentPage, 0);
    EXPECT_EQ (menu.highlighted, -1);
}

TEST_F (MenuFixture, EmptyPageListShowsNothingAndNeverCallsBack)
{
    auto called = false;
    menu.show (window, { 10, 10 }, window.getLocalBounds(), {}, [&] (int) { called = true; });

    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_TRUE (menu.pages.empty());
    EXPECT_FALSE (menu.onResult);
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (menu.itemIndexAt ({ 20, 10 }), -1);
    EXPECT_FALSE (called);
}

TEST_F (MenuFixture, SizeFollowsRowsAndTextWithinLimits)
{
    // Rows: separator 7, title 18, item 22, plus 4 above and below.
    open (editorPages());
    // Page 0 has five items and one separator: 8 + 110 + 7 = 125. Its texts are short, so the
    // width is the minimum.
    EXPECT_EQ (menu.getHeight(), 8 + 5 * 22 + 7);
    EXPECT_EQ (menu.getWidth(), 150);

    menu.showPage (1);
    EXPECT_EQ (menu.getHeight(), 8 + 8 * 22 + 18 + 7);

    // Titles are measured in their smaller font.
    const juce::String heading ("A heading long enough to widen the menu");
    open ({ { makeMenuTitle (heading), makeMenuItem (1, "x") } });
    // The text width is rounded up to whole pixels, and 38 is the space around it: 22 to the left
    // and 16 to the right. The heading must be long enough to pass 150, or the minimum would hide
    // which font was measured.
    EXPECT_EQ (menu.getWidth(), (int) std::ceil (makeFont (12.0f, false).getStringWidthFloat (heading)) + 38);

    const juce::String entry ("An entry long enough to widen the menu");
    open ({ { makeMenuItem (1, entry) } });
    EXPECT_EQ (menu.getWidth(), (int) std::ceil (makeFont (14.4f, false).getStringWidthFloat (entry)) + 38);

    // A very long text caps the width at 360 (the text gets 322 of it).
    open ({ { makeMenuItem (1, juce::String::repeatedString ("Wide ", 40)) } });
    EXPECT_EQ (menu.getWidth(), 360);

    // Separators do not count towards the width, and an empty page is just the margins.
    open ({ { makeMenuSeparator() }, {} });
    EXPECT_EQ (menu.getBounds().getWidth(), 150);
    menu.showPage (1);
    EXPECT_EQ (menu.getHeight(), 8);
}

TEST_F (MenuFixture, PlacementStaysInsideTheArea)
{
    // Short texts: every menu here is 150 wide; n items are 8 + 22 n high. Area 1000 x 540.
    const struct { const char* what; juce::Point<int> anchor; int items; juce::Rectangle<int> expected; } cases[] = {
        { "fits below the anchor",           { 100, 50 },  3,  { 100, 50, 150, 74 } },
        { "right edge: shifted left",        { 990, 50 },  3,  { 846, 50, 150, 74 } },
        { "ends exactly 4 from the right",   { 846, 50 },  3,  { 846, 50, 150, 74 } },
        { "too tall below: opens upwards",   { 100, 500 }, 3,  { 100, 426, 150, 74 } },
        { "ends exactly 4 from the bottom",  { 100, 462 }, 3,  { 100, 462, 150, 74 } },
        { "neither: pinned, right of anchor",{ 100, 300 }, 20, { 104, 88, 150, 448 } },
        { "neither: pinned, left of anchor", { 900, 300 }, 20, { 746, 88, 150, 448 } },
        { "taller than the area: top edge",  { 100, 300 }, 30, { 104, 4, 150, 668 } },
        { "anchor above and left: clamped",  { -50, -20 }, 3,  { 4, 4, 150, 74 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open ({ actions (c.items) }, c.anchor);
        EXPECT_EQ (menu.getBounds(), c.expected) << menu.getBounds().toString();
    }

    // Beside the anchor on neither side: x keeps the shift from the right edge.
    menu.show (window, { 150, 300 }, { 0, 0, 300, 540 }, { actions (20) }, {});
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (146, 88, 150, 448));

    // An area that does not start at the origin.
    menu.show (window, { 0, 0 }, { 200, 100, 400, 300 }, { actions (3) }, {});
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (204, 104, 150, 74));
}

TEST_F (MenuFixture, ItemIndexAtFindsOnlySelectableRows)
{
    open (editorPages());
    menu.showPage (1);
    const auto w = menu.getWidth();

    // Points probe both ends of a row because its range is half open: row 0 covers y 4 to 25, and
    // y 26 already belongs to the title. Across, 0 and w - 1 hit while -1 and w miss. The rows end
    // at 205 of a height of 209.
    const struct { juce::Point<int> point; int expected; } cases[] = {
        { { 50, 0 }, -1 },                             // top margin
        { { 50, 3 }, -1 },
        { { 50, 4 }, 0 },                              // Back
        { { 50, 25 }, 0 },
        { { 50, 26 }, -1 },                            // title
        { { 50, rowTop (menu, 2) }, 2 },               // Quick Guides
        { { 50, rowTop (menu, 3) + 3 }, -1 },          // separator
        { { 50, rowTop (menu, 4) + 11 }, -1 },         // disabled
        { { 50, rowTop (menu, 5) + 21 }, 5 },
        { { 50, rowTop (menu, 9) + 11 }, -1 },         // disabled, last
        { { 50, menu.getHeight() - 3 }, -1 },          // bottom margin
        { { 50, menu.getHeight() }, -1 },              // outside
        { { -1, 10 }, -1 },
        { { w, 10 }, -1 },
        { { w - 1, 10 }, 0 },
        { { 0, 10 }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (menu.itemIndexAt (c.point), c.expected) << c.point.toString();
}

TEST_F (MenuFixture, ArrowsHomeAndEndSkipWhatCannotBeChosen)
{
    open (editorPages());
    menu.showPage (1);

    // Page 1: 0 Back, 1 title, 2 Quick Guides, 3 separator, 4 off, 5 on, 6 off, 7 on, 8 off, 9 off.
    const struct { const char* what; int from; int keyCode; int expected; } cases[] = {
        { "Down from none: the link back",   -1, juce::KeyPress::downKey, 0 },
        { "Home: the link back",              7, juce::KeyPress::homeKey, 0 },
        { "End: the last enabled item",      -1, juce::KeyPress::endKey,  7 },
        { "Down skips title",                 0, juce::KeyPress::downKey, 2 },
        { "Down skips rule and disabled",     2, juce::KeyPress::downKey, 5 },
        { "Up skips disabled and rule",       5, juce::KeyPress::upKey,   2 },
        { "Up skips title",                   2, juce::KeyPress::upKey,   0 },
        { "Up on the first stays",            0, juce::KeyPress::upKey,   0 },
        { "Up from none changes nothing",    -1, juce::KeyPress::upKey,  -1 },
        { "Down on the last stays",           7, juce::KeyPress::downKey, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        menu.highlighted = c.from;
        EXPECT_TRUE (menu.keyPressed (key (c.keyCode)));
        EXPECT_EQ (menu.highlighted, c.expected);
    }

    // A page with nothing selectable: Home gives none, End keeps the old highlight.
    open ({ { makeMenuTitle ("Nothing"), makeMenuItem (1, "off", false) } });
    // Row 1 is disabled; setting it by hand makes a kept highlight (1) differ from none (-1).
    menu.highlighted = 1;
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::endKey)));
    EXPECT_EQ (menu.highlighted, 1);
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::homeKey)));
    EXPECT_EQ (menu.highlighted, -1);
}

TEST_F (MenuFixture, PageKeysAndReturn)
{
    open (editorPages());

    // Left on page 0 and Right on an action are left to the host.
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::leftKey)));
    menu.highlighted = 0;
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (menu.currentPage, 0);

    // Right on a link opens its page with no highlight; Left goes back to page 0.
    menu.highlighted = 1;
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (menu.currentPage, 1);
    EXPECT_EQ (menu.highlighted, -1);
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::rightKey)));  // no highlight
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_EQ (menu.currentPage, 0);

    // Return on a link opens its page; Return on "‹  Back" opens page 0.
    menu.highlighted = 1;
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (menu.currentPage, 1);
    // The page opened without a highlight, so Down is needed first: it selects row 0, the link
    // back, and gives highlighted a valid index for the next line.
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (menu.pages[1][(size_t) menu.highlighted].text, backText);
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (menu.currentPage, 0);
    EXPECT_TRUE (results.empty());

    // Return on an action reports it and closes the menu.
    menu.highlighted = 4;
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (results, std::vector<int> ({ 10 }));
    EXPECT_FALSE (menu.isVisible());

    // A link to a page that does not exist changes nothing, but the key is used.
    open ({ { makeMenuItem (-105, "Nowhere") } });
    menu.highlighted = 0;
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (menu.currentPage, 0);
    EXPECT_EQ (menu.highlighted, 0);
    EXPECT_TRUE (menu.isVisible());

    EXPECT_FALSE (menu.keyPressed (key ('a')));
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::tabKey)));
}

TEST_F (MenuFixture, EscapeClosesWithoutResultOnlyWhenUnmodified)
{
    for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                       juce::ModifierKeys (juce::ModifierKeys::ctrlModifier),
                       juce::ModifierKeys (juce::ModifierKeys::altModifier) })
    {
        // The menu is shown afresh for each modifier. The last round leaves it open, which the
        // plain Escape below relies on.
        open (editorPages());
        EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::escapeKey, mods)));
        EXPECT_TRUE (menu.isVisible());
    }

    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_TRUE (results.empty());

    // Closed: Escape is still used, every other key is not.
    EXPECT_TRUE (menu.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::endKey)));
    EXPECT_FALSE (menu.keyPressed (key (juce::KeyPress::returnKey)));
}

TEST_F (MenuFixture, DismissForgetsEverythingAndShowPageIgnoresBadIndices)
{
    open (editorPages());
    menu.showPage (1);
    menu.moveHighlight (1);

    // 2 is one past the last page and -1 is below the first. The highlight to be kept is row 0,
    // because showPage() had cleared it and one step down from -1 lands there.
    menu.showPage (2);
    menu.showPage (-1);
    EXPECT_EQ (menu.currentPage, 1);
    EXPECT_EQ (menu.highlighted, 0);

    menu.dismiss();
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_TRUE (menu.pages.empty());
    EXPECT_FALSE (menu.onResult);
    EXPECT_EQ (menu.currentPage, 0);
    EXPECT_EQ (menu.highlighted, -1);
    EXPECT_TRUE (results.empty());

    // With no pages a choice reports nothing: the callback went with the pages.
    menu.chooseItem (1);
    EXPECT_TRUE (results.empty());
}

TEST_F (MenuFixture, ChoiceRunsWithTheMenuClosedAndMayOpenAnother)
{
    auto firstCalls = 0;
    menu.show (window, { 100, 50 }, window.getLocalBounds(), editorPages(), [&] (int) { ++firstCalls; });

    // A menu opened over an open one replaces its callback, which is never called.
    std::vector<int> secondIds;
    // The callback is entered with the menu already closed and its pages gone, which is what lets
    // it show another one: if chooseItem() cleaned up after the call, it would close the new menu
    // and drop its callback.
    menu.show (window, { 200, 60 }, window.getLocalBounds(), editorPages(), [&] (int id)
    {
        secondIds.push_back (id);
        EXPECT_FALSE (menu.isVisible());
        EXPECT_TRUE (menu.pages.empty());

        menu.show (window, { 300, 70 }, window.getLocalBounds(), { { makeMenuItem (7, "Next") } },
                   [this] (int next) { results.push_back (next); });
    });

    menu.chooseItem (11);
    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondIds, std::vector<int> ({ 11 }));

    // The menu the callback opened is up with its own callback.
    EXPECT_TRUE (menu.isVisible());
    ASSERT_EQ (menu.pages.size(), 1u);
    EXPECT_EQ (menu.pages[0][0].text, "Next");
    // The newest callback answers: 7 goes to results, and secondIds keeps its single entry.
    menu.chooseItem (7);
    EXPECT_EQ (results, std::vector<int> ({ 7 }));
    EXPECT_EQ (secondIds.size(), 1u);

    // A menu shown without a callback closes quietly on a choice.
    menu.show (window, { 10, 10 }, window.getLocalBounds(), editorPages(), {});
    menu.chooseItem (1);
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (MenuFixture, MouseHighlightsOnMoveAndChoosesOnRelease)
{
    open (editorPages());

    // Adds half of an item's 22 pixels, so it suits items and links but not the 7 pixel separator
    // or the 18 pixel title. It reads the current page at each call and therefore serves page 0
    // first and page 1 after the link.
    const auto rowCentre = [this] (int index) { return juce::Point<int> (60, rowTop (menu, index) + 11); };

    menu.mouseMove (mouseAt (menu, rowCentre (4)));
    EXPECT_EQ (menu.highlighted, 4);
    menu.mouseMove (mouseAt (menu, { 60, rowTop (menu, 2) + 3 }));   // separator
    EXPECT_EQ (menu.highlighted, -1);
    menu.mouseMove (mouseAt (menu, rowCentre (0)));
    menu.mouseExit (mouseAt (menu, { -5, -5 }));
    EXPECT_EQ (menu.highlighted, -1);

    // A press alone does nothing; the release on the link opens its page.
    menu.mouseDown (mouseAt (menu, rowCentre (1)));
    EXPECT_EQ (menu.currentPage, 0);
    menu.mouseUp (mouseAt (menu, rowCentre (1)));
    EXPECT_EQ (menu.currentPage, 1);
    EXPECT_TRUE (menu.isVisible());

    // Releases on the title, a separator, a disabled entry or the margin keep the menu open.
    for (auto point : { juce::Point<int> (60, rowTop (menu, 1) + 9), juce::Point<int> (60, rowTop (menu, 3) + 3),
                        rowCentre (4), juce::Point<int> (60, 2), juce::Point<int> (60, menu.getHeight() + 20) })
    {
        menu.mouseUp (mouseAt (menu, point));
        EXPECT_TRUE (menu.isVisible()) << point.toString();
        EXPECT_EQ (menu.currentPage, 1);
    }
    EXPECT_TRUE (results.empty());

    // No press comes before this release: the row under the release decides. Row 7 of page 1 has
    // id 4.
    menu.mouseUp (mouseAt (menu, rowCentre (7)));
    EXPECT_EQ (results, std::vector<int> ({ 4 }));
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (MenuFixture, PressOnTheBackdropClosesWithoutResult)
{
    open (editorPages());
    // The point lies well outside the menu, which covers 100 to 250 across and 50 to 175 down.
    // Here the press itself closes the menu, without waiting for the release.
    menu.backdrop.mouseDown (mouseAt (menu.backdrop, { 900, 500 }));

    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_TRUE (menu.pages.empty());
    EXPECT_TRUE (results.empty());

    // A backdrop without its handler ignores presses.
    InlineMenu::Backdrop lone;
    lone.mouseDown (mouseAt (lone, { 1, 1 }));
}

TEST_F (MenuFixture, OpenMenuDrawsItsColoursTicksAndTexts)
{
    open (editorPages());
    menu.highlighted = 0;

    // At scale 1 an image pixel equals a component pixel, so row positions serve as image
    // coordinates. The highlight has to be set before, since the snapshot paints the current
    // state.
    const auto image = menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f);
    const auto& p = palette();
    const auto w = menu.getWidth();
    const auto mid = [this] (int index) { return rowTop (menu, index) + 11; };

    ASSERT_EQ (image.getWidth(), w);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    // Each point avoids ticks, texts and chevrons: x = 5 lies left of the tick, and w - 8 right of
    // the text column on a row without a chevron. Highlight and separator colours are blended over
    // the fill first, because that is what the pixel holds.
    const struct { const char* what; juce::Point<int> at; juce::Colour expected; } pixels[] = {
        { "fill beside a row",        { 5, mid (4) },            p.menuFill },
        { "fill right of the texts",  { w - 8, mid (5) },        p.menuFill },
        { "highlighted row",          { 5, mid (0) },            p.menuFill.overlaidWith (p.menuHighlight) },
        { "separator",                { w / 2, rowTop (menu, 2) + 3 }, p.menuFill.overlaidWith (p.outlineFaint) },
        { "top outline",              { w / 2, 0 },              p.outline },
        { "left outline",             { 0, menu.getHeight() / 2 }, p.outline },
    };

    for (const auto& px : pixels)
    {
        const auto c = image.getPixelAt (px.at.x, px.at.y);
        EXPECT_TRUE (near (c, px.expected, 6)) << px.what << ": " << describe (c) << " expected " << describe (px.expected);
    }

    // The tick of "Tooltip is ON" and the chevron of "Manuals" are stroked in their colours.
    const auto tick = strongest (image, { 6, rowTop (menu, 3) + 6, 11, 10 }, p.menuFill);
    const auto chevron = strongest (image, { w - 15, rowTop (menu, 1) + 6, 8, 10 }, p.menuFill);
    EXPECT_TRUE (near (tick, p.accent, 16)) << "tick " << describe (tick);
    EXPECT_TRUE (near (chevron, p.textSecondary, 24)) << "chevron " << describe (chevron);
    EXPECT_GT (closestTo (image, { 6, rowTop (menu, 4) + 6, 11, 10 }, p.accent), 12) << "no tick on an unticked row";
    EXPECT_GT (closestTo (image, { w - 15, rowTop (menu, 4) + 6, 8, 10 }, p.textSecondary), 12) << "no chevron on an action";

    // Enabled texts are drawn bright; nothing is drawn left of the text column.
    EXPECT_GT (brightest (image, { 22, rowTop (menu, 4), w - 38, 22 }), 0.8f);
    EXPECT_LT (brightest (image, { 3, rowTop (menu, 4) + 2, 16, 18 }), 0.2f);

    // Page 1: a disabled entry is dimmer than an enabled one, the title is secondary text.
    menu.showPage (1);
    const auto page1 = menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f);
    // Row 5 is enabled, row 4 disabled and row 1 the title. Upper limits are relative to the
    // enabled text: if that reaches 0.9, the disabled text must lie between 0.2 and 0.7 and the
    // title between 0.3 and 0.8.
    const auto enabled = brightest (page1, { 22, rowTop (menu, 5), w - 38, 22 });
    const auto disabled = brightest (page1, { 22, rowTop (menu, 4), w - 38, 22 });
    const auto title = brightest (page1, { 22, rowTop (menu, 1), w - 38, 18 });
    EXPECT_GT (enabled, 0.8f);
    EXPECT_GT (disabled, 0.2f) << "disabled text is still drawn";
    EXPECT_LT (disabled, enabled - 0.2f);
    EXPECT_GT (title, 0.3f);
    EXPECT_LT (title, enabled - 0.1f);
    EXPECT_GT (closestTo (page1, { w - 15, rowTop (menu, 0) + 6, 8, 10 }, p.textSecondary), 12)
        << "no chevron on a link back";

    menu.showPage (0);
    menu.highlighted = 4;
    keepSnapshotForALook (menu.createComponentSnapshot (menu.getLocalBounds(), true, 3.0f), "velk_inline_menu.png");
}

TEST_F (MenuFixture, LongTextIsCutInsideItsColumn)
{
    open ({ { makeMenuItem (1, juce::String::repeatedString ("Wide ", 40)) } });
    const auto image = menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (menu.getWidth(), 360);
    // The column covers x 22 to 343. The second region starts at 345, just after it, and stops at
    // 354, short of the outline, so text that ran on would show up as bright pixels.
    EXPECT_GT (brightest (image, { 22, 4, 322, 22 }), 0.8f);
    EXPECT_LT (brightest (image, { 345, 6, 10, 18 }), 0.2f) << "text runs past its column";
}
