/*
 * Calls PluginProcessor the way a host does and checks what comes back: its fixed answers, the
 * accepted channel layouts, and audio sent through processBlock after prepareToPlay. Audio tests
 * either turn Bypass on, which makes the output a delayed copy of the input that can be compared
 * exactly, or use a subclass that records the blocks handed to renderBlock. Further tests cover
 * the transport snapshot taken while a block is processed and the way parameter changes reach the
 * engine. The last one starts a separate process, because the tooltip switch is read once and then
 * kept for the whole module.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/PluginProcessorProbe.h"
#include "presets/GlobalSettings.h"

namespace
{
    // Records every block the driver hands on, and what it held.
    struct RecordingProcessor : public PluginProcessor
    {
        // position is the offset of the block's first sample in the host's buffer, so consecutive
        // calls can be checked for gaps and overlaps.
        struct Call { int samples; int position; int channels; };
        std::vector<Call> calls;
        // One list per channel, with the samples of successive calls joined end to end. An index
        // into it is therefore a position in the host's buffer, whatever the block sizes were.
        std::vector<std::vector<double>> seen;

        // The copy is taken before the base class runs, because rendering works in the same buffer
        // and would replace the input with the output.
        void renderBlock (juce::AudioBuffer<double>& buffer, int samplePosition) override
        {
            calls.push_back ({ buffer.getNumSamples(), samplePosition, buffer.getNumChannels() });
            // Follows the channel count of the current call, which may be zero; no sample list
            // exists then. Lists of earlier calls survive as long as the count stays the same.
            seen.resize ((size_t) buffer.getNumChannels());
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                seen[(size_t) c].insert (seen[(size_t) c].end(), buffer.getReadPointer (c),
                                         buffer.getReadPointer (c) + buffer.getNumSamples());
            PluginProcessor::renderBlock (buffer, samplePosition);
        }
    };

    struct FixedPlayHead : public juce::AudioPlayHead
    {
        // Empty until a test assigns it, which stands for a host that has a play head but reports
        // no position.
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    // One bus each way. The framework turns down a layout whose bus counts differ from the
    // processor's before it looks at the channels, so another count would test the wrong thing.
    juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }
}

TEST (ProcessorShell, Overrides)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "VELK");
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    // True straight after construction, before a host has chosen a precision.
    EXPECT_TRUE (processor.isUsingDoublePrecision());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "VELK"); // the VST3 program list needs a name
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    PluginProcessor processor;
    using Set = juce::AudioChannelSet;
    // A layout passes when input and output are the same set and that set is mono or stereo. The
    // mixed pairs break the first condition, 5.1 on both sides breaks the second, and a disabled
    // input doesn't count as matching an active output.
    const struct { Set in, out; bool accepted; const char* what; } cases[] = {
        { Set::mono(), Set::mono(), true, "mono/mono" },
        { Set::stereo(), Set::stereo(), true, "stereo/stereo" },
        { Set::stereo(), Set::mono(), false, "stereo in, mono out" },
        { Set::mono(), Set::stereo(), false, "mono in, stereo out" },
        { Set::create5point1(), Set::create5point1(), false, "5.1" },
        { Set::disabled(), Set::stereo(), false, "disabled input" },
        { Set::disabled(), Set::mono(), false, "disabled input, mono" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted) << c.what;
}

TEST (ProcessorShell, ScrubsOnlyNonFiniteSamples)
{
    // With Bypass on the output is the input delayed by the latency, so the scrub shows exactly.
    PluginProcessor processor;
    auto* bypass = processor.getValueTreeState().getParameter (ParamIDs::bypass);
    // Set before prepareToPlay, because the comparison below is exact from the first sample on and
    // leaves no room for a change of path inside the block.
    bypass->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (44100.0, 4096);
    const int latency = processor.getLatencySamples();
    // Long enough for the 64 test samples to come out in the same call: input i appears at latency
    // + i, and the last one, latency + 63, is the final sample of the buffer.
    const int length = latency + 64;

    juce::AudioBuffer<double> buffer (2, length);
    buffer.clear();
    // Huge but finite values must survive, so a scrub that went by size would fail here. Sample 0
    // is -1e300, sample 1 is 5e299, and the divisor gives each position its own value, so a
    // shifted sample shows as well.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 1.0e300 * (i % 3 == 0 ? -1.0 : 1.0) / (1 + i));
    // A deep copy, taken before the bad values go in. It stays the reference while processBlock
    // overwrites the buffer.
    const juce::AudioBuffer<double> original (buffer);

    // The two bad values sit in different channels at different positions, so the check can tell
    // that sample 10 of the left channel and sample 20 of the right one are left alone.
    buffer.setSample (1, 10, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample (0, 20, std::numeric_limits<double>::infinity());

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
        {
            const bool scrubbed = (c == 1 && i == 10) || (c == 0 && i == 20);
            // A scrubbed sample becomes exactly 0.0 and its neighbours keep their exact value; the
            // block is neither muted nor smoothed around the bad spot.
            EXPECT_EQ (buffer.getSample (c, latency + i), scrubbed ? 0.0 : original.getSample (c, i))
                << "channel " << c << " sample " << i;
        }
}

// The finite test reads samples in groups of four and the rest one by one: a single bad value
// is found in either part of either channel of a 7-sample block.
TEST (ProcessorShell, ScrubFindsOneNonFiniteSampleAnywhereInABlock)
{
    // One processor serves all 3 x 2 x 4 = 24 rounds, so each round must leave its delay in a
    // state the next one can start from.
    PluginProcessor processor;
    processor.getValueTreeState().getParameter (ParamIDs::bypass)->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (44100.0, 4096);
    const int latency = processor.getLatencySamples();

    // Both infinities and NaN, since a test by comparison could catch one kind and miss another.
    // The positions 0 and 3 are the ends of the group of four, 4 and 6 the ends of the three
    // samples left over.
    const double bad[] = { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN() };
    juce::MidiBuffer midi;

    for (const double value : bad)
        for (int channel = 0; channel < 2; ++channel)
            for (const int position : { 0, 3, 4, 6 })
            {
                // The block, then zeros until it has come out of the bypass delay.
                juce::AudioBuffer<double> block (2, 7);
                // No sample is zero, so a 0.0 in the output can only be a scrubbed one, and the
                // opposite signs keep the two channels apart.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 7; ++i)
                        block.setSample (c, i, 0.1 * (i + 1) * (c == 0 ? 1.0 : -1.0));
                const juce::AudioBuffer<double> original (block);
                block.setSample (channel, position, value);
                processor.processBlock (block, midi);

                // With latency + 7 zeros the last sample of the block is pushed out, and what
                // stays in the delay afterwards is silence for the next round.
                juce::AudioBuffer<double> after (2, latency + 7);
                after.clear();
                processor.processBlock (after, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 7; ++i)
                    {
                        const bool scrubbed = c == channel && i == position;
                        const int t = latency + i; // in the stream of both blocks
                        // processBlock works in place, so block and after now hold the output, one
                        // after the other. With a latency of 3, for example, input 5 comes out at
                        // t = 8, which is sample 1 of after; input 2 comes out at t = 5, still in
                        // block.
                        const double out = t < 7 ? block.getSample (c, t) : after.getSample (c, t - 7);
                        EXPECT_EQ (out, scrubbed ? 0.0 : original.getSample (c, i))
                            << value << " at channel " << channel << " sample " << position << ": output "
                            << c << "/" << i;
                    }
            }
}

TEST (ProcessorShell, SinglePrecisionRunsInPreparedSizeChunks)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 1000);
    // Computed in float on purpose. The last check repeats the same float expression and widens
    // it, so it can ask for equality instead of a tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (c, i, (float) (c + 1) * 0.001f * (float) i);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // An ASSERT, because the loop below indexes four calls and must not run past a shorter list.
    ASSERT_EQ (processor.calls.size(), 4u);
    // 1000 samples in blocks of at most 256 make three full ones and a rest of 1000 - 768 = 232.
    const int sizes[] = { 256, 256, 256, 232 }, positions[] = { 0, 256, 512, 768 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (processor.calls[(size_t) k].samples, sizes[k]);
        EXPECT_EQ (processor.calls[(size_t) k].position, positions[k]);
    }

    // The samples reach the block driver widened, in order.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; i += 37)
            EXPECT_EQ (processor.seen[(size_t) c][(size_t) i], (double) ((float) (c + 1) * 0.001f * (float) i));
}

// The buffer has two channels more than the processor's stereo bus, and at 300 samples it is
// longer than the prepared 128, so it takes more than one block to get through.
TEST (ProcessorShell, ExtraHostChannelsPassUnchanged)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 128);

    juce::AudioBuffer<float> buffer (4, 300);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 300; ++i)
            buffer.setSample (c, i, std::sin (0.01f * (float) (i * (c + 1))));
    // Placed in an extra channel, where it must stay: the scrub covers the processor's own
    // channels and doesn't touch what is passed through.
    buffer.setSample (3, 7, std::numeric_limits<float>::quiet_NaN());
    const juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 300; ++i)
        {
            const float expected = original.getSample (c, i), actual = buffer.getSample (c, i);
            // NaN is unequal to itself, so the one NaN sample needs isnan on both sides; the
            // others are compared exactly.
            EXPECT_TRUE (std::isnan (expected) ? std::isnan (actual) : actual == expected) << c << "/" << i;
        }
}

TEST (ProcessorShell, UnpreparedAndZeroSizedPreparationsStayInsideTheScratchBuffer)
{
    juce::MidiBuffer midi;
    {
        RecordingProcessor processor; // never prepared: no scratch channels
        juce::AudioBuffer<float> buffer (2, 10);
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Without a prepared size the driver goes on one sample at a time, 10 calls for 10
        // samples, instead of dividing by or looping on a size of zero.
        EXPECT_EQ (processor.calls.size(), 10u);
        EXPECT_EQ (processor.calls[0].channels, 0);
    }
    {
        RecordingProcessor processor;
        // A prepared size of 0 also ends in one-sample blocks, so 5 samples give 5 calls at
        // positions 0 to 4.
        processor.prepareToPlay (44100.0, 0);
        juce::AudioBuffer<float> buffer (2, 5);
        buffer.clear();
        // Marks the last sample, which a loop ending one step early would miss. It has to come
        // back unchanged in its place.
        buffer.setSample (0, 4, 0.5f);
        processor.processBlock (buffer, midi);
        ASSERT_EQ (processor.calls.size(), 5u);
        EXPECT_EQ (processor.calls[4].samples, 1);
        EXPECT_EQ (processor.calls[4].position, 4);
        EXPECT_EQ (buffer.getSample (0, 4), 0.5f);
    }
}

TEST (ProcessorShell, TransportSnapshot)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<double> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;

    auto expectTransport = [&] (bool tempoKnown, double bpm, bool positionKnown, double ppq, bool playing)
    {
        // The snapshot is renewed while a block is processed, so a block must run before
        // getTransport shows what the play head now says.
        processor.processBlock (buffer, midi);
        const auto& t = processor.getTransport();
        EXPECT_EQ (t.tempoKnown, tempoKnown);
        EXPECT_EQ (t.bpm, bpm);
        EXPECT_EQ (t.positionKnown, positionKnown);
        EXPECT_EQ (t.ppqPosition, ppq);
        EXPECT_EQ (t.playing, playing);
    };

    expectTransport (false, 120.0, false, 0.0, false); // no play head

    FixedPlayHead head;
    // The processor keeps just the pointer. head is declared later and so destroyed earlier, which
    // is why the pointer is cleared at the end of the test.
    processor.setPlayHead (&head);
    expectTransport (false, 120.0, false, 0.0, false); // a play head without a position

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (98.0);
    info.setPpqPosition (12.5);
    info.setIsPlaying (true);
    head.position = info;
    expectTransport (true, 98.0, true, 12.5, true);

    // The block before this had a valid 98 BPM, yet the expected tempo is 120 again: an unusable
    // tempo falls back to the default, not to the last good value. The NaN position likewise reads
    // as unknown and 0.
    const double badTempos[] = { 0.0, -10.0, std::numeric_limits<double>::infinity(), std::nan ("") };
    for (double bpm : badTempos)
    {
        info.setBpm (bpm);
        info.setPpqPosition (std::numeric_limits<double>::quiet_NaN());
        info.setIsPlaying (false);
        head.position = info;
        expectTransport (false, 120.0, false, 0.0, false);
    }
    processor.setPlayHead (nullptr);
}

TEST (ProcessorShell, ParameterChangesReachTheEngineBlock)
{
    PluginProcessor processor;
    auto* mix = processor.getValueTreeState().getParameter (ParamIDs::mix);
    mix->setValueNotifyingHost (mix->convertTo0to1 (25.0f));
    // Read without processing a block in between, so the new value has to arrive during
    // setValueNotifyingHost itself. It arrives in plain units, 25, not as the normalised value
    // that was sent.
    EXPECT_FLOAT_EQ (PluginProcessorProbe::engine (processor).parameterBlock.mix.load(), 25.0f);

    auto* model = processor.getValueTreeState().getParameter (ParamIDs::model);
    model->setValueNotifyingHost (model->convertTo0to1 (2.0f));
    EXPECT_EQ (processor.getModelIndex(), 2);

    // An id the engine doesn't know must be ignored without an error, and must not end up in
    // another parameter's slot.
    PluginProcessorProbe::engine (processor).setEngineParameter ("zv_velk_unknown_s", 99.0f);
    EXPECT_FLOAT_EQ (PluginProcessorProbe::engine (processor).parameterBlock.mix.load(), 25.0f);
}

namespace
{
    // In a process where no processor was made yet: the first processor reads the switch from
    // the settings file, a later one leaves it as the editor set it. Ends the process with 0
    // when both hold, 1 otherwise; says what it saw on stderr.
    [[noreturn]] void readTheTooltipSwitchInAFreshModule()
    {
        {
            // The inner scope closes the settings before a processor is made, and saveIfNeeded has
            // put the value on disk by then.
            auto settings = openGlobalSettings();
            settings->setValue (GlobalSettingsKeys::tooltipOn, "1");
            settings->saveIfNeeded();
        }
        // Neither on nor off, so the printed line would show if a value was never taken.
        int afterFirst = -1;
        int afterSecond = -1;
        {
            PluginProcessor first;
            afterFirst = tooltipsOn.load();

            tooltipsOn.exchange (0); // as the editor's switch would
            {
                // The file now says 1 while the switch in memory is 0. A second processor that
                // read the file again would turn the switch back to 1, and the exit code would be
                // 1.
                auto settings = openGlobalSettings();
                settings->setValue (GlobalSettingsKeys::tooltipOn, "1");
                settings->saveIfNeeded();
            }
            // Made while the first processor is still alive, like a second instance in the same
            // session.
            PluginProcessor second;
            afterSecond = tooltipsOn.load();
        }
        std::fprintf (stderr, "switch after the first processor %d, after the second %d\n", afterFirst, afterSecond);
        // _Exit need not write out buffered streams, and the parent process matches this text.
        std::fflush (stderr);

        // _Exit skips main's clean-up: this process's private HOME goes here.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // The name check guards the recursive delete: a home folder without the test prefix is
        // left untouched.
        if (home.getFileName().startsWith ("velk-test-"))
            home.deleteRecursively();
        std::_Exit (afterFirst == 1 && afterSecond == 0 ? 0 : 1);
    }
}

TEST (ProcessorShell, ReadsTheTooltipSwitchOncePerModule)
{
    // The switch is read once per loaded module, so the check runs in a process of its own
    // (this test program started afresh), whatever ran before it in this one.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Both halves must hold: exit code 0 and the printed line with 1 and 0. A child that crashed,
    // or ended with 0 for another reason, would fail one of them.
    EXPECT_EXIT (readTheTooltipSwitchInAFreshModule(), ::testing::ExitedWithCode (0),
                 "switch after the first processor 1, after the second 0")
        << "the first processor reads the file; only the first";
}
