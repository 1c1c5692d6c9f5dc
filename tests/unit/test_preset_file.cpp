/*
 * Checks the preset file code from bytes to text: the binary wrapper, the XML inside it, the
 * number and tag texts, and the window width stored in the default preset. Helpers build files by
 * hand, so the reader is tested against bytes the writer never produced, and the writer is
 * compared with literal XML. The tests of the file code share the bank folder under presetsRoot(),
 * which the fixture empties before each of them. Where a call must fail, the tests also check that
 * the caller's data or the file on disk stays as it was.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/SafeFile.h"

#include <clocale>
#include <cmath>
#include <sys/stat.h>

namespace
{
    // Wraps the text in 8 header bytes and one closing zero, so a block is always 9 bytes longer
    // than its UTF-8 text. The length field counts the text alone: "<VELK/>" gives a length of 7
    // and a block of 16 bytes.
    juce::MemoryBlock binaryBlock (const juce::String& xmlText)
    {
        const auto utf8 = xmlText.toStdString();
        juce::MemoryOutputStream out;
        // The stream writes integers little-endian, so this number lands in the file as the
        // characters "VC2!", which the byte-exact test reads back.
        out.writeInt (0x21324356);
        out.writeInt ((int) utf8.size());
        out.write (utf8.data(), utf8.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Writes the bytes unchanged, which lets a test store a damaged header. The parent folder is
    // created first because fileName may name a subfolder.
    juce::File writeBytes (const juce::String& fileName, const juce::MemoryBlock& bytes)
    {
        auto file = presetsRoot().getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // Puts the same declaration and single space in front of the body that the writer's files
    // have, so a file built here differs from a written one only in its body.
    juce::File writeXml (const juce::String& fileName, const juce::String& body)
    {
        return writeBytes (fileName, binaryBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + body));
    }

    // Builds elements inside one another, to probe the depth limit: nested (2) is
    // "<VELK><VELK></VELK></VELK>".
    juce::String nested (int levels)
    {
        juce::String text;
        for (int i = 0; i < levels; ++i)
            text << "<VELK>";
        for (int i = 0; i < levels; ++i)
            text << "</VELK>";
        return text;
    }

    // The reverse of binaryBlock: skips the 8 header bytes and drops the closing zero without
    // checking either. A file too short for the wrapper, or one that can't be read, gives an empty
    // string.
    juce::String fileText (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        if (data.getSize() < 9)
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + 8, (int) data.getSize() - 9);
    }

    // Every test starts from an empty bank (the tests may share one process when run by hand).
    class PresetFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The folder is made again straight away because some tests create entries directly in
            // it, such as the named pipe, and need it to exist.
            presetsRoot().deleteRecursively();
            presetsRoot().createDirectory();
        }
    };

    // A processor with the step grids the value texts depend on.
    class SteppedProcessor : public juce::AudioProcessor
    {
    public:
        SteppedProcessor()
        {
            // A step of 0.01 calls for two decimals, so 0.1 must be written as "0.10".
            // addParameter gives ownership of the new object to the processor.
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "fine", 1 }, "Fine",
                                                         juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.0f));
            // The grid starts at an uneven number, so its legal values are 0.1234567, 0.6234567
            // and so on. A value on this grid can't be written with the decimals of the step
            // alone.
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "odd", 1 }, "Odd",
                                                         juce::NormalisableRange<float> (0.1234567f, 10.0f, 0.5f), 1.0f));
            // A range without a step has no grid, so the value's own digits decide the text.
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "free", 1 }, "Free",
                                                         juce::NormalisableRange<float> (0.0f, 10.0f), 1.0f));
        }

        const juce::String getName() const override { return "Stepped"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    // Fills each field with a value that none of the refused files contains, so a reader that
    // writes even one field before it fails is noticed by expectSentinel.
    PresetData sentinelPreset()
    {
        PresetData p;
        p.name = "untouched";
        p.description = "keep";
        p.tags = { "x" };
        p.format = 7;
        p.params["a"] = 3.0f;
        return p;
    }

    void expectSentinel (const PresetData& p)
    {
        EXPECT_EQ (p.name, "untouched");
        EXPECT_EQ (p.description, "keep");
        EXPECT_EQ (p.tags, juce::StringArray ({ "x" }));
        EXPECT_EQ (p.format, 7);
        // ASSERT leaves this helper early when the map was emptied or extended, before at() looks
        // up the key.
        ASSERT_EQ (p.params.size(), 1u);
        EXPECT_EQ (p.params.at ("a"), 3.0f);
    }
}

// Pins the complete file for the plugin's start values. A changed parameter id, default, step or
// order shows up here as a difference in the text.
TEST_F (PresetFileTest, FirstDefaultFileIsByteExact)
{
    PluginProcessor processor;

    PresetData preset;
    preset.name = "Default";
    preset.description = "Loaded on every new instance of VELK. An update replaces this preset.";
    // getValue() is normalised to 0..1, while a preset holds real units. Each value is therefore
    // converted and snapped to its range's grid before it is stored.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            preset.params[ranged->getParameterID()] =
                ranged->getNormalisableRange().snapToLegalValue (ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));

    // The bank is empty, so there is no earlier default whose stored width would be carried over
    // as a further EXTRA after the tags.
    const auto file = defaultPresetFile();
    ASSERT_TRUE (writePresetFile (file, preset, &processor));

    const juce::String xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELK fmt=\"1\">"
        "<PARAM id=\"zv_velk_bits_s\" value=\"2\"/>"
        "<PARAM id=\"zv_velk_bypass_b\" value=\"0\"/>"
        "<PARAM id=\"zv_velk_division_s\" value=\"6\"/>"
        "<PARAM id=\"zv_velk_hold_s\" value=\"0\"/>"
        "<PARAM id=\"zv_velk_holdrate_s\" value=\"8.0\"/>"
        "<PARAM id=\"zv_velk_holdsegment_s\" value=\"50\"/>"
        "<PARAM id=\"zv_velk_input_s\" value=\"0.00\"/>"
        "<PARAM id=\"zv_velk_mix_s\" value=\"0.0\"/>"
        "<PARAM id=\"zv_velk_model_s\" value=\"0\"/>"
        "<PARAM id=\"zv_velk_multiply_s\" value=\"0\"/>"
        "<PARAM id=\"zv_velk_output_s\" value=\"0.00\"/>"
        "<PARAM id=\"zv_velk_rate_s\" value=\"0\"/>"
        "<PARAM id=\"zv_velk_zxchannels_s\" value=\"0\"/>"
        "<EXTRA id=\"velk_presetname\" value=\"Default\"/>"
        "<EXTRA id=\"velk_presetnote\" value=\"Loaded on every new instance of VELK. An update replaces this preset.\"/>"
        "<EXTRA id=\"velk_presettags\" value=\"\"/>"
        "</VELK>";

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const auto expected = binaryBlock (xml);
    const auto* bytes = static_cast<const unsigned char*> (written.getData());

    // The checks below index into the bytes and subtract 9 from an unsigned size, which would wrap
    // around for a shorter file.
    ASSERT_GT (written.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) written.getSize() - 9);
    EXPECT_EQ (bytes[written.getSize() - 1], 0);
    // Compares the text before the whole block, so that a mismatch prints readable XML and not
    // just two unequal blocks.
    EXPECT_EQ (fileText (file), xml);
    EXPECT_TRUE (written == expected);

    PresetData back;
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.params, preset.params);
    EXPECT_EQ (back.description, preset.description);
}

// One file collects the reader's lenient cases. Element names match in any case, the last of two
// equal ids wins, and a PARAM without an id or a value is skipped. Values that aren't finite,
// including 1e999, are dropped, but the unreadable "abc" counts as 0.
TEST_F (PresetFileTest, ReaderTakesWhatTheFileHolds)
{
    const auto file = writeXml ("Warm Pad.VELKPreset",
        "<velk fmt=\"3\">"
        "<PARAM id=\"c\" value=\"1.5\"/><param id=\"a\" value=\"  -2\"/>"
        "<PARAM id=\"nan\" value=\"nan\"/><PARAM id=\"inf\" value=\"inf\"/><PARAM id=\"big\" value=\"1e999\"/>"
        "<PARAM id=\"abc\" value=\"abc\"/><PARAM id=\"novalue\"/><PARAM value=\"4\"/>"
        "<PARAM id=\"dup\" value=\"1\"/><PARAM id=\"dup\" value=\"2\"/>"
        "<EXTRA id=\"velk_presetname\" value=\"Something Else\"/>"
        "<EXTRA id=\"velk_presetnote\" value=\"first\"/><EXTRA id=\"velk_presetnote\" value=\"second\"/>"
        "<EXTRA id=\"velk_presettags\" value=\"a,, b , ,c\"/>"
        "<EXTRA id=\"zv_velk_wwidth\" value=\"900\"/><OTHER id=\"x\" value=\"1\"/>"
        "</velk>");

    PresetData p;
    ASSERT_TRUE (readPresetFile (file, p));
    // The name comes from the file name, not from the velk_presetname entry, so a file renamed on
    // disk shows its new name.
    EXPECT_EQ (p.name, "Warm Pad");
    EXPECT_EQ (p.format, 3);
    EXPECT_EQ (p.description, "second");
    // Tags are split at commas and trimmed, and the empty pieces vanish: "a,, b , ,c" leaves
    // three.
    EXPECT_EQ (p.tags, juce::StringArray ({ "a", "b", "c" }));

    const std::map<juce::String, float> expected { { "a", -2.0f }, { "abc", 0.0f }, { "c", 1.5f }, { "dup", 2.0f } };
    EXPECT_EQ (p.params, expected);
}

TEST_F (PresetFileTest, ReaderNameAndFormatEdges)
{
    PresetData p;
    // Only the last extension is cut off, so a dot inside the name survives. A root without fmt
    // counts as format 1.
    ASSERT_TRUE (readPresetFile (writeXml ("My.Bass.VELKPreset", "<VELK/>"), p));
    EXPECT_EQ (p.name, "My.Bass");
    EXPECT_EQ (p.format, 1);
    EXPECT_TRUE (p.params.empty());

    // A name that starts with its only dot is kept whole, as cutting at that dot would leave
    // nothing. An fmt that is present but not a number reads as 0, unlike a missing one.
    ASSERT_TRUE (readPresetFile (writeXml (".hidden", "<VELK fmt=\"x\"/>"), p));
    EXPECT_EQ (p.name, ".hidden");
    EXPECT_EQ (p.format, 0);
}

TEST_F (PresetFileTest, RefusedFilesLeaveTheTargetUntouched)
{
    const auto root = presetsRoot();
    auto zeroLength = binaryBlock ("<VELK/>");
    // Byte 4 is the lowest byte of the little-endian length. The text is 7 bytes long, so clearing
    // this one byte makes the whole field zero.
    static_cast<char*> (zeroLength.getData())[4] = 0;
    auto badMagic = binaryBlock ("<VELK/>");
    static_cast<char*> (badMagic.getData())[0] = 'X';

    root.getChildFile ("Folder.VELKPreset").createDirectory();
    const auto fifo = root.getChildFile ("Fifo.VELKPreset");
    // Opening a pipe that has no writer blocks, so the reader has to refuse it by its file type
    // before it tries to read; otherwise this test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // The link points at a valid preset, so the refusal can only come from the link itself.
    const auto target = writeXml ("Target.VELKPreset", "<VELK/>");
    const auto link = root.getChildFile ("Link.VELKPreset");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    // One element is 25 characters long, so dividing the limit by 24 always overshoots it. For 1
    // MiB that is 43690 elements, or 1092250 bytes against 1048576.
    const juce::String padding = juce::String::repeatedString ("<PARAM id=\"p\" value=\"1\"/>", (int) (maxPresetFileBytes / 24));

    // Each entry is meant to fail for the reason in its label. The comment full of "</" must not
    // lower the depth count for the 65 levels after it, and the digit tags take only about 300 KB,
    // so the size limit isn't what stops them.
    const std::vector<std::pair<const char*, juce::File>> cases {
        { "empty path", juce::File() },
        { "missing", root.getChildFile ("Missing.VELKPreset") },
        { "folder", root.getChildFile ("Folder.VELKPreset") },
        { "fifo", fifo },
        { "symbolic link", link },
        { "empty file", writeBytes ("Empty.VELKPreset", {}) },
        { "zero length field", writeBytes ("Zero.VELKPreset", zeroLength) },
        { "bad magic", writeBytes ("Magic.VELKPreset", badMagic) },
        { "other root", writeXml ("Other.VELKPreset", "<PRESET fmt=\"1\"/>") },
        { "broken xml", writeXml ("Broken.VELKPreset", "<VELK fmt=\"1\"><PARAM") },
        { "65 levels", writeXml ("Deep.VELKPreset", nested (65)) },
        { "65 levels behind a comment trick",
          writeXml ("Trick.VELKPreset", "<!-- " + juce::String::repeatedString ("</", 100) + " -->" + nested (65)) },
        { "over 1 MiB", writeXml ("Huge.VELKPreset", "<VELK>" + padding + "</VELK>") },
        { "100000 levels of digit tags",
          writeXml ("Digits.VELKPreset", "<VELK>" + juce::String::repeatedString ("<1>", 100000)) },
        { "text after a processing instruction", writeXml ("Spin.VELKPreset", "<VELK><?p?>x</VELK>") },
    };

    for (const auto& [what, file] : cases)
    {
        // A fresh sentinel for each file keeps one failure from spilling into the cases after it.
        auto p = sentinelPreset();
        EXPECT_FALSE (readPresetFile (file, p)) << what;
        expectSentinel (p);
        // "other root" is well-formed XML with the wrong root element, so only readPresetFile is
        // required to refuse it. In the remaining cases the XML reader must already return null.
        if (juce::String (what) != "other root")
        {
            EXPECT_EQ (readPresetXml (file), nullptr) << what;
        }
    }

    // The accepted side of the depth limit: 64 levels pass where 65 failed above.
    PresetData p;
    EXPECT_TRUE (readPresetFile (writeXml ("Deep64.VELKPreset", nested (64)), p)) << "64 levels are accepted";
}

TEST_F (PresetFileTest, WriterOrdersParamsAndWritesStepDecimals)
{
    SteppedProcessor processor;
    PresetData preset;
    preset.name = "N";
    // A comma inside one tag separates tags too, so " b ,a" becomes two. They keep their given
    // order and aren't sorted, which gives "b, a, c".
    preset.tags = { " b ,a", "", "c" };
    // Filled in a different order from the expected output, which is sorted by id. The id
    // "unknown" belongs to no parameter and must still be written.
    preset.params["free"] = 0.5f;
    preset.params["odd"] = 2.2f;
    preset.params["fine"] = 0.1f;
    preset.params["unknown"] = 8.0f;

    // Neither folder exists yet; the writer has to create both.
    const auto file = presetsRoot().getChildFile ("Sub/Folder/Stepped.VELKPreset");
    ASSERT_TRUE (writePresetFile (file, preset, &processor));
    // 2.2 is moved to the nearest grid value of "odd", 0.1234567 + 4 x 0.5 = 2.1234567, and
    // written with six decimals as 2.123457.
    EXPECT_EQ (fileText (file),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELK fmt=\"1\">"
               "<PARAM id=\"fine\" value=\"0.10\"/>"
               "<PARAM id=\"free\" value=\"0.5\"/>"
               "<PARAM id=\"odd\" value=\"2.123457\"/>"
               "<PARAM id=\"unknown\" value=\"8.0\"/>"
               "<EXTRA id=\"velk_presetname\" value=\"N\"/>"
               "<EXTRA id=\"velk_presetnote\" value=\"\"/>"
               "<EXTRA id=\"velk_presettags\" value=\"b, a, c\"/>"
               "</VELK>");

    // Without a processor no step is known, so 0.1f is written with the digits it has as a double.
    // This also shows that an existing file is replaced.
    ASSERT_TRUE (writePresetFile (file, preset));
    EXPECT_TRUE (fileText (file).contains ("<PARAM id=\"fine\" value=\"0.1000000014901161\"/>"));
}

TEST_F (PresetFileTest, WriterFailsWhenItsFolderCannotBeMade)
{
    // A plain file stands where the folder would have to be, so creating the folder fails. The
    // writer must report that and leave the file's content alone.
    const auto blocker = presetsRoot().getChildFile ("Blocked");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    PresetData preset;
    preset.params["a"] = 1.0f;
    EXPECT_FALSE (writePresetFile (blocker.getChildFile ("X.VELKPreset"), preset));
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
}

TEST_F (PresetFileTest, NumberTexts)
{
    // 0.1f widened to double is about 0.1000000015, so the count needs a tolerance to arrive at 1.
    // The result -1 for 1e-7 means that no usable number of decimals was found.
    EXPECT_EQ (decimalsOf ((double) 0.1f), 1);
    EXPECT_EQ (decimalsOf ((double) 0.01f), 2);
    EXPECT_EQ (decimalsOf (1e-7), -1);
    EXPECT_EQ (decimalsOf (0.0), 0);
    EXPECT_EQ (decimalsOf (-24.0), 0);
    EXPECT_EQ (decimalsOf (0.25), 2);

    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A result that rounds to zero
    // loses its minus sign, as with -0.004, and large values get neither an exponent nor grouping.
    const std::vector<std::tuple<double, int, const char*>> fixed {
        { -0.004, 2, "0.00" }, { 2.5, 0, "3" }, { -2.5, 0, "-3" }, { 8.0, 1, "8.0" },
        { 0.0, 2, "0.00" }, { -24.0, 2, "-24.00" }, { 50.0, 0, "50" }, { 1.005, 1, "1.0" },
        { 1000000.0, 0, "1000000" }, { -12345678.4, 0, "-12345678" }, { 2500000.25, 1, "2500000.3" },
    };
    for (const auto& [value, decimals, text] : fixed)
        EXPECT_EQ (formatFixed (value, decimals), text) << value << " with " << decimals;

    // Trailing zeros go, and so does a bare decimal point: 3.0 becomes "3". A tiny negative value
    // becomes "0", not "-0".
    EXPECT_EQ (formatTrimmed (0.5), "0.5");
    EXPECT_EQ (formatTrimmed (3.0), "3");
    EXPECT_EQ (formatTrimmed (-0.0000001), "0");
    EXPECT_EQ (formatTrimmed (-1.25), "-1.25");
}

TEST_F (PresetFileTest, NumberTextsIgnoreTheCLocale)
{
    // A host may run with a comma decimal separator; build one such locale for this process.
    const auto locales = presetsRoot().getSiblingFile ("locales");
    locales.createDirectory();
    juce::ChildProcess localedef;
    if (localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                             locales.getChildFile ("de_DE.UTF-8").getFullPathName() }))
        localedef.waitForProcessToFinish (60000);

    // Machines without localedef or its source data skip the test, since there is no comma locale
    // to test with.
    if (! locales.getChildFile ("de_DE.UTF-8").isDirectory())
        GTEST_SKIP() << "localedef could not build a comma locale";

    // The C library searches LOCPATH for locales, so it must be set before setlocale asks for the
    // new one.
    setenv ("LOCPATH", locales.getFullPathName().toRawUTF8(), 1);
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr);
    // Proves that the comma is in force. Without this the checks below could pass while still
    // running with a decimal point.
    ASSERT_STREQ (std::localeconv()->decimal_point, ",");

    EXPECT_EQ (formatFixed (8.0, 1), "8.0");
    EXPECT_EQ (formatTrimmed (0.5), "0.5");

    SteppedProcessor processor;
    PresetData preset;
    // 0.25 and 1.5 are exact in binary, so the values read back can be compared for equality.
    preset.params["fine"] = 0.25f;
    preset.params["unknown"] = 1.5f;
    const auto file = presetsRoot().getChildFile ("Locale.VELKPreset");
    ASSERT_TRUE (writePresetFile (file, preset, &processor));
    EXPECT_TRUE (fileText (file).contains ("<PARAM id=\"fine\" value=\"0.25\"/><PARAM id=\"unknown\" value=\"1.5\"/>"));

    PresetData back;
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.params, preset.params);
    // The locale belongs to the whole process, so "C" is put back for the tests that run after
    // this one.
    std::setlocale (LC_ALL, "C");
}

TEST_F (PresetFileTest, DefaultWidthIsKeptOnlyInTheDefault)
{
    ASSERT_FALSE (defaultPresetFile().exists());
    // With no default present, saving a width creates a file that holds only a note and the width,
    // with no PARAM that could stand for a sound.
    ASSERT_TRUE (saveDefaultWidth (1234));
    EXPECT_EQ (fileText (defaultPresetFile()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELK fmt=\"1\">"
               "<EXTRA id=\"velk_presetnote\" value=\"Window size only - no startup sound is stored here yet. "
               "Save over this preset to set one.\"/>"
               "<EXTRA id=\"zv_velk_wwidth\" value=\"1234\"/></VELK>");
    EXPECT_EQ (defaultPresetWidth(), 1234);

    PresetData preset;
    preset.name = "Default";
    preset.params["zv_velk_mix_s"] = 50.0f;
    // PresetData has no field set for the width here, so the writer must take it from the file it
    // replaces. Otherwise saving a new default would forget the window size.
    ASSERT_TRUE (writePresetFile (defaultPresetFile(), preset));
    EXPECT_EQ (defaultPresetWidth(), 1234);
    EXPECT_TRUE (fileText (defaultPresetFile()).endsWith ("<EXTRA id=\"zv_velk_wwidth\" value=\"1234\"/></VELK>"));

    // The opposite direction: changing the width must leave the stored parameters in place.
    ASSERT_TRUE (saveDefaultWidth (800));
    PresetData back;
    ASSERT_TRUE (readPresetFile (defaultPresetFile(), back));
    EXPECT_EQ (back.params.at ("zv_velk_mix_s"), 50.0f);
    EXPECT_EQ (defaultPresetWidth(), 800);

    // The same preset under another name gets no width entry, because only the default file
    // carries one.
    const auto other = presetsRoot().getChildFile ("Other.VELKPreset");
    ASSERT_TRUE (writePresetFile (other, preset));
    EXPECT_FALSE (fileText (other).contains ("zv_velk_wwidth"));
}

// Widths from 500 to 2000 count, and anything outside gives 0 instead of being clamped. Halves
// round to the even number: 750.5 gives 750 and 751.5 gives 752.
TEST_F (PresetFileTest, StoredWidthTable)
{
    const std::vector<std::pair<const char*, int>> cases {
        { "499", 0 }, { "500", 500 }, { "2000", 2000 }, { "2001", 0 }, { "750.5", 750 }, { "751.5", 752 },
        { "nan", 0 }, { "wide", 0 },
    };

    for (const auto& [text, width] : cases)
    {
        // The second entry holds a valid 900, so a reader that went on after a bad first entry
        // would return 900 instead of 0. For the width, the first entry decides.
        writeXml ("Default.VELKPreset", "<VELK><EXTRA id=\"zv_velk_wwidth\" value=\"" + juce::String (text)
                                          + "\"/><EXTRA id=\"zv_velk_wwidth\" value=\"900\"/></VELK>");
        EXPECT_EQ (defaultPresetWidth(), width) << text;
    }
}

// A default with a foreign root is neither repaired nor replaced; the comparison of the bytes
// before and after proves that nothing was written.
TEST_F (PresetFileTest, WidthWriterRefusesACorruptDefault)
{
    const auto file = writeXml ("Default.VELKPreset", "<OTHER/>");
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    EXPECT_FALSE (saveDefaultWidth (900));
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_TRUE (before == after);
}

TEST_F (PresetFileTest, MetadataRewriteKeepsEverythingElse)
{
    const auto file = writeXml ("Meta.VELKPreset",
        "<VELK fmt=\"1\"><PARAM id=\"a\" value=\"0.25\"/>"
        "<EXTRA id=\"velk_presetnote\" value=\"one\"/><EXTRA id=\"other\" value=\"x\"/>"
        "<extra id=\"velk_presetnote\" value=\"two\"/></VELK>");

    // The leading mode notes are cut from the description. The first note entry is updated where
    // it stands, its lower-case duplicate is removed, and the tags are appended because the file
    // had none. The parameter and the unrelated EXTRA stay as they were.
    ASSERT_TRUE (rewritePresetMetadata (file, "Saved in MID mode. Saved in R mode. Bright", { "warm", " dark " }));
    EXPECT_EQ (fileText (file),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELK fmt=\"1\"><PARAM id=\"a\" value=\"0.25\"/>"
               "<EXTRA id=\"velk_presetnote\" value=\"Bright\"/><EXTRA id=\"other\" value=\"x\"/>"
               "<EXTRA id=\"velk_presettags\" value=\"warm, dark\"/></VELK>");

    // Neither a wrong root nor a missing file is turned into a new preset; both return false.
    EXPECT_FALSE (rewritePresetMetadata (writeXml ("Bad.VELKPreset", "<NOPE/>"), "d", {}));
    EXPECT_FALSE (rewritePresetMetadata (presetsRoot().getChildFile ("Gone.VELKPreset"), "d", {}));
}

// A plain TEST without the fixture, as these functions work on strings and need no bank folder.
TEST (PresetText, SanitiseAndRemovers)
{
    // U+202E reverses the direction of the text after it. It is removed along with control
    // characters such as the line break, and no space takes their place.
    const juce::String rlo (juce::CharPointer_UTF8 ("\xe2\x80\xae"));
    EXPECT_EQ (sanitiseText ("  Bass" + rlo + "\nLine\t "), "BassLine");
    // The literal is split because a hex escape takes in all hex digits that follow: "\xbfA" would
    // be read as one escape. The removed characters are a byte order mark, U+0085 and U+2066.
    EXPECT_EQ (sanitiseText (juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf" "A\xc2\x85" "B\xe2\x81\xa6"))), "AB");

    const juce::String euro (juce::CharPointer_UTF8 ("\xe2\x82\xac"));
    // The euro sign takes 3 bytes, so the single "a" in front makes the limit fall between
    // characters: 1 + 341 x 3 = 1024. The input has 2101 bytes, and the cut must end on a whole
    // sign.
    const auto cut = sanitiseText ("a" + juce::String::repeatedString (euro, 700));
    EXPECT_LE (cut.getNumBytesAsUTF8(), 1024u);
    EXPECT_EQ (cut.getNumBytesAsUTF8(), 1024u);
    EXPECT_TRUE (cut.endsWith (euro));

    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    // Called with a name alone, withRoleSuffix strips every role at the end, so "L" and "R" both
    // go. The match needs the long dash and the exact capitals: "Left", "mid" and a plain hyphen
    // stay.
    const std::vector<std::pair<juce::String, juce::String>> roles {
        { "Pad" + dash + "L" + dash + "R  ", "Pad" },
        { "Pad" + dash + "Left", "Pad" + dash + "Left" },
        { "  Pad" + dash + "SIDE", "Pad" },
        { "Pad" + dash + "mid", "Pad" + dash + "mid" },
        { "Pad - MID", "Pad - MID" },
    };
    for (const auto& [in, out] : roles)
        EXPECT_EQ (withRoleSuffix (in), out) << in;

    // Only notes at the start are removed, however many follow one another, and only with the
    // exact capitals. The same sentence after other text belongs to the description and stays.
    const std::vector<std::pair<juce::String, juce::String>> notes {
        { " Saved in MID mode.  Saved in R mode. Warm", "Warm" },
        { "saved in MID mode. Warm", "saved in MID mode. Warm" },
        { "Warm. Saved in L mode.", "Warm. Saved in L mode." },
        { "Saved in SIDE mode.", "" },
    };
    for (const auto& [in, out] : notes)
        EXPECT_EQ (withModeNote (in), out) << in;
}
