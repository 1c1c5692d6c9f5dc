#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shared look of the plug-in window: the two embedded Inter typefaces, the font factory
// and the colour palette of the editor shell, the in-window menu, the about window, the preset
// bar and the browser. Built once per process on first use; message thread (the one-time
// creation is thread-safe).

// Inter Regular, parsed from the embedded InterRegular_ttf on the first call and kept.
juce::Typeface::Ptr regularTypeface();

// Inter Bold, parsed from the embedded InterBold_ttf on the first call and kept.
juce::Typeface::Ptr boldTypeface();

// A font of the given height in pixels, Inter Bold or Inter Regular; only wraps the shared
// typeface, so it is cheap to call from paint routines.
juce::Font makeFont (float height, bool bold);

// The process-wide colours, 0xAARRGGBB. The control panel and its widgets paint with the
// fixed colours of editor/PanelColours.h and do not read this.
struct Palette
{
    juce::Colour panelFill;           // browser's inline save and warning panels
    juce::Colour overlayFill;         // preset browser and about window background
    juce::Colour fieldFill;           // text fields and list boxes
    juce::Colour menuFill;            // in-window menu background
    juce::Colour browserButtonFill;   // body of the browser's text buttons
    juce::Colour barFill;             // preset bar's name box, browser's help strip
    juce::Colour inputFill;           // browser's inline text editors
    juce::Colour buttonFill;          // strip or menu button at rest
    juce::Colour buttonFillOver;      // strip or menu button under the mouse or held down
    juce::Colour textPrimary;         // main text
    juce::Colour textSecondary;       // labels and secondary text
    juce::Colour textDisabled;        // greyed menu entries
    juce::Colour textSecondarySoft;   // prompt in the browser's empty search field
    juce::Colour textTitle;           // browser's help and status line, preset name on the bar
    juce::Colour buttonText;          // text and glyphs of strip and menu buttons
    juce::Colour buttonTextOnAccent;  // text on a lit strip button
    juce::Colour buttonTextDim;       // unlit letter of the A/B button
    juce::Colour textFaint;           // read-only name fields in the browser's panels
    juce::Colour accent;              // focus outlines, markers, selected items
    juce::Colour accentBright;        // caret, ticks, lit strip buttons
    juce::Colour linkText;            // the link in the about window
    juce::Colour selectionFill;       // selected list rows, text selection
    juce::Colour selectionFillStrong; // list row under a dragged item
    juce::Colour menuHighlight;       // menu row under the mouse
    juce::Colour outline;             // panels, fields, lists and the bar
    juce::Colour outlineFaint;        // separators in the in-window menu
    juce::Colour buttonOutline;       // strip and menu buttons
};

// The palette, built by initPalette on the first call; never changes afterwards.
const Palette& palette();

// Fills every field: the literal colours, then the ones derived from them by withAlpha.
Palette initPalette();
