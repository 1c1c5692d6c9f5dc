#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "presets/XmlNesting.h"

// Outside input that once crashed, hung or corrupted something (found by fuzzing; the inputs
// themselves are replayed from tests/fuzz/regressions).
namespace
{
    // A framework block around raw bytes, as a host or a file could hand them over.
    juce::MemoryBlock rawBlock (const std::string& text)
    {
        juce::MemoryBlock block;
        const juce::uint32 magic = 0x21324356, length = (juce::uint32) text.size();
        block.append (&magic, 4);
        block.append (&length, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    }

    float plain (PluginProcessor& p, const juce::String& id)
    {
        auto* x = p.getValueTreeState().getParameter (id);
        return x->convertFrom0to1 (x->getValue());
    }
}

TEST (OutsideInput, ExponentsTooLongForTheFrameworkSaturate)
{
    const struct { const char* text; double expected; } cases[] = {
        { "1e4294967297", std::numeric_limits<double>::infinity() }, // the framework alone reads 10
        { "-2.5e-99999999999", -0.0 },
        { "3e0000000000002", 300.0 },
        { "7.5 dB", 7.5 },
        { "1e5e99999999999", 100000.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (leadingDoubleValue (c.text), c.expected) << c.text;

    PluginProcessor processor;
    auto* input = processor.getValueTreeState().getParameter (ParamIDs::input);
    input->setValueNotifyingHost (input->convertTo0to1 (6.0f));
    EXPECT_FLOAT_EQ (input->convertFrom0to1 (input->getValueForText ("1e4294967297")), 6.0f);

    // Number texts in a restored state reach the framework's reader already saturated.
    const auto block = rawBlock ("<VELK zv_velk_wwidth=\"1e4294967297\">"
                                 "<PARAM id=\"zv_velk_mix_s\" value=\"4e4294967297\"/></VELK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::mix), 0.0f); // infinite, so the default; not 40
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("zv_velk_wwidth").toString(), "1e999999999");
}

TEST (OutsideInput, NestingMeasureRefusesWhatTheParserCannotFinish)
{
    const std::string brokenUtf8 = "<VELK a=\"\xc3\"/><b>\xf0";
    const std::string instructionThenText = "<VELK><?x?>y</VELK>";
    EXPECT_GT (xmlNestingDepth (brokenUtf8.data(), brokenUtf8.size()), maxXmlNestingDepth);
    EXPECT_GT (xmlNestingDepth (instructionThenText.data(), instructionThenText.size()), maxXmlNestingDepth);

    const auto block = rawBlock ("<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><x v=\"\xe2\x82\"/></VELK>");
    EXPECT_GT (xmlNestingDepth (block.getData(), block.getSize()), maxXmlNestingDepth);
}

TEST (OutsideInput, OnlyStandardUtf8IsMeasured)
{
    // Forms the framework's own check lets through, on which its reader and writer disagree
    // (an element name lost a character on every save and restore), and the edges of the
    // standard form.
    const struct { const char* what; const char* bytes; bool accepted; } cases[] = {
        { "ASCII", "<a>x</a>", true },
        { "two bytes", "<a>\xc3\xa9</a>", true },
        { "three bytes", "<a>\xe2\x80\x94</a>", true },
        { "four bytes", "<a>\xf0\x9f\x8e\xb5</a>", true },
        { "U+10FFFF", "<a>\xf4\x8f\xbf\xbf</a>", true },
        { "overlong '-' in a name", "<P\xc0\xad" "AM/>", false },
        { "overlong two bytes", "<a>\xc1\xbf</a>", false },
        { "overlong three bytes", "<a>\xe0\x80\xaf</a>", false },
        { "overlong four bytes", "<a>\xf0\x80\x80\xaf</a>", false },
        { "surrogate", "<a>\xed\xa0\x80</a>", false },
        { "above U+10FFFF", "<a>\xf4\x90\x80\x80</a>", false },
        { "lone continuation", "<a>\x80</a>", false },
        { "cut off at the end", "<a/>\xe2\x80", false },
    };
    for (const auto& c : cases)
    {
        const std::string text (c.bytes);
        EXPECT_EQ (xmlNestingDepth (text.data(), text.size()) <= maxXmlNestingDepth, c.accepted) << c.what;
    }

    PluginProcessor processor;
    auto* mix = processor.getValueTreeState().getParameter (ParamIDs::mix);
    const auto block = rawBlock ("<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><P\xc0\xad" "AM id=\"x\"/></VELK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (mix->convertFrom0to1 (mix->getValue()), 0.0f) << "the state is refused whole";
}

TEST (OutsideInput, RestoredStateSavesWhatItRestored)
{
    PluginProcessor processor;
    const auto block = rawBlock ("<VELK velk_loadedname=\"A\" velk_loadedname=\"B\">"
                                 "<PARAM id=\"zv_velk_holdrate_s\" value=\"3\" value=\"5\"/></VELK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::holdRate), 3.0f);
    EXPECT_EQ (processor.getLoadedPresetName(), "A");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    PluginProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (plain (other, ParamIDs::holdRate), 3.0f);
    EXPECT_EQ (other.getLoadedPresetName(), "A");

    // An element with more attributes than any state of ours is refused as a whole.
    std::string crowded = "<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><P";
    for (int i = 0; i < 65; ++i)
        crowded += " a" + std::to_string (i) + "=\"\"";
    crowded += "/></VELK>";
    const auto refused = rawBlock (crowded);
    other.setStateInformation (refused.getData(), (int) refused.getSize());
    EXPECT_FLOAT_EQ (plain (other, ParamIDs::mix), 0.0f);
}

TEST (OutsideInput, PresetValuesMustBeFiniteAsFloats)
{
    const auto file = presetsRoot().getChildFile ("Big.VELKPreset");
    const auto block = rawBlock ("<VELK fmt=\"1\"><PARAM id=\"zv_velk_mix_s\" value=\"5e38\"/>"
                                 "<PARAM id=\"zv_velk_input_s\" value=\"-3\"/></VELK>");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    PresetData preset;
    ASSERT_TRUE (readPresetFile (file, preset));
    EXPECT_EQ (preset.params.count (ParamIDs::mix), 0u);
    EXPECT_EQ (preset.params.at (ParamIDs::input), -3.0f);
}

TEST (OutsideInput, NoWriteOfAPresetTheReadersWouldRefuse)
{
    const auto file = presetsRoot().getChildFile ("Long.VELKPreset");
    PresetData small;
    small.description = "kept";
    ASSERT_TRUE (writePresetFile (file, small));

    PresetData huge;
    huge.description = juce::String::repeatedString ("\"", 200000); // 1.2 MB once escaped
    EXPECT_FALSE (writePresetFile (file, huge));

    PresetData back;
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.description, "kept");
}

TEST (OutsideInput, NameStartingWithTildeStaysInItsFolder)
{
    const auto folder = presetsRoot().getChildFile ("Pads");
    for (const auto* name : { "~", "~root", "~x.y" })
    {
        ASSERT_TRUE (validatePresetName (name).isEmpty()) << name;
        const auto check = checkSaveConflicts ({}, 0, folder, true, name);
        EXPECT_EQ (check.target.getParentDirectory(), folder) << name;
        EXPECT_EQ (fileInFolder (folder, juce::String (name) + ".VELKPreset").getFileName(),
                   juce::String (name) + ".VELKPreset");
    }
}

TEST (OutsideInput, SettingsFileTheParserCannotReadIsMovedAside)
{
    const auto file = globalSettingsOptions().getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const std::string text = "<?xml version=\"1.0\"?><PROPERTIES><?x?>y"
                             "<VALUE name=\"tooltip_on\" val=\"1\"/></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    EXPECT_FALSE (readTooltipSetting());
    const auto aside = file.withFileExtension ("unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), juce::String (text));
    EXPECT_TRUE (writeTooltipSetting (true));
    EXPECT_TRUE (readTooltipSetting());
}

TEST (OutsideInput, FavouritesTheSettingsFileWouldTakeForMarkupAreNotStored)
{
    ASSERT_TRUE (saveFavourites ({ "Bass/Deep.VELKPreset" }));
    for (const auto* first : { "<a><?x?>y.VELKPreset", "<a/>" })
    {
        EXPECT_FALSE (saveFavourites ({ first, "Pads/Warm.VELKPreset" })) << first;
        EXPECT_EQ (loadFavourites(), juce::StringArray ("Bass/Deep.VELKPreset")) << first;
    }
    EXPECT_TRUE (saveFavourites ({ "Pads/<a>.VELKPreset", "Bass/Deep.VELKPreset" }));
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Pads/<a>.VELKPreset", "Bass/Deep.VELKPreset" }));
}
