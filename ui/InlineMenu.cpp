/*
 * Shows a menu of one or more pages as a child of a given component, over a backdrop whose click
 * closes it. show() stores the pages and the callback, layoutPage() sizes and places the shown
 * page, and mouse and keys then work on the same highlighted row and current page. Choosing a row
 * either ends the menu through chooseItem() or, when its id is -100 or lower, switches pages
 * through showPage(). dismiss() empties the page list, after which shownPage() returns null and
 * the other methods do nothing.
 */
#include "ui/InlineMenu.h"

#include "ui/Look.h"

#include <cmath>

namespace
{
    constexpr int margin = 4;          // above the first and below the last row
    constexpr int edgeGap = 4;         // kept between the menu and the edges of its area
    constexpr int minimumWidth = 150;
    constexpr int maximumWidth = 360;
    constexpr int textLeft = 22;
    constexpr int textPadding = 38;    // textLeft plus the room kept right of the text

    // Inter Regular stands for the window's default sans-serif typeface.
    juce::Font itemFont()  { return makeFont (14.4f, false); }
    juce::Font titleFont() { return makeFont (12.0f, false); }

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    // layoutPage() and itemIndexAt() add up these heights, while paint() steps by the same
    // constants itself. A new kind of row has to be added in both places, or clicks land on a
    // different row than the one drawn.
    int rowHeight (const InlineMenu::Item& item)
    {
        if (item.separator)
            return InlineMenu::separatorHeight;

        return item.title ? InlineMenu::titleHeight : InlineMenu::itemHeight;
    }
}

void InlineMenu::Backdrop::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

InlineMenu::InlineMenu()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    backdrop.setVisible (false);
    backdrop.onClick = [this] { dismiss(); };
}

InlineMenu::~InlineMenu()
{
    // The handler captures this, so it is dropped before the menu goes away.
    backdrop.onClick = nullptr;
}

// Null when no pages are held, as after dismiss(). The pointer is good only until pages is
// changed.
const InlineMenu::Page* InlineMenu::shownPage() const
{
    if (currentPage < 0 || currentPage >= (int) pages.size())
        return nullptr;

    return &pages[(size_t) currentPage];
}

void InlineMenu::show (juce::Component& parent, juce::Point<int> anchorToUse, juce::Rectangle<int> areaToUse,
                       std::vector<Page> pagesToShow, std::function<void (int)> onResultToUse)
{
    // An empty list leaves a menu that is already open as it was.
    if (pagesToShow.empty())
        return;

    // Showing again while open replaces the earlier callback without calling it.
    pages = std::move (pagesToShow);
    onResult = std::move (onResultToUse);
    anchor = anchorToUse;
    area = areaToUse;

    if (backdrop.getParentComponent() != &parent)
        parent.addChildComponent (backdrop);

    if (getParentComponent() != &parent)
        parent.addChildComponent (this);

    backdrop.setBounds (area);
    backdrop.setVisible (true);
    // The backdrop is raised first and the menu after it, so that the menu lies on top and gets
    // its own clicks.
    backdrop.toFront (false);
    toFront (true);

    currentPage = 0;
    highlighted = -1;
    layoutPage();
    repaint();

    setVisible (true);
    // JUCE gives keyboard focus only to a component that is showing, so this comes after
    // setVisible().
    grabKeyboardFocus();
}

// Closes without reporting a result: the callback is dropped, not called. chooseItem() therefore
// copies it before coming here.
void InlineMenu::dismiss()
{
    setVisible (false);
    backdrop.setVisible (false);
    pages.clear();
    onResult = nullptr;
    highlighted = -1;
    currentPage = 0;
}

void InlineMenu::showPage (int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= (int) pages.size())
        return;

    currentPage = pageIndex;
    highlighted = -1;
    layoutPage();
    repaint();
}

void InlineMenu::chooseItem (int id)
{
    // Copied because dismiss() clears onResult. The callback runs last, when the menu is already
    // closed, so it may call show() again without its new pages being wiped.
    auto callback = onResult;
    dismiss();

    if (callback)
        callback (id);
}

// Moves to the next selectable row in the direction of step, passing over the others. It doesn't
// wrap, and the highlight stays put when no such row is left. With nothing highlighted (-1), a
// step of 1 starts at row 0, while a step of -1 finds nothing.
void InlineMenu::moveHighlight (int step)
{
    const auto* page = shownPage();

    if (page == nullptr || step == 0)
        return;

    const auto count = (int) page->size();

    for (auto i = highlighted + step; i >= 0 && i < count; i += step)
    {
        if ((*page)[(size_t) i].isSelectable())
        {
            highlighted = i;
            repaint();
            return;
        }
    }
}

// Walks down the rows from the top margin. A row owns its top edge but not its bottom edge, so
// neighbouring rows never both match. Margins and rows that can't be selected give -1.
int InlineMenu::itemIndexAt (juce::Point<int> point) const
{
    const auto* page = shownPage();

    if (page == nullptr || point.x < 0 || point.x >= getWidth() || point.y < 0 || point.y >= getHeight())
        return -1;

    auto top = margin;

    for (size_t i = 0; i < page->size(); ++i)
    {
        const auto& item = (*page)[i];
        const auto bottom = top + rowHeight (item);

        if (point.y >= top && point.y < bottom)
            return item.isSelectable() ? (int) i : -1;

        top = bottom;
    }

    return -1;
}

void InlineMenu::layoutPage()
{
    const auto* page = shownPage();

    if (page == nullptr)
        return;

    const auto font = itemFont();
    const auto smallFont = titleFont();

    auto height = 2 * margin;
    auto width = minimumWidth;

    for (const auto& item : *page)
    {
        height += rowHeight (item);

        if (! item.separator)
        {
            const auto measured = textWidth (item.title ? smallFont : font, item.text);
            // Rounded up so the text isn't cut by a fraction of a pixel: 130.5 px gives 131 + 38 =
            // 169. Text of 330 px would need 368, is held to 360 below, and paint() shortens it
            // with an ellipsis.
            width = juce::jmax (width, (int) std::ceil (measured) + textPadding);
        }
    }

    width = juce::jmin (width, maximumWidth);

    auto x = anchor.x;
    auto y = anchor.y;

    if (x + width > area.getRight() - edgeGap)
        x = area.getRight() - edgeGap - width;

    // With an area from 0 to 600, an anchor at y = 500 and a height of 200, the menu would end at
    // 700, past 596, so it opens upwards from 300.
    if (y + height > area.getBottom() - edgeGap)
    {
        y = anchor.y - height; // opens upwards

        if (y < area.getY() + edgeGap)
        {
            // Fits neither below nor above: pinned to the bottom, beside the anchor.
            y = area.getBottom() - height - edgeGap;

            // The pinned menu may span the anchor's height, so it moves to the right of the
            // anchor, or else to the left, to keep from covering it. If neither side has room, x
            // stays as worked out above.
            if (anchor.x + edgeGap + width <= area.getRight() - edgeGap)
                x = anchor.x + edgeGap;
            else if (anchor.x - width - edgeGap >= area.getX() + edgeGap)
                x = anchor.x - width - edgeGap;
        }
    }

    // When the menu is larger than its area, the top left corner wins and the excess runs over the
    // right or bottom edge.
    setBounds (juce::jmax (x, area.getX() + edgeGap), juce::jmax (y, area.getY() + edgeGap), width, height);
}

void InlineMenu::mouseMove (const juce::MouseEvent& e)
{
    const auto i = itemIndexAt (e.getPosition());

    if (i != highlighted)
    {
        highlighted = i;
        repaint();
    }
}

void InlineMenu::mouseExit (const juce::MouseEvent&)
{
    if (highlighted >= 0)
    {
        highlighted = -1;
        repaint();
    }
}

void InlineMenu::mouseUp (const juce::MouseEvent& e)
{
    const auto i = itemIndexAt (e.getPosition());

    if (i < 0)
        return;

    // An index of 0 or more means that itemIndexAt() found a shown page, so the lookup is in
    // range.
    const auto id = pages[(size_t) currentPage][(size_t) i].id;

    // Ids from -100 downwards name a page: -100 is page 0, -101 is page 1.
    if (id > -100)
        chooseItem (id);
    else
        showPage (-100 - id);
}

bool InlineMenu::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // Escape with Shift, Ctrl or Alt held matches nothing here and is returned as unhandled.
    if (code == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }

    const auto* page = shownPage();

    if (page == nullptr)
        return false;

    const auto count = (int) page->size();
    // Null when no row is highlighted.
    const auto* current = juce::isPositiveAndBelow (highlighted, count) ? &(*page)[(size_t) highlighted] : nullptr;

    if (code == juce::KeyPress::upKey)
    {
        moveHighlight (-1);
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        moveHighlight (1);
        return true;
    }

    if (code == juce::KeyPress::homeKey)
    {
        highlighted = -1;
        moveHighlight (1);
        // moveHighlight() repaints only when it finds a row, and the highlight was just cleared.
        repaint();
        return true;
    }

    if (code == juce::KeyPress::endKey)
    {
        const auto previous = highlighted;
        // Starts one past the last row, so that the step back tries the last row first. count is
        // no valid row, hence the restore when nothing could be selected.
        highlighted = count;
        moveHighlight (-1);

        if (highlighted == count)
            highlighted = previous;

        return true;
    }

    if (code == juce::KeyPress::leftKey)
    {
        // Any other page goes straight back to page 0, whichever page led to it.
        if (currentPage == 0)
            return false;

        showPage (0);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (current == nullptr)
            return false;

        if (current->id <= -100)
            showPage (-100 - current->id);
        else
            chooseItem (current->id);

        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
        // Only rows that lead to a page react to this key; ordinary ones need Return or a click.
        if (current == nullptr || current->id > -100)
            return false;

        showPage (-100 - current->id);
        return true;
    }

    return false;
}

void InlineMenu::paint (juce::Graphics& g)
{
    const auto* page = shownPage();

    if (page == nullptr)
        return;

    const auto& colours = palette();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (colours.menuFill);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 6.0f);
    g.setColour (colours.outline);
    // The inset is half the 1.4 px stroke, which keeps the outline's outer edge within the
    // component.
    g.drawRoundedRectangle (0.7f, 0.7f, juce::jmax (width - 1.4f, 0.0f), juce::jmax (height - 1.4f, 0.0f), 6.0f, 1.4f);

    const auto font = itemFont();
    const auto smallFont = titleFont();
    auto y = (float) margin;

    for (size_t i = 0; i < page->size(); ++i)
    {
        const auto& item = (*page)[i];

        if (item.separator)
        {
            g.setColour (colours.outlineFaint);
            g.fillRect (10.0f, y + 3.0f, width - 20.0f, 1.0f);
            y += (float) separatorHeight;
            continue;
        }

        if (item.title)
        {
            g.setColour (colours.textSecondary);
            g.setFont (smallFont);
            g.drawText (item.text, juce::Rectangle<float> ((float) textLeft, y, width - (float) textPadding, (float) titleHeight),
                        juce::Justification::centredLeft, true);
            y += (float) titleHeight;
            continue;
        }

        if ((int) i == highlighted)
        {
            g.setColour (colours.menuHighlight);
            g.fillRect (2.0f, y, width - 4.0f, (float) itemHeight);
        }

        g.setColour (item.enabled ? colours.textPrimary : colours.textDisabled);
        g.setFont (font);
        g.drawText (item.text, juce::Rectangle<float> ((float) textLeft, y, width - (float) textPadding, (float) itemHeight),
                    juce::Justification::centredLeft, true);

        if (item.ticked)
        {
            juce::Path tick;
            tick.startNewSubPath (7.0f, y + 11.0f);
            tick.lineTo (10.5f, y + 14.5f);
            tick.lineTo (16.0f, y + 7.0f);
            g.setColour (colours.accent);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The arrow marks links to later pages only. On page 0 the id -101 gives 1 > 0 and gets
        // one; on page 1 a link back with id -100 gives 0 > 1 and gets none.
        if (item.id <= -100 && -100 - item.id > currentPage)
        {
            juce::Path chevron;
            chevron.startNewSubPath (width - 13.5f, y + 7.0f);
            chevron.lineTo (width - 9.0f, y + 11.0f);
            chevron.lineTo (width - 13.5f, y + 15.0f);
            g.setColour (colours.textSecondary);
            g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        y += (float) itemHeight;
    }
}

// An id of -100 or lower makes the row a link to page -100 - id, so results reported to the
// callback must be greater than -100.
InlineMenu::Item makeMenuItem (int id, const juce::String& text, bool enabled, bool ticked)
{
    InlineMenu::Item item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    return item;
}

InlineMenu::Item makeMenuTitle (const juce::String& text)
{
    InlineMenu::Item item;
    item.text = text;
    item.enabled = false;
    item.title = true;
    return item;
}

InlineMenu::Item makeMenuSeparator()
{
    InlineMenu::Item item;
    item.enabled = false;
    item.separator = true;
    return item;
}
