#include "support/TestSupport.h"

juce::File testHomeFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}
