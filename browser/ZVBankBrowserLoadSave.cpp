// Browser load, save, the start-up Default and stepping through the current list.

#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"

void ZVBankBrowser::loadPresetAtRow (int, bool) {}

void ZVBankBrowser::listBoxItemDoubleClicked (int, const juce::MouseEvent&) {}

bool ZVBankBrowser::isInStarSquare (int, const juce::MouseEvent&) const
{
    return false;
}

void ZVBankBrowser::rememberNeighbours (int) {}

juce::String ZVBankBrowser::currentViewKey() const
{
    return {};
}

void ZVBankBrowser::describeRow (int) {}

void ZVBankBrowser::doSave (bool) {}

void ZVBankBrowser::resetSavePanel() {}

void ZVBankBrowser::fillNameFromLoaded() {}

void ZVBankBrowser::commitSave (bool) {}

void ZVBankBrowser::saveCurrentSettings (juce::String, juce::String, juce::String, bool) {}

void ZVBankBrowser::saveAsStartupDefault() {}

void ZVBankBrowser::stepPreset (int) {}
