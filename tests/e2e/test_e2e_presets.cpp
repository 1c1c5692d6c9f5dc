#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/E2ESupport.h"

// The preset bar and the browser of the built bundle in its window, driven by real clicks and
// keys under Xvfb: load a preset by clicking its row, SAVE AS by keys, step with the bar's
// arrows; the plug-in's saved state names what is loaded. Skipped without an X display.
namespace
{
    namespace fs = std::filesystem;

    fs::path bankRoot() { return e2eBankRoot(); }

    // A small preset file.
    void writePreset (const fs::path& file, int mixPercent, const std::string& description)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELK fmt=\"1\">"
                                "<PARAM id=\"zv_velk_mix_s\" value=\"" + std::to_string (mixPercent) + "\"/>"
                                "<EXTRA id=\"velk_presetname\" value=\"" + file.stem().string() + "\"/>"
                                "<EXTRA id=\"velk_presetnote\" value=\"" + description + "\"/></VELK>";
        writePresetBlock (file, xml);
    }
}

TEST (BuiltBundlePresets, ClickLoadsKeysSaveAsAndTheArrowsStep)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    writePreset (bankRoot() / "Set" / "First.VELKPreset", 10, "");
    writePreset (bankRoot() / "Set" / "Second.VELKPreset", 20, "The middle one");
    writePreset (bankRoot() / "Set" / "Third.VELKPreset", 30, "");

    auto plugin = loadBuiltPlugin();
    bool finished = false;
    const auto ran = plugin->runEditorScript ([&] (velkhost::EditorSession& s)
    {
        ASSERT_EQ (s.width(), 1000) << "the positions below are those of the 1000 px window";

        // The window's layout at 1000 px: the bar at (340, 7, 320, 26), the browser at (140, 42)
        // with 24 px rows from y = 80, the folder list from x = 150, the preset list from x = 348.
        const int barY = 20, leftArrowX = 352, nameX = 500, rightArrowX = 647;
        const auto rowY = [] (int row) { return 80 + 24 * row + 12; };
        const auto step = [&] (int x) { s.click (x, barY); s.pump (100); };

        s.click (nameX, barY);              // the name opens the browser
        s.pump (200);
        s.click (245, rowY (3));            // the folder "Set" (rows: Favorites, Search, root, Set)
        s.click (500, rowY (1));            // the preset "Second"
        s.pump (100);

        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedname"), "Second");
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedpath"), "Set/Second.VELKPreset");
        EXPECT_NEAR (mixOf (*plugin), 0.20f, 1.0e-4f);

        // SAVE AS by keys: the panel opens on the name, Return commits.
        s.pressKey ("s", true, true);
        s.pump (100);
        s.typeText ("my pad");
        s.pressKey ("Return", false, false);
        s.pump (200);
        EXPECT_TRUE (fs::is_regular_file (bankRoot() / "Set" / "my pad.VELKPreset"));
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedname"), "my pad");
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedpath"), "Set/my pad.VELKPreset");

        // CLOSE, then the bar's arrows step through the folder: First, my pad, Second, Third.
        s.click (790, 388);
        s.pump (100);
        step (rightArrowX);
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedname"), "Second");
        step (leftArrowX);
        step (leftArrowX);
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedname"), "First");
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedpath"), "Set/First.VELKPreset");
        EXPECT_NEAR (mixOf (*plugin), 0.10f, 1.0e-4f);
        step (leftArrowX);
        EXPECT_EQ (stateAttribute (*plugin, "velk_loadedname"), "Third") << "stepping back from the first row wraps";
        finished = true;
    });

    if (! ran)
        GTEST_SKIP() << "no window on the display (or no XTEST)";
    EXPECT_TRUE (finished);
}
