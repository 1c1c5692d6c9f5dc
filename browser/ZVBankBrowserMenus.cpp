// Browser menus, tags, stars and drag and drop onto the folder list.

#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"

void ZVBankBrowser::showFileMenu (int, const juce::MouseEvent&) {}

void ZVBankBrowser::backgroundClicked (const juce::MouseEvent&) {}

void ZVBankBrowser::showCatMenu (int, const juce::MouseEvent&) {}

void ZVBankBrowser::showTagMenu (const juce::File&, const juce::MouseEvent&) {}

void ZVBankBrowser::buildTagMenu (const juce::File&, std::vector<InlineMenu::Item>&, juce::StringArray&) {}

void ZVBankBrowser::bankTagCounts (std::vector<TagCount>&, juce::StringArray&) {}

void ZVBankBrowser::tagMenuChosen (const juce::File&, const juce::StringArray&, int) {}

void ZVBankBrowser::toggleTag (const juce::File&, const juce::String&) {}

void ZVBankBrowser::toggleStar (int) {}

void ZVBankBrowser::showMenuAt (const juce::MouseEvent&, std::vector<InlineMenu::Item>, std::function<void (int)>) {}

void ZVBankBrowser::showTagsButtonMenu() {}

void ZVBankBrowser::setDropHoverRow (int) {}

void ZVBankBrowser::handleCatDrop (const juce::String&, int) {}

//==============================================================================
void ZVBankBrowser::CatModel::backgroundClicked (const juce::MouseEvent&) {}

juce::var ZVBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return {};
}

//==============================================================================
bool CatListBox::isInterestedInDragSource (const SourceDetails&)
{
    return false;
}

void CatListBox::itemDragEnter (const SourceDetails&) {}

void CatListBox::itemDragMove (const SourceDetails&) {}

void CatListBox::itemDragExit (const SourceDetails&) {}

void CatListBox::itemDropped (const SourceDetails&) {}
