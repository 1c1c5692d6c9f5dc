#pragma once

#include <juce_core/juce_core.h>

// The user's Trash in the freedesktop layout: $XDG_DATA_HOME/Trash (~/.local/share/Trash when
// the variable is unset or not absolute) with files/ for the items and info/ for one
// NAME.trashinfo each, which records where the item came from and when, so that a file manager
// can put it back. Message thread.

// The home Trash folder (not created).
juce::File homeTrashFolder();

// Moves a file or a folder with everything in it into the Trash under a name not used there
// yet; its .trashinfo is written first and removed again when the move fails. The home Trash
// takes items of its own file system; an item on another one goes to that file system's Trash
// ($top/.Trash/$uid when $top/.Trash is a sticky folder, else $top/.Trash-$uid, $top being the
// file system's top folder), its Path written relative to $top. Returns where the item now
// lies, or an empty File when nothing was moved (item missing, no usable Trash).
juce::File moveToTrash (const juce::File& item);

// The Path value of a .trashinfo: the path with every byte outside A-Z a-z 0-9 "-_.~/"
// written as %XX.
juce::String trashInfoPath (const juce::String& absolutePath);

// The DeletionDate value of a .trashinfo: local time as YYYY-MM-DDThh:mm:ss.
juce::String trashInfoDate (std::time_t when);
