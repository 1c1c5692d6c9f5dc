#pragma once

#include <juce_core/juce_core.h>

// Reading numbers from stored and typed texts with the framework's reader, safe for any
// exponent. Stateless; any thread.

// The text with every exponent of more than nine significant digits written as 999999999. The
// framework's number reader sums exponent digits in an int that longer exponents overflow
// (1e4294967297 would read as 10); the value read is otherwise unchanged.
juce::String withSaturatedExponents (const juce::String& text);

// juce::String::getDoubleValue of the text, for any exponent.
double leadingDoubleValue (const juce::String& text);
