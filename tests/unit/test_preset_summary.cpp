/*
 * Runs two readers of the same preset bytes side by side and fails when their outcome, description
 * or tags differ. Inputs come from the plug-in's own writer, a hand-made table, the fuzz folders
 * and seeded mutations; the in-memory reader gives a verdict on them in most tests, then they go
 * through one scratch file that both file readers open. A verdict of undecided is no failure by
 * itself: the file is then left to the framework's reader, so agreement is still required. The
 * verdict is checked separately because a reader that left everything undecided would agree
 * trivially.
 */
#include <gtest/gtest.h>

#include "presets/BankPaths.h"
#include "presets/PresetFile.h"
#include "presets/PresetSummary.h"

#include <iterator>
#include <limits>
#include <string>

// The bank scan's own reader of a preset's description and tags gives what readPresetFile gives,
// for the files the plug-in writes and for malformed ones alike.
namespace
{
    // Stands for "no length given". It has to be a value no case passes on purpose, and the table
    // below does pass 0, 30 and -5, so neither zero nor a small negative number would do.
    constexpr int textLength = std::numeric_limits<int>::min();

    // The framework's binary XML block around text; its length field the text's unless given.
    juce::MemoryBlock binaryBlock (const std::string& text, int length = textLength)
    {
        // The layout is four magic bytes, a four-byte length, the text and one zero byte, so n
        // bytes of text make a block of n + 9. The mutation test relies on these offsets when it
        // cuts the text back out.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // A given length is written as it is, even when it contradicts the text. The whole text
        // still follows, so a length of 30 makes a block that claims less than it holds.
        out.writeInt (length != textLength ? length : (int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Every call replaces the same file, so a returned File is good only until the next call. The
    // write is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    juce::File writeBytes (const juce::MemoryBlock& bytes)
    {
        auto file = presetsRoot().getChildFile ("Input.VELKPreset");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // Adds exactly the given number of levels around inner. With the root and the innermost
    // element counted too, nested (62, note) inside a VELK root is 1 + 62 + 1 = 64 levels deep,
    // and nested (64, "") is 65.
    std::string nested (int levels, const std::string& inner)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        text += inner;
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    }

    // Both readers over one file: the same outcome and the same description and tags.
    void expectSameAsFramework (const juce::File& file, const std::string& what)
    {
        PresetData preset;
        const bool frameworkOk = readPresetFile (file, preset);

        PresetSummary summary;
        // A marker that must be gone after a successful read. A reader that returned true for a
        // preset without a note but left the field alone would keep this text, while the freshly
        // made PresetData has an empty description.
        summary.description = "untouched";
        const bool ok = readPresetSummary (file, summary);

        EXPECT_EQ (ok, frameworkOk) << what;
        // After a failed read the contents are not compared, so nothing is required of what a
        // reader leaves behind then. A difference in outcome has already been reported by the line
        // above.
        if (ok && frameworkOk)
        {
            EXPECT_EQ (summary.description, preset.description) << what;
            EXPECT_EQ (summary.tags, preset.tags) << what;
        }
    }

    // Works on the bytes in memory and drops the summary: what counts here is whether the reader
    // decided by itself, which the bool from readPresetSummary cannot tell.
    SummaryRead verdictOf (const juce::MemoryBlock& bytes)
    {
        PresetSummary summary;
        return readPresetSummaryBytes (bytes.getData(), bytes.getSize(), summary);
    }

    // Complete elements to be placed directly under the root. Several cases put them elsewhere on
    // purpose, such as one level deeper or after the root's end, to see that both readers treat
    // the position alike.
    const std::string note = "<EXTRA id=\"velk_presetnote\" value=\"Warm\"/>";
    const std::string tags = "<EXTRA id=\"velk_presettags\" value=\"Lo-Fi, Drums\"/>";
}

TEST (PresetSummary, ReadsWhatThePluginWritesItself)
{
    // Texts that the writer has to escape or encode: markup characters, two- to four-byte UTF-8,
    // and line breaks, which XML would otherwise be free to normalise. The empty case has neither
    // description nor tags.
    const struct { const char* what; const char* description; juce::StringArray tags; } cases[] = {
        { "plain", "A generated preset with a description of ordinary length", { "Lo-Fi", "Warm" } },
        { "markup characters", "Quotes \" ' & <tags> > here", { "A&B", "<x>" } },
        { "non-ASCII", "Ærøskøbing Straße \xe2\x80\x94 \xf0\x9f\x8e\xb9 caf\xc3\xa9", { "D\xc3\xa9j\xc3\xa0", "\xe2\x98\x85" } },
        { "line breaks and tabs", "one\ntwo\r\nthree\tfour", {} },
        { "empty", "", {} },
    };

    for (const auto& c : cases)
    {
        PresetData preset;
        preset.name = "Input";
        preset.params["zv_velk_mix_s"] = 50.0f;
        preset.description = juce::String::fromUTF8 (c.description);
        for (const auto& tag : c.tags)
            preset.tags.add (juce::String::fromUTF8 (tag.toRawUTF8()));
        const auto file = presetsRoot().getChildFile ("Input.VELKPreset");
        ASSERT_TRUE (writePresetFile (file, preset)) << c.what;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Agreement alone would hide a slow path, since the framework's reader would deliver the
        // right text as well. This line fails as soon as the plug-in writes something the summary
        // reader no longer decides itself.
        EXPECT_EQ (verdictOf (bytes), SummaryRead::read) << c.what << ": left to the framework's reader";

        PresetSummary summary;
        ASSERT_TRUE (readPresetSummary (file, summary)) << c.what;
        // Compared with the preset that went into the writer, not just with the other reader, so a
        // loss that both readers share is noticed too.
        EXPECT_EQ (summary.description, preset.description) << c.what;
        EXPECT_EQ (summary.tags, preset.tags) << c.what;
        expectSameAsFramework (file, c.what);
    }
}

TEST (PresetSummary, AgreesWithTheFrameworkOnCraftedAndMalformedFiles)
{
    const auto block = [] (const std::string& text) { return binaryBlock (text); };
    // Supplies the root and thereby the first level of nesting. The root tag is 14 characters
    // long, which the cases that insert or cut at a fixed offset depend on.
    const auto preset = [] (const std::string& children) { return "<VELK fmt=\"1\">" + children + "</VELK>"; };

    // The offsets hit chosen places. A length of 30 ends the text inside the id, after "velk_";
    // the zero byte at 20 falls right after "<EXTRA"; the comment inserted at 6 opens inside the
    // root tag. Character number 4294967361 is 2^32 + 65, which would wrap to 65, the letter A, in
    // 32-bit arithmetic, so it tests that the number isn't cut down unnoticed. The verdict pins
    // down how far the reader goes alone; changing it from undecided to read or refused is fine
    // only if the comparison below still holds.
    const struct { const char* what; juce::MemoryBlock bytes; SummaryRead verdict; } cases[] = {
        { "with header", block ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n" + preset (note + tags)), SummaryRead::read },
        { "blanks, comments and instructions", block (" <!-- c --> <?pi x?>\n<VELK\n fmt = '1' <!-- in the tag --> >\n  " + note + "\n<!-- -->\n" + tags + "\n</VELK>"), SummaryRead::read },
        { "single quotes, value before id", block (preset ("<EXTRA value='Soft \"q\"' id='velk_presetnote'/>")), SummaryRead::read },
        { "first of twice the same attribute", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"one\" value=\"two\"/>")), SummaryRead::read },
        { "the last of two notes", block (preset (note + "<EXTRA id=\"velk_presetnote\" value=\"Later\"/>")), SummaryRead::read },
        { "a note without value", block (preset ("<EXTRA id=\"velk_presetnote\"/>")), SummaryRead::read },
        { "tag names in other letter case", block ("<velk><extra id=\"velk_presetnote\" value=\"x\"/></Velk>"), SummaryRead::read },
        { "an id in other letter case", block (preset ("<EXTRA id=\"VELK_PRESETNOTE\" value=\"x\"/><EXTRA ID=\"velk_presetnote\" value=\"y\"/>")), SummaryRead::read },
        { "a note one level deeper", block (preset ("<P>" + note + "</P>")), SummaryRead::read },
        { "an EXTRA with children", block (preset ("<EXTRA id=\"velk_presettags\" value=\"a,b\"><EXTRA id=\"velk_presetnote\" value=\"in\"/></EXTRA>")), SummaryRead::read },
        { "close tags of other names", block ("<VELK><EXTRA id=\"velk_presetnote\" value=\"a\"></WRONG>" + tags + "</x>"), SummaryRead::read },
        { "CDATA and text between", block (preset ("text <![CDATA[ <EXTRA id=\"velk_presetnote\" value=\"no\"/> ]]> more " + note)), SummaryRead::read },
        { "entities in values", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"&AMP;&lt;&Gt;&quot;&apos;&#233;&#x1F600;&#X41;&#00065;\"/>")), SummaryRead::read },
        { "raw markup and a line break in a value", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"a<b>\nc\"/>")), SummaryRead::read },
        { "text after the root", block (preset (note) + " trailing <junk"), SummaryRead::read },
        { "a root that closes at once", block ("<VELK fmt=\"1\"/>" + note), SummaryRead::read },
        { "64 levels", block (preset (nested (62, note))), SummaryRead::read },
        { "another root", block ("<OTHER>" + note + "</OTHER>"), SummaryRead::refused },
        { "65 levels", block (preset (nested (64, ""))), SummaryRead::refused },
        { "no element", block ("just text"), SummaryRead::refused },
        { "bad magic", [&] { auto b = binaryBlock (preset (note)); static_cast<char*> (b.getData())[0] = 'X'; return b; }(), SummaryRead::refused },
        { "length zero", binaryBlock (preset (note), 0), SummaryRead::refused },
        { "negative length", binaryBlock (preset (note), -5), SummaryRead::refused },
        { "plain XML, no block", [&] { juce::MemoryBlock b; const auto t = preset (note); b.append (t.data(), t.size()); return b; }(), SummaryRead::refused },
        { "broken UTF-8", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"\xc3\"/>")), SummaryRead::refused },
        { "text after an instruction", block ("<VELK><?x?>y</VELK>"), SummaryRead::refused },
        { "length shorter than the text", binaryBlock (preset (note), 30), SummaryRead::undecided },
        { "a zero byte inside", block (preset (note) .insert (20, std::string (1, '\0'))), SummaryRead::undecided },
        { "cut in a tag", block ("<VELK fmt=\"1\"><EXTRA id=\"velk_presetnote\" value=\"Wa"), SummaryRead::undecided },
        { "unclosed root", block ("<VELK>" + note), SummaryRead::undecided },
        { "a document type with entities", block ("<!DOCTYPE VELK [<!ENTITY e \"x\">]>" + preset (note)), SummaryRead::refused },
        { "a document type", block ("<!DOCTYPE VELK SYSTEM \"v.dtd\">" + preset (note)), SummaryRead::undecided },
        { "an unknown entity", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"&nbsp;\"/>")), SummaryRead::undecided },
        { "character number zero", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"a&#0;b\"/>")), SummaryRead::undecided },
        { "a surrogate", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"&#xD800;\"/>")), SummaryRead::undecided },
        { "a number past Unicode", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"&#4294967361;\"/>")), SummaryRead::undecided },
        { "a bad hex digit", block (preset ("<EXTRA id=\"velk_presetnote\" value=\"&#x4G;z\"/>")), SummaryRead::undecided },
        { "an entity in text", block (preset ("&lt;EXTRA id=\"velk_presetnote\" value=\"x\"/&gt;" + note)), SummaryRead::undecided },
        { "a blank after <", block ("< VELK>" + note + "</VELK>"), SummaryRead::undecided },
        { "a non-ASCII tag name", block (preset ("<EXTR\xc3\x80 id=\"velk_presetnote\" value=\"x\"/>")), SummaryRead::undecided },
        { "a separator control character", block ("<VELK\x1c>" + note + "</VELK>"), SummaryRead::undecided },
        { "a value without quotes", block (preset ("<EXTRA id=velk_presetnote value=\"x\"/>" + note)), SummaryRead::undecided },
        { "an attribute without =", block (preset ("<EXTRA id value=\"x\"/>")), SummaryRead::undecided },
        { "an unterminated comment", block (preset (note) .insert (6, "<!-- ")), SummaryRead::undecided },
        { "empty text", block (""), SummaryRead::refused },
        { "blanks only", block (" \n "), SummaryRead::undecided },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (verdictOf (c.bytes), c.verdict) << c.what;
        // Runs for every verdict. For refused it shows that the framework's reader rejects the
        // file as well, and for undecided that the file reader still ends with the framework's
        // answer.
        expectSameAsFramework (writeBytes (c.bytes), c.what);
    }

    // Not a regular file, or one over the size limit: both refuse.
    const auto folder = presetsRoot().getChildFile ("Folder.VELKPreset");
    // The folder carries the preset extension, so its name alone gives no reason to turn it down.
    folder.createDirectory();
    expectSameAsFramework (folder, "a folder");
    // One byte over the limit, the smallest size that is too large. The second argument fills the
    // block with zeros, so the content is the same in every run.
    juce::MemoryBlock big (maxPresetFileBytes + 1, true);
    expectSameAsFramework (writeBytes (big), "over 1 MiB");
}

// The fuzzers' seeds and the inputs that once broke a reader, as files and wrapped in a block.
TEST (PresetSummary, AgreesWithTheFrameworkOnTheFuzzCorpora)
{
    const auto fuzz = juce::File (VELK_TEST_DATA_DIR).getSiblingFile ("fuzz");
    int count = 0;
    for (auto sub : { "corpus/preset_file", "regressions/preset_file", "corpus/xml_nesting", "regressions/xml_nesting",
                      "corpus/state", "regressions/state" })
    {
        // Looks at the files directly in the folder, not in subfolders. A folder that doesn't
        // exist yields no files and no error, which is why the inputs are counted.
        for (const auto& input : fuzz.getChildFile (sub).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (input.loadFileAsData (bytes));
            expectSameAsFramework (writeBytes (bytes), input.getFileName().toStdString());
            // The second pass decodes the input as UTF-8 text and wraps it with a matching length,
            // so plain XML seeds get past the header and reach the parser. The raw bytes have been
            // tried unchanged just before.
            expectSameAsFramework (writeBytes (binaryBlock (bytes.toString().toStdString())),
                                   "in a block: " + input.getFileName().toStdString());
            ++count;
        }
    }
    // Keeps the test from passing on nothing when the corpus is moved or the data path is wrong.
    // The count is of input files, each of which is read in two forms.
    EXPECT_GT (count, 20);
}

// Mutations of a preset as the plug-in writes it (bytes changed, dropped or repeated, markup
// characters put in) read alike by both readers; a fixed seed, so every run tries the same ones.
TEST (PresetSummary, AgreesWithTheFrameworkOnMutatedPresets)
{
    PresetData preset;
    preset.name = "Input";
    preset.params["zv_velk_mix_s"] = 50.0f;
    preset.params["zv_velk_bits_s"] = 8.0f;
    // Has characters the writer must escape and a two-byte one, so that edits can land inside an
    // entity or split a UTF-8 sequence.
    preset.description = juce::String::fromUTF8 ("Warm & \"dusty\" <tape> caf\xc3\xa9");
    preset.tags = { "Lo-Fi", "Drums" };
    const auto file = presetsRoot().getChildFile ("Input.VELKPreset");
    ASSERT_TRUE (writePresetFile (file, preset));
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));
    // Takes the text without the 8 header bytes in front and the zero byte at the end: a file of
    // 109 bytes gives the 100 bytes from offset 8 on.
    const std::string text (static_cast<const char*> (original.getData()) + 8, original.getSize() - 9);

    // Fragments that open or close a construct without its other half, plus a few complete ones.
    // Random printable characters would rarely produce sequences such as "<!--" or a second note
    // element.
    const char* const pieces[] = { "<", ">", "/", "\"", "'", "&", ";", "=", " ", "<!--", "-->", "<?", "?>", "&#",
                                   "&amp;", "<EXTRA id=\"velk_presetnote\" value=\"m\"/>", "</EXTRA>", "<![CDATA[",
                                   "\xc3\xa9", "\x1c", "\t", "#x41", "velk_presettags" };
    juce::Random random (20270105);
    // Counts rounds the summary reader settles without help. The floor at the end is 600 of 3000,
    // one in five; below it the test would mostly compare the framework's reader with itself.
    int decided = 0;
    for (int round = 0; round < 3000; ++round)
    {
        auto mutated = text;
        // One to three edits on the same text: the count is lowered before it is tested, so a
        // start value of 3 runs with 2, 1 and 0.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            // Lies between 0 and size - 1, so the overwrite below is in range. It needs a text
            // that isn't empty, as nextInt wants a positive limit.
            const auto at = (size_t) random.nextInt ((int) mutated.size());
            switch (random.nextInt (4))
            {
                // 32 to 126, the printable ASCII characters. Bytes outside that range come in
                // through the pieces, or by cutting a UTF-8 sequence apart.
                case 0:  mutated[at] = (char) (32 + random.nextInt (95)); break;
                // Up to 8 bytes; std::string shortens the count at the end of the text.
                case 1:  mutated.erase (at, (size_t) (1 + random.nextInt (8))); break;
                // Repeats up to 15 bytes right where they stand. substr makes a copy first, so the
                // insertion doesn't read from the string it is changing; a length of 0 leaves the
                // text as it was.
                case 2:  mutated.insert (at, mutated.substr (at, (size_t) random.nextInt (16))); break;
                default: mutated.insert (at, pieces[random.nextInt ((int) std::size (pieces))]); break;
            }
            // An erase can take the last bytes, and the next edit would then have no position to
            // choose from.
            if (mutated.empty())
                mutated = "<";
        }

        // The block is made anew, so its length matches the mutated text and the edits test the
        // parser, not the header check.
        const auto bytes = binaryBlock (mutated);
        if (verdictOf (bytes) != SummaryRead::undecided)
            ++decided;
        expectSameAsFramework (writeBytes (bytes), "round " + std::to_string (round) + ": " + mutated);
        // The EXPECTs don't end the test by themselves. Stopping here leaves the first differing
        // text, printed with its round, as the one to look at.
        if (HasFailure())
            break;
    }

    // Most mutations keep a file the reader decides itself.
    EXPECT_GT (decided, 600);
}
