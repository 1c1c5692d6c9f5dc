#include <gtest/gtest.h>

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
    ASSERT_EQ (parameters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (parameters[i].name, expected[i].first) << "parameter " << i;
        EXPECT_EQ (parameters[i].text, expected[i].second) << "parameter " << i;
    }
    EXPECT_EQ (plugin->bypassParameterIndex(), 0);
}
