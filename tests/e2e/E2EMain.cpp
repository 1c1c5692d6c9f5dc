#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HeadlessHost.h"

// A private HOME for the plug-in inside this test process; then the host's message thread.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/velk-e2e-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    const std::string base (home);
    setenv ("HOME", base.c_str(), 1);
    setenv ("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    setenv ("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    velkhost::initialise();
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (base, ignored);
    return result;
}
