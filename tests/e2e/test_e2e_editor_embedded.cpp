#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/E2ESupport.h"

// The built bundle's window embedded as a desktop host embeds it (a child of the host's own
// window, whose focus window holds the X input focus, with a window manager's click-to-focus
// and the toolkit taking the focus back after each click), driven by real clicks and typing
// under Xvfb: the search box, a value label and the save panel's name take typed text, and the
// browser's keys work right after it opens; a click on the host's own window leaves the focus
// with the host. Skipped without an X display.
namespace
{
    namespace fs = std::filesystem;

    void writePreset (const fs::path& file, int mixPercent)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELK fmt=\"1\">"
                                "<PARAM id=\"zv_velk_mix_s\" value=\"" + std::to_string (mixPercent) + "\"/>"
                                "<EXTRA id=\"velk_presetname\" value=\"" + file.stem().string() + "\"/></VELK>";
        writePresetBlock (file, xml);
    }

    std::string loadedName (velkhost::Plugin& plugin)
    {
        return stateAttribute (plugin, "velk_loadedname");
    }

    // Keeps a screenshot in the folder VELK_E2E_SHOTS names, when it is set.
    void keepScreenshot (velkhost::EditorSession& s, const std::string& name)
    {
        s.screenshot();
        if (const auto* folder = std::getenv ("VELK_E2E_SHOTS"))
            s.saveScreenshot ((fs::path (folder) / name).string());
    }

    // The pixels of a rectangle of a screenshot of the editor.
    std::vector<unsigned int> patch (const std::vector<unsigned int>& shot, int width, int x, int y, int w, int h)
    {
        std::vector<unsigned int> pixels;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                pixels.push_back (shot[(size_t) (row * width + column)]);
        return pixels;
    }
}

TEST (BuiltBundleEmbedded, ClickedFieldsTakeTypingAndTheBrowserKeysWorkInAHostWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    const auto set = e2eBankRoot() / "Set";
    writePreset (set / "First.VELKPreset", 10);
    writePreset (set / "Second.VELKPreset", 20);
    writePreset (set / "Third.VELKPreset", 30);

    auto plugin = loadBuiltPlugin();
    bool finished = false;
    const auto ran = plugin->runEmbeddedEditorScript ([&] (velkhost::EditorSession& s)
    {
        ASSERT_EQ (s.width(), 1000) << "the positions below are those of the 1000 px window";

        // At 1000 px: the bar's name at (500, 20); the browser at (140, 42), 720 x 364, its search
        // box around (400, 63), rows of 24 px from y = 80 (folders from x = 150, presets from
        // x = 348), the button row at y = 384 (SAVE AS at x = 440, CLOSE at 790); the save panel's
        // name field around (480, 124); the MIX value label at (682, 351).
        const auto rowY = [] (int row) { return 80 + 24 * row + 12; };
        // A patch of the browser's button row that is bare panel while the browser is closed.
        const int patchX = 600, patchY = 392, patchW = 100, patchH = 10;

        s.pump (300);
        EXPECT_TRUE (s.hostHoldsTheFocus()) << "opening the window took the X focus from the host";

        // Escape right after the browser opens closes it.
        const auto closed = patch (s.screenshot(), s.width(), patchX, patchY, patchW, patchH);
        const auto browserShown = [&] { return patch (s.screenshot(), s.width(), patchX, patchY, patchW, patchH) != closed; };

        // Whether condition holds within 2 s (a busy machine paints late).
        const auto within2s = [&] (const std::function<bool()>& condition)
        {
            for (int waited = 0; waited < 2000; waited += 50)
            {
                if (condition())
                    return true;
                s.pump (50);
            }
            return condition();
        };
        const auto openBrowser = [&]
        {
            if (! browserShown())
                s.click (500, 20);
            within2s (browserShown);
        };
        const auto closeBrowser = [&]
        {
            if (browserShown())
                s.click (790, 384);
            within2s ([&] { return ! browserShown(); });
        };

        s.click (500, 20);
        ASSERT_TRUE (within2s (browserShown)) << "the browser did not open";
        s.pressKey ("Escape", false, false);
        EXPECT_TRUE (within2s ([&] { return ! browserShown(); })) << "Escape right after opening left the browser open";
        closeBrowser();

        // Load First by clicks, then search "third": Down moves to the one match, Return loads it.
        openBrowser();
        s.click (245, rowY (3));            // the folder "Set" (rows: Favorites, Search, root, Set)
        s.click (500, rowY (0));            // the preset "First"
        ASSERT_TRUE (within2s ([&] { return loadedName (*plugin) == "First"; })) << loadedName (*plugin);

        s.click (400, 63);
        s.typeText ("third");
        s.pump (150);
        keepScreenshot (s, "embedded-search.png");
        s.pressKey ("Down", false, false);
        s.pressKey ("Return", false, false);
        within2s ([&] { return loadedName (*plugin) == "Third"; });
        EXPECT_EQ (loadedName (*plugin), "Third") << "the search box did not take \"third\" or the list did not filter";
        EXPECT_NEAR (mixOf (*plugin), 0.30f, 1.0e-4f);
        within2s ([&] { return ! browserShown(); });   // Return loads and closes

        // SAVE AS, a click into the name field, a typed name, Return.
        openBrowser();
        s.click (440, 384);
        s.pump (150);
        s.click (480, 124);
        s.typeText ("crunch");
        s.pump (100);
        keepScreenshot (s, "embedded-save-as.png");
        s.pressKey ("Return", false, false);
        within2s ([&] { return loadedName (*plugin) == "crunch"; });
        EXPECT_EQ (loadedName (*plugin), "crunch") << "the name field did not take the typed name";
        EXPECT_TRUE (fs::is_regular_file (set / "crunch.VELKPreset"));

        // A typed value on the MIX knob's label (the browser closed first).
        closeBrowser();
        s.click (682, 351);
        s.pump (300);   // the label's editor opens, and the host's focus dance settles
        s.typeText ("50");
        s.pressKey ("Return", false, false);
        within2s ([&] { return std::abs (mixOf (*plugin) - 0.50f) < 1.0e-3f; });
        keepScreenshot (s, "embedded-value-label.png");
        EXPECT_NEAR (mixOf (*plugin), 0.50f, 1.0e-3f) << "the MIX value label did not take \"50\"";

        // A click on the host's own strip below the window, soon after a click into the window:
        // the focus stays the host's.
        s.click (682, 351);
        s.click (500, s.height() + velkhost::Plugin::hostStripHeight / 2);
        s.pump (800);
        EXPECT_TRUE (s.hostHoldsTheFocus()) << "the window took the X focus back after a click into the host";
        finished = true;
    });

    if (! ran)
        GTEST_SKIP() << "no window on the display (or no XTEST)";
    EXPECT_TRUE (finished);
}
