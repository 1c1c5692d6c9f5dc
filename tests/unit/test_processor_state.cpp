/*
 * Checks how a processor's settings are saved, restored and replaced by presets. Most tests build
 * a state as XML text, wrap it in a binary block, hand it to setStateInformation and then compare
 * plain parameter values, the loadedPreset record and the two A/B slots. Preset files are written
 * under presetsRoot first, because the constructor looks for the startup Default there and writes
 * one if it is missing. Threads matter too: a restore on the message thread fills the slots at
 * once, one from another thread fills them when the message queue runs next.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/PluginProcessorProbe.h"
#include "presets/BankPaths.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "support/TestSupport.h"

namespace
{
    // The id must name an existing parameter: getParameter returns null for others, and the result
    // is dereferenced unchecked.
    juce::RangedAudioParameter& param (PluginProcessor& p, const juce::String& id)
    {
        return *p.getValueTreeState().getParameter (id);
    }

    // Parameters hold a normalised 0 to 1 value, so this converts back to units such as 62.5. The
    // conversion there and back can cost a little precision, hence the tolerance of 1e-4 in many
    // checks.
    float plain (PluginProcessor& p, const juce::String& id)
    {
        auto& x = param (p, id);
        return x.convertFrom0to1 (x.getValue());
    }

    // Goes through the host notification, so listeners see the change as they would a move by the
    // user.
    void setPlain (PluginProcessor& p, const juce::String& id, float value)
    {
        auto& x = param (p, id);
        x.setValueNotifyingHost (x.convertTo0to1 (value));
    }

    // Takes well-formed XML only, since a failed parse gives null and the result is dereferenced.
    // Broken or oversized input goes through rawBlockOf.
    juce::MemoryBlock blockOf (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // A framework block around raw text, for sizes and nesting the XML writer would not produce.
    juce::MemoryBlock rawBlockOf (const juce::String& text)
    {
        // The length counts UTF-8 bytes, not characters, and the block is 9 bytes longer than the
        // text: 8 in front and the closing zero.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Runs on the caller's thread, which decides whether the slots are filled before it returns.
    void restore (PluginProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Both parts are pasted in unescaped, so the caller must escape quotes and markup itself.
    juce::String stateWith (const juce::String& rootAttributes, const juce::String& children)
    {
        return "<VELK " + rootAttributes + ">" + children + "</VELK>";
    }

    // A key is a path relative to the bank's root, the same form the saved state uses for the
    // loaded preset.
    juce::File bankFile (const juce::String& key)
    {
        return presetsRoot().getChildFile (key);
    }

    // Makes missing folders such as Drums first. The preset's own name is taken from the file
    // name, without the extension.
    juce::File writePreset (const juce::String& key, const std::map<juce::String, float>& params)
    {
        const auto file = bankFile (key);
        file.getParentDirectory().createDirectory();
        PresetData preset;
        preset.name = file.getFileNameWithoutExtension();
        preset.params = params;
        EXPECT_TRUE (writePresetFile (file, preset, nullptr));
        return file;
    }
}

TEST (ProcessorState, RoundTripsParametersAndTheLoadedPreset)
{
    // The file says mix 10, the state below 62.5. A restore that loaded the preset from disk
    // instead of taking the saved values would be caught by that difference.
    const auto kick = writePreset ("Drums/Kick.VELKPreset", { { ParamIDs::mix, 10.0f } });

    PluginProcessor source;
    // All 13 parameters, moved to values that are distinct enough to notice a mix-up, including
    // fractional ones like 3.7 and -7.25.
    const std::pair<const juce::String*, float> values[] = {
        { &ParamIDs::bypass, 1.0f }, { &ParamIDs::model, 2.0f }, { &ParamIDs::bits, 5.0f }, { &ParamIDs::rate, 7.0f },
        { &ParamIDs::multiply, 3.0f }, { &ParamIDs::zxChannels, 1.0f }, { &ParamIDs::hold, 2.0f },
        { &ParamIDs::holdRate, 3.7f }, { &ParamIDs::division, 9.0f }, { &ParamIDs::holdSegment, 23.0f },
        { &ParamIDs::input, -7.25f }, { &ParamIDs::mix, 62.5f }, { &ParamIDs::output, 4.5f },
    };
    for (const auto& [id, value] : values)
        setPlain (source, *id, value);
    source.setLoadedPresetInfo (kick, "Kick");

    juce::MemoryBlock block;
    source.getStateInformation (block);
    // 65,536 bytes is the largest block a restore accepts, as RestoreLimits shows, so a larger
    // save could not be read back.
    EXPECT_LE (block.getSize(), 65536u);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VELK");
    EXPECT_EQ (xml->getIntAttribute ("zv_velk_version"), 14);
    // Saved relative to the bank, not as a full path, so the key still fits when the bank lies
    // elsewhere.
    EXPECT_EQ (xml->getStringAttribute ("velk_loadedpath"), "Drums/Kick.VELKPreset");
    EXPECT_EQ (xml->getIntAttribute ("velkfmt"), 1);

    PluginProcessor target;
    // Taken after construction, so the check doesn't depend on what the constructor has already
    // counted.
    const int before = target.stateChangeCount.load();
    restore (target, block);
    EXPECT_EQ (target.stateChangeCount.load(), before + 1);

    for (const auto& [id, value] : values)
        EXPECT_NEAR (plain (target, *id), value, 1.0e-4f) << *id;
    EXPECT_EQ (target.loadedPreset.name, "Kick");
    EXPECT_EQ (target.loadedPreset.path, kick);
    // The time stamp travels in the state and must match the one the source recorded. The check
    // for non-zero below keeps two zeros from passing as equal.
    EXPECT_EQ (target.loadedPreset.modTime, source.loadedPreset.modTime);
    EXPECT_NE (target.loadedPreset.modTime, 0);
    // This restore runs on the message thread, so both slots hold the restored state already, with
    // no queue to pump.
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (target.abSlots.names[slot], "Kick");
        EXPECT_TRUE (target.abSlots.hasState[slot]);
        EXPECT_NEAR (target.abSlots.slots[slot].params[ParamIDs::mix], 62.5f, 1.0e-4f);
        // Bypass is kept out of the slots, so that switching between A and B cannot turn it on or
        // off.
        EXPECT_EQ (target.abSlots.slots[slot].params.count (ParamIDs::bypass), 0u);
    }
}

TEST (ProcessorState, NeverSavesABSlots)
{
    PluginProcessor processor;
    processor.getValueTreeState().state.appendChild (juce::ValueTree ("ABSlots"), nullptr);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    EXPECT_FALSE (block.toString().containsIgnoreCase ("ABSlots"));
}

TEST (ProcessorState, RestoreLimits)
{
    auto padded = [] (int totalBytes)
    {
        // block = 8 header bytes + text + 1 zero byte
        const juce::String head = "<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><Pad x=\"";
        const juce::String tail = "\"/></VELK>";
        // Fills the block up to the exact size. head has 52 characters and tail 10, so 65,536
        // bytes need 65,536 - 9 - 62 = 65,465 x's. The text is ASCII, so characters and bytes are
        // the same count.
        const int fill = totalBytes - 9 - head.length() - tail.length();
        return rawBlockOf (head + juce::String::repeatedString ("x", fill) + tail);
    };
    auto nested = [] (int levels)
    {
        // The root is level 1 and the loops start at 1, so nested (64) adds 63 elements. The PARAM
        // stands before them and is therefore reached even in the text that is too deep.
        juce::String text = "<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/>";
        for (int i = 1; i < levels; ++i)
            text << "<n>";
        for (int i = 1; i < levels; ++i)
            text << "</n>";
        return rawBlockOf (text + "</VELK>");
    };

    // An accepted block sets mix to 40. A refused one must leave it at its default of 0, even
    // where the PARAM itself is perfectly readable, so a restore can't apply half a block.
    const struct { const char* what; juce::MemoryBlock block; bool accepted; } cases[] = {
        { "65,536 bytes", padded (65536), true },
        { "65,537 bytes", padded (65537), false },
        { "64 levels", nested (64), true },
        { "65 levels", nested (65), false },
        { "lower-case root", blockOf ("<velk><PARAM id=\"zv_velk_mix_s\" value=\"40\"/></velk>"), true },
        { "other root", blockOf ("<OTHER><PARAM id=\"zv_velk_mix_s\" value=\"40\"/></OTHER>"), false },
        { "not a block", juce::MemoryBlock ("garbage!garbage!", 16), false },
    };
    // Checks the helper itself: if its arithmetic were off by a byte, the two cases at the limit
    // would no longer sit on either side of it.
    ASSERT_EQ (padded (65536).getSize(), 65536u);

    for (const auto& c : cases)
    {
        // A new processor for each case, or a 40 from an accepted block would still be there when
        // the next one is refused.
        PluginProcessor processor;
        restore (processor, c.block);
        EXPECT_NEAR (plain (processor, ParamIDs::mix), c.accepted ? 40.0f : 0.0f, 1.0e-4f) << c.what;
    }

    PluginProcessor processor;
    const int before = processor.stateChangeCount.load();
    // A null block of size 0 must be harmless. It still counts as a state change, as the refused
    // block in a later test does.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.stateChangeCount.load(), before + 1);
}

TEST (ProcessorState, NonFiniteAndMissingValuesTakeDefaults)
{
    PluginProcessor processor;
    // The values are first moved away from their defaults. Otherwise a restore that ignored the
    // bad values, instead of resetting them, would look the same.
    setPlain (processor, ParamIDs::holdSegment, 70.0f);
    setPlain (processor, ParamIDs::input, 5.0f);
    setPlain (processor, ParamIDs::output, 5.0f);
    setPlain (processor, ParamIDs::mix, 30.0f);

    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it turns infinite
    // only when narrowed. A finite test made on the double alone would let it through.
    restore (processor, blockOf (stateWith ("", "<PARAM id=\"zv_velk_input_s\" value=\"nan\"/>"
                                                "<PARAM id=\"zv_velk_output_s\" value=\"inf\"/>"
                                                "<X id=\"zv_velk_mix_s\" value=\"-inf\"/>"
                                                "<PARAM id=\"zv_velk_holdrate_s\" value=\"1e39\"/>"
                                                "<PARAM id=\"zv_velk_model_s\" value=\"1\"/>")));

    EXPECT_EQ (plain (processor, ParamIDs::input), 0.0f);
    EXPECT_EQ (plain (processor, ParamIDs::output), 0.0f);
    EXPECT_EQ (plain (processor, ParamIDs::mix), 0.0f);
    EXPECT_NEAR (plain (processor, ParamIDs::holdRate), 8.0f, 1.0e-4f);
    // The state doesn't mention the Segment at all, so 70 must give way to 50: a restore replaces
    // the whole set of values and doesn't merge into the current one.
    EXPECT_NEAR (plain (processor, ParamIDs::holdSegment), 50.0f, 1.0e-4f) << "a missing Segment takes its default";
    // One good value between the bad ones is still applied; the block as a whole isn't thrown
    // away.
    EXPECT_EQ (plain (processor, ParamIDs::model), 1.0f);
    // The engine holds its own copy of the values, so it is checked apart from the parameter
    // itself. A NaN there would go straight into the audio.
    EXPECT_TRUE (std::isfinite (PluginProcessorProbe::engine (processor).parameterBlock.mix.load()));
    EXPECT_EQ (PluginProcessorProbe::engine (processor).parameterBlock.input.load(), 0.0f);
}

// Every PARAM the next saved state holds names a parameter, once, with its current plain value.
TEST (ProcessorState, TheSavedStateRecordsEveryParameterAsRestored)
{
    // States whose children don't match the parameters one to one: values left out, not finite,
    // out of range, not numbers, given twice, under another tag or for unknown ids. The check is
    // on what gets saved next, after one restore.
    const struct { const char* what; const char* children; } cases[] = {
        { "values at the defaults, left out", "<PARAM id=\"zv_velk_input_s\"/><PARAM id=\"zv_velk_bypass_b\"/>" },
        { "non-finite values", "<PARAM id=\"zv_velk_hold_s\" value=\"nan\"/><PARAM id=\"zv_velk_mix_s\" value=\"-inf\"/>" },
        { "out of range", "<PARAM id=\"zv_velk_division_s\" value=\"-241894\"/><PARAM id=\"zv_velk_model_s\" value=\"67089\"/>"
                          "<PARAM id=\"zv_velk_zxchannels_s\" value=\"-118.685\"/><PARAM id=\"zv_velk_holdrate_s\" value=\"1e30\"/>" },
        { "between steps and text", "<PARAM id=\"zv_velk_bits_s\" value=\"7.4\"/><PARAM id=\"zv_velk_output_s\" value=\"abc\"/>" },
        { "a parameter twice", "<PARAM id=\"zv_velk_mix_s\" value=\"10\"/><PARAM id=\"zv_velk_mix_s\" value=\"20\"/>" },
        { "another element bound", "<X id=\"zv_velk_mix_s\" value=\"30\"/><PARAM id=\"zv_velk_input_s\" value=\"3\"/>" },
        { "PARAMs of no parameter", "<PARAM id=\"zv_velk_gone_s\" value=\"1\"/><param value=\"2\"/><PARAM id=\"\"/>" },
    };

    for (const auto& c : cases)
    {
        PluginProcessor processor;
        restore (processor, blockOf (stateWith ("", c.children)));
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr) << c.what;

        juce::StringArray seen;
        for (auto* child : xml->getChildIterator())
        {
            // Skips a child only when it is neither a PARAM, in any letter case, nor has an id. So
            // the lower-case param without an id and an X with one would both be examined if they
            // were saved.
            if (! child->getTagName().equalsIgnoreCase ("PARAM") && ! child->hasAttribute ("id"))
                continue;
            const auto id = child->getStringAttribute ("id");
            auto* parameter = processor.getValueTreeState().getParameter (id);
            ASSERT_NE (parameter, nullptr) << c.what << ": a child names no parameter: " << child->toString().toStdString();
            // The state may bind a parameter through another tag, like X, but it must be saved
            // back under PARAM.
            EXPECT_EQ (child->getTagName(), "PARAM") << c.what << ": " << id;
            EXPECT_FALSE (seen.contains (id)) << c.what << ": " << id << " saved twice";
            seen.add (id);

            ASSERT_TRUE (child->hasAttribute ("value")) << c.what << ": " << id << " saved without a value";
            // Narrowed to float before the comparison, since the parameter is a float. The match
            // is exact, so the saved number has to be the current value, not the text that was
            // restored.
            const auto value = (float) child->getDoubleAttribute ("value");
            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ (value, plain (processor, id)) << c.what << ": " << id;
            EXPECT_TRUE (value >= range.start && value <= range.end) << c.what << ": " << id << " saved as " << value;
        }
        // Each child seen so far names a real parameter and none came twice, so equal counts mean
        // that no parameter is missing.
        EXPECT_EQ (seen.size(), processor.getParameterIDs().size()) << c.what;
    }

    PluginProcessor processor;
    // With 10 first and 20 second, 20 must win.
    restore (processor, blockOf (stateWith ("", "<PARAM id=\"zv_velk_mix_s\" value=\"10\"/><PARAM id=\"zv_velk_mix_s\" value=\"20\"/>")));
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 20.0f, 1.0e-4f) << "the last copy of a parameter counts";
}

TEST (ProcessorState, ResolvesTheLoadedPresetKeyInsideTheBank)
{
    const auto kick = writePreset ("Drums/Kick.VELKPreset", { { ParamIDs::mix, 10.0f } });
    // Lies beside the bank, where "../x.VELKPreset" leads. The file exists, so a refusal of that
    // key cannot be put down to a file that wasn't found.
    const auto outside = presetsRoot().getParentDirectory().getChildFile ("x.VELKPreset");
    outside.replaceWithText ("not in the bank");
    // Exists inside the bank, so its key can fail on nothing but the extension.
    bankFile ("Notes.txt").replaceWithText ("not a preset");
    // A link inside the bank that points to the folder above it. "Linked/x.VELKPreset" looks like
    // a bank key but ends at the file outside.
    presetsRoot().getParentDirectory().createSymbolicLink (bankFile ("Linked"), true);

    // A key has three possible ends. A preset in the bank gives path; a valid place in the bank
    // with no file gives missing, so it can be reported; a key that leaves the bank, or names no
    // preset, gives neither. "Linked/Gone.VELKPreset" belongs to the last group: it doesn't exist
    // either, but its place would be outside.
    const struct { const char* key; juce::File path; juce::File missing; } cases[] = {
        { "Drums/Kick.VELKPreset", kick, {} },
        { "Linked/x.VELKPreset", {}, {} },
        { "Linked/Gone.VELKPreset", {}, {} },
        { "Drums/Gone.VELKPreset", {}, bankFile ("Drums/Gone.VELKPreset") },
        { "../x.VELKPreset", {}, {} },
        { "../Other/x.VELKPreset", {}, {} },
        { "a/../../x.VELKPreset", {}, {} },
        { "/tmp/x.VELKPreset", {}, {} },
        { "Notes.txt", {}, {} },
        { "", {}, {} },
    };

    for (const auto& c : cases)
    {
        PluginProcessor processor;
        restore (processor, blockOf (stateWith ("velk_loadedname=\"Kick\" velk_loadedpath=\"" + juce::String (c.key)
                                                    + "\" velk_loadedmtime=\"1234\"", "")));
        // The name is kept whatever becomes of the key, so the processor can still show what was
        // loaded.
        EXPECT_EQ (processor.loadedPreset.name, "Kick") << c.key;
        EXPECT_EQ (processor.loadedPreset.path, c.path) << c.key;
        // The saved 1234 is taken over unchanged although the file was written just now. Without a
        // resolved path the stamp is 0.
        EXPECT_EQ (processor.loadedPreset.modTime, c.path == juce::File() ? 0 : 1234) << c.key;
        EXPECT_EQ (processor.loadedPreset.missingPath, c.missing) << c.key;
        EXPECT_EQ (processor.loadedPreset.missingName, c.missing == juce::File() ? "" : "Kick") << c.key;
    }
}

TEST (ProcessorState, ARefusedBlockKeepsTheLoadedRecord)
{
    const auto kick = writePreset ("Kick.VELKPreset", { { ParamIDs::mix, 10.0f } });
    const auto snare = writePreset ("Snare.VELKPreset", { { ParamIDs::mix, 20.0f } });

    PluginProcessor processor;
    restore (processor, blockOf (stateWith ("velk_loadedname=\"Kick\" velk_loadedpath=\"Kick.VELKPreset\"", "")));
    ASSERT_EQ (processor.loadedPreset.path, kick);

    // Changes the record after the first restore, so that keeping it, clearing it and going back
    // to Kick give three different results.
    processor.setLoadedPresetInfo (snare, "Snare");
    const int before = processor.stateChangeCount.load();
    // Well-formed, but with a root that isn't VELK, so it is turned down after parsing.
    restore (processor, rawBlockOf ("<OTHER/>"));

    EXPECT_EQ (processor.loadedPreset.path, snare);
    EXPECT_EQ (processor.loadedPreset.name, "Snare");
    // The counter moves even though nothing was applied, so it tells of an attempted restore, not
    // of a changed value.
    EXPECT_EQ (processor.stateChangeCount.load(), before + 1);
}

TEST (ProcessorState, SeedsTheSlotsOnTheMessageThreadOnly)
{
    PluginProcessor processor;
    const auto block = blockOf (stateWith ("velk_loadedname=\"Pad\"", "<PARAM id=\"zv_velk_mix_s\" value=\"33\"/>"));

    // The name the constructor left from the startup Default. It differs from "Pad", so the moment
    // of seeding can be seen.
    ASSERT_EQ (processor.abSlots.names[0], "Default");
    // Plays the host that restores from its own thread. join makes sure the restore is over, so an
    // unchanged slot means that the seeding was put off, not that it is still running.
    std::thread host ([&] { restore (processor, block); });
    host.join();
    EXPECT_EQ (processor.abSlots.names[0], "Default") << "not seeded before the message thread runs";

    // Lets the message thread run the work left for it; this test runs on that thread, so nothing
    // happens until it pumps.
    pumpMessageQueue (50);
    EXPECT_EQ (processor.abSlots.names[0], "Pad");
    EXPECT_EQ (processor.abSlots.names[1], "Pad");
    EXPECT_NEAR (processor.abSlots.slots[1].params[ParamIDs::mix], 33.0f, 1.0e-4f);

    // From this thread the slots follow at once, with no pumping. A state without a loaded name
    // gives them the name INIT.
    restore (processor, blockOf (stateWith ("", "")));
    EXPECT_EQ (processor.abSlots.names[0], "INIT");
}

TEST (StartupDefault, AppliesTheDefaultButNeverBypass)
{
    // Must be on disk before the processor is made, since the constructor applies it. Its bypass
    // of 1 is there to be ignored.
    writePreset ("Default.VELKPreset", { { ParamIDs::mix, 50.0f }, { ParamIDs::bypass, 1.0f } });

    PluginProcessor processor;
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 50.0f, 1.0e-4f);
    EXPECT_EQ (plain (processor, ParamIDs::bypass), 0.0f);
    EXPECT_EQ (processor.loadedPreset.name, "Default");
    // The name is set but the path stays empty, so the startup Default isn't treated as a preset
    // file the user opened.
    EXPECT_EQ (processor.loadedPreset.path, juce::File());
    EXPECT_EQ (processor.abSlots.names[0], "Default");
    EXPECT_EQ (processor.abSlots.names[1], "Default");
    EXPECT_TRUE (processor.pendingMessage.isEmpty());
}

TEST (StartupDefault, WritesTheDefaultOnlyWhenMissing)
{
    const auto file = defaultPresetFile();
    {
        // With no file there yet, the constructor has to write one. The scope ends this processor
        // before the file is looked at.
        PluginProcessor first;
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (first.pendingMessage.isEmpty());
    }
    PresetData written;
    ASSERT_TRUE (readPresetFile (file, written));
    // One value per parameter, the same 13 the round trip test sets, bypass included.
    EXPECT_EQ (written.params.size(), 13u);
    EXPECT_EQ (written.description, "Loaded on every new instance of VELK. An update replaces this preset.");

    // Not even a readable preset. It still must not be replaced, because the test for writing is
    // whether a file exists, not whether it is valid.
    file.replaceWithText ("hand-made");
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    {
        // Made and destroyed at once, so the comparison covers anything written at either end of
        // its life.
        PluginProcessor second;
    }
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (before, after);
}

TEST (StartupDefault, AFolderInTheWayLeavesAMessage)
{
    // A folder under the file's name: the Default can be neither read nor written there, which is
    // the one way this test makes the start fail.
    defaultPresetFile().createDirectory();
    PluginProcessor processor;
    EXPECT_TRUE (processor.pendingMessage.startsWith ("The startup Default could not be written: "))
        << processor.pendingMessage;
    // Asks checkSaveTarget while the folder is still in place, so the reason has to be the same
    // one that an ordinary save would give.
    EXPECT_EQ (processor.pendingMessage,
               "The startup Default could not be written: " + checkSaveTarget (defaultPresetFile()));
    EXPECT_EQ (processor.loadedPreset.name, "");
}

TEST (StartupDefault, AAXAppliesNothingInTheConstructor)
{
    writePreset ("Default.VELKPreset", { { ParamIDs::mix, 50.0f } });
    // Applies to the next plug-in created and is set back right after, so processors made by later
    // tests aren't taken for AAX.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (plain (processor, ParamIDs::mix), 0.0f);
    // In AAX the Default waits for this call; the 0 checked above shows that the constructor left
    // the value alone.
    processor.loadStartupDefaultOnce();
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 50.0f, 1.0e-4f);
    // Any value other than 50 would do: a second load would bring 50 back and undo what the user
    // has changed since.
    setPlain (processor, ParamIDs::mix, 5.0f);
    processor.loadStartupDefaultOnce();
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 5.0f, 1.0e-4f) << "only the first call loads";
}

TEST (PresetApply, FillsMissingParametersWithDefaultsExceptBypass)
{
    PluginProcessor processor;
    setPlain (processor, ParamIDs::holdSegment, 70.0f);
    setPlain (processor, ParamIDs::bypass, 1.0f);

    PresetData preset;
    // The preset holds mix and nothing else. Segment therefore goes from 70 to its default 50,
    // while bypass keeps the 1 set above.
    preset.params[ParamIDs::mix] = 12.0f;
    processor.applyPreset (preset, "Lead");

    EXPECT_NEAR (plain (processor, ParamIDs::holdSegment), 50.0f, 1.0e-4f);
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 12.0f, 1.0e-4f);
    EXPECT_EQ (plain (processor, ParamIDs::bypass), 1.0f);
    // Applying a preset also names the slot that isn't in use, so B doesn't keep the name of what
    // was there before.
    EXPECT_EQ (processor.abSlots.names[1], "Lead");
}

TEST (PresetApply, EqualValuesSendNoGesture)
{
    struct GestureCounter : public juce::AudioProcessorListener
    {
        int gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Counts the start of a gesture, which is what a host takes for a touched control and may
        // record as automation.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    };

    PluginProcessor processor;
    GestureCounter counter;
    processor.addListener (&counter);

    // Captured from the processor itself, so every value is equal to the current one and applying
    // it must not begin a gesture.
    PresetData preset = processor.captureCurrentPreset ("x", "");
    processor.applyParameterValues (preset);
    EXPECT_EQ (counter.gestures, 0);

    // One value differs and one id is unknown. A single gesture shows that the unchanged
    // parameters stay silent and the unknown id is passed over.
    preset.params[ParamIDs::mix] = 20.0f;
    preset.params["zv_velk_unknown_s"] = 1.0f;
    processor.applyParameterValues (preset);
    EXPECT_EQ (counter.gestures, 1);
    // counter is destroyed before processor, being declared after it, so it must be taken off the
    // listener list first.
    processor.removeListener (&counter);
}

TEST (ABSlots, SwitchCopyAndRefusals)
{
    PluginProcessor processor; // no Default yet: the constructor wrote one and applied it
    auto& slots = processor.abSlots;
    setPlain (processor, ParamIDs::bypass, 1.0f);

    // A result of 0 means that nothing was switched: slot 0 is the current one, and 2 and -1 are
    // outside the two slots.
    EXPECT_EQ (slots.switchSlot (0), 0);
    EXPECT_EQ (slots.switchSlot (2), 0);
    EXPECT_EQ (slots.switchSlot (-1), 0);

    // Slots are seeded by the start-up Default: switching applies B.
    setPlain (processor, ParamIDs::mix, 40.0f);
    // 2 means that the other slot had a state and it was applied. B still has the Default's mix of
    // 0, while the 40 just set is stored in A on the way out and comes back with the next switch.
    EXPECT_EQ (slots.switchSlot (1), 2);
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 0.0f, 1.0e-4f);
    EXPECT_EQ (slots.switchSlot (0), 2);
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 40.0f, 1.0e-4f);
    EXPECT_EQ (plain (processor, ParamIDs::bypass), 1.0f) << "bypass is never in a slot";

    slots.names[0] = "Mine";
    slots.copySlotToOther();
    EXPECT_EQ (slots.names[1], "Mine");
    // Set after the copy, so it belongs to A alone. B must give the 40 it got from
    // copySlotToOther, not 75.
    setPlain (processor, ParamIDs::mix, 75.0f);
    EXPECT_EQ (slots.switchSlot (1), 2);
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 40.0f, 1.0e-4f);
}

TEST (ABSlots, SwitchingBeforeAnySeedingCopiesTheCurrentSlot)
{
    defaultPresetFile().createDirectory(); // no readable Default: nothing seeds the slots
    PluginProcessor processor;
    auto& slots = processor.abSlots;
    // The precondition of the test: with a seeded slot the switch would apply B and return 2, as
    // in the test before.
    ASSERT_FALSE (slots.hasState[0]);

    setPlain (processor, ParamIDs::mix, 22.0f);
    slots.names[0] = "Here";
    // An arbitrary entry that marks A's map, to see whether it is copied along with the values and
    // the name.
    slots.referenceMaps[0][ParamIDs::mix] = 1.0f;
    // 1 means that B was empty and took over a copy of A. The sound doesn't change, so mix stays
    // at 22, and A's own slot is filled as well for the way back.
    EXPECT_EQ (slots.switchSlot (1), 1);
    EXPECT_NEAR (plain (processor, ParamIDs::mix), 22.0f, 1.0e-4f);
    EXPECT_NEAR (slots.slots[0].params[ParamIDs::mix], 22.0f, 1.0e-4f);
    EXPECT_EQ (slots.names[1], "Here");
    EXPECT_EQ (slots.referenceMaps[1], slots.referenceMaps[0]);
    EXPECT_EQ (slots.current, 1);
}
