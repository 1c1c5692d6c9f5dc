#include "browser/ZVBankBrowser.h"

HoldToMenu::~HoldToMenu() { stopTimer(); }
void HoldToMenu::mouseDown (const juce::MouseEvent&) {}
void HoldToMenu::mouseDrag (const juce::MouseEvent&) {}
void HoldToMenu::mouseUp (const juce::MouseEvent&) {}
bool HoldToMenu::isReleaseOfFiredHold (const juce::MouseEvent&) const { return false; }
void HoldToMenu::timerCallback() {}

BrowserListBox::BrowserListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : juce::ListBox (listName, listModel) {}
bool BrowserListBox::keyPressed (const juce::KeyPress& key) { return juce::ListBox::keyPressed (key); }

CatListBox::CatListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : BrowserListBox (listName, listModel) {}

bool SearchEditor::keyPressed (const juce::KeyPress& key) { return juce::TextEditor::keyPressed (key); }

ZVBankBrowser::BrowserLAF::BrowserLAF() {}
juce::Font ZVBankBrowser::BrowserLAF::getTextButtonFont (juce::TextButton&, int h) { return juce::Font ((float) h * 0.6f); }
void ZVBankBrowser::BrowserLAF::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) {}
void ZVBankBrowser::EdgeButtonLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
void ZVBankBrowser::GlyphFitLAF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

juce::Path makeStarPath (juce::Rectangle<float>) { return {}; }
juce::Path makeSearchGlyphPath (juce::Rectangle<float>) { return {}; }

namespace BrowserGlyphs
{
    const juce::String& star() { static const juce::String s { juce::CharPointer_UTF8 ("\xe2\x98\x85") }; return s; }
    const juce::String& hollowStar() { static const juce::String s { juce::CharPointer_UTF8 ("\xe2\x98\x86") }; return s; }
    const juce::String& searchGlyph() { static const juce::String s { juce::CharPointer_UTF8 ("\xe2\x8c\x95") }; return s; }
    const juce::String& dotSeparator() { static const juce::String s { juce::CharPointer_UTF8 (" \xc2\xb7 ") }; return s; }
    const juce::String& suffixSeparator() { static const juce::String s { juce::CharPointer_UTF8 ("  \xc2\xb7  ") }; return s; }
}
