/*
 * Creates, renames, moves and trashes bank folders, moves presets between them, and takes in the
 * results of bank scans. Items are handled by path, since rows and folder indexes can change with
 * every reload. A change that succeeds on disk is followed by the same chain: loaded-preset path,
 * favorites, forgetting the old path, reloadBank, then selection and message. Scans report to
 * onIndexReady, which compares generation numbers to tell the browser's own changes from those
 * made elsewhere. isInBank is the common test that keeps these operations within the preset root.
 */
#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/SafeFile.h"
#include "presets/Trash.h"

#include <cstdlib>
#include <sys/stat.h>

// Folders, moves by drag and drop, and the hand-over of each scan's index.

namespace
{
    // The item at the path of inner relative to oldFolder, under newFolder.
    juce::File movedPath (const juce::File& inner, const juce::File& oldFolder, const juce::File& newFolder)
    {
        // For example, /bank/A/x/p moved from /bank/A to /bank/B becomes /bank/B/x/p. This works
        // on path text alone, so it can be called after the old folder has gone from the disk.
        return newFolder.getChildFile (inner.getRelativePathFrom (oldFolder));
    }
}

//==============================================================================
void ZVBankBrowser::doNewFolder()
{
    // doRenameFolder calls this method too and repeats the same test to notice the refusal.
    if (view != 0)
    {
        showMessage ("Pick a folder on the left first; " + juce::String (view == 1 ? "Favorites" : "Search")
                     + " is a view, not a place a folder can go inside.");
        return;
    }

    resetSavePanel();
    folderMode = true;
    // The parent is fixed when the panel opens, so selecting another folder afterwards does not
    // change where the new one goes.
    panelParentPath = juce::isPositiveAndBelow (selectedFolder, folderPaths.size()) ? folderPaths[selectedFolder]
                                                                                     : juce::String();

    const auto label = selectedFolder == 0 ? juce::String ("the top of the bank") : inQuotes (folderLabel (selectedFolder));
    savePanel.hint = "The new folder goes inside " + label
                   + ". Right-click a folder to create one inside that folder instead.";

    // A folder has only a name, so the description and tag fields are hidden.
    for (auto* c : std::initializer_list<juce::Component*> { &savePanel.descriptionLabel, &savePanel.descriptionEditor,
                                                              &savePanel.tagCounter, &savePanel.tagsLabel,
                                                              &savePanel.tagsEditor, &savePanel.descriptionCounter })
        c->setVisible (false);

    savePanel.nameLabel.setText ("FOLDER NAME", juce::dontSendNotification);
    savePanel.nameEditor.setText ({}, false);

    // The same action serves creating and renaming; commitFolderName tells them apart by whether
    // panelFolderPath is empty.
    savePanel.okButton.onClick = [this] { commitFolderName(); };
    showSavePanelWithFocus (savePanel.nameEditor);
}

// Opens the new-folder panel and then turns it into a rename panel by replacing its texts and
// setting panelFolderPath.
void ZVBankBrowser::doRenameFolder (juce::File folder)
{
    doNewFolder();

    // NEW FOLDER refused (a view): nothing to rename into.
    if (view != 0)
        return;

    // Set after doNewFolder has prepared the panel. A non-empty path is what makes
    // commitFolderName rename instead of create.
    panelFolderPath = folder.getFullPathName();
    savePanel.nameEditor.setText (folder.getFileName(), false);
    savePanel.nameEditor.selectAll(); // the field took the focus while empty: typing replaces the old name
    savePanel.hint = "Rename the folder. The presets inside keep their own names untouched.";
    savePanel.nameLabel.setText ("RENAME FOLDER", juce::dontSendNotification);
    savePanel.repaint();
}

// Finishes both NEW FOLDER and RENAME FOLDER. A refusal returns with the panel open; a success
// closes it, reloads the bank and selects the folder.
void ZVBankBrowser::commitFolderName()
{
    const auto name = savePanel.nameEditor.getText().trim();
    const auto selectedRow = files.getSelectedRow();
    // The selected preset is kept as a path, because its row number may mean another preset after
    // the reload.
    const auto remembered = juce::isPositiveAndBelow (selectedRow, rowFiles.size()) ? rowFiles[selectedRow] : juce::String();

    // Folder names have to meet the same rules as preset names.
    const auto problem = validatePresetName (name);
    if (problem.isNotEmpty())
    {
        showMessage (capitaliseFirst (problem));
        return;
    }

    // A panel opened with no folder selected makes the new folder at the top of the bank.
    auto parent = panelFolderPath.isNotEmpty() ? juce::File (panelFolderPath).getParentDirectory()
                                               : (panelParentPath.isNotEmpty() ? juce::File (panelParentPath) : presetsRoot());

    // The parent may have been moved or deleted while the panel was open; the top of the bank is
    // then used in its place.
    if (! isInBank (parent) && parent != presetsRoot())
        parent = presetsRoot();

    const auto target = fileInFolder (parent, name);

    // Searches folderPaths, so it must run after reloadBank has listed the new name. It captures
    // target by reference and is only called within this method.
    const auto selectTarget = [this, &target]
    {
        for (int i = 0; i < folderPaths.size(); ++i)
        {
            if (juce::File (folderPaths[i]) == target)
            {
                selectFolder (i);
                // The first two rows of the list are Favorites and Search, so folder index 3 is
                // row 5.
                cats.selectRow (i + 2);
            }
        }
    };

    if (panelFolderPath.isNotEmpty())
    {
        const juce::File folder (panelFolderPath);

        // An unchanged name just closes the panel, with no disk access and no reload.
        if (name == folder.getFileName())
        {
            savePanel.setVisible (false);
            folderMode = false;
            return;
        }

        // Letter case makes another name here: a sibling that differs only in case is kept.
        struct stat unused {};
        // A result of 0 means the name is taken. lstat does not follow links, so it also finds a
        // link whose target is missing, which an ordinary existence test would overlook.
        if (target != folder && ::lstat (target.getFullPathName().toRawUTF8(), &unused) == 0)
        {
            showMessage (inQuotes (name) + " already exists.");
            return;
        }

        // The folder is checked again at the last moment, and renameNoOverwrite refuses a name
        // that was taken after the lstat test.
        if (! isInBank (folder) || ! renameNoOverwrite (folder, target))
        {
            showMessage ("Could not rename that folder to " + inQuotes (name)
                         + ". Something took that name just now, or the bank refused the write.");
            return;
        }

        juce::String favouritesError;
        renameFavourites (folder, target, favouritesError);
        invalidateFolder (folder.getFullPathName());

        const auto loaded = processor.getLoadedPresetPath();
        // A loaded preset somewhere below the folder has moved with it. The processor gets the new
        // path and keeps its name, so a later save goes to the right file.
        if (loaded != juce::File() && isPathInside (loaded.getFullPathName(), folder.getFullPathName()))
            processor.setLoadedPresetInfo (movedPath (loaded, folder, target), processor.getLoadedPresetName());

        panelFolderPath.clear();
        savePanel.setVisible (false);
        folderMode = false;
        reloadBank();
        selectTarget();

        // remembered is still the path from before the rename, so it is tested against the old
        // folder and then carried over to the new one.
        if (remembered.isNotEmpty() && isPathInside (remembered, folder.getFullPathName()))
            selectFile (movedPath (juce::File (remembered), folder, target).getFullPathName());

        showMessage ("Folder renamed to " + inQuotes (name) + "."
                     + (favouritesError.isNotEmpty() ? " The stars inside DID NOT FOLLOW: the favorites list could not be saved."
                                                     : ""));
        return;
    }

    if (target.isDirectory())
    {
        showMessage ("Folder " + inQuotes (name) + " already exists.");
        return;
    }

    // Success needs both a good result and a folder that is really there.
    if (createBankFolder (target).failed() || ! target.isDirectory())
    {
        showMessage ("Could not create that folder (permissions?)");
        return;
    }

    savePanel.setVisible (false);
    folderMode = false;
    reloadBank();
    selectTarget();
    showMessage ("Folder " + inQuotes (name) + " ready; Save will put presets in it.");
}

//==============================================================================
void ZVBankBrowser::deleteFolder (const juce::File& folder)
{
    // Only checks and asks; the move to the Trash happens in trashFolder after the user confirms.
    const auto name = folder.getFileName();

    if (! folder.isDirectory() || ! isInBank (folder))
    {
        showMessage ("The folder " + inQuotes (name) + " is gone (renamed, moved or deleted outside VELK). Nothing was deleted.");
        invalidateFolder (folder.getFullPathName());
        reloadBank();
        return;
    }

    // The files are counted beforehand so that the question can say what would go along with the
    // folder.
    const auto counts = countFolderFiles (folder);
    // The path is copied into the callback, because folder is a reference that may no longer exist
    // when the user answers.
    confirm (folderTrashQuestion (name, counts.presets, counts.others),
             [this, path = folder.getFullPathName()] { trashFolder (path); });
}

// Builds the text from the two counts. One preset and no others gives "It contains 1 preset, which
// goes with it."; three and one gives "It contains 3 presets and 1 other file, which go with it."
juce::String ZVBankBrowser::folderTrashQuestion (const juce::String& name, int presets, int others)
{
    auto question = "Move the folder " + inQuotes (name) + " to the Trash?";

    if (presets + others == 0)
        return question + "\n\nIt is empty.";

    question << "\n\nIt contains " << presets << " preset" << (presets == 1 ? "" : "s");

    if (others > 0)
        question << " and " << others << " other file" << (others == 1 ? "" : "s");

    // The verb depends on the total: it is singular only when exactly one item is inside.
    question << (presets + others == 1 ? ", which goes with it." : ", which go with it.");
    return question + " You can put them back from the Trash.";
}

void ZVBankBrowser::trashFolder (juce::String folderPath)
{
    const juce::File folder (folderPath);
    const auto name = folder.getFileName();

    // Moves the selection to the parent folder. A negative index, for a parent that isn't listed,
    // becomes 0, the top of the bank.
    const auto selectParent = [this, &folder]
    {
        selectedFolder = juce::jmax (0, folderIndexOf (folder.getParentDirectory().getFullPathName()));
        folderSideActive = false;
    };

    // The question may have been open for a while, so the folder is tested again. If it is gone,
    // only the browser's own lists are brought up to date and the stars stay.
    if (! folder.isDirectory() || ! isInBank (folder))
    {
        showMessage ("The folder " + inQuotes (name)
                     + " is gone (renamed, moved or deleted outside VELK). It was NOT moved to the Trash, and no stars were changed.");
        invalidateFolder (folderPath);
        selectParent();
        reloadBank();
        return;
    }

    if (moveToTrash (folder) == juce::File())
    {
        showMessage ("Could not move that folder to the Trash.");
        return;
    }

    // If the loaded preset was inside, its file is no longer at that path, so the processor must
    // stop pointing there.
    const auto loaded = processor.getLoadedPresetPath();
    if (loaded != juce::File() && isPathInside (loaded.getFullPathName(), folder.getFullPathName()))
        processor.clearLoadedPresetInfo();

    juce::String favouritesError;
    removeFavourite (folder, favouritesError);
    invalidateFolder (folderPath);

    // The selection leaves the trashed folder before the list is read again.
    selectParent();
    reloadBank();

    showMessage ("Folder " + inQuotes (name) + " moved to the Trash."
                 + (favouritesError.isNotEmpty() ? " Its stars are still listed: the favorites list could not be saved." : ""));
}

//==============================================================================
bool ZVBankBrowser::dropTargetListed (int index)
{
    // The index comes from the drop and may be out of date if the folder list has become shorter
    // since. False means the user has been told and the caller only has to return.
    if (juce::isPositiveAndBelow (index, folderPaths.size()))
        return true;

    showMessage ("That folder is no longer in the bank. Nothing was moved.");
    reloadBank();
    return false;
}

// Moves one preset into the folder at index. The source is checked before the destination, and the
// disk is not touched until all the checks have passed.
void ZVBankBrowser::movePresetTo (juce::String path, int index)
{
    // The path arrives as plain text, so it goes through bankFileFromText. An empty File means it
    // was refused, and there is then no bank path to forget below.
    const auto src = bankFileFromText (path);
    const auto name = presetNameOf (path);

    if (src == juce::File() || ! src.existsAsFile())
    {
        showMessage (inQuotes (name) + " is gone (deleted or moved outside VELK). Nothing was moved.");
        if (src != juce::File())
            forgetPath (src.getFullPathName());
        reloadBank();
        return;
    }

    if (src == defaultPresetFile())
    {
        showMessage ("\"Default\" is the startup preset and stays in the bank root. Nothing was moved.");
        return;
    }

    if (! dropTargetListed (index))
        return;

    const juce::File dest (folderPaths[index]);
    const auto label = index == 0 ? juce::String ("the top of the bank") : inQuotes (dest.getFileName());

    if (src.getParentDirectory() == dest)
    {
        showMessage (inQuotes (name) + " is already in " + label + ".");
        return;
    }

    // The file keeps its name, so a move never replaces a preset of the same name in the
    // destination; the user has to rename one of them first.
    const auto target = fileInFolder (dest, src.getFileName());

    if (target.existsAsFile())
    {
        showMessage (label + " already has a " + inQuotes (name) + ". Rename one of them first; nothing was moved.");
        return;
    }

    if (! renameNoOverwrite (src, target))
    {
        showMessage ("Could not move " + inQuotes (name) + " to " + label
                     + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        return;
    }

    // The processor has not been told of the move yet, so its path is compared with the old one.
    if (processor.getLoadedPresetPath() == src)
        processor.setLoadedPresetInfo (target, target.getFileNameWithoutExtension());

    juce::String favouritesError;
    // A negative result means the star could not be stored under the new path. That is a separate
    // failure from favouritesError, which reports a list that could not be saved.
    const auto moved = renameFavourites (src, target, favouritesError);
    forgetPath (src.getFullPathName());
    // The destination becomes the selected folder, so that the moved preset is shown in its new
    // place.
    selectedFolder = juce::jmax (0, index);
    reloadBank();
    selectFile (target.getFullPathName());

    showMessage ("Moved " + inQuotes (name) + " to " + label + "."
                 + (moved < 0 ? " ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites list cannot store. Rename the folder and star it again."
                              : "")
                 + (favouritesError.isNotEmpty() ? " ITS STAR DID NOT FOLLOW: the favorites list could not be saved." : ""));
}

// Follows the same steps as movePresetTo, but presets and stars below the folder have to follow it
// as well.
void ZVBankBrowser::moveFolderTo (juce::String path, int index)
{
    const auto src = bankFileFromText (path);
    // If the path was refused, src is empty and has no name, so the message takes the text after
    // the last slash: "/x/Bass" gives "Bass".
    const auto name = src != juce::File() ? src.getFileName()
                                          : path.fromLastOccurrenceOf ("/", false, false);

    if (src == juce::File() || ! src.isDirectory())
    {
        showMessage ("The folder " + inQuotes (name) + " is gone (renamed, moved or deleted outside VELK). Nothing was moved.");
        if (src != juce::File())
            invalidateFolder (src.getFullPathName());
        reloadBank();
        return;
    }

    if (! dropTargetListed (index))
        return;

    const juce::File dest (folderPaths[index]);
    const auto label = index == 0 ? juce::String ("the top of the bank") : inQuotes (folderLabel (index));

    // Moving Bass into Bass/Sub would make the folder its own ancestor, so the folder itself and
    // everything below it are ruled out as destinations.
    if (dest == src || isPathInside (dest.getFullPathName(), src.getFullPathName()))
    {
        showMessage ("Cannot move " + inQuotes (name) + " inside itself.");
        return;
    }

    if (src.getParentDirectory() == dest)
    {
        showMessage (inQuotes (name) + " is already in " + label + ".");
        return;
    }

    const auto target = fileInFolder (dest, name);
    struct stat unused {};

    // Any kind of item with that name counts, be it a folder, a file or a link, even one whose
    // target is missing.
    if (::lstat (target.getFullPathName().toRawUTF8(), &unused) == 0)
    {
        showMessage (label + " already has a folder called " + inQuotes (name) + ". Rename one of them first; nothing was moved.");
        return;
    }

    if (! renameNoOverwrite (src, target))
    {
        showMessage ("Could not move folder " + inQuotes (name) + " to " + label
                     + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        return;
    }

    const auto loaded = processor.getLoadedPresetPath();
    if (loaded != juce::File() && isPathInside (loaded.getFullPathName(), src.getFullPathName()))
        processor.setLoadedPresetInfo (movedPath (loaded, src, target), processor.getLoadedPresetName());

    juce::String favouritesError;
    const auto moved = renameFavourites (src, target, favouritesError);
    invalidateFolder (src.getFullPathName());
    selectedFolder = juce::jmax (0, index);
    reloadBank();

    auto message = "Moved folder " + inQuotes (name) + " to " + label + ", with everything in it.";

    // The count comes back negative, so it is turned round for the message: -2 reads as 2 star(s).
    if (moved < 0)
        message << " " << -moved << " star(s) inside DID NOT FOLLOW: the destination folder's name holds a character"
                << " the favorites list cannot store. Rename it and star them again.";

    if (favouritesError.isNotEmpty())
        message << " The stars inside DID NOT FOLLOW: the favorites list could not be saved.";

    showMessage (message);
}

juce::var ZVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // Only a single valid row can be dragged, and only when filesHold permits it. An empty value
    // tells the list box not to start a drag.
    if (rows.size() != 1 || ! juce::isPositiveAndBelow (rows[0], rowFiles.size()) || ! filesHold.allowsDrag())
        return {};

    return rowFiles[rows[0]];
}

//==============================================================================
void ZVBankBrowser::onIndexReady (juce::uint64 fingerprint, BankIndexPtr index, int generation)
{
    // A pass that began before one of the browser's own changes saw the bank before it; its
    // fingerprint says nothing about changes made elsewhere, and the next pass will.
    const bool passPredatesOwnChange = generation != indexGeneration;

    // A pass without an index leaves the current one in place. If a scan began at generation 4 and
    // a description edit raised it to 5, its index is still installed, but the stale notes stay
    // because the scan may have missed that edit.
    if (index != nullptr)
    {
        bankIndex = std::move (index);

        // No stale note was made while this scan ran: the index already shows every change.
        if (! passPredatesOwnChange)
        {
            staleFiles.clear();
            staleFolders.clear();
        }

        if (isVisible())
        {
            // Search results are rebuilt from the new index, but not while the save panel is open,
            // when the rows should stay put.
            if (view == 2 && ! savePanel.isVisible())
            {
                const auto row = files.getSelectedRow();
                const auto remembered = juce::isPositiveAndBelow (row, rowFiles.size()) ? rowFiles[row] : juce::String();

                rebuildView();
                files.updateContent();

                // The selection is found again by path; a preset that no longer matches the search
                // simply loses it.
                if (remembered.isNotEmpty())
                    for (int i = 0; i < rowFiles.size(); ++i)
                        if (rowFiles[i] == remembered)
                            files.selectRow (i);
            }

            repaint();
        }
    }

    // If the panel is open or the browser is hidden, lastFingerprint is left alone, so a later
    // pass still notices the change.
    if (isVisible() && ! savePanel.isVisible() && ! passPredatesOwnChange && fingerprint != lastFingerprint)
    {
        // Stored before the reload so that the same state of the bank is not announced twice.
        lastFingerprint = fingerprint;
        reloadBank();
        showMessage ("The bank changed on disk; the list has been re-read.");
    }

    if (onIndexInstalled)
        onIndexInstalled (fingerprint, generation);
}

//==============================================================================
bool ZVBankBrowser::isInBank (const juce::File& item)
{
    // The item itself need not exist: the tests look at its path and its parent folder. This
    // allows it to be used on a name that is about to be looked up.
    const auto root = presetsRoot();

    if (! isPathInside (item.getFullPathName(), root.getFullPathName()))
        return false;

    // With no link on the way down, the item's folder is a real folder of the bank.
    const auto parent = item.getParentDirectory();
    if (! runsThroughLink (parent))
        return parent.exists();

    // A linked folder on the way may lead out of the bank: compare the real places.
    char* realRoot = ::realpath (root.getFullPathName().toRawUTF8(), nullptr);
    // realpath returns null if the path can't be resolved, for instance because a folder is
    // missing; inside then stays false and the item is refused.
    char* realParent = ::realpath (parent.getFullPathName().toRawUTF8(), nullptr);

    bool inside = false;

    if (realRoot != nullptr && realParent != nullptr)
    {
        const auto rootPlace = juce::String::fromUTF8 (realRoot);
        const auto parentPlace = juce::String::fromUTF8 (realParent);
        inside = parentPlace == rootPlace || isPathInside (parentPlace, rootPlace);
    }

    // realpath allocated these buffers with malloc, so they have to be released with free, which
    // accepts null too.
    std::free (realRoot);
    std::free (realParent);
    return inside;
}

// Turns text into a bank file, or an empty File if it is refused. The tilde needs its own test
// because JUCE counts a path starting with it as absolute.
juce::File ZVBankBrowser::bankFileFromText (const juce::String& text)
{
    // Judged as text before a juce::File is made of it (which resolves its ".." parts one by one).
    if (text.getNumBytesAsUTF8() >= (size_t) maxPathBytes || ! juce::File::isAbsolutePath (text) || text.startsWithChar ('~'))
        return {};

    const juce::File file (text);
    return isInBank (file) ? file : juce::File();
}

juce::String ZVBankBrowser::inQuotes (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String ZVBankBrowser::presetNameOf (const juce::String& path)
{
    // Only the last extension is cut, so a file called Deep.Sub.x gives Deep.Sub. Dots in folder
    // names don't matter, as the folders are removed first.
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

void ZVBankBrowser::noteOwnRewrite()
{
    // Raising the generation marks scans already under way as older than this change, and the
    // fresh fingerprint keeps later scans from reporting it as someone else's.
    ++indexGeneration;
    lastFingerprint = bankFingerprint();
}

void ZVBankBrowser::showSavePanelWithFocus (juce::Component& field)
{
    // The panel must be showing before the field asks for the focus, since a hidden component
    // can't take it.
    savePanel.setVisible (true);
    savePanel.toFront (true);
    field.grabKeyboardFocus();
}
