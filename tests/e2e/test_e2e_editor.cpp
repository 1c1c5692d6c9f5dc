#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

namespace
{
    // Pixels of an area of a screenshot within tolerance of a colour in every channel.
    int pixelsLike (const std::vector<unsigned int>& shot, int width, unsigned int rgb,
                    int x0, int y0, int w, int h, int tolerance = 14)
    {
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const auto p = shot[(size_t) (y * width + x)];
                bool near = true;
                for (int shift : { 16, 8, 0 })
                    near = near && std::abs ((int) ((p >> shift) & 0xff) - (int) ((rgb >> shift) & 0xff)) <= tolerance;
                count += near ? 1 : 0;
            }
        return count;
    }

    void copyFile (const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::filesystem::create_directories (to.parent_path());
        std::filesystem::copy_file (from, to, std::filesystem::copy_options::overwrite_existing);
    }
}

// The browser through the hosted bundle, with the X server's own pointer and keyboard: a click
// on the preset bar's place opens it over the window, a click on a folder selects it, typing
// in the search box searches. Checked by where its colours are, never glyph by glyph.
TEST (BuiltBundleEditor, BrowserOpensBrowsesAndSearches)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    auto plugin = loadBuiltPlugin();

    // The plug-in wrote the start-up Default into the bank; two folders get a copy each.
    const std::filesystem::path bank = e2eBankRoot();
    ASSERT_TRUE (std::filesystem::is_regular_file (bank / "Default.VELKPreset"));
    copyFile (bank / "Default.VELKPreset", bank / "Bass/Deep.VELKPreset");
    copyFile (bank / "Default.VELKPreset", bank / "Keys/Glass.VELKPreset");

    // Palette colours (0xRRGGBB): browser background, lists, help strip, accent, and a selected
    // row (the selection colour over the list colour).
    constexpr unsigned int overlayFill = 0x151A22, fieldFill = 0x212833, barFill = 0x0B0E14,
                           accent = 0x1B6F80, selectedRow = 0x1F3744;

    bool checked = false;
    const auto ran = plugin->runEditorScript ([&] (velkhost::EditorSession& s)
    {
        ASSERT_EQ (s.width(), 1000);
        const int w = s.width();
        const char* snapshots = std::getenv ("VELK_SNAPSHOT_DIR");
        const auto keep = [&] (const char* name)
        {
            if (snapshots != nullptr)
                s.saveScreenshot (std::string (snapshots) + "/" + name);
        };

        auto shot = s.screenshot();
        keep ("hosted_browser_closed.png");
        EXPECT_LT (pixelsLike (shot, w, fieldFill, 500, 56, 110, 14, 4), 110 * 14 / 4) << "the browser shows before it is opened";

        // The bar's place opens the browser at (140, 42), 720 x 368.
        s.click (500, 20);
        s.pump (300);
        shot = s.screenshot();
        keep ("hosted_browser_open.png");
        EXPECT_GT (pixelsLike (shot, w, overlayFill, 142, 182, 6, 100), 550) << "browser background";
        EXPECT_GT (pixelsLike (shot, w, barFill, 160, 336, 680, 30, 4), 680 * 30 / 2) << "help strip";
        EXPECT_GT (pixelsLike (shot, w, fieldFill, 500, 56, 110, 14, 4), 110 * 14 * 3 / 4) << "search box";
        EXPECT_GT (pixelsLike (shot, w, fieldFill, 160, 220, 170, 90), 170 * 90 * 3 / 4) << "folder list";

        // Folder rows: Favorites, Search, All / root, Bass, Keys; Bass is row 3.
        s.click (250, 165);
        s.pump (200);
        shot = s.screenshot();
        EXPECT_GT (pixelsLike (shot, w, selectedRow, 160, 156, 170, 18), 170 * 18 / 2) << "selected folder row";

        // Typing in the search box: the Search row lights in the accent colour and the count
        // appears at the right of the header.
        const auto accentBefore = pixelsLike (shot, w, accent, 151, 107, 188, 20, 24);
        const auto countBefore = 90 * 22 - pixelsLike (shot, w, overlayFill, 760, 52, 90, 22, 10);
        s.click (300, 63);
        s.typeText ("deep");
        s.pump (300);
        shot = s.screenshot();
        keep ("hosted_browser_search.png");

        EXPECT_GT (pixelsLike (shot, w, accent, 151, 107, 188, 20, 24), accentBefore + 30) << "Search row lit";
        EXPECT_GT (90 * 22 - pixelsLike (shot, w, overlayFill, 760, 52, 90, 22, 10), countBefore + 20) << "count shown";
        checked = true;
    });

    ASSERT_TRUE (ran) << "the editor could not be shown on the display";
    EXPECT_TRUE (checked);
}
