#include "support/TestSupport.h"

#include <juce_events/juce_events.h>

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
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        if (milliseconds > 0)
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}
