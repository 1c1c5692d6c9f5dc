/*
 * Holds the tooltip hook and decides whether a timed message still shows.
 */
#include "ui/EditorHooks.h"

std::function<bool()>& tooltipOnHook()
{
    static std::function<bool()> hook;
    return hook;
}

bool isFlashing (juce::uint32 messageUntil, juce::uint32 now)
{
    if (messageUntil == 0)
        return false;

    return now < messageUntil;
}
