#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"

ZVBankBrowser::ZVBankBrowser (PluginProcessor& processorToUse)
    : processor (processorToUse)
{
    cats.setModel (&catModel);
    files.setModel (this);
}

ZVBankBrowser::~ZVBankBrowser()
{
    fingerprintThread.stopThread (scanStopTimeoutMs);
    cats.setModel (nullptr);
    files.setModel (nullptr);
}

void ZVBankBrowser::setOpen (bool open)
{
    setVisible (open);
}

void ZVBankBrowser::showMessage (const juce::String& text)
{
    if (onMessage)
        onMessage (text);
}

juce::String ZVBankBrowser::readFailMessage (const juce::String&, const juce::String&) const
{
    return {};
}

bool ZVBankBrowser::selectFile (const juce::String&)
{
    return false;
}

void ZVBankBrowser::revealLoadedPreset() {}

void ZVBankBrowser::updateOutsideCatcher() {}

bool ZVBankBrowser::startBankScan()
{
    if (fingerprintThread.isThreadRunning())
        return false;

    fingerprintThread.index = bankIndex;
    fingerprintThread.generation = indexGeneration;
    return fingerprintThread.startThread();
}

bool ZVBankBrowser::isPanelOpen() const
{
    return savePanel.isVisible() || warningPanel.isVisible();
}

juce::Rectangle<int> ZVBankBrowser::helpStripArea() const
{
    return {};
}

juce::String ZVBankBrowser::stripText() const
{
    return {};
}

void ZVBankBrowser::visibilityChanged() {}

void ZVBankBrowser::parentHierarchyChanged() {}

void ZVBankBrowser::paint (juce::Graphics&) {}

bool ZVBankBrowser::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key, nullptr);
}

void ZVBankBrowser::resized() {}

void ZVBankBrowser::parentSizeChanged() {}

void ZVBankBrowser::timerCallback() {}

//==============================================================================
ZVBankBrowser::OutsideCatcher::OutsideCatcher (ZVBankBrowser& ownerToUse)
    : owner (ownerToUse)
{
}

void ZVBankBrowser::OutsideCatcher::mouseDown (const juce::MouseEvent&) {}

void ZVBankBrowser::OutsideCatcher::visibilityChanged() {}

bool ZVBankBrowser::OutsideCatcher::hitTest (int, int)
{
    return false;
}

void ZVBankBrowser::OutsideCatcher::timerCallback() {}

bool ZVBankBrowser::OutsideCatcher::guardRunning (juce::uint32) const
{
    return false;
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
