#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Plug-in state blocks as a host or a crafted file could hand them over, for tests, fuzz
// targets and benchmarks.
namespace stateblocks
{
    // The framework's binary block (magic, 32-bit length, text, terminating zero) around raw
    // bytes, unchecked.
    inline juce::MemoryBlock frameworkBlock (const std::string& text)
    {
        juce::MemoryBlock block;
        const juce::uint32 magic = 0x21324356, length = (juce::uint32) text.size();
        block.append (&magic, 4);
        block.append (&length, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    }

    // A block of exactly `total` bytes whose loaded path is `unit` repeated as often as fits
    // (the rest filled with "a"), with Mix at 40 and the loaded name "Deep".
    inline juce::MemoryBlock stateWithLongPath (const std::string& unit, size_t total)
    {
        const std::string head = "<VELK velk_loadedname=\"Deep\" velk_loadedpath=\"";
        const std::string tail = "\"><PARAM id=\"zv_velk_mix_s\" value=\"40\"/></VELK>";
        std::string text = head;
        const auto room = total - 9 - head.size() - tail.size();
        while (text.size() + unit.size() <= head.size() + room)
            text += unit;
        text.append (head.size() + room - text.size(), 'a');
        return frameworkBlock (text + tail);
    }
}
