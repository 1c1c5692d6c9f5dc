#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "e2e/E2ESupport.h"

// The browser of the built bundle in its window, driven by the X server's real pointer under
// Xvfb: a preset dragged onto Favorites and onto a folder, one renamed from its menu and one
// deleted into the Trash with its .trashinfo. Skipped without an X display.
namespace
{
    namespace fs = std::filesystem;

    fs::path home() { return fs::path (std::getenv ("HOME")); }
    fs::path bankRoot() { return e2eBankRoot(); }

    std::string readText (const fs::path& file)
    {
        std::ifstream in (file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A small preset file.
    void writePreset (const fs::path& file)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELK fmt=\"1\">"
                                "<PARAM id=\"zv_velk_mix_s\" value=\"50\"/>"
                                "<EXTRA id=\"velk_presetname\" value=\"" + file.stem().string() + "\"/></VELK>";
        writePresetBlock (file, xml);
    }

    std::string storedFavourites()
    {
        return readText (home() / ".config" / "Zentavo" / "VELK" / "Settings" / "VELK_Globals.settings");
    }
}

TEST (BuiltBundleBrowser, DragsRenameFromTheMenuAndDeleteIntoTheTrash)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    writePreset (bankRoot() / "Pads" / "Soft.VELKPreset");
    writePreset (bankRoot() / "Set" / "First.VELKPreset");
    writePreset (bankRoot() / "Set" / "Second.VELKPreset");
    writePreset (bankRoot() / "Set" / "Third.VELKPreset");

    auto plugin = loadBuiltPlugin();
    bool finished = false;
    const auto ran = plugin->runEditorScript ([&] (velkhost::EditorSession& s)
    {
        ASSERT_EQ (s.width(), 1000) << "the positions below are those of the 1000 px window";

        // The window's layout at 1000 px: the browser at (140, 42, 720, 368); 24 px rows from
        // y = 80 in the folder list (x 150-340: Favorites, Search, root, Pads, Set) and in the
        // preset list (x from 348); the buttons at y = 388, DELETE at x = 673.
        const auto rowY = [] (int row) { return 80 + 24 * row + 12; };
        const int folderX = 245, presetX = 500;

        // Whether condition holds within 5 s (a loaded machine ends a drop late).
        const auto within5s = [&] (const std::function<bool()>& condition)
        {
            for (int waited = 0; waited < 5000 && ! condition(); waited += 50)
                s.pump (50);
            return condition();
        };

        s.click (500, 20);                      // the bar's place opens the browser
        s.pump (400);
        s.click (folderX, rowY (4));            // the folder "Set": First, Second, Third
        s.pump (200);

        // First onto Favorites: starred, not moved.
        s.drag (presetX, rowY (0), folderX, rowY (0));
        EXPECT_TRUE (within5s ([] { return storedFavourites().find ("Set/First.VELKPreset") != std::string::npos; }))
            << storedFavourites();
        EXPECT_TRUE (fs::is_regular_file (bankRoot() / "Set" / "First.VELKPreset"));

        // Third onto Pads: moved.
        s.click (folderX, rowY (4));
        s.drag (presetX, rowY (2), folderX, rowY (3));
        EXPECT_TRUE (within5s ([&] { return fs::is_regular_file (bankRoot() / "Pads" / "Third.VELKPreset"); }));
        EXPECT_FALSE (fs::exists (bankRoot() / "Set" / "Third.VELKPreset"));

        // Second renamed from its menu: the menu opens at the pointer, "Rename..." is its fifth
        // row (4 + 18 + 22 + 7 + 22 px down to it, 22 px high); the name field takes the typing
        // with its text selected; the panel's OK lies at (587, 340).
        s.click (folderX, rowY (4));
        s.rightClick (presetX, rowY (1));
        s.click (presetX + 40, rowY (1) + 84);
        s.pump (100);
        s.typeText ("renamed");
        s.click (587, 340);
        s.pump (100);
        EXPECT_TRUE (fs::is_regular_file (bankRoot() / "Set" / "renamed.VELKPreset"));
        EXPECT_FALSE (fs::exists (bankRoot() / "Set" / "Second.VELKPreset"));

        // First deleted: DELETE asks, the question's OK lies at (629, 275).
        s.click (presetX, rowY (0));
        s.pump (100);
        s.click (673, 388);
        s.pump (100);
        s.click (629, 275);
        s.pump (200);
        finished = true;
    });

    if (! ran)
        GTEST_SKIP() << "no window on the display (or no XTEST)";
    ASSERT_TRUE (finished);

    const auto trash = home() / ".local" / "share" / "Trash";
    EXPECT_FALSE (fs::exists (bankRoot() / "Set" / "First.VELKPreset"));
    EXPECT_TRUE (fs::is_regular_file (trash / "files" / "First.VELKPreset"));
    const auto info = readText (trash / "info" / "First.VELKPreset.trashinfo");
    EXPECT_EQ (info.rfind ("[Trash Info]\nPath=" + (bankRoot() / "Set" / "First.VELKPreset").string() + "\nDeletionDate=", 0), 0u) << info;
    EXPECT_EQ (storedFavourites().find ("Set/First.VELKPreset"), std::string::npos) << "the star goes with the file";
}
