/*
 * Lets tests deliver JUCE messages by hand, read drawn pixels and build mouse presses without a
 * running application loop. The header's runMessagesUntil polls its condition around
 * pumpMessageQueue, so both belong on the message thread. The other helpers keep no state between
 * calls, apart from the X error handler, which stays set for the whole process.
 */
#include "support/TestSupport.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace juce
{
    // The framework's own single-message dispatcher (defined in its Linux message loop).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

juce::File testHomeFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

void pumpMessageQueue (int milliseconds)
{
    // A negative duration counts as 0. The do loop still empties the queue once, so 0 delivers
    // what is waiting and returns without sleeping.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    do
    {
        // With true the dispatcher returns false on an empty queue; with false it would wait for a
        // message and the deadline would never be checked.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        if (milliseconds > 0)
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

int countPixelsLike (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance,
                     int minAlpha)
{
    // Clipping keeps getPixelAt inside the image; an area wholly outside it counts 0.
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() >= minAlpha
                && std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, p, now, 1, false);
}

namespace
{
    int ignoreXErrors (void*, void*) { return 0; }
}

void installQuietXErrorHandler()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreXErrors);
}

void keepSnapshotForALook (const juce::Image& image, const juce::String& fileName)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VELK_SNAPSHOT_DIR", {});
    if (dir.isEmpty())
        return;

    const auto file = juce::File (dir).getChildFile (fileName);
    // FileOutputStream appends to an existing file, so an earlier snapshot has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
