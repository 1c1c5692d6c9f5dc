#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The global settings file shared by every instance: ~/.config/Zentavo/VELK/Settings/
// VELK_Globals.settings, an XML properties file. Every access opens it, reads or writes,
// saves at once and closes it; nothing is kept open or cached. Message thread (reads also
// from the thread that constructs a processor).

namespace GlobalSettingsKeys
{
    extern const juce::String favourites; // "favourites": preset keys, one per line
    extern const juce::String tooltipOn;  // "tooltip_on": "1" or "0"
}

// Largest settings file that is read, and most elements it may hold (counted by their "<"
// before it is parsed); ours holds two values and at most a few hundred KB.
constexpr juce::int64 maxSettingsFileBytes = 1024 * 1024;
constexpr int maxSettingsElements = 1024;

// The framework's XML reader copies the text read so far of an attribute or a text at every
// entity ("&#10;" for each line break), so its work grows with entities times length. A file
// is read only when the sum, over its "&", of their offsets in the file (a bound of that
// copying, whatever markup the file holds) is at most this: about 10 ms.
constexpr juce::int64 maxSettingsParseCost = juce::int64 (1) << 28;

// That sum for the bytes of a settings file.
juce::int64 settingsParseCost (const char* data, size_t size);

// The one set of options every access opens the file with.
juce::PropertiesFile::Options globalSettingsOptions();

// Opens (or starts) the settings file; its destructor saves pending changes and closes it. A
// file the XML parser cannot read safely, that does not parse, is not a regular file, or is
// over maxSettingsFileBytes or maxSettingsElements (judged before it is parsed), is moved aside
// first, to "<name>.unreadable" or, when earlier copies are there, "<name>-2.unreadable" and so
// on.
std::unique_ptr<juce::PropertiesFile> openGlobalSettings();

// "tooltip_on": true only when it holds "1"; missing, unreadable or any other value is off.
bool readTooltipSetting();

// Stores "1" or "0" in "tooltip_on" and saves at once; false when the save failed.
bool writeTooltipSetting (bool on);
