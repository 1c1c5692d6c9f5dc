// Browser rename, description and tags, and delete of presets.

#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"

void ZVBankBrowser::doRename() {}

void ZVBankBrowser::renamePreset (const RenameState&) {}

void ZVBankBrowser::doEditMetadata() {}

void ZVBankBrowser::applyPresetMetadata (juce::String) {}

void ZVBankBrowser::doDelete() {}

void ZVBankBrowser::trashPreset (juce::String) {}
