/*
 * Defines the shared text constants, which are constructed during static initialisation in the
 * order written here.
 */
#include "presets/VelkStrings.h"

namespace VelkStrings
{
    const juce::String productName     { "VELK" };
    const juce::String treeType        { "VELK" };
    const juce::String presetExtension { ".VELKPreset" };
    const juce::String paramTag        { "PARAM" };
    const juce::String extraTag        { "EXTRA" };
    // CharPointer_UTF8 makes the three escaped bytes decode as one character; a plain char literal
    // is read as ASCII.
    const juce::String roleSeparator   { juce::CharPointer_UTF8 (" \xe2\x80\x94 ") };
    const juce::String lineSeparator   { "\n" };
}
