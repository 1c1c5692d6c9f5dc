#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Every test process gets its own HOME, XDG_CACHE_HOME and XDG_DATA_HOME, so that no test
// touches a real user's Documents, settings or Trash.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/velk-test-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;

    const std::string base (home);
    setenv ("HOME", base.c_str(), 1);
    setenv ("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    setenv ("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (base, ignored);
    return result;
}
