/*
 * Checks what a host sees of the built plug-in: its name, parameters, program list, channel
 * layouts, text conversion and audio output. Each test loads an instance of its own through
 * loadBuiltPlugin, so a value set in one test cannot reach another. The expected texts are exact,
 * so a changed default, parameter order or number format fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/E2ESupport.h"

TEST (BuiltBundle, ListsThirteenParametersInOrderWithDefaultTexts)
{
    auto plugin = loadBuiltPlugin();
    EXPECT_EQ (plugin->name(), "VELK");

    const std::vector<std::pair<std::string, std::string>> expected {
        { "Bypass", "OFF" }, { "Model", "Linear" }, { "Bits", "16 bit" }, { "Rate", "Host" },
        { "Multiply", "1x" }, { "ZX Channels", "Mono" }, { "Hold", "Off" }, { "Hold Rate", "8.0 Hz" },
        { "Division", "1/16" }, { "Segment", "50 %" }, { "Input", "0.00 dB" }, { "Mix", "0% D" },
        { "Output", "0.00 dB" }
    };

    const auto parameters = plugin->parameters();
    // Stops the test on a size mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ (parameters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (parameters[i].name, expected[i].first) << "parameter " << i;
        EXPECT_EQ (parameters[i].text, expected[i].second) << "parameter " << i;
    }
    EXPECT_EQ (plugin->bypassParameterIndex(), 0);

    // The one program a host lists, as the VST3 validator checks it, has a name.
    const auto lists = plugin->programLists();
    // An assertion rather than an expectation, since lists[0] is read next.
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].programs, std::vector<std::string> { "VELK" }) << "in the list " << lists[0].name;
}

TEST (BuiltBundle, OffersOnlyMatchingMonoOrStereoLayouts)
{
    auto plugin = loadBuiltPlugin();
    EXPECT_TRUE (plugin->isLayoutSupported (1, 1));
    EXPECT_TRUE (plugin->isLayoutSupported (2, 2));
    EXPECT_FALSE (plugin->isLayoutSupported (2, 1));
    EXPECT_FALSE (plugin->isLayoutSupported (1, 2));
    EXPECT_FALSE (plugin->isLayoutSupported (6, 6));
}

TEST (BuiltBundle, TextsRoundTripThroughTheHost)
{
    auto plugin = loadBuiltPlugin();
    // Each text goes through valueForText to a parameter value and comes back as the plug-in
    // formats it. A unit or leading space is optional: " -6.5" shows as "-6.50 dB". The number in
    // "1e999" is too large for a double, and Output then shows 0.00 dB, its default.
    const struct { int index; const char* typed; const char* shown; } cases[] = {
        { 10, "12 dB", "12.00 dB" }, { 10, " -6.5", "-6.50 dB" }, { 11, "40% D", "40% D" },
        { 7, "16", "16.0 Hz" }, { 9, "37", "37 %" }, { 12, "1e999", "0.00 dB" },
    };
    for (const auto& c : cases)
    {
        plugin->setParameter (c.index, plugin->valueForText (c.index, c.typed));
        EXPECT_EQ (plugin->parameter (c.index).text, c.shown) << "typed '" << c.typed << "'";
    }
}

TEST (BuiltBundle, ProcessesBothPrecisionsFinite)
{
    auto plugin = loadBuiltPlugin (48000.0, 256);
    ASSERT_TRUE (plugin->supportsDoublePrecision());

    std::vector<std::vector<float>> single (2, std::vector<float> (1000, 0.25f));
    // One NaN in the second channel. The buffer is processed in place and each sample of both
    // channels is checked, so a NaN that lingered after sample 500 would fail too. The 1000
    // samples are no multiple of the 256 given at loading: 3 * 256 = 768 leaves 232.
    single[1][500] = std::nanf ("");
    plugin->process (single);
    for (const auto& channel : single)
        for (float s : channel)
            ASSERT_TRUE (std::isfinite (s));

    std::vector<std::vector<double>> dual (2, std::vector<double> (1000, 0.25));
    // HUGE_VAL is infinity in a double. The same instance is used as for the float pass, so what
    // that pass left behind is still there.
    dual[0][3] = HUGE_VAL;
    plugin->process (dual);
    for (const auto& channel : dual)
        for (double s : channel)
            ASSERT_TRUE (std::isfinite (s));
}
