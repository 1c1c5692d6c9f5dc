/*
 * Checks that the plug-in's state survives saving and restoring through the host, and how
 * hand-made state blocks are taken. stateBlock and xmlOf pack and unpack the same layout, so they
 * must change together. The first test compares parameter texts across two instances; the second
 * feeds one block to a fresh instance per case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e/E2ESupport.h"

namespace
{
    // The plug-in's own state block: magic, length, XML text, zero byte.
    std::vector<unsigned char> stateBlock (const std::string& xml)
    {
        // Zero-filled, so the last byte is already the terminator and is not written below.
        // "<VELK/>" has 7 characters and makes 16 bytes, with 7 in the length field: the zero byte
        // is not counted.
        std::vector<unsigned char> block (8 + xml.size() + 1, 0);
        const unsigned magic = 0x21324356, length = (unsigned) xml.size();
        std::memcpy (block.data(), &magic, 4);
        std::memcpy (block.data() + 4, &length, 4);
        std::memcpy (block.data() + 8, xml.data(), xml.size());
        return block;
    }

    std::string xmlOf (const std::vector<unsigned char>& block)
    {
        return block.size() > 9 ? std::string (block.begin() + 8, block.end() - 1) : std::string();
    }
}

TEST (BuiltBundleState, RoundTripsThroughTheHost)
{
    auto source = loadBuiltPlugin();
    // Even indices get 0.75 and odd ones 0.25, so neighbouring parameters hold different values.
    for (int i = 0; i < source->numParameters(); ++i)
        source->setParameter (i, i % 2 == 0 ? 0.75f : 0.25f);
    velkhost::pumpMessages (50);
    const auto saved = source->saveState();
    const auto before = source->parameters();

    // saved is the host's whole state, used for the restore below; this is the plug-in's own
    // block, whose XML can be searched.
    const auto own = source->saveProcessorState();
    const auto xml = xmlOf (own);
    EXPECT_NE (xml.find ("<VELK"), std::string::npos);
    EXPECT_NE (xml.find ("zv_velk_version=\"14\""), std::string::npos);
    EXPECT_EQ (xml.find ("ABSlots"), std::string::npos);

    auto target = loadBuiltPlugin();
    target->restoreState (saved);
    velkhost::pumpMessages (50);
    const auto after = target->parameters();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i].text, before[i].text) << after[i].name;
}

TEST (BuiltBundleState, CraftedStates)
{
    // The Segment text tells a loaded state from a refused one. A loaded state has no Segment
    // entry, so the 70 set beforehand returns to the default 50 %. A refused block (wrong root, or
    // over 65536 bytes of XML) leaves both 12.5 and 70 alone. A nan or inf value still loads, with
    // Mix at its default 0%.
    const std::string mix40 = "<PARAM id=\"zv_velk_mix_s\" value=\"40\"/>";
    const struct { const char* what; std::vector<unsigned char> block; const char* mixText; const char* segmentText; } cases[] = {
        { "accepted", stateBlock ("<VELK>" + mix40 + "</VELK>"), "40% D", "50 %" },
        { "lower-case root", stateBlock ("<velk>" + mix40 + "</velk>"), "40% D", "50 %" },
        { "nan mix", stateBlock ("<VELK><PARAM id=\"zv_velk_mix_s\" value=\"nan\"/></VELK>"), "0% D", "50 %" },
        { "any element name", stateBlock ("<VELK><X id=\"zv_velk_mix_s\" value=\"inf\"/></VELK>"), "0% D", "50 %" },
        { "other root", stateBlock ("<OTHER>" + mix40 + "</OTHER>"), "12.5% D", "70 %" },
        { "too large", stateBlock ("<VELK>" + mix40 + "<P x=\"" + std::string (65536, 'x') + "\"/></VELK>"), "12.5% D", "70 %" },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin();
        plugin->setParameter (11, 0.125f);                    // Mix 12.5
        // Segment runs from 10 to 90, so 70 becomes (70 - 10) / 80 = 0.75.
        plugin->setParameter (9, (70.0f - 10.0f) / 80.0f);    // Segment 70
        plugin->restoreProcessorState (c.block);
        velkhost::pumpMessages (20);
        EXPECT_EQ (plugin->parameter (11).text, c.mixText) << c.what;
        EXPECT_EQ (plugin->parameter (9).text, c.segmentText) << c.what;
    }
}
