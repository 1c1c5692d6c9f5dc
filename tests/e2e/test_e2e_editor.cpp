#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/E2ESupport.h"

namespace
{
    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    std::string processorXml (const velkhost::Plugin& plugin)
    {
        const auto state = plugin.saveProcessorState();
        return std::string (state.begin(), state.end());
    }
}

// The hosted bundle's editor opens at the design size and closes cleanly, and its width
// travels with the state. Under an X server (DISPLAY set, as xvfb-run gives) it is shown in a
// real window, with the host's run loop driving its timers, and follows a host resize at the
// 1000 : 540 ratio.
TEST (BuiltBundleEditor, OpensShowsAndCloses)
{
    auto plugin = loadBuiltPlugin();

    const auto first = plugin->openEditor (600);
    ASSERT_TRUE (first.opened);
    EXPECT_EQ (first.width, 1000);
    EXPECT_EQ (first.height, 540);

    const int expectedWidth = haveDisplay() ? 1100 : 1000;
    if (haveDisplay())
    {
        EXPECT_TRUE (first.onDesktop);
        EXPECT_EQ (first.resizedWidth, 1100);
        EXPECT_EQ (first.resizedHeight, 594);
    }
    EXPECT_NE (processorXml (*plugin).find ("zv_velk_wwidth=\"" + std::to_string (expectedWidth)),
               std::string::npos);

    // The next editor opens at the last width.
    const auto second = plugin->openEditor (200);
    ASSERT_TRUE (second.opened);
    EXPECT_EQ (second.width, expectedWidth);
    EXPECT_EQ (second.height, expectedWidth * 540 / 1000);

    // Audio still runs after the editors are gone.
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));
    plugin->process (audio);
    EXPECT_EQ (audio[0].size(), 512u);
}
