// Browser load, save, the start-up Default and stepping through the current list.

#include "browser/ZVBankBrowser.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/SafeFile.h"
#include "ui/Look.h"

namespace
{
    // Every view except 1 comes out as Search, so a caller has to rule out the folder view (0)
    // first, as doSave does.
    juce::String viewName (int view)
    {
        return view == 1 ? "Favorites" : "Search";
    }

    // The last row of rows that names file; -1 when none does or file is empty.
    int lastRowOf (const juce::StringArray& rows, const juce::File& file)
    {
        // An empty File stands for "nothing loaded" in the processor's record, so it has to answer
        // -1 before any row is compared.
        if (file.getFullPathName().isEmpty())
            return -1;
        // Running from the end makes the last of several equal rows win. The rows are compared as
        // juce::File and not as text, so the platform's rule on upper and lower case in paths
        // applies.
        for (int i = rows.size(); --i >= 0;)
            if (juce::File (rows[i]) == file)
                return i;
        return -1;
    }
}

//==============================================================================
void ZVBankBrowser::loadPresetAtRow (int row, bool closeAfter)
{
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
        return;

    const juce::File file (rowFiles[row]);
    PresetData preset;
    // A failed read returns before anything has changed: the sound, the loaded record and the
    // selection stay as they were, as the message says.
    if (! readPresetFile (file, preset))
    {
        showMessage (readFailMessage (rowFiles[row], "nothing was loaded"));
        return;
    }

    // The name comes from the file name, not from a name stored inside the preset, and the same
    // text goes to the settings and to the loaded record.
    loadedName = file.getFileNameWithoutExtension();
    processor.applyPreset (preset, loadedName);
    processor.setLoadedPresetInfo (file, loadedName);

    // An open panel holds text meant for the previous preset. Left open, a SAVE from it would take
    // the name of the file just loaded and write the old description and tags into it.
    if (savePanel.isVisible())
        closeSavePanel();

    files.selectRow (row);
    // Kept for stepPreset, which falls back on these paths once the loaded file is no longer in
    // the list.
    rememberNeighbours (row);

    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    if (preset.description.isNotEmpty() && onMessage)
        onMessage (preset.description);

    if (closeAfter)
        setOpen (false);
}

void ZVBankBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (! isInStarSquare (row, e))
        loadPresetAtRow (row, true);
}

// The star square is set in from the row's top left corner by an eighth of the row height, at
// least 2 pixels, and is at least 12 pixels wide. With a row height of 24, pad is 3 and size is
// 18, so x and y from 3 to 20 count as inside.
bool ZVBankBrowser::isInStarSquare (int row, const juce::MouseEvent& e) const
{
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
        return false;

    const int h = files.getRowHeight();
    const int pad = juce::jmax (h / 8, 2);
    const int size = juce::jmax (h - 2 * pad, 12);
    const int x = juce::roundToInt (e.position.x);
    const int y = juce::roundToInt (e.position.y);
    return pad <= x && x < pad + size && pad <= y && y < pad + size;
}

// Stores the paths, not the row numbers, of the rows before and after this one, since rows shift
// when the list is rebuilt.
void ZVBankBrowser::rememberNeighbours (int row)
{
    const int n = rowFiles.size();
    if (! juce::isPositiveAndBelow (row, n))
    {
        // An empty key makes stepPreset ignore the two paths. This branch also catches an empty
        // list, so the remainders below never divide by zero.
        prevPath.clear();
        nextPath.clear();
        neighbourViewKey.clear();
        return;
    }

    // Both ends wrap. Adding n keeps the left side from going negative: with 5 rows, row 0 gives
    // (0 - 1 + 5) % 5 = 4 as its predecessor. In a list of one row, the row is its own neighbour
    // on both sides.
    prevPath = rowFiles[(row - 1 + n) % n];
    nextPath = rowFiles[(row + 1) % n];
    neighbourViewKey = currentViewKey();
}

// Identifies the list on show, so that remembered neighbours are used only in the list they came
// from. The first character keeps the three kinds of view apart, the search text makes each query
// a list of its own, and the result is never empty, so it cannot equal a cleared key.
juce::String ZVBankBrowser::currentViewKey() const
{
    if (view == 1)
        return "*";
    if (view == 2)
        return "?" + search.getText();
    if (juce::isPositiveAndBelow (selectedFolder, folderPaths.size()))
        return "/" + folderPaths[selectedFolder];
    return "/";
}

// Reads the preset from disk on each call, so the text follows a rewrite of the file. A row
// outside the list, such as -1 when nothing is selected, clears it.
void ZVBankBrowser::describeRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
    {
        rowDescription.clear();
    }
    else
    {
        PresetData preset;
        if (! readPresetFile (juce::File (rowFiles[row]), preset))
            rowDescription = "(unreadable preset)";
        else if (! preset.tags.isEmpty())
            rowDescription = preset.tags.joinIntoString (", ") + BrowserGlyphs::suffixSeparator() + preset.description;
        else
            rowDescription = preset.description;
    }

    repaint();
}

//==============================================================================
void ZVBankBrowser::doSave (bool saveAs)
{
    // saveCurrentSettings writes into selectedFolder whatever the view is, so a SAVE AS from here
    // could land in a folder that is not on show.
    if (saveAs && (view == 1 || view == 2))
    {
        showMessage ("Pick a folder on the left to save into; " + viewName (view)
                     + " is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
        return;
    }

    // One panel serves saving, renaming, metadata and folders. Resetting it first drops the other
    // modes and hides it, so the early returns below leave no half-filled panel on screen.
    resetSavePanel();

    auto& panel = savePanel;
    juce::String description, tags;

    if (saveAs)
    {
        panel.nameEditor.setReadOnly (false);
        panel.nameEditor.removeColour (juce::TextEditor::textColourId);
        panel.nameLabel.setText ("NAME", juce::dontSendNotification);
        panel.nameEditor.setText ({}, false);
    }
    else
    {
        const auto loaded = processor.getLoadedPresetPath();
        if (loaded.getFullPathName().isEmpty())
        {
            showMessage ("Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
            return;
        }
        if (! loaded.existsAsFile())
        {
            showMessage (loadedFileGoneMessage (loaded));
            return;
        }

        // Read-only because commitSave takes the name of a plain SAVE from the loaded file and
        // never from this field.
        panel.nameEditor.setReadOnly (true);
        panel.nameEditor.setColour (juce::TextEditor::textColourId, palette().textFaint);
        panel.nameLabel.setText ("NAME (fixed - a different name is SAVE AS or RENAME)", juce::dontSendNotification);
        fillNameFromLoaded();

        PresetData preset;
        // If the old file cannot be read, the panel still opens, with description and tags empty.
        if (readPresetFile (loaded, preset))
        {
            description = withModeNote (preset.description);
            tags = joinTagList (preset.tags);
        }
    }

    // Passing false suppresses the editors' change message, so both counters have to be refreshed
    // by hand.
    panel.descriptionEditor.setText (description, false);
    panel.tagsEditor.setText (tags, false);
    updateDescriptionCounter();
    updateTagCounter();

    panel.okButton.onClick = [this, saveAs] { commitSave (saveAs); };
    panel.setVisible (true);
    panel.toFront (true);
    if (saveAs)
        panel.nameEditor.grabKeyboardFocus();
    else
        panel.descriptionEditor.grabKeyboardFocus();
}

void ZVBankBrowser::resetSavePanel()
{
    auto& panel = savePanel;
    warningPanel.setVisible (false);
    panel.setVisible (false);
    renameMode = false;
    metadataMode = false;
    folderMode = false;
    panelFolderPath.clear();
    panelParentPath.clear();

    panel.nameEditor.setReadOnly (false);
    // Removing the override changes only the colour of text still to come; text already in the
    // editor keeps its own colour until it is recoloured explicitly.
    panel.nameEditor.removeColour (juce::TextEditor::textColourId);
    panel.nameEditor.applyColourToAllText (panel.nameEditor.findColour (juce::TextEditor::textColourId));
    panel.nameLabel.setText ("NAME", juce::dontSendNotification);

    juce::Component* const fields[] = { &panel.descriptionLabel, &panel.descriptionEditor, &panel.tagsLabel,
                                        &panel.tagsEditor, &panel.tagCounter, &panel.descriptionCounter };
    for (auto* field : fields)
        field->setVisible (true);

    panel.tagsEditor.setText ({}, false);
    updateTagCounter();
    panel.hint.clear();
    panel.refusal.clear();
    // The handler belongs to one use of the panel. Whoever shows it next has to set a new one, or
    // the button does nothing.
    panel.okButton.onClick = nullptr;
}

void ZVBankBrowser::fillNameFromLoaded()
{
    savePanel.nameEditor.setText (withRoleSuffix (processor.getLoadedPresetPath().getFileNameWithoutExtension()), false);
}

void ZVBankBrowser::commitSave (bool saveAs)
{
    juce::String name;
    if (saveAs)
    {
        name = savePanel.nameEditor.getText().trim();
        // An empty result means the name is accepted; otherwise it is the reason for refusal. The
        // panel stays open so that the typed text can be corrected.
        const auto rule = validatePresetName (name);
        if (rule.isNotEmpty())
        {
            showMessage (capitaliseFirst (rule));
            return;
        }
    }
    else
    {
        // The file loaded now: a host restore may have changed it since the panel opened.
        const auto loaded = processor.getLoadedPresetPath();
        if (loaded.getFullPathName().isNotEmpty())
            name = loaded.getFileNameWithoutExtension();
    }

    // Unlike a bad name, this closes the panel: without a loaded file there is nothing in it left
    // to correct.
    if (name.isEmpty())
    {
        showMessage ("There is nothing loaded to overwrite any more (the host restored this session's state). "
                     "Use SAVE AS.");
        savePanel.setVisible (false);
        renameMode = false;
        folderMode = false;
        return;
    }

    const auto description = savePanel.descriptionEditor.getText();
    const auto tags = savePanel.tagsEditor.getText();
    if (! checkDescription (description) || ! checkTags (tags))
        return;

    saveCurrentSettings (name, description, tags, saveAs);
}

// Captures the current settings, has the target checked for conflicts, writes the file, and only
// then updates the loaded record, the list and the listeners. Each failure returns early with its
// own message.
void ZVBankBrowser::saveCurrentSettings (juce::String name, juce::String description, juce::String tagsText, bool saveAs)
{
    auto preset = processor.captureCurrentPreset (name, description);
    preset.tags = splitTags (tagsText);

    juce::File folder;
    if (juce::isPositiveAndBelow (selectedFolder, folderPaths.size()))
        folder = juce::File (folderPaths[selectedFolder]);

    juce::File loadedPath;
    juce::int64 loadedTime = 0;
    {
        // Path and time are copied under one hold of the lock so that they belong to the same
        // load; a restore in between could pair one file with another's time.
        const juce::ScopedLock lock (processor.stateLock);
        loadedPath = processor.loadedPreset.path;
        loadedTime = processor.loadedPreset.modTime;
    }

    // Without a folder a name would be joined to no folder at all: nothing to write into.
    if (saveAs && folder.getFullPathName().isEmpty())
    {
        showMessage ("Could not write that file.");
        return;
    }

    const auto check = checkSaveConflicts (loadedPath, loadedTime, folder, saveAs, preset.name);
    if (check.message.isNotEmpty())
    {
        showMessage (check.message);
        return;
    }

    // A scan pass already running reads the bank from before this save: its result must not be
    // taken for a change made elsewhere.
    ++indexGeneration;

    const auto& target = check.target;
    const auto& from = check.renameFrom;
    bool renamed = false;
    juce::String favouritesError;

    // The new content goes into the old file before its name changes, so a failed write leaves the
    // name alone and a failed rename still has the settings on disk. The paths are compared as
    // text, so a change of case alone also counts as a rename.
    if (from.getFullPathName().isNotEmpty() && from.getFullPathName() != target.getFullPathName())
    {
        if (! writePresetFile (from, preset))
        {
            showMessage ("Could not write that file. Nothing was changed.");
            return;
        }

        if (! renameNoOverwrite (from, target))
        {
            // The settings are in the old file, which keeps its name, its stars and its index
            // entry; the record names it with its new time, so the next SAVE tries again.
            loadedName = from.getFileNameWithoutExtension();
            processor.setLoadedPresetInfo (from, loadedName);
            savePanel.setVisible (false);
            reloadBank();
            if (onPresetLoaded)
                onPresetLoaded (loadedName);
            showMessage ("Saved, but could not rename the file to \"" + preset.name
                         + "\" (something took that name, or permissions). The name will follow on the next save.");
            return;
        }

        // The stars follow only after the file has its new name. A failure here does not undo the
        // save; it is reported at the end of the final message.
        renameFavourites (from, target, favouritesError);
        forgetPath (from.getFullPathName());
        renamed = true;
    }
    else
    {
        if (! writePresetFile (target, preset))
        {
            showMessage ("Could not write that file.");
            return;
        }
    }

    processor.setLoadedPresetInfo (target, preset.name);
    loadedName = preset.name;
    savePanel.setVisible (false);
    // The list has to be rebuilt before the selection, since a file just created has no row until
    // then.
    reloadBank();
    selectFile (target.getFullPathName());
    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    auto message = "Saved " + preset.name;
    const auto defaultFile = defaultPresetFile();
    // Applies to a plain SAVE over a neighbour of the startup file whose name also begins with
    // "Default": saving over "Default 2" in that folder adds the note, saving over the startup
    // file itself does not.
    if (! saveAs && ! renamed && target != defaultFile
        && target.getParentDirectory() == defaultFile.getParentDirectory()
        && target.getFileNameWithoutExtension().startsWith ("Default"))
        message << " - your startup Default is kept unchanged";
    if (favouritesError.isNotEmpty())
        message << " Its star DID NOT FOLLOW the new name: the favorites list could not be saved.";
    showMessage (message);
}

void ZVBankBrowser::saveAsStartupDefault()
{
    auto preset = processor.captureCurrentPreset ("Default", "Loaded on every new instance of "
                                                                 + VelkStrings::productName + ".");
    const auto defaultFile = defaultPresetFile();

    PresetData previous;
    // Tags and a non-blank description of the existing default survive; the stock description
    // serves when there is none or the file cannot be read.
    if (readPresetFile (defaultFile, previous))
    {
        preset.tags = previous.tags;
        if (previous.description.trim().isNotEmpty())
            preset.description = previous.description;
    }

    ++indexGeneration;  // as for SAVE: a running pass saw the old file
    if (! writePresetFile (defaultFile, preset, &processor))
    {
        showMessage ("Could not write the startup default.");
        return;
    }

    {
        // Compare and set under one hold of the lock, so that a host restore on another thread
        // in between is not overwritten with the record from before it.
        const juce::ScopedLock lock (processor.stateLock);
        // Only when the default is itself the loaded preset is its record renewed, under the same
        // name; any other loaded preset stays the loaded one. The lock is re-entrant, so taking it
        // again on this thread cannot deadlock.
        if (processor.loadedPreset.path == defaultFile)
            processor.setLoadedPresetInfo (processor.loadedPreset.path, processor.loadedPreset.name);
    }

    reloadBank();
    selectFolder (0);
    // Two view rows come before the folders, so folder 0, the bank root, is row 2.
    cats.selectRow (2);
    const int row = lastRowOf (rowFiles, defaultFile);
    if (row >= 0)
        files.selectRow (row);

    showMessage ("Saved as the startup default (in the bank root); every new insert of VELK starts here. "
                 "Save over it again to change it.");
}

//==============================================================================
void ZVBankBrowser::stepPreset (int delta)
{
    if (! isVisible())
        reloadBank();

    const int n = rowFiles.size();
    if (n == 0)
    {
        const juce::String what = view == 1 ? "Favorites is empty"
                                : view == 2 ? "Search is empty"
                                            : "this folder is empty";
        showMessage ("Nothing to step through: " + what + ". Open the browser and pick a folder.");
        return;
    }

    // The path decides first. Only if it is not listed does the cleaned-up name count, and there
    // too the last matching row wins.
    int current = lastRowOf (rowFiles, processor.getLoadedPresetPath());
    if (current < 0)
    {
        const auto name = sanitiseText (loadedName);
        if (name.isNotEmpty())
            for (int i = n; --i >= 0 && current < 0;)
                if (sanitiseText (juce::File (rowFiles[i]).getFileNameWithoutExtension()) == name)
                    current = i;
    }

    int target = 0;
    if (current >= 0)
    {
        // Refreshed before the step, so that the neighbours are known if this file later leaves
        // the list.
        rememberNeighbours (current);
        target = current + delta;
    }
    else
    {
        int before = -1, after = -1;
        if (neighbourViewKey.isNotEmpty() && neighbourViewKey == currentViewKey())
        {
            before = lastRowOf (rowFiles, juce::File (prevPath));
            after = lastRowOf (rowFiles, juce::File (nextPath));
        }

        // Here delta gives only the direction. If B of A, B, C has gone, forward finds C through
        // after and back finds A through before. If the wanted neighbour is missing too, the place
        // is worked out from the other one, and without either the step starts at an end of the
        // list.
        if (delta < 1)
            target = before >= 0 ? before : after >= 0 ? after - 1 : n - 1;
        else
            target = after >= 0 ? after : before >= 0 ? before + 1 : 0;
    }

    // Not a remainder: any overshoot lands on the opposite end. With 5 rows, row 4 plus 1 gives 5
    // and becomes 0, and so would row 4 plus 3.
    if (target < 0)
        target = n - 1;
    else if (target >= n)
        target = 0;

    loadPresetAtRow (target, false);
}
