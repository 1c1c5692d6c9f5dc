#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/PrivateHome.h"

int main (int argc, char** argv)
{
    PrivateHome home ("velk-test");
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
