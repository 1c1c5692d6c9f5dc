/*
 * Looks up the help sentence for a control or editor element by its identifier. All but one of the
 * texts are constants in a table that is searched in order; the COPY text is put together on
 * request because it names the slot that would be overwritten. Adding a constant text takes one
 * more table entry.
 */
#include "editor/HelpTextTable.h"

#include "engine/Parameters.h"

namespace ElementIds
{
    const juce::String menu ("tt_menu");
    const juce::String preset ("tt_preset");
    const juce::String ab ("tt_ab");
    const juce::String abCopy ("tt_abcopy");
    const juce::String liveAbSlot ("tt_live_abslot");
}

namespace
{
    struct FixedHelpText
    {
        // A reference and not a copy, so the identifier string must live as long as the table.
        const juce::String& id;
        const char* text;
    };

    const FixedHelpText fixedHelpTexts[] = {
        { ParamIDs::holdRate, "How often the hold grabs in Free, 1 to 16 times a second. Faster turns the freeze into a rhythmic stutter." },
        { ParamIDs::division, "The note value of the grabs in Sync, locked to your tempo. Triplets over straight drums: raise SEGMENT to about 75 %." },
        { ParamIDs::bypass,   "Your track as it is, delayed by the plugin's latency so it stays in time with the mix." },
        { ParamIDs::input,    "Gain into the hold and the crusher. Hotter hits the word harder. SHIFT + drag: OUTPUT counters it, so the level stays." },
        { ParamIDs::mix,      "Blends the processed sound (W) with your dry track (D). The two stay in time, so any blend is free of comb filtering." },
        { ParamIDs::output,   "Final level after MIX. SHIFT + drag: INPUT counters it, so the level stays while the crush changes." },
        { ElementIds::preset, "PRESET: Click the name to browse, arrows to step. The dot means a control moved since the last load or save." },
        { ElementIds::ab,     "A/B: Two complete settings to compare. Click to switch; the lit letter is the one you hear." },
        { ElementIds::menu,   "MENU: About, the manuals, the help switch, the preset folder and the default window size." },
    };
}

juce::String helpTextForId (const juce::String& id, const std::function<float (const juce::String&)>& valueOf)
{
    // Handled ahead of the table because this text depends on a value: 0 for the live slot gives
    // "Makes B match", 1 gives "Makes A match".
    if (id == ElementIds::abCopy)
    {
        // COPY overwrites the slot that is not heard; a value that is not a number counts as B live.
        const auto live = valueOf (ElementIds::liveAbSlot);
        const juce::String letter = live < 0.5f ? "B" : "A";
        return "COPY: Makes " + letter + " match what you hear now, so you can tweak from here.";
    }

    // The first match wins, so a second entry with the same identifier would never be returned.
    for (const auto& entry : fixedHelpTexts)
        if (id == entry.id)
            return entry.text;

    return {};
}
