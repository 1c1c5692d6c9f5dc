#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The glyph texts of the browser, built once from UTF-8: the framework asserts on non-ASCII
// literals. Message thread.
namespace BrowserGlyphs
{
    const juce::String& star();           // U+2605 BLACK STAR
    const juce::String& hollowStar();     // U+2606 WHITE STAR
    const juce::String& searchGlyph();    // U+2315 TELEPHONE RECORDER, the search mark
    const juce::String& dotSeparator();   // " · ": between folder parts in labels
    const juce::String& suffixSeparator();// "  ·  ": between name, tags and description
}

// Turns a left press held for one second without moving more than 6 pixels into a
// right-button event for callback; the browser hands it on as a right-click on a list row.
// Installed as a mouse listener of a list with nested children. Message thread.
class HoldToMenu : public juce::MouseListener,
                   private juce::Timer
{
public:
    HoldToMenu() = default;
    ~HoldToMenu() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Whether a left click belongs to a press whose hold already fired (the list reports the
    // release of a long press as a click; it must not load).
    bool isReleaseOfFiredHold (const juce::MouseEvent& e) const;

    // False while a press is held and armed, and for the rest of a press whose hold fired: a
    // jitter of up to 6 pixels starts no drag, and a drag never starts under an open menu.
    // The lists' drag descriptions are empty while this is false.
    bool allowsDrag() const;

    std::function<void (const juce::MouseEvent&)> callback;
    std::optional<juce::MouseEvent> pressEvent;     // the press being held
    // The press's components: a row the list deletes during the hold ends the hold.
    juce::Component::SafePointer<juce::Component> pressEventComponent, pressOriginalComponent;
    bool armed = false;
    bool fired = false;                             // a hold has fired; never cleared
    juce::Time firedDownTime;                       // mouse-down time of the last fired hold

    static constexpr int holdMs = 1000;
    static constexpr int slopPixels = 6;

private:
    void timerCallback() override;

    bool pressDown = false;   // between this listener's mouseDown and mouseUp

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldToMenu)
};

// A list box that lets its owner see keys first (keyHook) and reports a selection moved by a
// key (selectionHook, with the row reached). Message thread.
class BrowserListBox : public juce::ListBox
{
public:
    explicit BrowserListBox (const juce::String& listName, juce::ListBoxModel* listModel = nullptr);

    bool keyPressed (const juce::KeyPress& key) override;

    std::function<bool (const juce::KeyPress&)> keyHook;
    std::function<void (int)> selectionHook;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListBox)
};

// The folder list: a BrowserListBox that takes drops of presets and folders and reports the
// row under a drag (hoverHook) and a drop on a row (dropHook, with the drag description).
class CatListBox : public BrowserListBox,
                   public juce::DragAndDropTarget
{
public:
    explicit CatListBox (const juce::String& listName, juce::ListBoxModel* listModel = nullptr);

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    std::function<void (const juce::String& description, int row)> dropHook;
    std::function<void (int row)> hoverHook;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CatListBox)
};

// The search box: a text editor that lets its owner see keys first. Message thread.
class SearchEditor : public juce::TextEditor
{
public:
    SearchEditor() = default;

    bool keyPressed (const juce::KeyPress& key) override;

    std::function<bool (const juce::KeyPress&)> keyHook;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchEditor)
};

// A five-pointed star with its top point up: outer radius 0.36 of the smaller side,
// inner radius 0.42 of the outer, centred in area. The star filter and the rows' stars.
juce::Path makeStarPath (juce::Rectangle<float> area);

// The search mark (a magnifier) fitted into area, as a path; the embedded typeface has no such glyph.
juce::Path makeSearchGlyphPath (juce::Rectangle<float> area);
