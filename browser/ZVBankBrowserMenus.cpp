/*
 * Builds the menus of the preset list, the folder list and the tags button, carries out tag and
 * star toggles, and turns drops on the folder list into stars or moves. A menu goes to the
 * onShowMenu hook as items with ids and a callback, which holds a SafePointer and copied paths
 * because the browser or its rows may have changed by the time it answers. Rows 0 and 1 of the
 * folder list are Favorites and Search, so a folder's index is its row minus 2, and index 0 is the
 * bank root. CatListBox turns drag positions into rows and reports them through its hooks.
 */
#include "browser/ZVBankBrowser.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SearchFolding.h"
#include "ui/OpenExternally.h"

#include <unordered_map>
#include <unordered_set>

// The preset-list, folder-list and tag menus, the tag and star toggles, and drops on the
// folder list.

namespace
{
    // Tells a dragged folder from a dragged preset, whose text is its plain path. The drag source
    // adds it, and the drop target tests for it and strips it, so all of them have to use this
    // constant.
    constexpr const char* folderDragPrefix = "VELKFOLDER:";

    // Items a tag menu lists at most (the tag limit of a preset).
    constexpr int maxTagMenuTags = 12;

    // The preset-list menu's ids.
    enum FileMenuId { fileLoad = 1, fileSaveHere = 2, fileRename = 3, fileDelete = 4, fileReveal = 5,
                      fileStartupDefault = 6, fileEditMetadata = 7, fileTags = 8 };

    // The folder-list menu's ids.
    enum CatMenuId { catNewFolder = 1, catRename = 2, catDelete = 3, catReveal = 4 };

    // The tag menu's ids: 1 opens the description and tags editor, 100 + i toggles tags[i].
    constexpr int tagEditId = 1;
    // With at most 12 tags listed, the tag ids run from 100 to 111 and stay clear of tagEditId.
    constexpr int firstTagId = 100;
}

//==============================================================================
void ZVBankBrowser::showMenuAt (const juce::MouseEvent& e, std::vector<InlineMenu::Item> items,
                                std::function<void (int)> callback)
{
    if (e.eventComponent != nullptr)
        showMenuAtPoint (*e.eventComponent, e.getPosition(), std::move (items), std::move (callback));
}

// Without a hook no menu appears and the callback never runs, so callers must not count on an
// answer.
void ZVBankBrowser::showMenuAtPoint (juce::Component& anchor, juce::Point<int> point,
                                     std::vector<InlineMenu::Item> items, std::function<void (int)> callback)
{
    if (onShowMenu)
        onShowMenu (anchor, point, std::move (items), std::move (callback));
}

void ZVBankBrowser::revealInFileBrowser (const juce::File& item)
{
    // A file is shown by opening the folder that holds it: the opener would run the file itself.
    const auto folder = (item.isDirectory() ? item : item.getParentDirectory()).getFullPathName();

    // A hook, when set, takes the place of the system opener and receives the folder's path.
    if (onOpenTarget)
        onOpenTarget (folder);
    else
        openWithSystem (folder);
}

//==============================================================================
void ZVBankBrowser::showFileMenu (int row, const juce::MouseEvent& e)
{
    // A click below the last row arrives as -1. The menu still opens, with the entries that need a
    // preset greyed out.
    const bool hasRow = juce::isPositiveAndBelow (row, rowFiles.size());
    const auto path = hasRow ? rowFiles[row] : juce::String();

    // Favorites and Search have no folder of their own, so Reveal falls back on the bank root
    // there. In the folder view an index out of range leaves the path empty, and Reveal then does
    // nothing.
    juce::String targetFolder = presetsRoot().getFullPathName();
    if (view == 0)
        targetFolder = juce::isPositiveAndBelow (selectedFolder, folderPaths.size()) ? folderPaths[selectedFolder]
                                                                                     : juce::String();

    juce::String title;
    if (hasRow)
        title = presetNameOf (path);
    else if (view == 0)
        title = targetFolder.fromLastOccurrenceOf ("/", false, false);
    else
        title = view == 1 ? "Favorites" : "Search";

    // "Save here..." is offered only in the folder view because doSave refuses SAVE AS in the
    // other two.
    std::vector<InlineMenu::Item> items {
        makeMenuTitle (title),
        makeMenuItem (fileLoad, "Load preset", hasRow),
        makeMenuSeparator(),
        makeMenuItem (fileSaveHere, "Save here...", view == 0),
        makeMenuItem (fileRename, "Rename...", hasRow),
        makeMenuItem (fileEditMetadata, "Edit description and tags...", hasRow),
        makeMenuItem (fileTags, "Tags", hasRow),
        makeMenuItem (fileDelete, "Delete", hasRow),
        makeMenuSeparator(),
        makeMenuItem (fileStartupDefault, "Save these settings as the startup default"),
        makeMenuSeparator(),
        makeMenuItem (fileReveal, "Reveal in Finder"),
    };

    // The row that was clicked may be gone when the menu answers (the list deletes surplus row
    // components): the position is kept relative to the list itself.
    const auto pointInList = files.getLocalPoint (e.eventComponent, e.getPosition());

    showMenuAt (e, std::move (items),
                [safe = juce::Component::SafePointer<ZVBankBrowser> (this), path, targetFolder, hasRow, pointInList] (int id)
    {
        auto* browser = safe.getComponent();
        if (browser == nullptr)
            return;

        switch (id)
        {
            case fileLoad:
                if (hasRow)
                {
                    // Looked up again by path, because the list may have been rebuilt while the
                    // menu was open and the old row number could now mean another preset.
                    const auto at = browser->rowFiles.indexOf (path);
                    if (at >= 0)
                        browser->loadPresetAtRow (at, true);
                    else
                        browser->showMessage (browser->readFailMessage (path, "nothing was loaded"));
                }
                break;

            case fileSaveHere:       browser->doSave (true); break;
            case fileRename:         if (hasRow) browser->doRename(); break;
            case fileEditMetadata:   if (hasRow) browser->doEditMetadata(); break;
            case fileDelete:         if (hasRow) browser->doDelete(); break;
            case fileTags:           if (hasRow) browser->showTagMenuAt (juce::File (path), browser->files, pointInList); break;
            case fileStartupDefault: browser->saveAsStartupDefault(); break;
            case fileReveal:
                if (hasRow)
                    browser->revealInFileBrowser (juce::File (path));
                else if (targetFolder.isNotEmpty())
                    browser->revealInFileBrowser (juce::File (targetFolder));
                break;

            default: break;
        }
    });
}

void ZVBankBrowser::backgroundClicked (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showFileMenu (-1, e);
}

//==============================================================================
void ZVBankBrowser::showCatMenu (int row, const juce::MouseEvent& e)
{
    const auto safe = juce::Component::SafePointer<ZVBankBrowser> (this);

    // The two views are not folders, so they get no entries to create, rename or delete one, only
    // the way to the bank itself.
    if (row == 0 || row == 1)
    {
        std::vector<InlineMenu::Item> items { makeMenuTitle (row == 0 ? "Favorites" : "Search"),
                                              makeMenuItem (catReveal, "Reveal preset bank in Finder") };

        showMenuAt (e, std::move (items), [safe] (int id)
        {
            if (auto* browser = safe.getComponent(); browser != nullptr && id == catReveal)
                browser->revealInFileBrowser (initPresetsRoot());
        });
        return;
    }

    // Row 3 gives i = 1, the first folder that can be renamed or deleted. Row 2 gives 0, the bank
    // root, and a background click gives -3; both get the "Preset bank" menu with only New folder
    // and Reveal.
    const auto i = row - 2;
    const bool isFolder = i >= 1 && i < folderPaths.size();
    const auto folder = isFolder ? folderPaths[i] : juce::String();

    std::vector<InlineMenu::Item> items { makeMenuTitle (isFolder ? folder.fromLastOccurrenceOf ("/", false, false)
                                                                  : juce::String ("Preset bank")),
                                          makeMenuItem (catNewFolder, "New folder...") };

    if (isFolder)
    {
        // The count is taken as the menu opens and serves its label only; it is not handed on to
        // deleteFolder.
        const auto presets = countFolderFiles (juce::File (folder)).presets;
        items.push_back (makeMenuItem (catRename, "Rename folder..."));
        items.push_back (makeMenuItem (catDelete, presets == 0 ? juce::String ("Delete folder...")
                                                               : "Delete folder (" + juce::String (presets) + " presets)..."));
    }

    items.push_back (makeMenuSeparator());
    items.push_back (makeMenuItem (catReveal, "Reveal in Finder"));

    showMenuAt (e, std::move (items), [safe, folder, isFolder] (int id)
    {
        auto* browser = safe.getComponent();
        if (browser == nullptr)
            return;

        switch (id)
        {
            case catNewFolder: browser->doNewFolder(); break;
            case catRename:    if (isFolder) browser->doRenameFolder (juce::File (folder)); break;
            case catDelete:    if (isFolder) browser->deleteFolder (juce::File (folder)); break;
            case catReveal:    browser->revealInFileBrowser (isFolder ? juce::File (folder) : presetsRoot()); break;
            default: break;
        }
    });
}

void ZVBankBrowser::CatModel::backgroundClicked (const juce::MouseEvent& e)
{
    if (owner != nullptr && e.mods.isRightButtonDown())
        owner->showCatMenu (-1, e);
}

// An empty var tells the list box not to start a drag. Only a single real folder can be dragged,
// and only while catsHold allows it: rows 0 to 2, the two views and the bank root, stay put, while
// row 4 yields the prefix followed by folderPaths[2].
juce::var ZVBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (owner == nullptr || rows.size() != 1 || ! owner->catsHold.allowsDrag())
        return {};

    const auto i = rows[0] - 2;

    if (i < 1 || i >= owner->folderPaths.size())
        return {};

    return juce::String (folderDragPrefix) + owner->folderPaths[i];
}

//==============================================================================
int ZVBankBrowser::compareTagCounts (const TagCount& a, const TagCount& b)
{
    // The higher count comes first. The tag text settles ties, so that the menu's order does not
    // depend on the unspecified order of the hash map.
    if (a.count != b.count)
        return a.count > b.count ? -1 : 1;

    return a.tag.compareIgnoreCase (b.tag);
}

// Fills two parallel lists, most used tag first: counts[i].tag is the folded form for comparing,
// firstForms[i] the spelling first met in the index, for showing. Spellings that fold to the same
// text share one count. Without an index both lists stay empty.
void ZVBankBrowser::bankTagCounts (std::vector<TagCount>& counts, juce::StringArray& firstForms)
{
    counts.clear();
    firstForms.clear();

    if (bankIndex == nullptr)
        return;

    struct Tally { int count = 0; juce::String firstForm; };
    std::unordered_map<juce::String, Tally, BankPathHash> tally;

    for (const auto& entry : bankIndex->entries)
    {
        for (const auto& tag : entry.tags)
        {
            auto folded = foldForSearch (tag);
            // A tag that folds to nothing has no key to be counted under.
            if (folded.isEmpty())
                continue;

            // A new key starts with a count of 0, so the test holds only for the first entry and
            // stores its spelling; the second one sees 1 and leaves the spelling alone.
            auto& t = tally[folded];
            if (t.count++ == 0)
                t.firstForm = tag;
        }
    }

    // Count and spelling are sorted as pairs, since sorting two separate lists would break the
    // match between them.
    std::vector<std::pair<TagCount, juce::String>> sorted;
    sorted.reserve (tally.size());

    for (auto& [folded, t] : tally)
        sorted.push_back ({ TagCount { folded, t.count }, t.firstForm });

    std::sort (sorted.begin(), sorted.end(),
               [] (const auto& a, const auto& b) { return compareTagCounts (a.first, b.first) < 0; });

    counts.reserve (sorted.size());
    for (auto& [count, form] : sorted)
    {
        counts.push_back (count);
        firstForms.add (form);
    }
}

// Fills the items together with the tags that their ids stand for: id 100 + i has to mean tags[i]
// when tagMenuChosen gets the answer. An unreadable preset yields a title and one disabled line,
// with tags left empty.
void ZVBankBrowser::buildTagMenu (const juce::File& file, std::vector<InlineMenu::Item>& items, juce::StringArray& tags)
{
    items.clear();
    tags.clear();

    PresetData preset;
    const bool readOk = readPresetFile (file, preset);

    items.push_back (makeMenuTitle (presetNameOf (file.getFullPathName()) + " - tags"));

    if (! readOk)
    {
        items.push_back (makeMenuItem (0, "(could not read that preset)", false));
        return;
    }

    std::vector<TagCount> counts;
    juce::StringArray firstForms;
    bankTagCounts (counts, firstForms);

    std::unordered_map<juce::String, int, BankPathHash> countOf;
    for (const auto& c : counts)
        countOf[c.tag] = c.count;

    std::unordered_set<juce::String, BankPathHash> listed;

    const auto addTagItem = [&] (const juce::String& tag, bool ticked)
    {
        const auto folded = foldForSearch (tag);
        const auto found = countOf.find (folded);
        // The index may be missing or not yet know a tag that the file already has; such a tag
        // shows a count of 0.
        const auto count = found != countOf.end() ? found->second : 0;

        tags.add (tag);
        // The tag is added before its id is worked out, hence the minus 1: the first tag gets 100
        // + 1 - 1 = 100.
        items.push_back (makeMenuItem (firstTagId + tags.size() - 1, tag + "  (" + juce::String (count) + ")", true, ticked));
        listed.insert (folded);
    };

    // The preset's own tags come first, ticked, and the bank's most used ones fill what is left. A
    // preset with 3 tags leaves room for 9 others.
    for (const auto& tag : preset.tags)
        if (tags.size() < maxTagMenuTags)
            addTagItem (tag, true);

    // counts[i].tag is already folded, so it can be looked up in listed as it stands; this keeps
    // another spelling of a ticked tag from showing up twice.
    for (size_t i = 0; i < counts.size() && tags.size() < maxTagMenuTags; ++i)
        if (listed.count (counts[i].tag) == 0)
            addTagItem (firstForms[(int) i], false);

    items.push_back (makeMenuSeparator());
    items.push_back (makeMenuItem (tagEditId, "New tag..."));

    // Shown only when the bank has more distinct tags than the menu lists. It shares its id with
    // "New tag..." because both open the same editor.
    if ((int) counts.size() > tags.size())
        items.push_back (makeMenuItem (tagEditId, "More tags... (" + juce::String ((int) counts.size()) + " in the bank)"));
}

void ZVBankBrowser::showTagMenu (const juce::File& file, const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr)
        showTagMenuAt (file, *e.eventComponent, e.getPosition());
}

void ZVBankBrowser::showTagMenuAt (const juce::File& file, juce::Component& anchor, juce::Point<int> point)
{
    std::vector<InlineMenu::Item> items;
    juce::StringArray tags;
    buildTagMenu (file, items, tags);

    // The callback keeps its own copy of tags, so the chosen id is read against the list that was
    // on show even if the bank has changed since.
    showMenuAtPoint (anchor, point, std::move (items),
                     [safe = juce::Component::SafePointer<ZVBankBrowser> (this), file, tags] (int id)
    {
        if (auto* browser = safe.getComponent())
            browser->tagMenuChosen (file, tags, id);
    });
}

void ZVBankBrowser::showTagsButtonMenu()
{
    const auto row = files.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
    {
        showMessage ("Select a preset first; TAGS edits the tags of one preset.");
        return;
    }

    // Checked here as well as in showMenuAtPoint, to avoid reading the preset and counting the
    // bank's tags for a menu that nobody would show.
    if (onShowMenu)
        showTagMenuAt (juce::File (rowFiles[row]), tagsButton, { 0, tagsButton.getHeight() });
}

void ZVBankBrowser::tagMenuChosen (const juce::File& file, const juce::StringArray& tags, int id)
{
    // Ids from 100 up are positions in tags, and one past the end is ignored. Below that only
    // tagEditId does anything, so 0 falls through without effect.
    if (id >= firstTagId)
    {
        if (juce::isPositiveAndBelow (id - firstTagId, tags.size()))
            toggleTag (file, tags[id - firstTagId]);
        return;
    }

    if (id == tagEditId)
    {
        // doEditMetadata takes no file, so the row of the menu's preset is selected before it is
        // called.
        for (int row = 0; row < rowFiles.size(); ++row)
            if (juce::File (rowFiles[row]) == file)
                files.selectRow (row);

        doEditMetadata();
    }
}

// Decides from the tags now in the file, not from the tick in the menu: if the tag was removed
// while the menu was open, choosing it adds it again. The closing message names what was really
// done.
void ZVBankBrowser::toggleTag (const juce::File& file, const juce::String& tag)
{
    PresetData preset;

    if (! isInBank (file) || ! readPresetFile (file, preset))
    {
        showMessage ("Could not read that preset.");
        return;
    }

    auto newTags = preset.tags;
    // Case is ignored both here and in the removal, so choosing "Warm" takes out a stored "warm".
    const bool had = newTags.contains (tag, true);

    if (had)
    {
        newTags.removeString (tag, true);
    }
    else
    {
        // The rules are applied only when adding, so a tag that breaks them can still be taken off
        // a preset.
        if (const auto problem = validateTag (tag); problem.isNotEmpty())
        {
            showMessage (capitaliseFirst (problem));
            return;
        }

        newTags.add (tag);

        if (! checkTags (joinTagList (newTags)))
            return;
    }

    // Joining and splitting passes the list through the same helpers as tags typed in the save
    // panel. The description just read is written back unchanged.
    if (! rewritePresetMetadata (file, preset.description, splitTags (joinTagList (newTags))))
    {
        showMessage ("Could not update that preset's tags.");
        return;
    }

    noteOwnRewrite();

    // The rewrite touched the loaded preset's file, so its record is set again under the same
    // name; saveCurrentSettings passes that record's time to the conflict check.
    if (processor.getLoadedPresetPath() == file)
        processor.setLoadedPresetInfo (file, processor.getLoadedPresetName());

    if (view != 0)
        rebuildViewLater();

    // The description line includes the tags, so it is read again. It follows the selected row,
    // which need not be the preset just changed.
    describeRow (files.getSelectedRow());

    const auto name = inQuotes (presetNameOf (file.getFullPathName()));
    showMessage (inQuotes (tag) + (had ? " removed from " : " added to ") + name + ".");
}

//==============================================================================
void ZVBankBrowser::toggleStar (int row)
{
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
        return;

    const juce::File file (rowFiles[row]);
    const auto name = inQuotes (presetNameOf (rowFiles[row]));

    juce::String message;
    const bool starred = toggleFavourite (file, message);

    // Text here means the toggle failed, so the lists are left as they are and only the reason is
    // shown.
    if (message.isNotEmpty())
    {
        showMessage (message);
        return;
    }

    reloadFavourites();

    // In a folder a star changes only the look of its row. In the other views the rows themselves
    // may change, as when a preset loses its star while Favorites is on show.
    if (view == 0)
        files.repaintRow (row);
    else
        rebuildViewLater();

    cats.repaint();
    showMessage (name + (starred ? " starred." : " un-starred."));
}

//==============================================================================
void ZVBankBrowser::setDropHoverRow (int row)
{
    // A drag reports its position over and over; repainting only when the row differs avoids
    // needless work.
    if (row == dropHoverRow)
        return;

    dropHoverRow = row;
    cats.repaint();
}

// Row 0 stars the preset without moving its file, row 1 is refused, and any other row is a move.
// The description is either a prefixed folder path or the plain path of a preset.
void ZVBankBrowser::handleCatDrop (const juce::String& description, int row)
{
    const bool isFolder = description.startsWith (folderDragPrefix);

    if (row == 0)
    {
        if (isFolder)
        {
            showMessage ("Folders cannot be favorites. Star the presets inside it instead.");
            return;
        }

        const auto file = bankFileFromText (description);
        const auto name = inQuotes (presetNameOf (description));

        // The file can vanish between the start of the drag and the drop. Its path is then
        // forgotten and the bank reloaded; an empty File means the text gave no bank file, so
        // there is no path to forget.
        if (file == juce::File() || ! file.existsAsFile())
        {
            showMessage (name + " is gone (deleted or moved outside VELK). It was not starred.");
            if (file != juce::File())
                forgetPath (file.getFullPathName());
            reloadBank();
            return;
        }

        const auto key = favouriteKey (file);

        // toggleFavourite flips the state, so without this test dropping a starred preset here
        // would take its star away.
        if (key.isNotEmpty() && loadFavourites().contains (key, true))
        {
            showMessage (name + " is already a favorite. Click its star to remove it.");
            return;
        }

        juce::String message;
        toggleFavourite (file, message);

        if (message.isNotEmpty())
        {
            showMessage (message);
            return;
        }

        reloadFavourites();
        if (view != 0)
            rebuildViewLater();
        cats.repaint();
        files.repaint();
        showMessage (name + " is now a favorite; the file did not move.");
        return;
    }

    if (row == 1)
    {
        showMessage ("Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
        return;
    }

    // Row 4 becomes folder index 2. A drop outside the rows arrives as -1 and is passed on as -3,
    // so both move methods have to check the index they are given.
    if (isFolder)
        moveFolderTo (description.substring (juce::String (folderDragPrefix).length()), row - 2);
    else
        movePresetTo (description, row - 2);
}

//==============================================================================
namespace
{
    // The folder-list row under a drag position: -1 beside the list or below its last row.
    int catRowAt (CatListBox& list, juce::Point<int> position)
    {
        if (position.x < 0 || position.x >= list.getWidth())
            return -1;

        // The position is relative to the visible part of the list, so the scroll offset is added.
        // With rows of 20 pixels and the list scrolled by 40, y = 30 becomes 70, which is row 3.
        const auto y = position.y + (list.getViewport() != nullptr ? list.getViewport()->getViewPositionY() : 0);
        // At least 1, because the height is used as a divisor.
        const auto rowHeight = juce::jmax (1, list.getRowHeight());
        const auto rows = list.getModel() != nullptr ? list.getModel()->getNumRows() : 0;

        // The sign has to be tested separately: integer division rounds towards zero, so -5 / 20
        // would give row 0, which is Favorites.
        if (y < 0 || y / rowHeight >= rows)
            return -1;

        return y / rowHeight;
    }
}

bool CatListBox::isInterestedInDragSource (const SourceDetails& details)
{
    if (! details.description.isString())
        return false;

    const auto text = details.description.toString();
    // Anything that is neither a preset path nor a marked folder is turned away here, so such a
    // drag causes no hover and no drop.
    return text.endsWith (VelkStrings::presetExtension) || text.startsWith (folderDragPrefix);
}

void CatListBox::itemDragEnter (const SourceDetails& details)
{
    if (hoverHook)
        hoverHook (catRowAt (*this, details.localPosition));
}

void CatListBox::itemDragMove (const SourceDetails& details)
{
    if (hoverHook)
        hoverHook (catRowAt (*this, details.localPosition));
}

void CatListBox::itemDragExit (const SourceDetails&)
{
    // A row of -1 means that no row is under the drag any more.
    if (hoverHook)
        hoverHook (-1);
}

void CatListBox::itemDropped (const SourceDetails& details)
{
    const auto row = catRowAt (*this, details.localPosition);

    // The hover is cleared here too, since JUCE may not call itemDragExit after a drop. This comes
    // before dropHook, so no row is still marked while the drop is handled.
    if (hoverHook)
        hoverHook (-1);

    if (dropHook)
        dropHook (details.description.toString(), row);
}
