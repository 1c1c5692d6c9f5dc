// Browser keys and the hover help of its strip.

#include "browser/ZVBankBrowser.h"

#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "ui/EditorHooks.h"

namespace
{
    // The key code can arrive as either letter case, so both are accepted.
    bool isLetterS (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code == 's' || code == 'S';
    }

    bool isCtrlS (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        // isCommandDown means Cmd on macOS and Ctrl elsewhere. Shift is ruled out here and
        // required in isCtrlShiftS, so one key press can't match both.
        return isLetterS (key) && mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown();
    }

    bool isCtrlShiftS (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return isLetterS (key) && mods.isCommandDown() && mods.isShiftDown() && ! mods.isAltDown();
    }

    bool is (const juce::KeyPress& key, int code)
    {
        // Compares the key code only, so Return with Shift held still counts as Return.
        return key.getKeyCode() == code;
    }

    // Whether c is visible and is under or contains the component under the mouse.
    bool covers (const juce::Component& c, const juce::Component* under)
    {
        return under != nullptr && c.isVisible() && (&c == under || c.isParentOf (under));
    }
}

//==============================================================================
bool ZVBankBrowser::isSwallowedKey (const juce::KeyPress& key)
{
    // Lists the keys that an open panel holds back. Down, for example, must not move the selection
    // in the list behind it, while ordinary letters are let through.
    for (const auto code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey,
                             juce::KeyPress::rightKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey,
                             juce::KeyPress::homeKey, juce::KeyPress::endKey, juce::KeyPress::returnKey,
                             juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        if (is (key, code))
            return true;
    return isCtrlS (key) || isCtrlShiftS (key);
}

// Returns true when the key has been dealt with and false to leave it to others. The order of the
// tests is the priority: warning panel, save panel, search box, keys for the whole browser, then
// the folder list and the file list.
bool ZVBankBrowser::handleKey (const juce::KeyPress& key, juce::Component* source)
{
    using KP = juce::KeyPress;

    if (! isVisible())
        return false;

    // The warning is tested before the save panel, so when both are open its question has to be
    // answered first.
    if (warningPanel.isVisible())
    {
        if (is (key, KP::escapeKey))
        {
            // The callback is copied before it is called, so it stays alive even if it closes the
            // panel or replaces its own handler.
            if (auto action = warningPanel.onCancel)
                action();
            else
                warningPanel.setVisible (false);
            return true;
        }
        if (is (key, KP::returnKey))
        {
            // Return is used up even if no action is set, so it can't reach the list and load a
            // preset.
            if (auto action = warningPanel.onConfirm)
                action();
            return true;
        }
        return isSwallowedKey (key);
    }

    if (savePanel.isVisible())
    {
        if (is (key, KP::escapeKey))
        {
            closeSavePanel();
            return true;
        }
        if (is (key, KP::returnKey))
        {
            // Return does exactly what a click on OK does, whichever action the panel was opened
            // with.
            if (auto action = savePanel.okButton.onClick)
                action();
            return true;
        }
        return isSwallowedKey (key);
    }

    // The search box comes before Escape and Delete: Backspace there edits the text.
    if (source == &search)
    {
        if (is (key, KP::escapeKey))
        {
            // Escape works in two steps here: the first press clears the text, and the next one,
            // with the box empty, closes the browser.
            if (search.getText().isEmpty())
                setOpen (false);
            else
                clearSearch();
            return true;
        }
        if (is (key, KP::returnKey) || is (key, KP::downKey))
        {
            focusFileList (true);
            return true;
        }
        // Everything else, Backspace included, goes back to the box. Without this return Backspace
        // would run on to the delete branch below.
        return false;
    }

    if (is (key, KP::escapeKey))
    {
        setOpen (false);
        return true;
    }

    if (isCtrlS (key) || isCtrlShiftS (key))
    {
        doSave (isCtrlShiftS (key));
        return true;
    }

    if (is (key, KP::deleteKey) || is (key, KP::backspaceKey))
    {
        // The list that sent the key sets the side doDelete acts on. An empty file list has no
        // preset to delete, so the folder side is used; a key from elsewhere leaves the flag as it
        // was.
        if (source == &cats)
            folderSideActive = true;
        else if (source == &files)
            folderSideActive = rowFiles.isEmpty();
        doDelete();
        return true;
    }

    if (source == &cats)
    {
        if (is (key, KP::rightKey) || is (key, KP::returnKey))
        {
            // The focus moves first because that also selects row 0 if no row was selected, and
            // the next line loads whatever row is selected.
            focusFileList (true);
            loadPresetAtRow (files.getSelectedRow(), false);
            return true;
        }
        return false;
    }

    if (source == &files)
    {
        if (is (key, KP::upKey))
        {
            // In the search view, Up from the first row or from an empty list returns to the
            // search box. Everywhere else the list handles Up itself.
            if (view == 2 && (files.getSelectedRow() == 0 || rowFiles.isEmpty()))
            {
                search.grabKeyboardFocus();
                return true;
            }
            return false;
        }
        if (is (key, KP::returnKey))
        {
            loadPresetAtRow (files.getSelectedRow(), true);
            return true;
        }
        if (is (key, KP::leftKey))
        {
            // Converts the current view to its row: Favorites is 0, Search is 1 and folder index 0
            // is 2.
            if (cats.getSelectedRow() < 0)
                cats.selectRow (view == 1 ? 0 : view == 2 ? 1 : selectedFolder + 2);
            cats.grabKeyboardFocus();
            folderSideActive = true;
            // Clearing the preset selection matters for RENAME: doRename turns to the folder only
            // when no preset row is selected.
            files.deselectAllRows();
            return true;
        }
        return false;
    }

    return false;
}

void ZVBankBrowser::focusFileList (bool selectFirst)
{
    // An existing selection is kept, and an empty list stays without one.
    if (selectFirst && files.getSelectedRow() < 0 && ! rowFiles.isEmpty())
        files.selectRow (0);
    files.grabKeyboardFocus();
    folderSideActive = false;
    describeRow (files.getSelectedRow());
}

//==============================================================================
juce::String ZVBankBrowser::descriptionSuffix (const juce::StringArray& tags, const juce::String& description)
{
    // With the tags Bass and Dark and no description, the result is the separator, "Bass, Dark"
    // and then "  (no description)". Without tags the first part is left out.
    const auto& separator = BrowserGlyphs::suffixSeparator();
    juce::String suffix;
    if (! tags.isEmpty())
        suffix << separator << tags.joinIntoString (", ");
    if (description.isNotEmpty())
        suffix << separator << description;
    else
        suffix << "  (no description)";
    return suffix;
}

// Tries the cheapest source first: the bank index, then descriptionCache, then the file itself.
// The first two count only if their stored time equals the file's current one.
juce::String ZVBankBrowser::rowHoverText (int row)
{
    if (! juce::isPositiveAndBelow (row, rowFiles.size()))
        return {};

    const auto path = rowFiles[row];
    const juce::File file (path);
    const auto time = fileTimeMs (file);
    const auto name = file.getFileNameWithoutExtension();
    static const juce::String unreadable { "  (unreadable preset)" };

    // An entry that was parsed but not read successfully gives the unreadable text at once,
    // without another try at the file.
    if (bankIndex != nullptr)
        if (const auto* entry = bankIndex->find (path))
            if (entry->parsed && entry->mtime == time)
                return name + (entry->readOk ? descriptionSuffix (entry->tags, entry->description) : unreadable);

    const auto cached = descriptionCache.find (path);
    if (cached != descriptionCache.end() && cached->second.modTime == time)
        return name + cached->second.text;

    PresetData preset;
    const auto suffix = readPresetFile (file, preset) ? descriptionSuffix (preset.tags, preset.description)
                                                      : unreadable;
    // Failed reads are cached as well, so hovering over a broken preset does not read it again
    // until its time changes. The time was taken before the read, so a change during it makes this
    // entry outdated.
    descriptionCache[path] = { time, suffix };
    return name + suffix;
}

juce::String ZVBankBrowser::helpTextFor (juce::Component* under, juce::Point<int> positionInUnder)
{
    if (under == nullptr)
        return {};

    // Preset rows are answered before the tooltip setting is looked at, so their descriptions
    // appear even with help texts switched off.
    if (covers (files, under))
    {
        const auto position = files.getLocalPoint (under, positionInUnder);
        const auto row = files.getRowContainingPosition (position.x, position.y);
        if (juce::isPositiveAndBelow (row, rowFiles.size()))
            return rowHoverText (row);
    }

    // Without a hook the help texts are on; a hook that returns false turns off everything below.
    const auto& hook = tooltipOnHook();
    if (hook && ! hook())
        return {};

    if (covers (cats, under))
        return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, or delete.";
    // Reached only when the mouse is over the list but not on a row, such as the space below the
    // last preset.
    if (covers (files, under))
    {
        if (view == 1)
            return "Starred presets from across the bank. Click a preset's star to unstar it.";
        if (view == 2)
            return "Presets matching every word you typed. Click to load; double-click to load and close.";
        return "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.";
    }
    if (covers (newFolderButton, under))
        return "Creates a folder inside the selected folder.";
    if (covers (saveButton, under))
        return "Overwrites the preset you loaded, in its own folder, keeping its name and description. Nothing loaded? Use SAVE AS.";
    if (covers (saveAsButton, under))
        return "Names a new preset.";
    // The text follows folderSideActive, the same flag that doRename and doDelete look at.
    if (covers (renameButton, under))
        return folderSideActive
                   ? "Renames the FOLDER highlighted on the left, because that is what you clicked last. The presets inside keep their own names untouched."
                   : "Renames the selected preset and re-edits its description. Click a folder on the left first if you mean to rename the folder.";
    if (covers (deleteButton, under))
        return folderSideActive ? "Moves the selected folder and everything in it to the Trash."
                                : "Moves the selected preset to the Trash.";
    if (covers (closeButton, under))
        return "Closes the browser. Nothing is saved or discarded by closing.";
    if (covers (search, under))
        return "Search names, folders, descriptions, and tags. Start a word with # to search tags only.";
    if (covers (tagsButton, under))
        return "Add or remove tags for this preset. Choose New tag... to create one.";
    if (covers (favouritesOnlyButton, under))
        return "While lit, search results are restricted to favorites. It stacks with the search box; nothing else does.";
    return {};
}

void ZVBankBrowser::updateHoverHelp()
{
    // The component may belong to another window or be null; help is looked up only for children
    // of this browser, and otherwise the text is cleared.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const auto text = (under != nullptr && isParentOf (under)) ? helpTextFor (under, under->getMouseXYRelative())
                                                                 : juce::String();

    // Repaints only when the text is different, so the mouse can move within one area without
    // causing any drawing.
    if (text != helpText)
    {
        helpText = text;
        repaint();
    }
}
