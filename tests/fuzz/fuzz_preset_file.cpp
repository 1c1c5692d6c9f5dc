// Fuzz target: a preset file with any content (readPresetXml, readPresetFile, readPresetSummary).
// Properties: nothing crashes; the scan's summary reader agrees with readPresetFile; a failed read
// leaves the target untouched; a read preset holds only finite values and, written back, reads
// back the same.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "presets/PresetFile.h"
#include "presets/PresetSummary.h"

namespace
{
    juce::File folder;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzProcess();
    folder = fuzzHomeFolder().getChildFile ("files");
    folder.createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20) + 16)
        return 0;

    const auto file = folder.getChildFile ("Input.VELKPreset");
    FUZZ_CHECK (file.replaceWithData (data, size));

    const auto xml = readPresetXml (file);

    PresetData sentinel;
    sentinel.name = "untouched";
    sentinel.params["x"] = 1.0f;
    auto preset = sentinel;
    const bool read = readPresetFile (file, preset);
    FUZZ_CHECK (read == (xml != nullptr && xml->getTagName().equalsIgnoreCase ("VELK")));

    // The bank scan's own reader gives the same outcome, description and tags.
    PresetSummary summary;
    FUZZ_CHECK (readPresetSummary (file, summary) == read);
    if (read)
        FUZZ_CHECK (summary.description == preset.description && summary.tags == preset.tags);

    if (! read)
    {
        FUZZ_CHECK (preset.name == sentinel.name && preset.params == sentinel.params);
        return 0;
    }

    FUZZ_CHECK (preset.name == "Input");
    for (const auto& [id, value] : preset.params)
        FUZZ_CHECK (id.isNotEmpty() && std::isfinite (value));

    // Written back (unless it grew past what a reader takes, when nothing is written), it
    // reads back the same.
    const auto copy = folder.getChildFile ("Copy.VELKPreset");
    copy.deleteFile();
    if (! writePresetFile (copy, preset))
    {
        FUZZ_CHECK (! copy.exists());
        return 0;
    }
    PresetData back;
    FUZZ_CHECK (readPresetFile (copy, back));
    FUZZ_CHECK (back.params == preset.params);
    FUZZ_CHECK (back.description == preset.description);
    FUZZ_CHECK (back.tags == preset.tags);
    return 0;
}
