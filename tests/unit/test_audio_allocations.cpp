#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

// Every allocation made in this process goes through these replacements; the ones made while
// the calling thread is marked as processing are counted.
namespace
{
    thread_local bool countingThisThread = false;
    std::atomic<long> allocationsWhileProcessing { 0 };

    void* allocate (std::size_t size)
    {
        if (countingThisThread)
            allocationsWhileProcessing.fetch_add (1);
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countingThisThread)
            allocationsWhileProcessing.fetch_add (1);
        const auto a = (std::size_t) alignment;
        if (void* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
    struct CountingScope
    {
        CountingScope() { countingThisThread = true; }
        ~CountingScope() { countingThisThread = false; }
    };

    void setParameter (PluginProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct Step
    {
        std::string what;
        std::vector<std::pair<const juce::String*, float>> settings;
    };

    // Every model under every HOLD mode, reached by changes that crossfade, HOLD switched on
    // from off (the priming block) and back off, and a Free/Sync change within HOLD.
    std::vector<Step> steps()
    {
        std::vector<Step> result;
        for (int model = 0; model < 4; ++model)
        {
            const std::string name = modelChoices[model].toStdString();
            result.push_back ({ name + ", HOLD off", { { &ParamIDs::hold, 0.0f }, { &ParamIDs::model, (float) model },
                                                       { &ParamIDs::mix, 20.0f }, { &ParamIDs::input, 3.0f } } });
            result.push_back ({ name + ", HOLD switched on (Free)", { { &ParamIDs::hold, 1.0f } } });
            result.push_back ({ name + ", HOLD Sync", { { &ParamIDs::hold, 2.0f }, { &ParamIDs::division, 3.0f } } });
            result.push_back ({ name + ", option change under HOLD",
                                { { &ParamIDs::bits, 7.0f }, { &ParamIDs::rate, 6.0f }, { &ParamIDs::multiply, 2.0f },
                                  { &ParamIDs::zxChannels, 1.0f }, { &ParamIDs::output, -4.0f } } });
            result.push_back ({ name + ", bypass glide", { { &ParamIDs::bypass, 1.0f } } });
            result.push_back ({ name + ", HOLD off again", { { &ParamIDs::hold, 0.0f }, { &ParamIDs::bypass, 0.0f },
                                                             { &ParamIDs::bits, 2.0f }, { &ParamIDs::rate, 0.0f },
                                                             { &ParamIDs::multiply, 0.0f }, { &ParamIDs::zxChannels, 0.0f } } });
        }
        return result;
    }

    template <typename Sample>
    void expectNoAllocations (int preparedBlock, int hostBlock, bool doublePrecision)
    {
        PluginProcessor processor;
        processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                          : juce::AudioProcessor::singlePrecision);
        processor.prepareToPlay (44100.0, preparedBlock);

        juce::AudioBuffer<Sample> buffer (2, hostBlock);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const int samplesPerStep = 12000; // past the first HOLD grab and its analysis

        for (const auto& step : steps())
        {
            for (auto& [id, value] : step.settings)
                setParameter (processor, *id, value);

            allocationsWhileProcessing.store (0);
            {
                CountingScope counting;
                for (int done = 0; done < samplesPerStep; done += hostBlock)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < hostBlock; ++i)
                            buffer.setSample (c, i, (Sample) (0.5 * std::sin (0.01 * (done + i)) + 0.1 * random.nextFloat()));
                    processor.processBlock (buffer, midi);
                }
            }
            EXPECT_EQ (allocationsWhileProcessing.load(), 0)
                << step.what << ", prepared " << preparedBlock << ", host block " << hostBlock
                << (doublePrecision ? ", double" : ", float");
        }
    }
}

TEST (AudioAllocations, CounterSeesAnAllocation)
{
    allocationsWhileProcessing.store (0);
    {
        CountingScope counting;
        auto* p = new std::vector<int> (10);
        delete p;
    }
    EXPECT_EQ (allocationsWhileProcessing.load(), 2);
}

TEST (AudioAllocations, NoneInDoublePrecision)
{
    for (int block : { 1, 32, 512, 4096 })
        expectNoAllocations<double> (block, block, true);
    expectNoAllocations<double> (512, 4096, true);
}

TEST (AudioAllocations, NoneInSinglePrecision)
{
    for (int block : { 1, 32, 512, 4096 })
        expectNoAllocations<float> (block, block, false);
    expectNoAllocations<float> (512, 4096, false);
}
