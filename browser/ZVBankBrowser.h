#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_set>
#include <vector>

#include "presets/BankIndex.h"

class PluginProcessor;

// The preset bank browser: an overlay over the editor's window. This part holds the bank
// index, its stale notes and the background scan with its hand-over; message thread only,
// except the scan pass of fingerprintThread.
class ZVBankBrowser : public juce::Component
{
public:
    explicit ZVBankBrowser (PluginProcessor& processorToUse);
    ~ZVBankBrowser() override;

    // Starts one scan pass with a copy of bankIndex and indexGeneration; false (nothing done)
    // while a pass is still running.
    bool startBankScan();

    // Installs a hand-over of the scan (the posted call makes it). A null index (no bank root)
    // leaves bankIndex as it is.
    void onIndexReady (juce::uint64 fingerprint, BankIndexPtr index, int generation);

    // Called at the end of every onIndexReady.
    std::function<void (juce::uint64 fingerprint, int generation)> onIndexInstalled;

    PluginProcessor& processor;

    BankIndexPtr bankIndex;                         // newest index; null until the first one
    std::unordered_set<juce::String, BankPathHash> staleFiles;  // paths with outdated entries
    std::vector<juce::String> staleFolders;         // folder paths + "/", outdated below them
    int indexGeneration = 0;                        // raised with every stale note
    juce::uint64 lastFingerprint = 0;               // of the last reload or installed index

    // The bank scan: each start walks the bank once into a fresh index (reusing unchanged
    // entries of index) and posts it, with its fingerprint and the generation it started
    // with, to the message thread; a result for a browser that no longer exists is dropped.
    class FingerprintThread : public juce::Thread
    {
    public:
        explicit FingerprintThread (ZVBankBrowser& ownerToUse);
        ~FingerprintThread() override;

        void run() override;

        ZVBankBrowser& owner;
        BankIndexPtr index;   // the previous index, set by the browser before each start
        int generation = 0;   // set by the browser before each start

    private:
        // Made on the message thread with the browser, copied into each hand-over.
        juce::Component::SafePointer<ZVBankBrowser> ownerReference;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingerprintThread)
    };

    FingerprintThread fingerprintThread { *this };

    // How long the destructor waits for a running pass before it stops it by force.
    static constexpr int scanStopTimeoutMs = 4000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVBankBrowser)
};
