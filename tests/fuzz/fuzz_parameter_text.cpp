// Fuzz target: text typed into a value field or sent by a host, for every parameter
// (getValueForText, which runs the parameter's text-to-value function).
// Properties: the value is finite and in range; the text shown for it reads back as itself.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "fuzz/FuzzSupport.h"

namespace
{
    PluginProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzProcess();
    processor = new PluginProcessor(); // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;

    const auto text = textFromBytes (data, size);

    // The float parameters' text-to-value functions themselves, whatever the current value.
    static std::atomic<float> notFinite { std::numeric_limits<float>::quiet_NaN() };
    static const auto explicitParser = finiteOnly ([] (const juce::String& t) { return parseLeadingNumber (t); }, notFinite);
    static const auto defaultParser = finiteOnly ({}, notFinite);
    FUZZ_CHECK (std::isfinite (explicitParser (text)));
    FUZZ_CHECK (std::isfinite (defaultParser (text)));

    for (auto* parameter : processor->getParameters())
    {
        const float value = parameter->getValueForText (text);
        FUZZ_CHECK (std::isfinite (value) && value >= 0.0f && value <= 1.0f);

        const auto shown = parameter->getText (value, 0);
        const float reread = parameter->getValueForText (shown);
        FUZZ_CHECK (std::isfinite (reread));
        FUZZ_CHECK (parameter->getText (reread, 0) == shown);
    }
    return 0;
}
