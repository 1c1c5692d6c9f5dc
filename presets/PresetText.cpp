/*
 * Works on copies of the given text: sanitiseText filters, trims and caps it, while withRoleSuffix
 * and withModeNote strip known endings or openings. The helpers return the matched piece itself,
 * so its length tells the caller how much to cut and an empty result ends the loop.
 */
#include "presets/PresetText.h"

#include "presets/VelkStrings.h"

namespace
{
    // Tab and line feed are in the first range and go without leaving a space, so two lines are
    // joined directly.
    bool isDroppedCharacter (juce::juce_wchar c)
    {
        return c <= 0x1f
            || (c >= 0x7f && c <= 0x9f)
            || c == 0x061c || c == 0x200e || c == 0x200f
            || (c >= 0x202a && c <= 0x202e)
            || (c >= 0x2066 && c <= 0x2069)
            || c == 0xfeff;
    }

    const char* const roleWords[] = { "MID", "SIDE", "L", "R" };

    // The role ending " — WORD" that text ends with, or an empty string.
    juce::String roleEndingOf (const juce::String& text)
    {
        for (auto* word : roleWords)
        {
            // The separator is part of the match, so a plain name such as "VOCAL" keeps its "L".
            const auto ending = VelkStrings::roleSeparator + word;

            if (text.endsWith (ending))
                return ending;
        }

        return {};
    }

    juce::String modeNoteOf (const juce::String& text)
    {
        for (auto* word : roleWords)
        {
            const auto note = juce::String ("Saved in ") + word + " mode.";

            if (text.startsWith (note))
                return note;
        }

        return {};
    }
}

juce::String sanitiseText (const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isDroppedCharacter (*p))
            kept += *p;

    kept = kept.trim();

    constexpr size_t maxBytes = 1024;

    if (kept.getNumBytesAsUTF8() <= maxBytes)
        return kept;

    juce::String cut;
    size_t bytes = 0;

    for (auto p = kept.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        // With 1,023 bytes kept, a three-byte character would reach 1,026, so the text ends at
        // 1,023.
        if (bytes + size > maxBytes)
            break;

        bytes += size;
        cut += *p;
    }

    return cut;
}

juce::String withRoleSuffix (const juce::String& name)
{
    auto text = name.trimEnd();

    // Stacked endings go one per pass: "Lead — MID — L" becomes "Lead — MID", then "Lead".
    // Trimming after each cut puts the next ending where endsWith looks.
    for (auto ending = roleEndingOf (text); ending.isNotEmpty(); ending = roleEndingOf (text))
        text = text.dropLastCharacters (ending.length()).trimEnd();

    return text.trim();
}

juce::String withModeNote (const juce::String& description)
{
    auto text = description.trim();

    for (auto note = modeNoteOf (text); note.isNotEmpty(); note = modeNoteOf (text))
        text = text.substring (note.length()).trim();

    return text;
}
