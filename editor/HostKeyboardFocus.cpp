#include "editor/HostKeyboardFocus.h"

HostKeyboardFocus::HostKeyboardFocus (juce::Component& windowContent)
    : content (windowContent)
{
    content.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostKeyboardFocus::~HostKeyboardFocus()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    detachKeyListener();
    content.removeMouseListener (this);
}

void HostKeyboardFocus::mouseDown (const juce::MouseEvent& e) { clicked (e, true); }
void HostKeyboardFocus::mouseUp (const juce::MouseEvent& e) { clicked (e, false); }

void HostKeyboardFocus::clicked (const juce::MouseEvent& e, bool press)
{
    auto* peer = content.getPeer();
    if (peer == nullptr)
        return;

    // The framework remembers a component only when the window loses the X focus while one of
    // its components has it: the host has moved the focus away from this window before.
    if (auto* last = peer->getLastFocusedSubcomponent(); last != nullptr && last != &peer->getComponent())
        hostMovesFocus = true;

    attachKeyListener();
    auto* choice = chooseAfterClick (e.getEventRelativeTo (&content).getPosition());
    if (choice == nullptr)
    {
        if (press)
            wanted = nullptr;
        return;
    }

    wanted = choice;

    settleUntil = juce::Time::getMillisecondCounter() + (juce::uint32) settleMs;
    focusedSince = 0;
    startTimer (tickMs);
    settle();
}

juce::Component* HostKeyboardFocus::chooseAfterClick (juce::Point<int> windowPoint) const
{
    auto* peer = content.getPeer();
    auto* under = content.getComponentAt (windowPoint);
    auto* last = peer != nullptr ? peer->getLastFocusedSubcomponent() : nullptr;

    // A click on a component that takes no focus keeps the focus of a child of it; the host
    // had already taken it away (the framework then gave it to the component's first child).
    if (under != nullptr && ! under->getWantsKeyboardFocus() && isInside (last) && under->isParentOf (last)
        && last->getWantsKeyboardFocus())
        return last;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); isInside (focused))
        return focused;

    // The framework could not give the focus (its window did not hold the X focus): the
    // component it would have given it to.
    for (auto* c = under; c != nullptr && c != &content; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus() && c->getMouseClickGrabsKeyboardFocus() && c->isShowing() && c->isEnabled())
            return c;

    // A click on something that takes no focus leaves it where it was before the host took
    // the window's X focus away.
    return isInside (last) ? last : nullptr;
}

void HostKeyboardFocus::timerCallback()
{
    settle();
}

void HostKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    if (isTimerRunning() && focused != wanted.get())
        settle();
}

void HostKeyboardFocus::settle()
{
    auto* peer = content.getPeer();
    auto* target = wanted.get();
    const auto now = juce::Time::getMillisecondCounter();
    if (peer == nullptr || target == nullptr || ! target->isShowing() || (int) (now - settleUntil) > 0)
    {
        stopTimer();
        return;
    }

    if (peer->isFocused())
    {
        if (focusedSince == 0)
            focusedSince = juce::jmax (1u, now);
    }
    else if (focusedSince != 0)
    {
        // The X focus was here after the click and the host took it away.
        hostMovesFocus = true;
    }

    // In a host that leaves the X focus alone the framework's own handling of the click stands.
    if (! hostMovesFocus)
        return;

    if (! peer->isFocused())
    {
        // The host moved the X focus to its own window: take it back for this window, but
        // only while the pointer is still over it (a click elsewhere is the host's).
        focusedSince = 0;
        if (! isPointerOverWindow())
            return;
        peer->grabFocus();
        if (! peer->isFocused())
            return;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == target)
        return;

    // When the window gains the X focus the framework gives the focus back to the component it
    // had when the window last lost it: such a move right after the X focus came back undoes
    // the click. Any other move inside the window is the user's (a key, a panel opening, a
    // drag taking the keys for its Escape), and so is one once the X focus has stayed here.
    const bool restore = focused == peer->getLastFocusedSubcomponent();
    const bool steady = focusedSince != 0 && (int) (now - focusedSince) >= steadyMs;
    if (isInside (focused) && (! restore || steady))
        wanted = focused;
    else
        target->grabKeyboardFocus();
}

bool HostKeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only keys that no component of the window took: the window has no focused component.
    if (isInside (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    auto* target = wanted.get();
    if (target == nullptr || ! target->isShowing() || ! isInside (target))
        return false;

    if (auto* peer = content.getPeer(); peer != nullptr && peer->isFocused())
        target->grabKeyboardFocus();

    // Delivered as the framework delivers a key: the component, then its parents up to the
    // window's content.
    for (auto* c = target; c != nullptr;)
    {
        const juce::WeakReference<juce::Component> alive (c);
        if (c->keyPressed (key) || alive == nullptr)
            return true;
        c = c != &content ? c->getParentComponent() : nullptr;
    }
    return false;
}

bool HostKeyboardFocus::isInside (const juce::Component* c) const
{
    return c != nullptr && (c == &content || content.isParentOf (c));
}

bool HostKeyboardFocus::isPointerOverWindow() const
{
    return content.getScreenBounds().contains (juce::Desktop::getMousePosition());
}

void HostKeyboardFocus::attachKeyListener()
{
    // Keys with no focused component go to the top component of the window (the host
    // wrapper's), which is not a child of this window's content.
    auto* top = content.getTopLevelComponent();
    if (top == keyListenerOwner.getComponent())
        return;

    detachKeyListener();
    if (top != nullptr)
    {
        top->addKeyListener (this);
        keyListenerOwner = top;
    }
}

void HostKeyboardFocus::detachKeyListener()
{
    if (auto* owner = keyListenerOwner.getComponent())
        owner->removeKeyListener (this);
    keyListenerOwner = nullptr;
}
