#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "presets/BankPaths.h"
#include "support/PrivateHome.h"

namespace
{
    // Each test starts from an empty private HOME holding only the bank root, so that a test
    // executable run by hand behaves as ctest's one-process-per-test runs do.
    class FreshHomePerTest : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override
        {
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            for (const auto& child : home.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                child.deleteRecursively();
            presetsRoot().createDirectory();
        }
    };
}

int main (int argc, char** argv)
{
    PrivateHome home ("velk-test");
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshHomePerTest());
    return RUN_ALL_TESTS();
}
