// Browser inline panels: the confirmation panel, the name, description and tags panel, their
// counters and hover help.

#include "browser/ZVBankBrowser.h"

void ZVBankBrowser::confirm (const juce::String&, std::function<void()>) {}
void ZVBankBrowser::closeSavePanel() {}
void ZVBankBrowser::updateDescriptionCounter() {}
void ZVBankBrowser::updateTagCounter() {}
void ZVBankBrowser::updatePanelHelp() {}
bool ZVBankBrowser::checkTags (const juce::String&) { return true; }
bool ZVBankBrowser::checkDescription (const juce::String&) { return true; }
void ZVBankBrowser::setUpSavePanel() {}

ZVBankBrowser::WarningInlinePanel::WarningInlinePanel() {}
ZVBankBrowser::WarningInlinePanel::~WarningInlinePanel() {}
void ZVBankBrowser::WarningInlinePanel::paint (juce::Graphics&) {}
void ZVBankBrowser::WarningInlinePanel::resized() {}

ZVBankBrowser::SavePanel::SavePanel() {}
ZVBankBrowser::SavePanel::~SavePanel() {}
void ZVBankBrowser::SavePanel::paint (juce::Graphics&) {}
void ZVBankBrowser::SavePanel::resized() {}
juce::Rectangle<int> ZVBankBrowser::SavePanel::hoverHelpArea() const { return {}; }
