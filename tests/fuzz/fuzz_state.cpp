// Fuzz target: the plug-in state a host hands back (setStateInformation), any bytes.
// Properties: nothing crashes; every parameter stays finite and in range; the counter moves
// once per call; the state saved after any restore holds one PARAM per parameter with its
// current plain value, and is accepted again and restores the same settings; a loaded path that
// names no file as text restores no loaded and no missing preset.
// An input starting with "LP" is a generator: its third byte sets the block's size (up to the
// 65,536-byte limit) and the rest is a piece of path repeated to fill it, so that short inputs
// reach the longest and most deeply nested loaded paths.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/PluginProcessor.h"
#include "fuzz/FuzzSupport.h"
#include "presets/BankPaths.h"
#include "support/StateBlocks.h"

namespace
{
    PluginProcessor* processor = nullptr;

    std::vector<float> normalisedValues()
    {
        std::vector<float> values;
        for (auto* parameter : processor->getParameters())
        {
            const float v = parameter->getValue();
            FUZZ_CHECK (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
            values.push_back (v);
        }
        return values;
    }

    // Every PARAM child of the saved state names a parameter, once, with a value equal to its
    // current plain value; every parameter has one.
    void checkSavedParameters (const juce::MemoryBlock& saved)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        FUZZ_CHECK (xml != nullptr);

        juce::StringArray seen;
        for (auto* child : xml->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("PARAM"))
                continue;
            const auto id = child->getStringAttribute ("id");
            auto* parameter = processor->getValueTreeState().getParameter (id);
            const float current = parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
            const float value = (float) child->getDoubleAttribute ("value");
            if (parameter == nullptr || seen.contains (id) || ! child->hasAttribute ("value") || value != current)
            {
                std::fprintf (stderr, "saved %s, parameter at %g\n", child->toString().toRawUTF8(), (double) current);
                FUZZ_CHECK (false);
            }
            const auto& range = parameter->getNormalisableRange();
            FUZZ_CHECK (value >= range.start && value <= range.end);
            seen.add (id);
        }
        FUZZ_CHECK (seen.size() == processor->getParameterIDs().size());
    }

    // A state block whose loaded path repeats the piece; the piece goes in as raw bytes when the
    // size byte is odd (the framework's reader takes some markup characters in a value), else
    // escaped.
    juce::MemoryBlock generatedState (const std::uint8_t* data, std::size_t size)
    {
        const auto target = (size_t) 1024 + (size_t) data[2] * 252;
        const std::string piece (reinterpret_cast<const char*> (data + 3), size - 3);
        const bool raw = (data[2] & 1) != 0;
        auto escaped = piece;
        if (! raw)
        {
            juce::XmlElement holder ("x");
            holder.setAttribute ("v", textFromBytes (data + 3, size - 3));
            const auto text = holder.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
            escaped = text.fromFirstOccurrenceOf ("v=\"", false, false).upToLastOccurrenceOf ("\"", false, false).toStdString();
        }
        const std::string head = "<VELK velk_loadedname=\"G\" velk_loadedpath=\"";
        const std::string tail = "\"><PARAM id=\"zv_velk_mix_s\" value=\"40\"/></VELK>";
        std::string text = head;
        while (! escaped.empty() && text.size() + escaped.size() + tail.size() + 9 <= target)
            text += escaped;
        return stateblocks::frameworkBlock (text + tail);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzProcess();
    processor = new PluginProcessor(); // lives for the whole run
    return 0;
}

namespace
{
    // One restore with every property checked.
    void checkRestore (const void* data, std::size_t size)
    {
        const int count = processor->stateChangeCount.load();
        processor->setStateInformation (data, (int) size);
        FUZZ_CHECK (processor->stateChangeCount.load() == count + 1);
        const auto key = processor->getValueTreeState().state.getProperty ("velk_loadedpath").toString();
        if (! keyCanNameFile (key))
        {
            FUZZ_CHECK (processor->getLoadedPresetPath() == juce::File());
            FUZZ_CHECK (processor->loadedPreset.missingPath == juce::File());
        }
        const auto restored = normalisedValues();
        const auto name = processor->getLoadedPresetName();

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        FUZZ_CHECK (saved.getSize() >= 9 && saved.getSize() <= 65536);
        checkSavedParameters (saved);

        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        const auto again = normalisedValues();
        for (size_t i = 0; i < restored.size(); ++i)
        {
            if (std::abs (again[i] - restored[i]) > 1.0e-6f)
            {
                std::fprintf (stderr, "%s: %g restored as %g from the saved state\n%s\n",
                              processor->getParameters()[(int) i]->getName (64).toRawUTF8(),
                              (double) restored[i], (double) again[i],
                              juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8,
                                                      (int) saved.getSize() - 9).toRawUTF8());
                FUZZ_CHECK (std::abs (again[i] - restored[i]) <= 1.0e-6f);
            }
        }
        FUZZ_CHECK (processor->getLoadedPresetName() == name);

        juce::MemoryBlock savedAgain;
        processor->getStateInformation (savedAgain);
        FUZZ_CHECK (savedAgain == saved);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    if (size > 3 && data[0] == 'L' && data[1] == 'P')
    {
        const auto block = generatedState (data, size);
        checkRestore (block.getData(), block.getSize());
        return 0;
    }

    checkRestore (data, size);
    return 0;
}

