/*
 * Copies a text in one forward pass, shortening over-long exponents on the way, and hands the copy
 * to JUCE's number reader.
 */
#include "presets/NumberText.h"

juce::String withSaturatedExponents (const juce::String& text)
{
    if (! text.containsAnyOf ("eE"))
        return text;

    constexpr int maxExponentDigits = 9;
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    juce::String result;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += c;
        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            result += p.getAndAdvance();

        // Leading zeros do not count: "1e0000000005" has one significant digit and is copied as it
        // stands.
        auto digits = p;
        while (*digits == '0')
            ++digits;
        int significant = 0;
        for (auto q = digits; isDigit (*q); ++q)
            ++significant;

        if (significant > maxExponentDigits)
        {
            result += juce::String (juce::String::repeatedString ("9", maxExponentDigits));
            // Skips the digits just replaced; the sign was copied earlier, so "1e-4294967297"
            // becomes "1e-999999999" and reads as 0.
            p = digits;
            while (isDigit (*p))
                ++p;
        }
    }
    return result;
}

double leadingDoubleValue (const juce::String& text)
{
    return withSaturatedExponents (text).getDoubleValue();
}
