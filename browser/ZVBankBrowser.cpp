#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"

ZVBankBrowser::ZVBankBrowser (PluginProcessor& processorToUse)
    : processor (processorToUse)
{
}

ZVBankBrowser::~ZVBankBrowser()
{
    fingerprintThread.stopThread (scanStopTimeoutMs);
}

bool ZVBankBrowser::startBankScan()
{
    if (fingerprintThread.isThreadRunning())
        return false;

    fingerprintThread.index = bankIndex;
    fingerprintThread.generation = indexGeneration;
    return fingerprintThread.startThread();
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

//==============================================================================
ZVBankBrowser::FingerprintThread::FingerprintThread (ZVBankBrowser& ownerToUse)
    : juce::Thread ("VELK preset bank poll"),
      owner (ownerToUse),
      ownerReference (&ownerToUse)
{
}

ZVBankBrowser::FingerprintThread::~FingerprintThread()
{
    stopThread (scanStopTimeoutMs);
    index.reset();
}

void ZVBankBrowser::FingerprintThread::run()
{
    // The browser sets index and generation only while no pass runs; the pass keeps its own
    // copy of the previous index and lets go of the member at once.
    const BankIndexPtr previous = std::move (index);
    const auto startGeneration = generation;

    auto fresh = std::make_shared<BankIndex>();
    const auto ok = buildBankIndex (presetsRoot(), this, *fresh, previous.get());

    if (threadShouldExit())
        return;

    const auto fingerprint = ok ? fresh->fingerprint : juce::uint64 { 0 };
    BankIndexPtr result;
    if (ok)
        result = std::move (fresh);

    juce::MessageManager::callAsync ([target = ownerReference, fingerprint,
                                      result = std::move (result), startGeneration]
    {
        if (auto* browser = target.getComponent())
            browser->onIndexReady (fingerprint, result, startGeneration);
    });
}
