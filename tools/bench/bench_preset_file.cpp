// Preset file figures: the cost of reading one typical preset (checks, nesting measure and
// parse), as the bank scan does for up to 2000 files a pass, and of the nesting measure alone
// on the largest file that is read. Works in a temporary folder; prints figures only.

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "presets/XmlNesting.h"

#include <chrono>
#include <cstdio>

namespace
{
    // Reads the clock once around the whole loop, since a single call can be too short to time
    // well. The result is a mean, so calls must not be 0.
    template <typename Function>
    double microsecondsPerCall (int calls, Function&& function)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            function();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / calls;
    }
}

int main()
{
    // An unused name keeps runs apart, and lets the final deleteRecursively remove nothing but
    // this run's own files.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velk-bench", {});
    folder.createDirectory();

    juce::XmlElement root ("VELK");
    root.setAttribute ("fmt", "1");
    for (int i = 0; i < 13; ++i)
    {
        // The root owns the elements it creates here, so they must not be deleted separately.
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "zv_velk_param" + juce::String (i) + "_s");
        param->setAttribute ("value", "0.50");
    }
    for (const auto* id : { "velk_presetname", "velk_presetnote", "velk_presettags" })
    {
        auto* extra = root.createNewChildElement ("EXTRA");
        extra->setAttribute ("id", id);
        extra->setAttribute ("value", "A warm pad with a slow hold, tagged for the bench");
    }

    const auto file = folder.getChildFile ("Bench.VELKPreset");
    // Without the file, the figures below would time failed reads.
    if (! writeFileSafely (file, root))
    {
        std::printf ("could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    PresetData preset;
    // The same file is read each time, so after the first call it normally comes from the system's
    // cache. As an example of the scaling, 50 us per file gives 100 ms per 2000.
    const auto readUs = microsecondsPerCall (5000, [&] { readPresetFile (file, preset); });
    std::printf ("readPresetFile, %lld-byte preset: %.1f us per file (%.1f ms per 2000 files)\n",
                 (long long) file.getSize(), readUs, readUs * 2000.0 / 1000.0);

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto depthUs = microsecondsPerCall (20000, [&] { xmlNestingDepth (bytes.getData(), bytes.getSize()); });
    std::printf ("xmlNestingDepth, same preset: %.2f us\n", depthUs);

    juce::String large ("<VELK>");
    // Each pass adds 54 bytes and starts below the limit less 64, so with the 7-byte closing tag
    // the text ends at least 4 bytes under the limit. A longer element needs a larger margin. The
    // comment in it holds "</" and "/>", which are not tags there.
    while (large.getNumBytesAsUTF8() < (size_t) maxPresetFileBytes - 64)
        large << "<PARAM id=\"zv_velk_mix_s\" value=\"12.5\"/><!-- </ /> -->";
    large << "</VELK>";
    const auto text = large.toStdString();
    const auto largeUs = microsecondsPerCall (20, [&] { xmlNestingDepth (text.data(), text.size()); });
    std::printf ("xmlNestingDepth, %zu-byte text: %.2f ms\n", text.size(), largeUs / 1000.0);

    folder.deleteRecursively();
    return 0;
}
