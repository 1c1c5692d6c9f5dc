// Browser lists, views and search: the folder and preset lists, the Favorites and Search
// views, the stale notes and reloadBank.

#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"

int ZVBankBrowser::getNumRows() { return rowFiles.size(); }
void ZVBankBrowser::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void ZVBankBrowser::listBoxItemClicked (int, const juce::MouseEvent&) {}
void ZVBankBrowser::selectFolder (int) {}
void ZVBankBrowser::showFavouritesView() {}
void ZVBankBrowser::rebuildView() {}
void ZVBankBrowser::clearSearch() {}
void ZVBankBrowser::rebuildViewLater() {}
void ZVBankBrowser::reloadBank() {}
void ZVBankBrowser::invalidateFolder (const juce::String&) {}
void ZVBankBrowser::forgetPath (const juce::String&) {}
bool ZVBankBrowser::isStale (const juce::String&) const { return false; }
void ZVBankBrowser::reloadFavourites() {}
bool ZVBankBrowser::isRowStarred (int) const { return false; }
bool ZVBankBrowser::isFavouritePath (const juce::File&) const { return false; }
juce::Rectangle<int> ZVBankBrowser::starArea (int) const { return {}; }
int ZVBankBrowser::folderIndexOf (const juce::String&) const { return -1; }
int ZVBankBrowser::folderDepth (int) const { return 0; }
juce::String ZVBankBrowser::folderLabel (int) const { return {}; }
juce::String ZVBankBrowser::statusLine() const { return {}; }
void ZVBankBrowser::filesSelectionChanged (int) {}
void ZVBankBrowser::catsSelectionChanged (int) {}
void ZVBankBrowser::favouritesOnlyClicked() {}
void ZVBankBrowser::holdOnList (juce::ListBox&, juce::ListBoxModel&, const juce::MouseEvent&) {}

int ZVBankBrowser::CatModel::getNumRows() { return 0; }
void ZVBankBrowser::CatModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void ZVBankBrowser::CatModel::listBoxItemClicked (int, const juce::MouseEvent&) {}
