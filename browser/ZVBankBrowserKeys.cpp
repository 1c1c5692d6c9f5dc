// Browser keys and the hover help of its strip.

#include "browser/ZVBankBrowser.h"

bool ZVBankBrowser::handleKey (const juce::KeyPress&, juce::Component*) { return false; }
bool ZVBankBrowser::isSwallowedKey (const juce::KeyPress&) { return false; }
void ZVBankBrowser::focusFileList (bool) {}
void ZVBankBrowser::updateHoverHelp() {}
juce::String ZVBankBrowser::descriptionSuffix (const juce::StringArray&, const juce::String&) { return {}; }
juce::String ZVBankBrowser::componentHelpText() { return {}; }
