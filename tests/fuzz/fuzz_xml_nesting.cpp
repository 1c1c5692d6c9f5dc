// Fuzz target: the nesting measure that guards the framework's recursive XML parser
// (xmlNestingDepth over a state block, a preset file or plain XML text).
// Properties: nothing crashes; a document the measure lets through parses no deeper than
// measured, so the guard never lets a deeper document reach the parser.
#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "presets/XmlNesting.h"

namespace
{
    int depthOf (const juce::XmlElement& root)
    {
        int deepest = 0;
        std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
        while (! pending.empty())
        {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            deepest = juce::jmax (deepest, depth);
            for (auto* child : element->getChildIterator())
                if (! child->isTextElement())
                    pending.emplace_back (child, depth + 1);
        }
        return deepest;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    const int depth = xmlNestingDepth (data, size);
    FUZZ_CHECK (depth >= 0);
    if (depth > maxXmlNestingDepth)
        return 0;

    std::unique_ptr<juce::XmlElement> xml;
    if (size > 8 && juce::ByteOrder::littleEndianInt (data) == 0x21324356)
        xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    else
        xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    if (xml != nullptr)
        FUZZ_CHECK (depthOf (*xml) <= depth);
    return 0;
}
