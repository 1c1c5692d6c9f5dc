#pragma once

#include <juce_graphics/juce_graphics.h>

// The control panel's fixed colours, 0xAARRGGBB: the panel, its look-and-feels and widgets, the
// window's top and message strips, and the generator of the panel's artwork. Constants; read
// them from functions only (not from other static initialisers). Any thread.
namespace PanelColours
{
    inline const juce::Colour panelFill          { 0xFF181C23 }; // panel and top strip
    inline const juce::Colour text               { 0xFFE6F0FF }; // labels, values, input trace, messages
    inline const juce::Colour accent             { 0xFF27E6FF }; // knob arcs, lit chevrons
    inline const juce::Colour accentCore         { 0xFFC8FBFF }; // bright core of a knob arc
    inline const juce::Colour accentDeep         { 0xFF1B6F80 }; // highlighted menu row, artwork
    inline const juce::Colour unlit              { 0xFF4A5664 }; // unlit chevrons, "HELP OFF"
    inline const juce::Colour stripFill          { 0xFF0B0E14 }; // help and message strips, artwork wells
    inline const juce::Colour outline            { 0xFF2A3340 }; // strip separators, value boxes, artwork edges
    inline const juce::Colour valueBoxFill       { 0xFF070A10 }; // value boxes
    inline const juce::Colour bypassRed          { 0xFFFF2A6D }; // bypass switch when on
    inline const juce::Colour segmentArc         { 0xFF3DFF8A }; // HOLD segment arc
    inline const juce::Colour scopeOutput        { 0xFF19E6C8 }; // scope's output trace
    inline const juce::Colour menuFill           { 0xFF0F141C }; // option boxes' pop-up menus
    inline const juce::Colour menuHighlightText  { 0xFFFFFFFF }; // highlighted pop-up row text
    inline const juce::Colour sliderText         { 0xFFD0D4DC }; // knobs' text boxes

    // Only in the artwork.
    inline const juce::Colour artworkPanelTop    { 0xFF1C212A };
    inline const juce::Colour artworkPanelBottom { 0xFF14181E };
    inline const juce::Colour artworkEdgeLight   { 0xFF3A4757 };
    inline const juce::Colour artworkCaption     { 0xFF8D9AAB };
    inline const juce::Colour artworkDomeTop     { 0xFF2E3642 };
    inline const juce::Colour artworkDomeBottom  { 0xFF12161C };
    inline const juce::Colour artworkFaceTop     { 0xFF1E242D };
    inline const juce::Colour artworkFaceBottom  { 0xFF252C36 };
}
