/*
 * Feeds damaged, oversized or oddly spelled numbers, XML, names, presets and settings to the
 * readers, and checks that the input is either taken in a defined way or refused without touching
 * what was there before. State cases build a block, pass it to setStateInformation and read the
 * parameters back in plain units. File cases put raw text on disk, so the readers meet content
 * that the save functions would not write. The favourites and tooltip cases share one settings
 * file, which is why a case writes its own starting content first. The last test repeats the
 * heaviest inputs on a small thread stack, and its final steps need the preset that an earlier
 * step saved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"
#include "presets/NamingRules.h"
#include "presets/PresetFile.h"
#include "presets/SafeFile.h"
#include "presets/XmlNesting.h"
#include "support/StateBlocks.h"

// Outside input that once crashed, hung or corrupted something (found by fuzzing; the inputs
// themselves are replayed from tests/fuzz/regressions).
namespace
{
    using stateblocks::frameworkBlock;
    using stateblocks::stateWithLongPath;

    // Returns the value in the parameter's own units: getValue gives the 0..1 form and
    // convertFrom0to1 maps it back through the range, so a mix of 40 reads as 40 and not 0.4.
    float plain (PluginProcessor& p, const juce::String& id)
    {
        // The result is dereferenced unchecked, so the id must be one the processor registered.
        auto* x = p.getValueTreeState().getParameter (id);
        return x->convertFrom0to1 (x->getValue());
    }
}

TEST (OutsideInput, ExponentsTooLongForTheFrameworkSaturate)
{
    // Each row stresses the exponent. 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits and
    // would turn 1e4294967297 into 10. Leading zeros in an exponent do not count as size, so
    // 3e0000000000002 is 300. A second "e" ends the number, so 1e5e99999999999 stops at 1e5.
    const struct { const char* text; double expected; } cases[] = {
        { "1e4294967297", std::numeric_limits<double>::infinity() }, // the framework alone reads 10
        { "-2.5e-99999999999", -0.0 },
        { "3e0000000000002", 300.0 },
        { "7.5 dB", 7.5 },
        { "1e5e99999999999", 100000.0 },
    };
    // EXPECT_EQ holds -0.0 and 0.0 equal, so the underflow row checks that the value vanishes, not
    // its sign.
    for (const auto& c : cases)
        EXPECT_EQ (leadingDoubleValue (c.text), c.expected) << c.text;

    PluginProcessor processor;
    auto* input = processor.getValueTreeState().getParameter (ParamIDs::input);
    // Sets a value that is neither 0 nor 10, so the next check can tell "kept the current value"
    // from both a reset and a wrapped exponent.
    input->setValueNotifyingHost (input->convertTo0to1 (6.0f));
    EXPECT_FLOAT_EQ (input->convertFrom0to1 (input->getValueForText ("1e4294967297")), 6.0f);

    // Number texts in a restored state reach the framework's reader already saturated.
    const auto block = frameworkBlock ("<VELK zv_velk_wwidth=\"1e4294967297\">"
                                 "<PARAM id=\"zv_velk_mix_s\" value=\"4e4294967297\"/></VELK>");
    // A wrapped exponent would make 4e4294967297 read as 40, a legal mix, and nothing would look
    // wrong. That is why the check on mix expects exactly 0.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::mix), 0.0f); // infinite, so the default; not 40
    // The property keeps its text form: only the exponent is cut, to nine nines, which still reads
    // as infinite but no longer overflows a 32-bit integer.
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("zv_velk_wwidth").toString(), "1e999999999");
}

TEST (OutsideInput, NestingMeasureRefusesWhatTheParserCannotFinish)
{
    // \xc3 announces one continuation byte but a quote follows, and \xf0 announces three but the
    // text ends. A decoder that trusts the lead byte would step over the quote or past the end.
    const std::string brokenUtf8 = "<VELK a=\"\xc3\"/><b>\xf0";
    const std::string instructionThenText = "<VELK><?x?>y</VELK>";
    // Refusal has no separate return value: the function reports a depth above maxXmlNestingDepth,
    // so one comparison in the caller covers both "too deep" and "cannot be parsed". The texts
    // here are only one or two levels deep, so depth itself cannot be the cause.
    EXPECT_GT (xmlNestingDepth (brokenUtf8.data(), brokenUtf8.size()), maxXmlNestingDepth);
    EXPECT_GT (xmlNestingDepth (instructionThenText.data(), instructionThenText.size()), maxXmlNestingDepth);

    // \xe2\x82 is a three-byte character without its last byte. It sits after a well-formed PARAM,
    // so the measure has to look beyond the first good element.
    const auto block = frameworkBlock ("<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><x v=\"\xe2\x82\"/></VELK>");
    EXPECT_GT (xmlNestingDepth (block.getData(), block.getSize()), maxXmlNestingDepth);
}

TEST (OutsideInput, OnlyStandardUtf8IsMeasured)
{
    // Forms the framework's own check lets through, on which its reader and writer disagree
    // (an element name lost a character on every save and restore), and the edges of the
    // standard form.
    const struct { const char* what; const char* bytes; bool accepted; } cases[] = {
        { "ASCII", "<a>x</a>", true },
        { "two bytes", "<a>\xc3\xa9</a>", true },
        { "three bytes", "<a>\xe2\x80\x94</a>", true },
        { "four bytes", "<a>\xf0\x9f\x8e\xb5</a>", true },
        { "U+10FFFF", "<a>\xf4\x8f\xbf\xbf</a>", true },
        { "overlong '-' in a name", "<P\xc0\xad" "AM/>", false },
        { "overlong two bytes", "<a>\xc1\xbf</a>", false },
        { "overlong three bytes", "<a>\xe0\x80\xaf</a>", false },
        { "overlong four bytes", "<a>\xf0\x80\x80\xaf</a>", false },
        { "surrogate", "<a>\xed\xa0\x80</a>", false },
        { "above U+10FFFF", "<a>\xf4\x90\x80\x80</a>", false },
        { "lone continuation", "<a>\x80</a>", false },
        { "cut off at the end", "<a/>\xe2\x80", false },
    };
    // The refused rows decode to something plausible if only the bit layout is checked: c0 ad
    // gives 0x2d, the "-" that needs one byte; e0 80 af gives 0x2f, "/"; ed a0 80 gives the
    // surrogate U+D800; f4 90 80 80 gives 0x110000, one past the last code point. The accepted f4
    // 8f bf bf is that last one, U+10FFFF.
    for (const auto& c : cases)
    {
        // The length comes from the terminating zero, which works because no row contains a zero
        // byte.
        const std::string text (c.bytes);
        EXPECT_EQ (xmlNestingDepth (text.data(), text.size()) <= maxXmlNestingDepth, c.accepted) << c.what;
    }

    PluginProcessor processor;
    auto* mix = processor.getValueTreeState().getParameter (ParamIDs::mix);
    // The literal is split after \xad because "A" is a hex digit and would otherwise be read as
    // part of the escape. The valid mix of 40 comes before the bad element, so a reader that
    // applied elements as it met them would leave 40 behind.
    const auto block = frameworkBlock ("<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><P\xc0\xad" "AM id=\"x\"/></VELK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (mix->convertFrom0to1 (mix->getValue()), 0.0f) << "the state is refused whole";
}

TEST (OutsideInput, RestoredStateSavesWhatItRestored)
{
    PluginProcessor processor;
    // Both the root and the PARAM repeat an attribute with a different value. The first one has to
    // win on restore, and the save that follows must write that same one, or the sound would
    // change with every save and reload.
    const auto block = frameworkBlock ("<VELK velk_loadedname=\"A\" velk_loadedname=\"B\">"
                                 "<PARAM id=\"zv_velk_holdrate_s\" value=\"3\" value=\"5\"/></VELK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::holdRate), 3.0f);
    EXPECT_EQ (processor.getLoadedPresetName(), "A");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // A second processor starts from defaults, so 3 and "A" can reach it only through the saved
    // block.
    PluginProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (plain (other, ParamIDs::holdRate), 3.0f);
    EXPECT_EQ (other.getLoadedPresetName(), "A");

    // An element with more attributes than any state of ours is refused as a whole.
    std::string crowded = "<VELK><PARAM id=\"zv_velk_mix_s\" value=\"40\"/><P";
    // Adds a0 to a64, 65 distinct empty attributes, so the count alone is unusual and not a
    // duplicate name or a long value.
    for (int i = 0; i < 65; ++i)
        crowded += " a" + std::to_string (i) + "=\"\"";
    crowded += "/></VELK>";
    const auto refused = frameworkBlock (crowded);
    other.setStateInformation (refused.getData(), (int) refused.getSize());
    EXPECT_FLOAT_EQ (plain (other, ParamIDs::mix), 0.0f);
}

TEST (OutsideInput, PresetValuesMustBeFiniteAsFloats)
{
    const auto file = presetsRoot().getChildFile ("Big.VELKPreset");
    // 5e38 is finite as a double but above the largest float, about 3.4e38, so it would turn
    // infinite on conversion. Only that entry is dropped: the file still reads, and the -3 next to
    // it is kept.
    const auto block = frameworkBlock ("<VELK fmt=\"1\"><PARAM id=\"zv_velk_mix_s\" value=\"5e38\"/>"
                                 "<PARAM id=\"zv_velk_input_s\" value=\"-3\"/></VELK>");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    PresetData preset;
    ASSERT_TRUE (readPresetFile (file, preset));
    // Checks for absence from the map, not for a replacement value, so code that uses the map has
    // to handle a parameter that is not there.
    EXPECT_EQ (preset.params.count (ParamIDs::mix), 0u);
    EXPECT_EQ (preset.params.at (ParamIDs::input), -3.0f);
}

TEST (OutsideInput, NoWriteOfAPresetTheReadersWouldRefuse)
{
    const auto file = presetsRoot().getChildFile ("Long.VELKPreset");
    PresetData small;
    small.description = "kept";
    // Puts a readable preset at the path first, so the refused write has something to destroy.
    ASSERT_TRUE (writePresetFile (file, small));

    PresetData huge;
    // Each quote becomes the six bytes of &quot; in an attribute, so 200,000 characters grow to
    // 1,200,000 bytes. The size limit therefore has to be applied to the escaped text, not to the
    // description's length.
    huge.description = juce::String::repeatedString ("\"", 200000); // 1.2 MB once escaped
    EXPECT_FALSE (writePresetFile (file, huge));

    PresetData back;
    // Reading the old description back shows that the refusal comes before the existing file is
    // replaced.
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.description, "kept");
}

TEST (OutsideInput, NameStartingWithTildeStaysInItsFolder)
{
    // juce::File::getChildFile treats a name that starts with "~" as an absolute path, so a plain
    // call with "~root" would leave the Pads folder. Both the save check and fileInFolder must
    // keep such a name below the folder.
    const auto folder = presetsRoot().getChildFile ("Pads");
    for (const auto* name : { "~", "~root", "~x.y" })
    {
        // The names have to pass validation first: they are legal preset names, so the path code
        // cannot rely on them being rejected earlier.
        ASSERT_TRUE (validatePresetName (name).isEmpty()) << name;
        const auto check = checkSaveConflicts ({}, 0, folder, true, name);
        EXPECT_EQ (check.target.getParentDirectory(), folder) << name;
        EXPECT_EQ (fileInFolder (folder, juce::String (name) + ".VELKPreset").getFileName(),
                   juce::String (name) + ".VELKPreset");
    }
}

TEST (OutsideInput, SettingsFileTheParserCannotReadIsMovedAside)
{
    const auto file = globalSettingsOptions().getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The processing instruction followed by text is the same form that the nesting measure
    // refuses above. tooltip_on is set to 1 in it, so a reader that got through would return true
    // and fail the next check.
    const std::string text = "<?xml version=\"1.0\"?><PROPERTIES><?x?>y"
                             "<VALUE name=\"tooltip_on\" val=\"1\"/></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    // This read is what moves the file: the aside copy checked below exists only after it. The
    // move keeps the user's text byte for byte, and the write that follows starts a new file in
    // its place.
    EXPECT_FALSE (readTooltipSetting());
    const auto aside = file.withFileExtension ("unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), juce::String (text));
    EXPECT_TRUE (writeTooltipSetting (true));
    EXPECT_TRUE (readTooltipSetting());
}

TEST (OutsideInput, FavouritesTheSettingsFileWouldTakeForMarkupAreNotStored)
{
    ASSERT_TRUE (saveFavourites ({ "Bass/Deep.VELKPreset" }));
    // Keys are stored joined by line breaks as one value, so the first key decides how that value
    // begins. A value that begins like an XML element could be stored as markup instead of text
    // and come back changed.
    for (const auto* first : { "<a><?x?>y.VELKPreset", "<a/>" })
    {
        EXPECT_FALSE (saveFavourites ({ first, "Pads/Warm.VELKPreset" })) << first;
        // The refusal covers the whole list: "Pads/Warm.VELKPreset" is harmless, yet it is not
        // stored either, and the previous list stays.
        EXPECT_EQ (loadFavourites(), juce::StringArray ("Bass/Deep.VELKPreset")) << first;
    }
    // The same characters are accepted after "Pads/", since the value then no longer begins with
    // "<".
    EXPECT_TRUE (saveFavourites ({ "Pads/<a>.VELKPreset", "Bass/Deep.VELKPreset" }));
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "Pads/<a>.VELKPreset", "Bass/Deep.VELKPreset" }));
}

namespace
{
    // Runs the work on a thread with the small stack some hosts give their worker threads, and
    // waits for it.
    void onSmallStack (std::function<void()> work)
    {
        // The thread owns the callable, but callers pass lambdas that capture by reference. That
        // holds only because onSmallStack does not return before the thread has ended. An ASSERT
        // inside such a lambda leaves the lambda, not the test.
        struct SmallStackThread : juce::Thread
        {
            explicit SmallStackThread (std::function<void()> w) : juce::Thread ("small stack", 256 * 1024), work (std::move (w)) {}
            void run() override { work(); }
            std::function<void()> work;
        };

        SmallStackThread thread (std::move (work));
        ASSERT_TRUE (thread.startThread());
        // -1 waits without a timeout, so the thread object is not destroyed while it is still
        // running.
        ASSERT_TRUE (thread.waitForThreadToExit (-1));
    }


    juce::StringArray keysOf (std::initializer_list<juce::String> keys)
    {
        juce::StringArray list;
        for (const auto& key : keys)
            list.add (key);
        return list;
    }

    juce::String repeated (const char* unit, int times)
    {
        return juce::String::repeatedString (unit, times);
    }

    // Replaces the settings file with exactly this text. Old .unreadable files go first, so one
    // found later must come from reading this text and not from an earlier step.
    void writeSettingsFile (const std::string& text)
    {
        const auto file = globalSettingsOptions().getDefaultFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        for (const auto& aside : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
            aside.deleteFile();
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    }

    // Writes the stored form directly and so goes round the checks in saveFavourites: the tests
    // need lists on disk that it would refuse. XmlElement escapes the markup characters and line
    // breaks in the keys.
    std::string settingsWithFavourites (const juce::StringArray& keys)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", GlobalSettingsKeys::favourites);
        value->setAttribute ("val", keys.joinIntoString ("\n"));
        return properties.toString().toStdString();
    }

    // The longest list of ordinary keys the settings file takes.
    juce::StringArray largestFavouritesList()
    {
        juce::StringArray list;
        // Grows in steps of 256 to call favouritesFit seldom, overshoots, then removes single keys
        // until the list fits again. The running number makes every key distinct, so none is lost
        // as a duplicate.
        while (favouritesFit (list))
            for (int i = 0; i < 256; ++i)
                list.add ("Bank " + juce::String (list.size() % 50) + "/A preset with a long name "
                          + juce::String (list.size()) + ".VELKPreset");
        while (! favouritesFit (list))
            list.remove (list.size() - 1);
        return list;
    }

    juce::File writtenPreset (const juce::File& file)
    {
        PresetData preset;
        preset.params[ParamIDs::mix] = 25.0f;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The file is
        // returned even when the write failed, so callers check it where it matters.
        EXPECT_TRUE (writePresetFile (file, preset)) << file.getFullPathName().length();
        return file;
    }

    // A chain of `levels` folders named "a" below the bank root (created one level at a time, so
    // that no call sees more than one name), and its deepest folder.
    juce::File deepFolder (int levels)
    {
        auto folder = presetsRoot();
        for (int i = 0; i < levels; ++i)
        {
            // The path is joined as text, so the deepening path is not resolved against a parent.
            // Folders left by an earlier call are kept and reused.
            folder = juce::File (folder.getFullPathName() + "/a");
            if (! folder.isDirectory())
            {
                EXPECT_TRUE (folder.createDirectory().wasOk()) << i;
            }
        }
        return folder;
    }
}

// Outside input at its worst within the limits, each on a 256 KiB thread stack: the outcome is
// checked, not the time (tools/bench/bench_outside_input times the same inputs).
TEST (OutsideInput, CraftedInputsAtTheirWorstOnASmallStack)
{
    const auto real = writtenPreset (presetsRoot().getChildFile ("Bass").getChildFile ("Deep.VELKPreset"));
    const auto realKey = favouriteKey (real);
    ASSERT_EQ (realKey, "Bass/Deep.VELKPreset");

    // The loaded path of a restored state: the parameters and the name come back; a key that
    // names no file is no loaded preset, not a missing one.
    const struct { const char* what; std::string unit; } states[] = {
        { "64 KiB of a/", "a/" },
        { "64 KiB of </", "</" },
        { "64 KiB of ../", "../" },
        { "64 KiB of one name", "x" },
    };
    for (const auto& c : states)
    {
        // The size is exactly 65536 bytes for every unit, so the path fills whatever the rest of
        // the state leaves. Only the restore runs on the small stack; building the processor does
        // not.
        const auto block = stateWithLongPath (c.unit, 65536);
        ASSERT_EQ (block.getSize(), 65536u) << c.what;
        PluginProcessor processor;
        onSmallStack ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
        EXPECT_FLOAT_EQ (plain (processor, ParamIDs::mix), 40.0f) << c.what;
        EXPECT_EQ (processor.getLoadedPresetName(), "Deep") << c.what;
        EXPECT_EQ (processor.getLoadedPresetPath(), juce::File()) << c.what;
        // Both paths must be empty: a missing path would present the key as a preset that had once
        // existed.
        EXPECT_EQ (processor.loadedPreset.missingPath, juce::File()) << c.what;
    }

    // Keys as text: the longest that can name a file passes, one byte more does not.
    const auto rootBytes = (int) presetsRoot().getFullPathName().getNumBytesAsUTF8();
    // The full path is root, "/" and key. If maxPathBytes were 100 and the root 21 bytes, 38 pairs
    // plus "x" make 77 bytes, and 21 + 1 + 77 = 99 just fits. With a root of 20 the total is 98,
    // so one more "x" still fits. That is why the second row computes its expectation instead of
    // stating false.
    const auto longest = repeated ("a/", (maxPathBytes - rootBytes - 3) / 2) + "x";
    const struct { juce::String key; bool names; } keys[] = {
        { longest, true },
        { longest + "x", (int) (longest + "x").getNumBytesAsUTF8() + rootBytes + 1 < maxPathBytes },
        { longest + "/x", false },
        { juce::String::repeatedString ("n", maxNameBytes), true },
        { juce::String::repeatedString ("n", maxNameBytes + 1), false },
        { "a//b", false }, { "a/./b", false }, { "a/../b", false }, { "a/", false }, { "/a", false },
        { "..x/a", true }, // a name, though keyToFile refuses keys starting with ".."
    };
    for (const auto& c : keys)
        EXPECT_EQ (keyCanNameFile (c.key), c.names) << c.key.length();

    // The same keys in the favourites, beside a real one: those too long for a key are never
    // listed, those that name no file go at the next prune, the real one stays.
    const auto longBlock = repeated ("a/", 32744);
    const auto markupKey = repeated ("</", 9500);
    // Rounds down to whole pairs and adds one byte, so the key has maxFavouriteKeyBytes bytes if
    // that number is odd and one fewer if it is even. It is long but still listed, unlike
    // markupKey with its 19,000 bytes.
    const auto longestKey = repeated ("</", (maxFavouriteKeyBytes - 1) / 2) + "x";
    const auto twoThousand = repeated ("a/", 2000) + "x.VELKPreset";
    onSmallStack ([&]
    {
        writeSettingsFile (settingsWithFavourites (keysOf ({ markupKey, realKey, twoThousand, "B/x.VELKPreset",
                                                             "C/y.VELKPreset", "D/z.VELKPreset" })));
        EXPECT_EQ (loadFavourites(), keysOf ({ realKey, twoThousand, "B/x.VELKPreset", "C/y.VELKPreset", "D/z.VELKPreset" }));
        EXPECT_EQ (existingFavouriteFiles(), juce::StringArray (real.getFullPathName()));
        // The return value is the number of keys removed. With one file found out of five, the
        // prune leaves the list alone.
        EXPECT_EQ (pruneFavourites (true), 0) << "four of five gone: kept, as for a missing bank";

        writeSettingsFile (settingsWithFavourites (keysOf ({ realKey, longBlock, longestKey, twoThousand,
                                                             "Bass/Deep2.VELKPreset", "Bass/Deep3.VELKPreset" })));
        EXPECT_EQ (loadFavourites().size(), 5);
        // Writing Deep2 and Deep3 before the prune leaves two of five keys without a file, few
        // enough to remove them. Without these files four would be missing and nothing would be
        // pruned, as above.
        for (const auto* name : { "Deep2", "Deep3" })
            writtenPreset (real.getSiblingFile (juce::String (name) + ".VELKPreset"));
        EXPECT_EQ (pruneFavourites (true), 2);
        EXPECT_EQ (loadFavourites(), keysOf ({ realKey, "Bass/Deep2.VELKPreset", "Bass/Deep3.VELKPreset" }));
        EXPECT_FALSE (globalSettingsOptions().getDefaultFile().withFileExtension ("unreadable").exists());
    });

    // 16,000 keys: more than the settings file is read with, so it is kept aside whole and a
    // fresh one started. Up to the count limit, with repeats in other letter case: the first
    // spelling of each kept, in order, and past the limit no more are taken; a full list takes
    // no new star.
    onSmallStack ([&]
    {
        const auto file = globalSettingsOptions().getDefaultFile();
        juce::StringArray many;
        for (int i = 0; i < 16000; ++i)
            many.add ("Bank/Preset " + juce::String (i) + ".VELKPreset");
        const auto text = settingsWithFavourites (many);
        writeSettingsFile (text);
        EXPECT_EQ (loadFavourites(), juce::StringArray());
        EXPECT_EQ (file.withFileExtension ("unreadable").loadFileAsString(), juce::String (text));

        juce::StringArray distinct;
        for (int i = 0; i < maxFavourites + 10; ++i)
            distinct.add ("P" + juce::String (i) + ".VELKPreset");
        juce::StringArray stored;
        for (int i = 0; i < distinct.size(); ++i)
        {
            stored.add (distinct[i]);
            // Every 20th key is followed by its upper-case twin. If twins counted towards the
            // limit, the last key loaded would be an earlier one than distinct[maxFavourites - 1].
            if (i % 20 == 0)
                stored.add (distinct[i].toUpperCase());
        }
        writeSettingsFile (settingsWithFavourites (stored));
        const auto loaded = loadFavourites();
        ASSERT_EQ (loaded.size(), maxFavourites);
        EXPECT_EQ (loaded[0], distinct[0]);
        EXPECT_EQ (loaded[maxFavourites - 1], distinct[maxFavourites - 1]);
        EXPECT_FALSE (file.withFileExtension ("unreadable").exists());

        // A list of exactly maxFavourites keys can be saved, so the limit is inclusive; the toggle
        // that follows would add one more and is refused with its message.
        EXPECT_TRUE (saveFavourites (loaded));
        juce::String message;
        EXPECT_FALSE (toggleFavourite (real, message));
        EXPECT_EQ (message, FavouriteTexts::listFull);
        EXPECT_EQ (loadFavourites(), loaded);
        // Saving refuses what loading would shorten or set aside, so a successful save comes back
        // complete.
        EXPECT_FALSE (saveFavourites (distinct)) << "a list the next load would cut short";
        EXPECT_FALSE (saveFavourites (many)) << "a list the next open would keep aside";
        EXPECT_EQ (loadFavourites(), loaded);
    });

    // About 1 MB of settings: too many entries, or too many bytes, is kept aside unchanged and a
    // fresh file started; the largest list of favourites the file takes is read whole.
    onSmallStack ([&]
    {
        const auto file = globalSettingsOptions().getDefaultFile();
        std::string crowded = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n";
        for (int i = 0; crowded.size() < 1000000; ++i)
            crowded += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>\n";
        crowded += "  <VALUE name=\"tooltip_on\" val=\"1\"/>\n</PROPERTIES>\n";
        std::string large = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"tooltip_on\" val=\"1\"/><VALUE name=\"x\" val=\"";
        // The value alone is maxSettingsFileBytes long, so the tags around it push the file over
        // the limit. This file has only two entries, which separates the byte limit from the entry
        // count tested by the other text.
        large.append ((size_t) maxSettingsFileBytes, 'x');
        large += "\"/></PROPERTIES>\n";

        for (const auto* text : { &crowded, &large })
        {
            writeSettingsFile (*text);
            EXPECT_FALSE (readTooltipSetting());
            const auto aside = file.withFileExtension ("unreadable");
            ASSERT_TRUE (aside.existsAsFile());
            EXPECT_EQ (aside.getSize(), (juce::int64) text->size());
            EXPECT_TRUE (writeTooltipSetting (true));
            EXPECT_TRUE (readTooltipSetting());
        }

        const auto largest = largestFavouritesList();
        // The loop above leaves an aside file behind. It has to go, or the last check of this
        // block would find that one.
        file.withFileExtension ("unreadable").deleteFile();
        ASSERT_TRUE (saveFavourites (largest));
        EXPECT_LE (file.getSize(), maxSettingsFileBytes);
        EXPECT_GT (largest.size(), 2000);
        EXPECT_EQ (loadFavourites(), largest);
        EXPECT_FALSE (file.withFileExtension ("unreadable").exists());
    });

    // A real chain of 2,000 folders: saving, restoring, starring and listing there work.
    onSmallStack ([&]
    {
        writeSettingsFile (settingsWithFavourites (juce::StringArray()));
        const auto folder = deepFolder (2000);
        ASSERT_TRUE (folder.isDirectory());
        // The target comes from the save check, not from a path built here, so the later steps use
        // the file a real save would write.
        const auto check = checkSaveConflicts ({}, 0, folder, true, "Deep");
        ASSERT_TRUE (check.message.isEmpty()) << check.message;
        const auto file = writtenPreset (check.target);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (checkSaveConflicts (file, fileTimeMs (file), folder, false, "Deeper").message.isEmpty());

        const auto key = favouriteKey (file);
        // twoThousand has the same 2000 "a/" levels as the folder chain, so only the file name
        // differs from the expected key.
        EXPECT_EQ (key, twoThousand.replace ("x.VELKPreset", "Deep.VELKPreset"));
        EXPECT_EQ (keyToFile (key), file);
        EXPECT_FALSE (runsThroughLink (file));

        juce::String message;
        EXPECT_TRUE (toggleFavourite (file, message)) << message;
        EXPECT_EQ (existingFavouriteFiles(), juce::StringArray (file.getFullPathName()));
        EXPECT_EQ (pruneFavourites (true), 0);
    });

    PluginProcessor processor;
    // Points at the preset written at the bottom of the chain. Unlike the made-up paths above,
    // this one names an existing file, so the restore must bring the path back and not leave it
    // empty.
    processor.setLoadedPresetInfo (juce::File (presetsRoot().getFullPathName() + "/" + twoThousand.replace ("x.VELKPreset", "Deep.VELKPreset")), "Deep");
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    PluginProcessor restored;
    onSmallStack ([&] { restored.setStateInformation (saved.getData(), (int) saved.getSize()); });
    EXPECT_TRUE (restored.getLoadedPresetPath().existsAsFile());
    EXPECT_EQ (restored.getLoadedPresetPath(), processor.getLoadedPresetPath());
}
