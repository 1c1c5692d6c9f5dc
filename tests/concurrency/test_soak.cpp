/*
 * Wraps one PluginProcessor in an adapter that offers the soak routine audio blocks, parameter
 * changes, state saves and restores, and editor-style polling, then hands it a factory and a
 * message pump. Construction prepares the processor and destruction releases it, so an instance is
 * ready for blocks throughout its life. All methods act on that one processor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/PluginProcessor.h"
#include "support/SoakTest.h"
#include "support/TestSupport.h"

namespace
{
    // A running transport, so that HOLD in Sync mode has a beat grid to follow.
    struct RunningPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setPpqPosition (16.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    // The processor as a host drives it: blocks on the audio thread, automation and state
    // calls on other threads, timers and what a window polls on the message thread.
    struct DirectInstance
    {
        PluginProcessor processor;
        RunningPlayHead playHead;
        juce::MidiBuffer midi;
        // Scratch space for pollLikeEditor alone; no other method here touches it. Both must have
        // the same length, because one count is passed for the two.
        std::vector<float> scopeIn = std::vector<float> (4096), scopeOut = std::vector<float> (4096);

        // The play head, rate and block size are in place before prepareToPlay runs.
        DirectInstance (double sampleRate, int blockSize)
        {
            processor.setPlayHead (&playHead);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        ~DirectInstance() { processor.releaseResources(); }

        template <typename Sample>
        void process (std::vector<std::vector<Sample>>& channels)
        {
            // The buffer refers to the caller's vectors without copying, so the processor
            // overwrites them in place. Exactly two channels are used, and the second must be at
            // least as long as the first, whose size sets the length.
            Sample* pointers[2] = { channels[0].data(), channels[1].data() };
            juce::AudioBuffer<Sample> buffer (pointers, 2, (int) channels[0].size());
            processor.processBlock (buffer, midi);
        }

        int numParameters() const { return processor.getParameters().size(); }

        void setParameter (int index, float normalised)
        {
            // JUCE expects a host-notifying change to sit between a begin and an end gesture, so
            // the three calls stay together.
            auto* parameter = processor.getParameters()[index];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
        }

        std::vector<std::string> texts() const
        {
            std::vector<std::string> result;
            for (auto* parameter : processor.getParameters())
                result.push_back (parameter->getCurrentValueAsText().toStdString());
            return result;
        }

        std::vector<unsigned char> saveState()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            auto* bytes = static_cast<const unsigned char*> (block.getData());
            return { bytes, bytes + block.getSize() };
        }

        void restoreState (const std::vector<unsigned char>& block)
        {
            processor.setStateInformation (block.data(), (int) block.size());
        }

        std::string stateXml (const std::vector<unsigned char>& block) const
        {
            // Strips the eight header bytes and the closing zero byte: a 29-byte block yields 20
            // characters. Nine bytes or fewer hold no text and give an empty string.
            return block.size() > 9 ? std::string (block.begin() + 8, block.end() - 1) : std::string();
        }

        void pollLikeEditor()
        {
            processor.takeInputPeak();
            processor.takeOutputPeak();
            processor.copyScopeSamples (scopeIn.data(), scopeOut.data(), (int) scopeIn.size());
            processor.holdHistoryAt (processor.holdHistoryCount());
            processor.getHoldMode();
            processor.getModelIndex();
            processor.getLoadedPresetName();
        }
    };
}

TEST (ConcurrencySoak, InstancesStayFiniteAndStatesRoundTrip)
{
    soak::soakSixInstances<DirectInstance> (
        [] (int, double sampleRate, int blockSize) { return std::make_unique<DirectInstance> (sampleRate, blockSize); },
        [] (int ms) { pumpMessageQueue (ms); });
}
