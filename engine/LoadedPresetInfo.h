#pragma once

#include <juce_core/juce_core.h>

// The processor's record of the preset last loaded or saved. Guarded by the processor's
// stateLock; message thread and the host's state threads.
struct LoadedPresetInfo
{
    juce::File path;            // empty when none
    juce::int64 modTime = 0;    // ms since 1970 as recorded at load or save; 0 = not recorded
    juce::String name;          // display name; empty = none ("INIT" is shown)
    juce::File missingPath;     // set by a restore whose preset file was not found
    juce::String missingName;   // the loaded name at that restore
};
