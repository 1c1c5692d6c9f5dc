/*
 * Renames presets, edits their description and tags, and moves them to the Trash. Each action runs
 * in two stages: a do... method checks the selection and opens the shared save panel or a
 * confirmation, then a second method does the work when the user agrees. The second stage checks
 * the file again, because it can change or vanish while the panel is open. Disk work comes first;
 * favorites, the processor's loaded-preset info and the lists are updated only once it has
 * succeeded, so a refused rename or delete leaves them as they were.
 */
#include "browser/ZVBankBrowser.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/SafeFile.h"
#include "presets/Trash.h"
#include "ui/Look.h"

// RENAME, EDIT DESCRIPTION AND TAGS and DELETE of a preset file already in the bank.

namespace
{
    // Called only when view is not 0, the folder view, so every value other than 1 can be answered
    // with Search.
    juce::String viewName (int view)
    {
        return view == 1 ? "Favorites" : "Search";
    }
}

//==============================================================================
void ZVBankBrowser::doRename()
{
    // With nothing selected the row is -1, which isPositiveAndBelow rejects along with a row past
    // the end of rowFiles.
    const auto row = files.getSelectedRow();
    const bool hasRow = juce::isPositiveAndBelow (row, rowFiles.size());

    // A selected preset wins over the folder side here, whereas doDelete goes by folderSideActive
    // alone. Folder index 0 is the bank itself, so only indexes from 1 up can be renamed.
    if (folderSideActive && ! hasRow)
    {
        if (view != 0)
            showMessage (viewName (view) + " is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");
        else if (selectedFolder >= 1 && selectedFolder < folderPaths.size())
            doRenameFolder (juce::File (folderPaths[selectedFolder]));
        else
            showMessage ("That is the preset bank itself, not a folder. Select a folder to rename it.");
        return;
    }

    if (! hasRow)
    {
        showMessage ("Select a preset to rename, or pick a folder on the left.");
        return;
    }

    const auto path = rowFiles[row];
    const juce::File file (path);

    resetSavePanel();
    renameMode = true;

    if (file == defaultPresetFile())
    {
        showMessage ("\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
        resetSavePanel();
        return;
    }

    // The time is taken before the file is read. If another program writes in between, the stored
    // time is older than the contents, and renamePreset refuses instead of overwriting newer data.
    const auto capturedTime = fileTimeMs (file);
    PresetData preset;

    // The bank check comes first, so a file outside the bank is not even read.
    if (! isInBank (file) || ! readPresetFile (file, preset))
    {
        showMessage (readFailMessage (path, "nothing was renamed"));
        return;
    }

    const auto oldName = presetNameOf (path);

    savePanel.hint.clear();
    // Passing false sends no text-change message, so the two counters have to be refreshed by hand
    // below.
    savePanel.nameEditor.setText (oldName, false);
    savePanel.descriptionEditor.setText (withModeNote (preset.description), false);
    savePanel.tagsEditor.setText (joinTagList (preset.tags), false);
    updateDescriptionCounter();
    updateTagCounter();

    // The state is captured by value. OK therefore acts on the preset the panel was opened for,
    // even if the selected row has changed by then.
    savePanel.okButton.onClick = [this, state = RenameState { preset, path, oldName, capturedTime }]
    {
        renamePreset (state);
    };

    showSavePanelWithFocus (savePanel.nameEditor);
}

// Everything up to the rename only checks; each refusal returns with the panel still open, so the
// user can correct the text and press OK again.
void ZVBankBrowser::renamePreset (const RenameState& state)
{
    const auto& path = state.path;
    const auto& oldName = state.oldName;

    const auto newName = savePanel.nameEditor.getText().trim();

    if (const auto problem = validatePresetName (newName); problem.isNotEmpty())
    {
        showMessage (capitaliseFirst (problem));
        return;
    }

    if (! checkDescription (savePanel.descriptionEditor.getText()) || ! checkTags (savePanel.tagsEditor.getText()))
        return;

    const juce::File file (path);

    // Three cases get their own message: the folder is there but the file is gone, a folder now
    // has the file's name, or the parent folder itself is gone.
    if (! file.existsAsFile())
    {
        if (file.getParentDirectory().isDirectory())
            showMessage (file.isDirectory()
                             ? "A folder now has the name " + inQuotes (oldName) + ". The preset file is gone. Nothing was renamed."
                             : inQuotes (oldName) + " is gone (moved or deleted outside VELK). Nothing was renamed.");
        else
            showMessage ("The folder that held " + inQuotes (oldName)
                         + " was renamed, moved or deleted outside VELK. VELK does not guess which folder it became."
                           " Nothing was renamed - close this, find the preset in the browser and rename it there.");
        return;
    }

    // The preset data was read when the panel opened, so writing it over a file that changed since
    // would lose the newer contents.
    if (changedOnDisk (file, state.modTime))
    {
        showMessage (inQuotes (oldName) + " changed on disk since you opened RENAME (another instance, or the Finder)."
                                        " Nothing was renamed - close this and reopen RENAME to work from the current contents.");
        return;
    }

    // A copy is edited, because the state must stay as it was read for another attempt after a
    // refusal.
    auto preset = state.preset;
    preset.name = withRoleSuffix (newName);
    preset.description = withModeNote (savePanel.descriptionEditor.getText());
    preset.tags = splitTags (savePanel.tagsEditor.getText());

    // Checked a second time because the name that reaches the disk is the one withRoleSuffix
    // returned, which may differ from the typed name that passed above.
    if (const auto problem = validatePresetName (preset.name); problem.isNotEmpty())
    {
        showMessage (capitaliseFirst (problem));
        return;
    }

    const auto target = fileInFolder (file.getParentDirectory(), preset.name + VelkStrings::presetExtension);

    // File names are case-sensitive here: a sibling that differs only in letter case is
    // another file and is never replaced.
    if (target != file && target.existsAsFile())
    {
        showMessage (inQuotes (preset.name) + " already exists there. Nothing was renamed.");
        return;
    }

    // The check above gives the clearer message; renameNoOverwrite covers the moment after it,
    // when another program could still take the name.
    if (! isInBank (file) || ! renameNoOverwrite (file, target))
    {
        showMessage ("Could not rename that file to " + inQuotes (preset.name)
                     + ". Something took that name just now, or the folder refused the write. Nothing was renamed.");
        return;
    }

    juce::String favouritesError;
    renameFavourites (file, target, favouritesError);
    forgetPath (path);

    // The contents are written under the new name after the rename. If this write fails the rename
    // still stands, and the final message says that the old description and tags remain.
    const bool contentsWritten = writePresetFile (target, preset);

    // The processor still holds the path from before the rename, so it is compared with file and
    // not with target.
    const auto loadedPath = processor.getLoadedPresetPath();
    const bool loadedWasThis = loadedPath == file;

    if (loadedWasThis)
        processor.setLoadedPresetInfo (target, preset.name);

    // The second case covers a loaded preset with no recorded path, which can only be recognised
    // by its name.
    if (loadedWasThis || (loadedPath == juce::File() && loadedName == oldName))
    {
        loadedName = preset.name;

        if (onPresetRenamed)
            onPresetRenamed (loadedName);
    }

    // The row is selected after the reload and by path, since the new name can put the preset on
    // another row.
    savePanel.setVisible (false);
    reloadBank();
    selectFile (target.getFullPathName());

    showMessage ("Renamed to " + preset.name
                 + (contentsWritten ? "" : ", but could not update the file's contents - its description and tags are still the old ones.")
                 + (favouritesError.isNotEmpty() ? " Its star DID NOT FOLLOW: the favorites list could not be saved." : ""));
}

//==============================================================================
void ZVBankBrowser::doEditMetadata()
{
    const auto row = files.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
    {
        showMessage ("Select a preset first, then EDIT DESCRIPTION AND TAGS.");
        return;
    }

    const auto path = rowFiles[row];
    PresetData preset;

    // Reading comes before resetSavePanel, so a preset that can't be read leaves the panel
    // untouched.
    if (! isInBank (juce::File (path)) || ! readPresetFile (juce::File (path), preset))
    {
        showMessage (readFailMessage (path, "nothing was changed"));
        return;
    }

    resetSavePanel();
    metadataMode = true;
    savePanel.nameEditor.setReadOnly (true);
    savePanel.nameEditor.applyColourToAllText (palette().textFaint);
    savePanel.nameEditor.setText (presetNameOf (path), false);
    savePanel.nameLabel.setText ("NAME (fixed - this edits the description and tags only)", juce::dontSendNotification);
    savePanel.descriptionEditor.setText (withModeNote (preset.description), false);
    savePanel.tagsEditor.setText (joinTagList (preset.tags), false);
    savePanel.hint.clear();
    updateDescriptionCounter();
    updateTagCounter();

    savePanel.okButton.onClick = [this, path] { applyPresetMetadata (path); };
    showSavePanelWithFocus (savePanel.descriptionEditor);
}

// The path is taken by value, so it stays valid whatever happens to the button callback that held
// it.
void ZVBankBrowser::applyPresetMetadata (juce::String path)
{
    const auto description = savePanel.descriptionEditor.getText();
    const auto tagsText = savePanel.tagsEditor.getText();

    if (! checkDescription (description) || ! checkTags (tagsText))
        return;

    const juce::File file (path);
    const auto name = presetNameOf (path);

    if (path.isEmpty() || ! file.existsAsFile() || ! isInBank (file))
    {
        showMessage (inQuotes (name) + " is gone (moved or deleted outside VELK). Nothing was written.");
        return;
    }

    if (! rewritePresetMetadata (file, description, splitTags (tagsText)))
    {
        showMessage ("Could not update that preset's description and tags.");
        return;
    }

    // Records this write as the browser's own. Without it, onIndexReady would see a new
    // fingerprint and announce that the bank changed on disk.
    noteOwnRewrite();

    if (processor.getLoadedPresetPath() == file)
        processor.setLoadedPresetInfo (file, processor.getLoadedPresetName());

    savePanel.setVisible (false);
    metadataMode = false;
    describeRow (files.getSelectedRow());

    // New tags or a new description can change which presets a search matches, so a view has to be
    // built again.
    if (view != 0)
        rebuildViewLater();

    showMessage ("Description and tags updated for " + inQuotes (name) + ".");
}

//==============================================================================
void ZVBankBrowser::doDelete()
{
    // The flag alone decides here: if the folder side was used last, the folder is the target even
    // while a preset row is still selected.
    if (folderSideActive)
    {
        if (view != 0)
            showMessage (viewName (view) + " is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
        else if (selectedFolder < 1 || selectedFolder >= folderPaths.size())
            showMessage ("That is the preset bank itself, not a folder. Select a folder to delete it.");
        else
            deleteFolder (juce::File (folderPaths[selectedFolder]));
        return;
    }

    const auto row = files.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
    {
        showMessage ("Select a preset to delete, or pick a folder on the left.");
        return;
    }

    const auto path = rowFiles[row];

    if (juce::File (path) == defaultPresetFile())
    {
        showMessage ("\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with.");
        return;
    }

    // The question and the callback use the same path, so a later change of selection can't
    // redirect the delete to another preset.
    confirm ("Delete " + inQuotes (presetNameOf (path)) + "?", [this, path] { trashPreset (path); });
}

void ZVBankBrowser::trashPreset (juce::String path)
{
    const juce::File file (path);

    // Tested again because the file may have gone while the question was on screen. The stale path
    // is then forgotten and the list re-read.
    if (path.isEmpty() || ! file.existsAsFile() || ! isInBank (file))
    {
        showMessage (inQuotes (presetNameOf (path)) + " is already gone (deleted or moved outside VELK). It was NOT moved to the Trash.");
        forgetPath (path);
        reloadBank();
        return;
    }

    // An empty File as the result means the move failed, and nothing has been changed yet.
    if (moveToTrash (file) == juce::File())
    {
        showMessage ("Could not move that preset to the Trash (permissions?). It was NOT deleted.");
        return;
    }

    if (processor.getLoadedPresetPath() == file)
        processor.clearLoadedPresetInfo();

    // The preset is already in the Trash at this point, so a favorites list that can't be saved
    // only adds a sentence to the message.
    juce::String favouritesError;
    removeFavourite (file, favouritesError);
    forgetPath (path);
    reloadBank();

    showMessage (juce::String ("Deleted (moved to the Trash).")
                 + (favouritesError.isNotEmpty() ? " Its star is still listed: the favorites list could not be saved." : ""));
}
