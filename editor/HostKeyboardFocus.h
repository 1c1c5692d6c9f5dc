#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard focus where a click inside the window put it, in hosts that embed the
// window as a child of their own and move the X input focus around on a click (a window
// manager focusing the host's window, the host's toolkit answering it). The framework clears
// a component's focus when its window loses the X focus, restores the component it lost at the
// next gain (a stale one after a click), and gives no component the focus while the window
// does not hold the X focus. After a click into the window this takes the X focus for the
// window's own X window while the pointer is over it, waits until it has it, and gives the
// focus back to the component the click chose; keys that reach the window while no component
// of it has the focus go to that component. Nothing happens until the user clicks into the
// window, nor in a host that has never taken the X focus from it. Message thread only.
class HostKeyboardFocus : private juce::MouseListener,
                          private juce::KeyListener,
                          private juce::FocusChangeListener,
                          private juce::Timer
{
public:
    explicit HostKeyboardFocus (juce::Component& windowContent);
    ~HostKeyboardFocus() override;

    // How long after a click the focus is watched, and the watch's tick (ms).
    static constexpr int settleMs = 600;
    static constexpr int tickMs = 15;

    // How long the X focus must have stayed in the window (ms, by the clock: a loaded message
    // thread runs the tick late) before a focus change inside it counts as the user's own (a
    // key moving the focus) rather than the framework's stale restore.
    static constexpr int steadyMs = 60;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component* focused) override;
    void timerCallback() override;

    // After a click at a point of the window: the focused component when it lies inside the
    // window, else the nearest component under the point that takes the focus. A release that
    // chooses none keeps the choice of its press.
    void clicked (const juce::MouseEvent&, bool press);
    juce::Component* chooseAfterClick (juce::Point<int> windowPoint) const;

    // One step of the watch: the X focus back to the window (pointer over it), then the
    // keyboard focus back to the wanted component. Runs on the tick and at once when the
    // framework moves the focus (before a text field's own focus-loss handling closes it).
    void settle();

    bool isInside (const juce::Component*) const;
    bool isPointerOverWindow() const;
    void attachKeyListener();
    void detachKeyListener();

    juce::Component& content;
    juce::WeakReference<juce::Component> wanted;
    juce::Component::SafePointer<juce::Component> keyListenerOwner;
    juce::uint32 settleUntil = 0;
    juce::uint32 focusedSince = 0;   // when the X focus was last seen to come here; 0 = away
    bool hostMovesFocus = false;     // the host has taken the X focus from this window (kept)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostKeyboardFocus)
};
