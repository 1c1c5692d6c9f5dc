#include "ui/Look.h"

#include "VelkBinaryData.h"

juce::Typeface::Ptr regularTypeface()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VelkBinaryData::InterRegular_ttf, (size_t) VelkBinaryData::InterRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr boldTypeface()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VelkBinaryData::InterBold_ttf, (size_t) VelkBinaryData::InterBold_ttfSize);
    return typeface;
}

juce::Font makeFont (float height, bool bold)
{
    return juce::Font (bold ? boldTypeface() : regularTypeface()).withHeight (height);
}

Palette initPalette()
{
    Palette p;
    p.panelFill           = juce::Colour (0xFF1A2029);
    p.overlayFill         = juce::Colour (0xFF151A22);
    p.fieldFill           = juce::Colour (0xFF212833);
    p.menuFill            = juce::Colour (0xFF1A2029);
    p.browserButtonFill   = juce::Colour (0xFF27313D);
    p.barFill             = juce::Colour (0xFF0B0E14);
    p.inputFill           = juce::Colours::white.withAlpha (0.06f);
    p.buttonFill          = juce::Colour (0xFF27313D);
    p.buttonFillOver      = juce::Colour (0xFF313D4C);
    p.textPrimary         = juce::Colour (0xFFE6F0FF);
    p.textSecondary       = juce::Colour (0xFF8D9AAB);
    p.textDisabled        = p.textSecondary.withAlpha (0.55f);
    p.textSecondarySoft   = p.textSecondary.withAlpha (0.8f);
    p.textTitle           = juce::Colour (0xFFC8FBFF);
    p.buttonText          = juce::Colour (0xFFE6F0FF);
    p.buttonTextOnAccent  = juce::Colour (0xFF0B0E14);
    p.buttonTextDim       = juce::Colour (0xFF5D6977);
    p.textFaint           = juce::Colours::white.withAlpha (0.55f);
    p.accent              = juce::Colour (0xFF1B6F80);
    p.accentBright        = juce::Colour (0xFF27E6FF);
    p.linkText            = p.accentBright;
    p.selectionFill       = p.accent.withAlpha (0.22f);
    p.selectionFillStrong = p.accent.withAlpha (0.3f);
    p.menuHighlight       = p.selectionFill;
    p.outline             = juce::Colour (0xFF34404F);
    p.outlineFaint        = p.outline.withAlpha (0.45f);
    p.buttonOutline       = juce::Colour (0xFF3A4757);
    return p;
}

const Palette& palette()
{
    static const Palette instance = initPalette();
    return instance;
}
