/*
 * Measures whether processBlock allocates memory or takes extra mutexes, by replacing the C
 * library's allocation and lock functions for this executable. A thread-local flag, raised by
 * CountingScope, decides whether a call adds to the two shared counters. The main helper walks one
 * processor through a list of parameter steps, clears the counters before each step and checks
 * them after it. A separate test first shows that the counters react at all.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <pthread.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

// Every heap allocation of this process (the C allocator under operator new, the framework's
// HeapBlock and AudioBuffer alike) and every mutex lock goes through these replacements; those
// made while the calling thread is marked as processing are counted. Sanitizer builds bring
// their own allocator and lock interceptors, so there the counts are not taken.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VELK_COUNTS_AUDIO_THREAD 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // Clang reports sanitizers through __has_feature. The call sits in an inner #if because a
  // preprocessor without that operator could not parse it even in a condition that is already
  // false.
  #define VELK_COUNTS_AUDIO_THREAD 0
 #endif
#endif
#ifndef VELK_COUNTS_AUDIO_THREAD
 #define VELK_COUNTS_AUDIO_THREAD 1
#endif

namespace
{
    // Being thread-local, the flag leaves out work that other threads do during a block. Its
    // constant initial value also means that malloc calls made before main find it false.
    thread_local bool countingThisThread = false;
    std::atomic<long> allocationsWhileProcessing { 0 };
    std::atomic<long> locksWhileProcessing { 0 };

    // Runs inside malloc itself, so it must not allocate or lock; an allocation here would call
    // straight back into it.
    void countAllocation()
    {
        if (countingThisThread)
            allocationsWhileProcessing.fetch_add (1);
    }
}

#if VELK_COUNTS_AUDIO_THREAD
extern "C"
{
    // These are glibc's own entry points under the public names. Forwarding to malloc instead
    // would call the replacement again without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) { countAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size) { countAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size) { countAllocation(); return __libc_realloc (p, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    void* memalign (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        *out = __libc_memalign (alignment, size);
        // posix_memalign reports failure through its return value and not through errno, so a null
        // result becomes ENOMEM.
        return *out != nullptr ? 0 : ENOMEM;
    }
    // Releases are forwarded without being counted, which is why a delete adds nothing to the
    // totals expected below.
    void free (void* p) { __libc_free (p); }

    using MutexCall = int (*) (pthread_mutex_t*);

    // The C library's own lock functions, found once before any test runs.
    MutexCall nextMutexCall (const char* name)
    {
        // RTLD_NEXT starts the search after this executable, so it finds the library's function
        // and not the replacement of the same name.
        return reinterpret_cast<MutexCall> (dlsym (RTLD_NEXT, name));
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        // The static keeps the address after the first call, so later locks need no lookup.
        static const MutexCall next = nextMutexCall ("pthread_mutex_lock");
        if (countingThisThread)
            locksWhileProcessing.fetch_add (1);
        return next (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        static const MutexCall next = nextMutexCall ("pthread_mutex_trylock");
        // The attempt is counted before its outcome is known, so a trylock that fails counts as
        // well.
        if (countingThisThread)
            locksWhileProcessing.fetch_add (1);
        return next (m);
    }
}
#endif

namespace
{
    // The destructor lowers the flag on every way out of the scope. It sets false and does not
    // restore an earlier value, so an inner scope would end the counting of an outer one.
    struct CountingScope
    {
        CountingScope() { countingThisThread = true; }
        ~CountingScope() { countingThisThread = false; }
    };

    void setParameter (PluginProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        // The settings are given in the parameter's own units or as a choice index, while the host
        // call expects 0 to 1. The id must exist, since the pointer is used unchecked.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct Step
    {
        std::string what;
        // The ids are held as pointers, so they must refer to strings that outlive the list, as
        // the ParamIDs constants do.
        std::vector<std::pair<const juce::String*, float>> settings;
    };

    // Every model under every HOLD mode, reached by changes that crossfade, HOLD switched on
    // from off (the priming block) and back off, and a Free/Sync change within HOLD.
    std::vector<Step> steps()
    {
        std::vector<Step> result;
        // Four models with six steps each give 24 steps. A step changes just the parameters it
        // names and inherits the rest, so the order matters: the option change and the bypass run
        // with HOLD still on, and the last step resets them for the next model.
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

    // A playing host at 120 BPM whose beat position follows the processed samples, so that
    // HOLD Sync runs on the host's grid.
    struct PlayingHost : public juce::AudioPlayHead
    {
        double sampleRate = 44100.0;
        juce::int64 samples = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            // 120 BPM is two quarter notes a second, so 44100 samples at 44100 Hz give position
            // 2.0.
            info.setPpqPosition ((double) samples * 2.0 / sampleRate);
            info.setIsPlaying (true);
            return info;
        }
    };

    // Sample and doublePrecision must agree, double with true and float with false. The precision
    // is set before prepareToPlay so that preparation already knows it.
    template <typename Sample>
    void expectNothingAllocatedOrLocked (double sampleRate, int preparedBlock, int hostBlock, bool doublePrecision)
    {
        PluginProcessor processor;
        PlayingHost host;
        host.sampleRate = sampleRate;
        processor.setPlayHead (&host);
        processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                          : juce::AudioProcessor::singlePrecision);
        processor.prepareToPlay (sampleRate, preparedBlock);

        juce::AudioBuffer<Sample> buffer (2, hostBlock);
        juce::MidiBuffer midi;
        juce::Random random (7);
        // At 44100 Hz this is 12348 samples: 25 blocks of 512, or 4 blocks of 4096, since the last
        // block may run past the end.
        const int samplesPerStep = (int) (0.28 * sampleRate); // past the first HOLD grab and its analysis

        for (const auto& step : steps())
        {
            for (auto& [id, value] : step.settings)
                setParameter (processor, *id, value);

            // Cleared for each step, so that a failure names the step that caused it and nothing
            // carries over.
            allocationsWhileProcessing.store (0);
            locksWhileProcessing.store (0);
            long blocks = 0;
            for (int done = 0; done < samplesPerStep; done += hostBlock)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < hostBlock; ++i)
                        buffer.setSample (c, i, (Sample) (0.5 * std::sin (0.01 * (done + i)) + 0.1 * random.nextFloat()));
                // Picks blocks 3, 10, 17 and so on. Even the shortest run, four blocks of 4096,
                // reaches block 3, so every step meets a NaN. With a block of one sample,
                // hostBlock / 2 is 0 and still in range.
                if (blocks % 7 == 3)
                    buffer.setSample (1, hostBlock / 2, std::numeric_limits<Sample>::quiet_NaN()); // the scrub's path

                {
                    // The scope encloses processBlock alone, so filling the buffer, setting
                    // parameters and building messages stay out of the counts.
                    CountingScope counting;
                    processor.processBlock (buffer, midi);
                }
                // Advanced after the block, so that the play head reports the position of the
                // block's first sample while it is processed.
                host.samples += hostBlock;
                ++blocks;
            }

            const auto where = step.what + ", " + std::to_string ((int) sampleRate) + " Hz, prepared "
                             + std::to_string (preparedBlock) + ", host block " + std::to_string (hostBlock)
                             + (doublePrecision ? ", double" : ", float");
            EXPECT_EQ (allocationsWhileProcessing.load(), 0) << where;
            // The one lock is the framework's callback lock, which every block holds.
            EXPECT_EQ (locksWhileProcessing.load(), blocks) << where;
        }
        // host is declared after processor and is destroyed first, so the processor must let go of
        // the pointer here.
        processor.setPlayHead (nullptr);
    }
}

TEST (AudioAllocations, CountersSeeAllocationsAndLocks)
{
    if (! VELK_COUNTS_AUDIO_THREAD)
        GTEST_SKIP() << "the sanitizer's allocator and lock interceptors are in charge";

    allocationsWhileProcessing.store (0);
    locksWhileProcessing.store (0);
    {
        CountingScope counting;
        // The vector object and its ten ints make two allocations and the HeapBlock below makes
        // the third; the ScopedLock accounts for the single lock.
        auto* p = new std::vector<int> (10);
        delete p;
        juce::HeapBlock<float> block (16);
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    EXPECT_EQ (allocationsWhileProcessing.load(), 3);
    EXPECT_EQ (locksWhileProcessing.load(), 1);
}

TEST (AudioAllocations, NoneInDoublePrecision)
{
    if (! VELK_COUNTS_AUDIO_THREAD)
        GTEST_SKIP() << "the sanitizer's allocator and lock interceptors are in charge";
    for (int block : { 1, 32, 512, 4096 })
        expectNothingAllocatedOrLocked<double> (44100.0, block, block, true);
    // The host sends blocks eight times the prepared size, to show that an oversized block causes
    // no allocation either.
    expectNothingAllocatedOrLocked<double> (44100.0, 512, 4096, true);
    expectNothingAllocatedOrLocked<double> (96000.0, 512, 512, true);
}

TEST (AudioAllocations, NoneInSinglePrecision)
{
    if (! VELK_COUNTS_AUDIO_THREAD)
        GTEST_SKIP() << "the sanitizer's allocator and lock interceptors are in charge";
    for (int block : { 1, 32, 512, 4096 })
        expectNothingAllocatedOrLocked<float> (44100.0, block, block, false);
    expectNothingAllocatedOrLocked<float> (44100.0, 512, 4096, false);
    expectNothingAllocatedOrLocked<float> (96000.0, 512, 512, false);
}
