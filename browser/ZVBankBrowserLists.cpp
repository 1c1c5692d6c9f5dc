// Browser lists, views and search: the folder and preset lists, the Favorites and Search
// views, the stale notes and reloadBank.

#include "browser/ZVBankBrowser.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/SearchFolding.h"
#include "ui/Look.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    // The preset files directly in a folder, hidden ones included: regular files only (no
    // link, FIFO or device), names that are valid UTF-8, "._" names left out.
    juce::StringArray presetFilesIn (const juce::File& folder)
    {
        // A folder that can't be opened gives an empty list, the same answer as a folder without
        // presets, so callers can't tell the two apart.
        juce::StringArray out;
        DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
        if (dir == nullptr)
            return out;

        const auto prefix = folder.getFullPathName() + "/";
        const auto& extension = VelkStrings::presetExtension;

        while (const auto* item = readdir (dir))
        {
            const auto* name = item->d_name;
            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
                continue;
            if (name[0] == '.' && name[1] == '_')
                continue;
            // Links, FIFOs, devices and subfolders drop out here by the type in the listing.
            // DT_UNKNOWN has to pass, because some file systems never fill the type in; those
            // items are settled by the fstatat below.
            if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN)
                continue;

            const auto length = (int) std::strlen (name);
            // The bytes are checked before a juce::String is made from them, since fromUTF8
            // expects valid UTF-8 and a file name on disk can hold other bytes.
            if (! juce::CharPointer_UTF8::isValidString (name, length))
                continue;

            // The extension test respects letter case, so a file whose extension is spelled in
            // another case is not listed.
            const auto text = juce::String::fromUTF8 (name, length);
            if (! text.endsWith (extension))
                continue;

            // The listing's own type is the item's; only a file system that gives none costs
            // an lstat.
            struct stat info {};
            // The look-up is relative to the open directory, so no full path is needed.
            // AT_SYMLINK_NOFOLLOW makes a link report itself instead of its target, and it then
            // fails S_ISREG.
            if (item->d_type == DT_UNKNOWN
                && (fstatat (dirfd (dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode)))
                continue;

            out.add (prefix + text);
        }

        // The item pointers belong to the directory stream and end with it; by now each name kept
        // has been copied into out.
        closedir (dir);
        return out;
    }

    // Whether a folder holds an item whose name does not begin with "." (not recursive). The
    // names are not decoded: the framework's reader mishandles names that are not UTF-8.
    bool hasVisibleEntry (const juce::File& folder)
    {
        // A folder that can't be opened counts as having no visible entry.
        DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
        if (dir == nullptr)
            return false;

        bool found = false;
        while (const auto* item = readdir (dir))
        {
            if (item->d_name[0] != '.')
            {
                // One hit settles the answer. Leaving by break rather than by return keeps
                // closedir on the path.
                found = true;
                break;
            }
        }

        closedir (dir);
        return found;
    }

    void sortPaths (juce::StringArray& paths)
    {
        // The walk often gives them in order already (always for a chain of single folders,
        // where each comparison costs the length of the paths).
        const auto less = [] (const juce::String& a, const juce::String& b) { return comparePathParts (a, b) < 0; };
        if (! std::is_sorted (paths.begin(), paths.end(), less))
            std::stable_sort (paths.begin(), paths.end(), less);
    }

    // sortPaths for the files of one folder: with the folder part equal, the order is that of
    // the file names alone, compared once each instead of split into parts per comparison.
    void sortFolderRows (juce::StringArray& paths)
    {
        // Each name is cut out once and paired with its old index, so the sort moves short names
        // and the full paths are fetched by index afterwards.
        const auto separator = juce::File::getSeparatorChar();
        std::vector<std::pair<juce::String, int>> names;
        names.reserve ((size_t) paths.size());
        for (int i = 0; i < paths.size(); ++i)
            names.emplace_back (paths[i].substring (paths[i].lastIndexOfChar (separator) + 1), i);

        std::stable_sort (names.begin(), names.end(), [] (const auto& a, const auto& b)
        {
            // Natural order without letter case: runs of digits compare by value, so "Pad 2" comes
            // before "Pad 10". Names that differ only in case tie, and the stable sort leaves them
            // in listing order.
            return a.first.compareNatural (b.first, false) < 0;
        });

        // A second array is needed because the stored indices refer to the old order; paths must
        // stay untouched until the last row has been copied.
        juce::StringArray sorted;
        sorted.ensureStorageAllocated (paths.size());
        for (const auto& name : names)
            sorted.add (paths[name.second]);
        paths = std::move (sorted);
    }

    // The first row from the second on named "Default" (any letter case) moves to the top.
    void moveDefaultFirst (juce::StringArray& rows);

    // The rows of a folder view for the paths listed: sorted by file name, a Default first. When
    // the rows shown hold the same paths in an order in which no two names compare equal, that
    // order is the only sorted one and they are kept (n comparisons instead of a sort).
    juce::StringArray folderRows (juce::StringArray listed, const juce::StringArray& shown)
    {
        // Lists of no or one row skip the check, which also guarantees that shown[0] exists below.
        if (listed.size() > 1 && listed.size() == shown.size())
        {
            const std::unordered_set<juce::String, BankPathHash> shownPaths (shown.begin(), shown.end());
            // Comparing the set's size with the array's rules out a path shown twice. With equal
            // counts, each listed path being found then means both lists hold the same files.
            const bool samePaths = shownPaths.size() == (size_t) shown.size()
                                && std::all_of (listed.begin(), listed.end(),
                                                [&shownPaths] (const juce::String& path) { return shownPaths.count (path) != 0; });
            if (samePaths)
            {
                const auto separator = juce::File::getSeparatorChar();
                const auto nameOf = [separator] (const juce::String& path)
                {
                    return path.substring (path.lastIndexOfChar (separator) + 1);
                };
                const auto before = [&nameOf] (const juce::String& a, const juce::String& b)
                {
                    return nameOf (a).compareNatural (nameOf (b), false) < 0;
                };

                // The sorted order before a Default moved up: the first row put back where it sorts.
                juce::StringArray sorted;
                sorted.addArray (shown, 1);
                // With Default, Bass, Lead shown, sorted starts as Bass, Lead and Default goes in
                // at index 1, giving Bass, Default, Lead. If the other rows are not in order, the
                // position found means nothing, and the check that follows turns the result down.
                const auto at = std::lower_bound (sorted.begin(), sorted.end(), shown[0], before);
                sorted.insert ((int) (at - sorted.begin()), shown[0]);

                // The comparison has to be strict. Two names that tie, such as "pad" and "Pad",
                // could stand either way round after a stable sort, so the shown order would not
                // prove what a fresh sort gives.
                bool strictlySorted = true;
                for (int i = 1; i < sorted.size() && strictlySorted; ++i)
                    strictlySorted = before (sorted[i - 1], sorted[i]);

                if (strictlySorted)
                {
                    // Moving a Default up again reproduces the displayed form: Bass, Default, Lead
                    // becomes Default, Bass, Lead. Only an exact match with shown lets the old
                    // rows stand.
                    moveDefaultFirst (sorted);
                    if (sorted == shown)
                        return shown;
                }
            }
        }

        sortFolderRows (listed);
        moveDefaultFirst (listed);
        return listed;
    }

    // The file name without extension of a full path: after the last separator, up to the
    // last "." behind it.
    juce::String nameOfPath (const juce::String& path)
    {
        // When there is no separator, lastIndexOfChar returns -1 and start becomes 0, the whole
        // string. A dot in a folder name lies before start and is ignored, and a name whose only
        // dot is its first character is kept whole.
        const auto start = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
        const auto dot = path.lastIndexOfChar ('.');
        return dot > start ? path.substring (start, dot) : path.substring (start);
    }

    void moveDefaultFirst (juce::StringArray& rows)
    {
        for (int i = 1; i < rows.size(); ++i)
        {
            if (nameOfPath (rows[i]).equalsIgnoreCase ("Default"))
            {
                // move shifts the rows in between down by one, so the others keep their sorted
                // order.
                rows.move (i, 0);
                break;
            }
        }
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // The part of path below root, empty when path is root or not below it.
    juce::String relativeToRoot (const juce::String& path, const juce::String& root)
    {
        // The separator is part of the prefix, so a sibling such as "/bank2/x" is not taken to be
        // below "/bank".
        const auto prefix = root + juce::File::getSeparatorString();
        return path.startsWith (prefix) ? path.substring (prefix.length()) : juce::String();
    }

    // A relative folder path for display: its parts joined with " · ".
    juce::String dottedFolder (const juce::String& relative)
    {
        return relative.replace (juce::File::getSeparatorString(), BrowserGlyphs::dotSeparator());
    }

    // key is a favourite, letter case ignored: one look-up of its fold.
    bool favouriteKeysContain (const std::unordered_set<juce::String>& folds, const juce::String& key)
    {
        // The set holds upper-case folds made by reloadFavourites; both places must fold the same
        // way or look-ups miss. An empty key is never a favourite.
        return key.isNotEmpty() && folds.count (key.toUpperCase()) != 0;
    }
}

//==============================================================================
int ZVBankBrowser::getNumRows()
{
    return rowFiles.size();
}

// The star square has an eighth of the row as margin, at least 2 pixels, and a side of at least
// 12. A row 24 high gives a margin of 3 and a side of 18.
juce::Rectangle<int> ZVBankBrowser::starArea (int rowHeight) const
{
    const auto pad = juce::jmax (2, rowHeight / 8);
    const auto size = juce::jmax (12, rowHeight - 2 * pad);
    return { pad, pad, size, size };
}

void ZVBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // rowFiles is replaced before the list box is told through updateContent, so a row number from
    // the list may lie beyond the current rows.
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
        return;

    const auto& p = palette();
    const auto& path = rowFiles[row];
    const auto h = (float) height;

    if (rowIsSelected)
    {
        g.setColour (p.selectionFill);
        g.fillRect (0, 0, width, height);
    }

    // The star glyphs are drawn as paths: the embedded typeface has neither.
    const auto star = starArea (height);
    const auto starred = isRowStarred (row);
    const auto starPath = makeStarPath (star.toFloat());
    g.setColour (starred ? p.accent : p.textSecondary);
    if (starred)
        g.fillPath (starPath);
    else
        g.strokePath (starPath, juce::PathStrokeType (juce::jmax (1.0f, (float) star.getHeight() * 0.07f)));

    // The name starts behind the star plus a gap: at a height of 24 that is 18 + 3 + 7 = 28. room
    // is what remains up to the right margin, never below zero.
    const auto x = star.getWidth() + star.getX() + juce::roundToInt (h * 0.3f);
    const auto r = juce::roundToInt (h * 0.2f);
    auto room = juce::jmax (0, width - r - x);

    if (const auto text = rowFolderText (row); text.isNotEmpty())
    {
        const auto font = makeFont (h * 0.5f, false);
        // The folder text takes at most half the room, so a long folder path can't push the preset
        // name out. With a room of 200 and a height of 24, text 60 wide takes 70 and leaves 130
        // for the name; text 150 wide is held to 100 and shortened.
        const auto fw = juce::jmin (room / 2, juce::roundToInt (font.getStringWidthFloat (text)) + juce::roundToInt (h * 0.4f));
        g.setFont (font);
        g.setColour (p.textSecondary);
        g.drawText (text, width - fw - r, 0, fw, height, juce::Justification::centredRight, true);
        room -= fw;
    }

    g.setFont (makeFont (h * 0.6f, false));
    g.setColour (p.textPrimary);
    g.drawText (nameOfPath (path), x, 0, room, height, juce::Justification::centredLeft, true);
}

juce::String ZVBankBrowser::rowFolderText (int row) const
{
    // In the folder view all rows share one folder, so the text is left out there. folderPaths[0]
    // is the bank's root, against which the other views name a row's folder.
    if (view == 0 || folderPaths.isEmpty() || ! juce::isPositiveAndBelow (row, rowFiles.size()))
        return {};

    const auto parent = rowFiles[row].upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto relative = relativeToRoot (parent, folderPaths[0]);
    return relative.isEmpty() ? juce::String ("root") : dottedFolder (relative);
}

void ZVBankBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // When the button goes up after a hold that has already fired, the click is dropped, so one
    // press does not act twice.
    if (filesHold.isReleaseOfFiredHold (e))
        return;

    folderSideActive = false;

    // This comes before the star test, so a right click on the star opens the menu and toggles
    // nothing. A right click selects and describes the row but does not load the preset.
    if (e.mods.isRightButtonDown())
    {
        files.selectRow (row);
        showFileMenu (row, e);
        describeRow (row);
        return;
    }

    // A click on the star only toggles the favourite; the preset is neither described nor loaded.
    if (isInStarSquare (row, e))
    {
        toggleStar (row);
        return;
    }

    describeRow (row);
    loadPresetAtRow (row, false);
}

//==============================================================================
int ZVBankBrowser::CatModel::getNumRows()
{
    // Two fixed rows, Favorites and Search, come before the folders, so folder i is at row i + 2
    // and the root at row 2. The same offset is used wherever cats.selectRow is given a folder.
    return owner != nullptr ? owner->folderPaths.size() + 2 : 0;
}

void ZVBankBrowser::CatModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (owner == nullptr || row < 0 || row >= owner->folderPaths.size() + 2)
        return;

    const auto& p = palette();
    const auto h = (float) height;
    const auto x0 = juce::roundToInt (h * 0.4f);
    const auto step = juce::roundToInt (h * 0.55f);
    const auto r = juce::roundToInt (h * 0.2f);

    if (rowIsSelected)
    {
        g.setColour (p.selectionFill);
        g.fillRect (0, 0, width, height);
    }
    // The drop target is painted after the selection so that its stronger fill and frame stay
    // visible on a selected row.
    if (row == owner->dropHoverRow)
    {
        g.setColour (p.selectionFillStrong);
        g.fillRect (0, 0, width, height);
        g.setColour (p.accent);
        g.drawRect (0, 0, width, height, juce::jmax (1, juce::roundToInt (h * 0.1f)));
    }

    g.setFont (makeFont (h * 0.6f, rowIsSelected));

    // Rows 0 and 1 lead with a glyph the embedded typeface lacks: drawn as a path in a square
    // as high as the text, the rest of the text after it.
    const auto text = rowText (row);
    if (row <= 1)
    {
        const auto glyphSide = h * 0.6f;
        const auto glyphBox = juce::Rectangle<float> ((float) x0, (h - glyphSide) * 0.5f, glyphSide, glyphSide);
        g.setColour (row == 0 || owner->view == 2 ? p.accent : p.textSecondary);
        g.fillPath (row == 0 ? makeStarPath (glyphBox.expanded (glyphSide * 0.2f)) : makeSearchGlyphPath (glyphBox));

        const auto textX = x0 + juce::roundToInt (glyphSide);
        // rowText begins these two rows with the glyph, and substring (1) takes off exactly one
        // character, so that glyph must stay a single character. The spaces after it remain as the
        // gap beside the drawn path.
        g.drawText (text.substring (1), textX, 0, juce::jmax (0, width - textX - r), height,
                    juce::Justification::centredLeft, true);
        return;
    }

    // Each level below the root indents by one step. At a height of 20, x0 is 8 and step is 11, so
    // a folder at depth 2 starts at 30.
    const auto x = x0 + owner->folderDepth (row - 2) * step;
    g.setColour (rowIsSelected ? p.textPrimary : p.textSecondary);
    g.drawText (text, x, 0, juce::jmax (0, width - x - r), height, juce::Justification::centredLeft, true);
}

juce::String ZVBankBrowser::CatModel::rowText (int row) const
{
    if (owner == nullptr || row < 0 || row >= owner->folderPaths.size() + 2)
        return {};

    // The number is that of the stored favourite keys, not of the rows the Favorites view shows.
    // The search number below likewise counts all matches, including those beyond the row cap.
    if (row == 0)
        return BrowserGlyphs::star() + "  Favorites (" + juce::String (owner->favouriteKeys.size()) + ")";
    if (row == 1)
        return BrowserGlyphs::searchGlyph()
               + (owner->view == 2 ? "  Search (" + juce::String (owner->matchCount) + ")"
                                   : juce::String ("  Search (type above)"));
    if (row == 2)
        return "All / root";
    return owner->folderPaths[row - 2].fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

void ZVBankBrowser::CatModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    auto& b = *owner;
    if (b.catsHold.isReleaseOfFiredHold (e))
        return;

    b.folderSideActive = true;

    // The Search row only moves the keyboard focus to the text field; the view changes once there
    // are terms to search for. A click on the folder already shown leaves its rows and selection
    // alone.
    if (row == 0)
        b.showFavouritesView();
    else if (row == 1)
        b.search.grabKeyboardFocus();
    else if (b.view != 0 || row - 2 != b.selectedFolder)
    {
        // selectFolder goes first because it sets view to 0. Were clearSearch called while view
        // was still 2, it would list the previously selected folder before this one.
        b.selectFolder (row - 2);
        b.clearSearch();
    }

    b.cats.selectRow (row);

    if (e.mods.isRightButtonDown())
        b.showCatMenu (row, e);
}

//==============================================================================
void ZVBankBrowser::selectFolder (int index)
{
    // An index out of range leaves the current view and rows as they are.
    if (! juce::isPositiveAndBelow (index, folderPaths.size()))
        return;

    view = 0;
    selectedFolder = index;
    // The rows on display go in as the order that may be kept. They can come from another view,
    // which does no harm, since folderRows compares full paths before keeping them.
    rowFiles = folderRows (presetFilesIn (juce::File (folderPaths[index])), rowFiles);

    // The list box keeps its own row count and selection. It must learn of the new rows, and the
    // old selected row number would now point at a different preset.
    files.updateContent();
    files.deselectAllRows();
    files.repaint();
    rowDescription.clear();
    repaint();
}

void ZVBankBrowser::showFavouritesView()
{
    // selectedFolder is left alone here and in the search view, so the folder view can come back
    // to the same folder.
    view = 1;
    rowFiles = existingFavouriteFiles();

    files.updateContent();
    files.deselectAllRows();
    files.repaint();
    rowDescription.clear();
    repaint();
}

void ZVBankBrowser::rebuildView()
{
    const auto terms = searchTerms (search.getText());
    // Without terms there is nothing to match, and clearSearch leads back from the search view to
    // the folder view.
    if (terms.isEmpty())
    {
        clearSearch();
        return;
    }

    view = 2;
    rowFiles.clearQuick();
    matchCount = 0;

    // Before the first index exists the search yields no rows and a count of 0; statusLine tests
    // for that case separately, so it doesn't read as a failed search.
    if (bankIndex != nullptr)
    {
        // Which entries are favourites, worked out once per index and favourites list, so that
        // a keystroke costs one look-up per entry.
        if (favouritesOnly && (starredIndex.lock() != bankIndex || starredVersion != favouritesVersion))
        {
            // entryStarred runs parallel to bankIndex->entries and is valid for that one index
            // only. The index is remembered through a weak reference, so the cache neither keeps
            // an old index alive nor mistakes a new one for it.
            entryStarred.assign (bankIndex->entries.size(), false);
            for (size_t i = 0; i < bankIndex->entries.size(); ++i)
                entryStarred[i] = favouriteKeysContain (favouriteFolds, presetKeyOfPath (bankIndex->entries[i].path));
            starredIndex = bankIndex;
            starredVersion = favouritesVersion;
        }

        for (size_t i = 0; i < bankIndex->entries.size(); ++i)
        {
            const auto& entry = bankIndex->entries[i];
            // The index may still list presets noted by forgetPath or invalidateFolder; they are
            // left out of both the rows and the count.
            if (isStale (entry.path))
                continue;

            if (favouritesOnly && ! entryStarred[i])
                continue;

            // Each term has to match, so a further word narrows the result.
            const auto matchesAll = std::all_of (terms.begin(), terms.end(), [&entry] (const juce::String& term)
            {
                return matchesSearchTerm (term, entry.searchText, entry.foldedTags);
            });
            if (! matchesAll)
                continue;

            // The count runs on past the cap while the rows stop there. With a cap of 100 and 250
            // matches, the label would read "100 / 250".
            ++matchCount;
            if (rowFiles.size() < searchRowCap)
                rowFiles.add (entry.path);
        }
    }

    searchCountLabel.setText (juce::String (rowFiles.size()) + " / " + juce::String (matchCount),
                              juce::dontSendNotification);

    files.updateContent();
    files.deselectAllRows();
    files.repaint();
    rowDescription.clear();
    cats.repaint();
    repaint();
}

void ZVBankBrowser::clearSearch()
{
    // Setting the text without notification keeps this from being reported as typing, which could
    // start another search.
    search.setText ({}, juce::dontSendNotification);
    matchCount = 0;
    searchCountLabel.setText ({}, juce::dontSendNotification);

    if (view == 2)
    {
        // view leaves 2 before the folder is listed, so the search view has ended even if
        // selectFolder turns the index down.
        view = 0;
        selectFolder (selectedFolder);
        cats.selectRow (selectedFolder + 2);
    }

    cats.repaint();
    repaint();
}

void ZVBankBrowser::rebuildViewLater()
{
    // The work runs later on the message thread, when the browser may be gone, hence the
    // SafePointer. The view is read at that time, not when the call was made; the folder view
    // needs no rebuild here.
    juce::MessageManager::callAsync ([target = juce::Component::SafePointer<ZVBankBrowser> (this)]
    {
        auto* browser = target.getComponent();
        if (browser == nullptr || browser->view == 0)
            return;

        if (browser->view == 2)
            browser->rebuildView();
        else
            browser->showFavouritesView();

        browser->files.updateContent();
        browser->cats.repaint();
    });
}

void ZVBankBrowser::reloadBank()
{
    // The folder and the file are remembered by path, because their indices may mean something
    // else once the lists are rebuilt.
    const auto rememberedFolder = juce::isPositiveAndBelow (selectedFolder, folderPaths.size())
                                      ? folderPaths[selectedFolder] : juce::String();
    const auto selectedRow = files.getSelectedRow();
    const auto rememberedFile = juce::isPositiveAndBelow (selectedRow, rowFiles.size())
                                    ? rowFiles[selectedRow] : juce::String();

    folderPaths.clear();
    rowFiles.clear();
    descriptionCache.clear();

    const auto root = presetsRoot();
    if (! root.exists())
        root.createDirectory();

    // The folder list and the fingerprint from one walk.
    juce::StringArray subfolders;
    const auto fingerprint = listBankFolders (root, subfolders);
    sortPaths (subfolders);
    folderPaths.add (root.getFullPathName());
    folderPaths.addArray (subfolders);

    // indexOf gives -1 for a folder that has vanished or was never set, and jmax turns that into
    // 0, the root.
    selectedFolder = juce::jmax (0, folderPaths.indexOf (rememberedFolder));

    bankHasEntries = root.isDirectory() && hasVisibleEntry (root);

    // The order matters: the keys are loaded after pruning so that they match what is left, and
    // before the view is rebuilt, since the favourites filter relies on them.
    pruneFavourites (bankHasEntries);
    reloadFavourites();

    if (view == 1)
        showFavouritesView();
    else if (view == 2)
        rebuildView();
    else
        selectFolder (selectedFolder);

    // The folder list has to know its new row count before a row is selected, or a newly added row
    // could be out of its range.
    cats.updateContent();
    cats.selectRow (view == 1 ? 0 : view == 2 ? 1 : selectedFolder + 2);

    // If the remembered file is no longer among the rows, nothing is selected.
    if (rememberedFile.isNotEmpty())
        for (int row = 0; row < rowFiles.size(); ++row)
            if (rowFiles[row] == rememberedFile)
                files.selectRow (row);

    // This value comes from the walk at the start of the reload, so it describes the folders as
    // listed here and not a later state.
    lastFingerprint = fingerprint;
}

void ZVBankBrowser::refreshHiddenView()
{
    const auto root = presetsRoot();

    // The Favorites view depends on the favourites alone; the folder view shows one folder's
    // own listing, and while that folder is still where the walk would find it a reload would
    // show it again. Anything else takes the whole reload.
    const bool favouritesView = view == 1 && root.isDirectory();
    const bool folderOnly = view == 0 && juce::isPositiveAndBelow (selectedFolder, folderPaths.size())
                         && isListedBankFolder (root, folderPaths[selectedFolder]);
    // The search view lands here too, as does a Favorites view whose root is missing; reloadBank
    // creates the root again.
    if (! favouritesView && ! folderOnly)
    {
        reloadBank();
        return;
    }

    const auto selectedRow = files.getSelectedRow();
    const auto rememberedFile = juce::isPositiveAndBelow (selectedRow, rowFiles.size())
                                    ? rowFiles[selectedRow] : juce::String();
    descriptionCache.clear();

    if (favouritesView)
    {
        // The same order as in reloadBank: prune, load, then show. The folder list and
        // lastFingerprint are left as they were.
        bankHasEntries = hasVisibleEntry (root);
        pruneFavourites (bankHasEntries);
        reloadFavourites();
        showFavouritesView();
        cats.repaint();
    }
    else
    {
        // rowFiles has not been cleared here, unlike in reloadBank, so folderRows can keep the
        // present order when the folder's files are unchanged.
        selectFolder (selectedFolder);
    }

    if (rememberedFile.isNotEmpty())
        for (int row = 0; row < rowFiles.size(); ++row)
            if (rowFiles[row] == rememberedFile)
                files.selectRow (row);
}

//==============================================================================
void ZVBankBrowser::invalidateFolder (const juce::String& folderPath)
{
    // The separator at the end limits the note to what lies below the folder: a note for "Bass"
    // does not touch "Bass 2/x".
    staleFolders.push_back (folderPath + juce::File::getSeparatorString());
    ++indexGeneration;
}

void ZVBankBrowser::forgetPath (const juce::String& presetPath)
{
    staleFiles.insert (presetPath);
    ++indexGeneration;
}

bool ZVBankBrowser::isStale (const juce::String& presetPath) const
{
    // With no notes the test ends at once, which matters because rebuildView asks for each index
    // entry. Files are matched by exact path, folders by their prefix.
    if (staleFiles.empty() && staleFolders.empty())
        return false;
    if (staleFiles.count (presetPath) != 0)
        return true;
    return std::any_of (staleFolders.begin(), staleFolders.end(),
                        [&presetPath] (const juce::String& folder) { return presetPath.startsWith (folder); });
}

void ZVBankBrowser::reloadFavourites()
{
    favouriteKeys = loadFavourites();
    // The new version makes rebuildView work out its favourite flags again at the next
    // favourites-only search, even if the keys turn out the same.
    ++favouritesVersion;
    favouriteFolds.clear();
    favouriteFolds.reserve ((size_t) favouriteKeys.size());
    for (const auto& key : favouriteKeys)
        favouriteFolds.insert (key.toUpperCase());
}

bool ZVBankBrowser::isRowStarred (int row) const
{
    return juce::isPositiveAndBelow (row, rowFiles.size()) && isFavouritePath (juce::File (rowFiles[row]));
}

bool ZVBankBrowser::isFavouritePath (const juce::File& file) const
{
    // rebuildView gets its keys from presetKeyOfPath and this one from favouriteKey; both are
    // looked up in the same folds, so they must give equal keys for the same preset.
    return favouriteKeysContain (favouriteFolds, favouriteKey (file));
}

int ZVBankBrowser::folderIndexOf (const juce::String& path) const
{
    if (path.isEmpty() || folderPaths.isEmpty())
        return -1;
    return folderPaths.indexOf (path);
}

int ZVBankBrowser::folderDepth (int index) const
{
    if (index < 1 || index >= folderPaths.size())
        return 0;
    const auto relative = relativeToRoot (folderPaths[index], folderPaths[0]);
    // Depth is the number of separators below the root plus one: "Bass" is 1 and "Bass/Deep" is 2.
    // The root itself, and an index out of range, give 0.
    return relative.retainCharacters (juce::File::getSeparatorString()).length() + 1;
}

juce::String ZVBankBrowser::folderLabel (int index) const
{
    if (index < 1 || index >= folderPaths.size())
        return "All / root";
    return dottedFolder (relativeToRoot (folderPaths[index], folderPaths[0]));
}

juce::String ZVBankBrowser::statusLine() const
{
    if (view != 2)
        return "hover a preset to read what it does. Click loads; double-click loads and closes.";

    const auto q = quoted (search.getText().trim());
    if (bankIndex == nullptr)
        return "still reading the bank - " + q + " will be answered as soon as the first pass finishes.";

    // While presets are pending, an empty result is not final, so that case is tested before the
    // plain "nothing matches". Above the row cap, the advice to narrow the search takes precedence
    // over the pending note.
    const auto pending = bankIndex->pending;
    const auto total = (int) bankIndex->entries.size();

    if (matchCount == 0 && pending > 0)
        return "no match yet for " + q + " - still reading " + juce::String (pending) + " of "
               + juce::String (total) + " presets.";

    if (matchCount == 0)
        return "nothing matches " + q + ". Descriptions and tags are searched too; type #tag to search tags only."
               + (favouritesOnly ? " The star is lit, so only favorites were considered." : "");

    if (matchCount > searchRowCap)
        return "showing the first " + juce::String (searchRowCap) + " of " + juce::String (matchCount)
               + " matches - type another word.";

    return juce::String (matchCount) + " match" + (matchCount == 1 ? "" : "es") + " for " + q
           + " - the folder each one lives in is on the right."
           + (pending > 0 ? " Still reading " + juce::String (pending) + " presets." : juce::String());
}

//==============================================================================
void ZVBankBrowser::filesSelectionChanged (int row)
{
    describeRow (row);
    loadPresetAtRow (row, false);
}

void ZVBankBrowser::catsSelectionChanged (int row)
{
    folderSideActive = true;
    // Row 1, the Search row, and a negative row change nothing in the view.
    if (row == 0)
        showFavouritesView();
    else if (row >= 2)
    {
        selectFolder (row - 2);
        clearSearch();
    }
}

void ZVBankBrowser::favouritesOnlyClicked()
{
    // The flag is stored in any view but affects only search results, so the rows are rebuilt only
    // while a search is shown; otherwise it takes effect with the next one.
    favouritesOnly = favouritesOnlyButton.getToggleState();
    if (view == 2)
    {
        rebuildView();
        files.updateContent();
    }
    repaint();
}

void ZVBankBrowser::holdOnList (juce::ListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e)
{
    // The event is converted to the list's coordinates, and the scroll offset is added to find the
    // row. With y at 50, the list scrolled by 120 and rows 20 high, 170 / 20 gives row 8. jmax
    // keeps the divisor above zero.
    const auto local = e.getEventRelativeTo (&list);
    const auto position = local.getPosition();
    const auto rowHeight = juce::jmax (1, list.getRowHeight());
    const auto offset = list.getViewport() != nullptr ? list.getViewport()->getViewPositionY() : 0;
    const auto row = (position.y + offset) / rowHeight;

    // y is tested on its own because a point slightly above the list can still divide to a valid
    // row once the list is scrolled. A point beside the list or below the last row counts as
    // background.
    if (position.x >= 0 && position.x < list.getWidth() && position.y >= 0
        && juce::isPositiveAndBelow (row, model.getNumRows()))
        model.listBoxItemClicked (row, local);
    else
        model.backgroundClicked (local);
}
