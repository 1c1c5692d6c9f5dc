#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A popup menu drawn inside the plug-in window: pages of items, a highlight that follows the
// mouse and the arrow keys, links between pages and a result callback. Sizes are design units
// (the owner gives the menu and its backdrop a scale transform). Message thread only.
class InlineMenu : public juce::Component
{
public:
    // One row. id 1 or more is an action for onResult, -100 or less links to page (-100 - id),
    // 0 is a separator or a title.
    struct Item
    {
        int id = 0;
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        bool title = false;

        // Enabled and neither a separator nor a title.
        bool isSelectable() const noexcept { return enabled && ! separator && ! title; }
    };

    using Page = std::vector<Item>;

    // A transparent click catcher under the menu: a press anywhere else in the window closes it.
    class Backdrop : public juce::Component
    {
    public:
        Backdrop() = default;

        void mouseDown (const juce::MouseEvent&) override;

        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Backdrop)
    };

    InlineMenu();
    ~InlineMenu() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // Opens the menu on page 0 inside area of parent with its top-left near anchor. An open menu
    // loses its pages and callback (uncalled); an empty page list shows nothing.
    void show (juce::Component& parent, juce::Point<int> anchor, juce::Rectangle<int> area,
               std::vector<Page> pagesToShow, std::function<void (int)> onResultToUse);

    // Hides the menu and its backdrop and forgets the pages; onResult is dropped uncalled.
    void dismiss();

    // Shows another page with no highlight; an index out of range changes nothing.
    void showPage (int pageIndex);

    // Closes the menu, then reports id to the callback it had (which may open a new menu).
    void chooseItem (int id);

    // Highlights the next selectable item from highlighted + step in that direction; nothing
    // changes when the start lies before the first item or no such item follows.
    void moveHighlight (int step);

    // Index of the selectable item under a point in the menu's own coordinates, else -1.
    int itemIndexAt (juce::Point<int> point) const;

    static constexpr int separatorHeight = 7;
    static constexpr int titleHeight = 18;
    static constexpr int itemHeight = 22;

    Backdrop backdrop;
    std::vector<Page> pages;
    int currentPage = 0;
    int highlighted = -1;
    juce::Point<int> anchor;
    juce::Rectangle<int> area;
    std::function<void (int)> onResult;

private:
    // Size and position of the current page inside area.
    void layoutPage();

    const Page* shownPage() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineMenu)
};

// An action or page-link row: neither separator nor title.
InlineMenu::Item makeMenuItem (int id, const juce::String& text, bool enabled = true, bool ticked = false);

// A heading row: id 0, never selectable.
InlineMenu::Item makeMenuTitle (const juce::String& text);

// A thin rule: id 0, no text, never selectable.
InlineMenu::Item makeMenuSeparator();
