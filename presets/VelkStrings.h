#pragma once

#include <juce_core/juce_core.h>

// The product's fixed texts shared by the state, the preset files and the window. Process-wide
// constants, built once when the module loads and never changed; any thread.
namespace VelkStrings
{
    extern const juce::String productName;     // "VELK"
    extern const juce::String treeType;        // "VELK": value-tree type and preset root tag
    extern const juce::String presetExtension; // ".VELKPreset"
    extern const juce::String paramTag;        // "PARAM"
    extern const juce::String extraTag;        // "EXTRA"
    extern const juce::String roleSeparator;   // " — " (blank, em dash, blank)
    extern const juce::String lineSeparator;   // "\n"

    // Plain literals, usable in other modules' static initialisers.
    constexpr const char* windowWidthKey = "zv_velk_wwidth"; // window width in the state and the Default preset
    constexpr const char* initName = "INIT";                 // the name shown when no preset is loaded
    constexpr const char* presetNoteId = "velk_presetnote";  // EXTRA id of a preset's description
    constexpr const char* presetTagsId = "velk_presettags";  // EXTRA id of a preset's tags
}
