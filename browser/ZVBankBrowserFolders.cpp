// Browser folders (new, rename, delete), moves of presets and folders, and the hand-over of
// a new bank index from the scan.

#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"

void ZVBankBrowser::doNewFolder() {}

void ZVBankBrowser::doRenameFolder (juce::File) {}

void ZVBankBrowser::commitFolderName() {}

void ZVBankBrowser::deleteFolder (const juce::File&) {}

void ZVBankBrowser::trashFolder (juce::String) {}

void ZVBankBrowser::movePresetTo (juce::String, int) {}

void ZVBankBrowser::moveFolderTo (juce::String, int) {}

juce::var ZVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return {};
}

void ZVBankBrowser::onIndexReady (juce::uint64 fingerprint, BankIndexPtr index, int generation)
{
    if (index != nullptr)
    {
        bankIndex = std::move (index);

        // No stale note was made while this scan ran: the index already shows every change.
        if (generation == indexGeneration)
        {
            staleFiles.clear();
            staleFolders.clear();
        }
    }

    if (isVisible() && fingerprint != lastFingerprint)
        lastFingerprint = fingerprint;

    if (onIndexInstalled)
        onIndexInstalled (fingerprint, generation);
}
