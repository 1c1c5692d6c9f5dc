/*
 * Checks how parameters turn into text and back, their layout, their value tables and the link
 * from each one to its engine field. Most cases are tables of plain values or texts, run through
 * two helpers that go by way of the 0..1 form a host uses. The table of display texts runs twice,
 * once in the default locale and once in one with a decimal comma, because the texts must not
 * depend on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/PluginProcessorProbe.h"

namespace
{
    // Throws instead of returning null, so a mistyped id fails its test with the name in the
    // message.
    juce::RangedAudioParameter& parameter (PluginProcessor& processor, const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    juce::String textForPlain (PluginProcessor& processor, const juce::String& id, float plain)
    {
        auto& p = parameter (processor, id);
        // A length of 0 does not shorten the text: the 15 characters of "ZX Spectrum 128" come
        // back whole.
        return p.getText (p.convertTo0to1 (plain), 0);
    }

    float plainForText (PluginProcessor& processor, const juce::String& id, const juce::String& text)
    {
        auto& p = parameter (processor, id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    struct TextCase { const char* id; float plain; const char* text; };

    // For choice parameters the plain value is an index, so rate 3 shows "26.04 kHz", the entry
    // that rateTable[3] holds as 26040.2. Decibels keep two decimals even for 0, while the mix
    // drops trailing zeros: 12.5 but 100.
    const TextCase textCases[] = {
        { "zv_velk_holdrate_s", 8.0f, "8.0 Hz" },
        { "zv_velk_holdrate_s", 16.0f, "16.0 Hz" },
        { "zv_velk_holdrate_s", 1.5f, "1.5 Hz" },
        { "zv_velk_holdsegment_s", 50.0f, "50 %" },
        { "zv_velk_holdsegment_s", 37.0f, "37 %" },
        { "zv_velk_input_s", 0.0f, "0.00 dB" },
        { "zv_velk_input_s", -3.5f, "-3.50 dB" },
        { "zv_velk_input_s", -24.0f, "-24.00 dB" },
        { "zv_velk_output_s", 12.0f, "12.00 dB" },
        { "zv_velk_mix_s", 0.0f, "0% D" },
        { "zv_velk_mix_s", 12.5f, "12.5% D" },
        { "zv_velk_mix_s", 33.3f, "33.3% D" },
        { "zv_velk_mix_s", 100.0f, "100% D" },
        { "zv_velk_bypass_b", 1.0f, "ON" },
        { "zv_velk_bypass_b", 0.0f, "OFF" },
        { "zv_velk_model_s", 3.0f, "ZX Spectrum 128" },
        { "zv_velk_rate_s", 3.0f, "26.04 kHz" },
        { "zv_velk_division_s", 10.0f, "1/32T" },
    };

    void expectTextTable (PluginProcessor& processor)
    {
        for (const auto& c : textCases)
            EXPECT_EQ (textForPlain (processor, c.id, c.plain), juce::String (c.text)) << c.id << " at " << c.plain;
    }
}

TEST (Parameters, ValueTextsFollowTheTable)
{
    PluginProcessor processor;
    expectTextTable (processor);
}

TEST (Parameters, TextFormsRoundHalfUpOnTheMagnitude)
{
    // 0.125 is exact in binary and so a true half: it goes up to 0.13, and -0.125 mirrors it
    // because the magnitude is rounded and the sign put back. -0.0000004 rounds to zero and must
    // not show as "-0.00".
    const struct { float value; const char* text; } cases[] = {
        { 0.125f, "0.13 dB" }, { -0.125f, "-0.13 dB" }, { 2.675f, "2.67 dB" /* 2.67499995 as a float */ },
        { -0.0000004f, "0.00 dB" }, { 0.0000009f, "0.00 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decibelText (c.value), juce::String (c.text)) << c.value;

    EXPECT_EQ (oneDecimalText (0.25f, " Hz"), "0.3 Hz");
    EXPECT_EQ (oneDecimalText (-0.25f, " Hz"), "-0.3 Hz");
    // This form keeps six significant digits, so 123456.7 loses its decimal and rounds to 123457.
    EXPECT_EQ (generalNumberText (123456.7f, " %"), "123457 %");
    EXPECT_EQ (generalNumberText (0.5f, "% D"), "0.5% D");
}

TEST (Parameters, ValueTextsIgnoreACommaLocale)
{
    // Build a comma-decimal locale privately; skip only when the machine has no locale sources.
    const auto dir = juce::File::createTempFile ("locale");
    // createTempFile only picks an unused name, so the folder has to be created before localedef
    // can write into it.
    dir.createDirectory();
    const auto command = "localedef -i de_DE -f UTF-8 " + dir.getChildFile ("de_DE.UTF-8").getFullPathName()
                       + " >/dev/null 2>&1";
    if (std::system (command.toRawUTF8()) != 0)
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";

    // LOCPATH has to be set before setlocale, which looks there for the private locale.
    setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1);
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr);
    char buffer[16];
    std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
    // Proves that the C library now prints a comma; without this the table could pass without
    // testing anything.
    ASSERT_STREQ (buffer, "1,5") << "the locale is not a comma locale";

    // Built after the switch, so its construction runs under the comma locale too. The "-6.5"
    // check covers the other direction, where a locale-bound reader would stop at the point and
    // return -6.
    PluginProcessor processor;
    expectTextTable (processor);
    EXPECT_FLOAT_EQ (plainForText (processor, ParamIDs::input, "-6.5"), -6.5f);

    std::setlocale (LC_ALL, "C");
    dir.deleteRecursively();
}

TEST (Parameters, TextToValueTakesTheLeadingNumberAndStaysFinite)
{
    PluginProcessor processor;
    // A unit after the number is ignored, a leading space is skipped, and text without a number
    // gives 0.
    const struct { const char* id; const char* text; float expected; } cases[] = {
        { "zv_velk_input_s", "12 dB", 12.0f },
        { "zv_velk_input_s", " -6.5", -6.5f },
        { "zv_velk_input_s", "loud", 0.0f },
        { "zv_velk_mix_s", "40% D", 40.0f },
        { "zv_velk_holdrate_s", "2.5 Hz", 2.5f },
        { "zv_velk_holdsegment_s", "75 %", 75.0f },
        { "zv_velk_output_s", "-3", -3.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (plainForText (processor, c.id, c.text), c.expected, 1.0e-4f) << c.id << " '" << c.text << "'";

    // An overflow keeps the current value, and 0 when that is itself not finite.
    parameter (processor, ParamIDs::input).setValueNotifyingHost (parameter (processor, ParamIDs::input).convertTo0to1 (6.0f));
    EXPECT_NEAR (plainForText (processor, ParamIDs::input, "1e999"), 6.0f, 1.0e-4f);

    // Tests the wrapper alone, with a current value the processor would not hold. When both the
    // text and the current value are unusable the result is 0; once current is 3, overflow in
    // either direction and a converter that returns NaN all give 3.
    std::atomic<float> current { std::numeric_limits<float>::quiet_NaN() };
    EXPECT_EQ (finiteOnly ({}, current) ("1e999"), 0.0f);
    current = 3.0f;
    EXPECT_EQ (finiteOnly ({}, current) ("-1e999"), 3.0f);
    EXPECT_EQ (finiteOnly ([] (const juce::String&) { return std::nanf (""); }, current) ("x"), 3.0f);
}

TEST (Parameters, LayoutOrderRangesAndDefaults)
{
    PluginProcessor processor;
    // The order is compared as well as the names, so a parameter inserted in the middle fails
    // here.
    const juce::StringArray expectedIDs { "zv_velk_bypass_b", "zv_velk_model_s", "zv_velk_bits_s", "zv_velk_rate_s",
                                          "zv_velk_multiply_s", "zv_velk_zxchannels_s", "zv_velk_hold_s",
                                          "zv_velk_holdrate_s", "zv_velk_division_s", "zv_velk_holdsegment_s",
                                          "zv_velk_input_s", "zv_velk_mix_s", "zv_velk_output_s" };
    EXPECT_EQ (processor.getParameterIDs(), expectedIDs);

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 13);
    for (int i = 0; i < 13; ++i)
    {
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withID, nullptr);
        EXPECT_EQ (withID->getParameterID(), expectedIDs[i]);
        EXPECT_EQ (withID->getVersionHint(), 1);
    }

    const auto& holdRate = parameter (processor, ParamIDs::holdRate).getNormalisableRange();
    // 8.5 is the middle of 1 to 16: (8.5 - 1) / 15 = 0.5, and 0.5^0.6 is about 0.66. The low rates
    // therefore get more than half of the control's travel.
    EXPECT_NEAR (holdRate.convertTo0to1 (8.5f), std::pow ((8.5 - 1.0) / 15.0, 0.6), 1.0e-6);
    EXPECT_FLOAT_EQ (holdRate.interval, 0.1f);
    EXPECT_FLOAT_EQ (parameter (processor, ParamIDs::input).getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (parameter (processor, ParamIDs::mix).getNormalisableRange().end, 100.0f);

    // Compares addresses: the host's bypass must be this very parameter, not another with an equal
    // value.
    EXPECT_EQ (processor.getBypassParameter(), &parameter (processor, ParamIDs::bypass));
}

TEST (Parameters, ValueTables)
{
    EXPECT_EQ (rateTable[3], 26040.2);
    EXPECT_EQ (divisionLengthTable[2], 2.0 / 3);
    // Lengths count in quarter notes: 1/32 is 1/8 of a quarter, and a triplet takes 2/3 of that,
    // which gives 1/12.
    EXPECT_EQ (divisionLengthTable[10], 1.0 / 12);
    EXPECT_EQ (bitDepthTable[2], 16);
    EXPECT_EQ (m93RateTable[3], 4000.0);
    // A choice index is used to look up these tables, so the lists of names and the tables must
    // have the same length.
    EXPECT_EQ (bitsChoices.size(), numBitDepths);
    EXPECT_EQ (rateChoices.size(), numRates);
    EXPECT_EQ (divisionChoices.size(), numDivisions);
}

TEST (Parameters, EachParameterDrivesItsOwnEngineField)
{
    using Block = DspEngine::ParameterBlock;
    // Pointers to members let one loop reach any field of the block. A row with the wrong field
    // fails twice: on the address and on the value.
    const struct { const juce::String* id; std::atomic<float> Block::* field; float plain; } cases[] = {
        { &ParamIDs::bypass, &Block::bypass, 1.0f },           { &ParamIDs::model, &Block::model, 2.0f },
        { &ParamIDs::bits, &Block::bits, 5.0f },               { &ParamIDs::rate, &Block::rate, 7.0f },
        { &ParamIDs::multiply, &Block::multiply, 3.0f },       { &ParamIDs::zxChannels, &Block::zxChannels, 1.0f },
        { &ParamIDs::hold, &Block::hold, 2.0f },               { &ParamIDs::holdRate, &Block::holdRate, 12.0f },
        { &ParamIDs::division, &Block::division, 9.0f },       { &ParamIDs::holdSegment, &Block::holdSegment, 70.0f },
        { &ParamIDs::input, &Block::input, -6.0f },            { &ParamIDs::mix, &Block::mix, 42.0f },
        { &ParamIDs::output, &Block::output, 3.0f },
    };

    PluginProcessor processor;
    auto& block = PluginProcessorProbe::engine (processor).parameterBlock;
    // Fails when a parameter is added without a row here, which the loop alone would not notice.
    ASSERT_EQ (processor.getParameterIDs().size(), (int) std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id->toStdString());
        EXPECT_EQ (block.fieldFor (*c.id), &(block.*c.field));

        // Taken anew for each row, since the rows before have already changed their own fields.
        std::vector<float> before;
        for (const auto& other : cases)
            before.push_back ((block.*other.field).load());

        auto& p = parameter (processor, *c.id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.plain));
        // The tolerance covers the rounding of the trip through the 0..1 form.
        EXPECT_NEAR ((block.*c.field).load(), c.plain, 1.0e-3f);

        // No other field moved.
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            if (cases[i].field == c.field)
                continue;
            EXPECT_EQ ((block.*cases[i].field).load(), before[i]) << "moved: " << cases[i].id->toStdString();
        }
    }

    // An unknown id gives null and not some default field, so callers have to check before they
    // write.
    EXPECT_EQ (block.fieldFor ("zv_velk_unknown_s"), nullptr);
    EXPECT_EQ (block.fieldFor ("zv_velk_mix_s"), &block.mix); // equal text, another string object
}
