#pragma once

#include <juce_core/juce_core.h>

// The private folder that stands in for the user's HOME in this test process.
juce::File testHomeFolder();
