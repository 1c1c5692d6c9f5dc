#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The private folder that stands in for the user's HOME in this test process.
juce::File testHomeFolder();

// Delivers the messages waiting for the message thread (async updates, async calls, timers
// that fired), for about this long. Call from the test's main thread.
void pumpMessageQueue (int milliseconds = 0);

// Delivers messages until done() holds or timeoutMs have passed; false on the time-out.
template <typename Condition>
bool runMessagesUntil (Condition done, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! done())
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
            return false;
        pumpMessageQueue (1);
    }
    return true;
}

// Pixels of an area whose colour is within tolerance of the given one in every colour channel
// and whose alpha is at least minAlpha: enough to tell that something was drawn where it
// belongs, never glyph by glyph.
int countPixelsLike (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 24,
                     int minAlpha = 0);

// A press of the main mouse source at a position in component's coordinates.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position);

// Without a window manager Xlib's default error handler exits on a missing atom; the framework
// installs its own only in stand-alone apps. Tests that put windows on a display call this.
void installQuietXErrorHandler();

// For a look by eye: with VELK_SNAPSHOT_DIR set, writes the image there as a PNG of that name.
void keepSnapshotForALook (const juce::Image& image, const juce::String& fileName);
