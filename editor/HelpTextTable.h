#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Identifiers of the editor's own elements for the help strips; built when the module loads,
// never changed. Any thread.
namespace ElementIds
{
    extern const juce::String menu;       // "tt_menu": the menu button
    extern const juce::String preset;     // "tt_preset": the preset bar
    extern const juce::String ab;         // "tt_ab": the A/B button
    extern const juce::String abCopy;     // "tt_abcopy": the COPY button
    extern const juce::String liveAbSlot; // "tt_live_abslot": key for which A/B slot is live
}

// The general help text of a control or editor element, by parameter or element identifier
// (exact, case-sensitive); empty for any other identifier. valueOf is called only for the COPY
// text, with ElementIds::liveAbSlot (1 = slot B is live), and must then be set. Message thread.
juce::String helpTextForId (const juce::String& id, const std::function<float (const juce::String&)>& valueOf);
