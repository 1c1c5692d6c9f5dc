/*
 * Checks a function that measures how deeply XML text nests, from the raw bytes and before a
 * parser builds a tree. Small helpers turn JUCE strings into bytes, build nested text and measure
 * the depth of a parsed tree. The cases run from a fixed table of tricky texts, through random
 * mixtures compared with the real parser, to binary blocks with a length header and one very deep
 * input. The measure may exceed the tree's depth but must not fall below it.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/XmlNesting.h"

#include <limits>

namespace
{
    int depthOf (const juce::String& text)
    {
        // The named copy keeps the bytes alive for the call, and size() leaves out the terminator.
        const auto utf8 = text.toStdString();
        return xmlNestingDepth (utf8.data(), utf8.size());
    }

    // Text nodes are skipped, so <r>x</r> gives 1 and <r><a/></r> gives 2. It recurses once per
    // level, so it suits only the shallow trees of the random test.
    int treeDepth (const juce::XmlElement& element)
    {
        int deepest = 0;
        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, treeDepth (*child));
        return deepest + 1;
    }

    // nested (2) gives <a><a></a></a>. An empty close string leaves every level open.
    juce::String nested (int levels, const juce::String& open = "<a>", const juce::String& close = "</a>")
    {
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
    }

    // The result expected for text whose depth is not to be relied on. As the largest int it also
    // fails any comparison with a depth limit.
    constexpr int unbounded = std::numeric_limits<int>::max();
}

TEST (XmlNesting, CountsRealElementNestingOnly)
{
    // Each repeat holds two sequences that look like closers. Counting them would pull the level
    // down and hide the real elements that follow.
    const juce::String fakeClosers = juce::String::repeatedString ("</ /> ", 40);

    const std::vector<std::tuple<const char*, juce::String, int>> cases {
        { "empty", "", 0 },
        { "one self-closed root", "<VELK fmt=\"1\"/>", 1 },
        { "siblings", "<r><a/><b/><c></c></r>", 2 },
        { "three levels", nested (3), 3 },
        { "self-closed leaf counts", "<a><b><c/></b></a>", 3 },
        { "header and blanks", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + nested (5), 5 },
        { "closers in a comment", "<!-- " + fakeClosers + " -->" + nested (4), 4 },
        { "closers in a comment inside", "<a><!-- " + fakeClosers + " --><b><c/></b></a>", 3 },
        { "closers in CDATA", "<a><![CDATA[" + fakeClosers + "]]><b/></a>", 2 },
        { "closers in a processing instruction", "<?pi " + fakeClosers + " ?>" + nested (2), 2 },
        { "closers in attribute values", "<a x=\"/>\" y='</b>'><b z=\"/></a>\"><c/></b></a>", 3 },
        { "closers in text", "<a>/&gt; /> x/><b>/></b></a>", 2 },
        { "stray closers never go below 0", "</a></a></a>" + nested (2), 0 },
        { "tag names that start with a digit", nested (6, "<1>", "</1>"), 6 },
        { "a blank after <", nested (3, "< a>", "</a>"), 3 },
        { "markup inside an unknown entity", "<r>&<a><a><a>;</r>", 4 },
        { "doctype without subset", "<!DOCTYPE r SYSTEM \"x.dtd\">" + nested (2), 2 },
        { "doctype with entity definitions", "<!DOCTYPE r [<!ENTITY e \"<a>&e;</a>\">]><r>&e;</r>", unbounded },
        { "hex reference at the very end", "<a>&#x", unbounded },
        { "text after a processing instruction", "<r><?p?>x</r>", unbounded },
        { "blank and text after a processing instruction", "<r> <?p?>&amp;</r>", unbounded },
        { "text after a comment is fine", "<r><!--c-->x<a/></r>", 2 },
    };

    // EXPECT lets the remaining rows run after a failure, and the row's name says which one
    // failed.
    for (const auto& [what, text, expected] : cases)
        EXPECT_EQ (depthOf (text), expected) << what;
}

TEST (XmlNesting, AgreesWithTheParsedTree)
{
    // Well-formed and malformed mixtures of the pieces the parser treats specially: wherever the
    // framework builds a tree, its depth never exceeds the measure.
    const juce::StringArray pieces { "<a>", "</a>", "<b/>", "<!--</a>-->", "<![CDATA[</a>]]>", "<?p /> ?>",
                                     "<c x=\"/>\">", "</c>", "text", "&amp;", "&<d>;", "<e y='</a>'/>", "< f>", "</f>",
                                     "</", "<", ">", "/>", " x=\"", "\"", "'", "=", "<!x>", "&#x3c;", "&#60;",
                                     "&lt;a&gt;", "<1>", " ", "&<g><h/>;" };
    // A fixed seed gives the same mixtures on each run, so a failing text can be reproduced.
    juce::Random random (1234);
    int parsed = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const juce::StringArray prologs { "", "<?xml version=\"1.0\"?> ", "<!DOCTYPE r> ", "<!-- c --> " };
        juce::String text = prologs[random.nextInt (prologs.size())] + "<r>";
        // Between 0 and 23 pieces, so a bare <r></r> occurs too.
        const int count = random.nextInt (24);
        for (int i = 0; i < count; ++i)
            text << pieces[random.nextInt (pieces.size())];
        text << "</r>";

        const auto measured = depthOf (text);

        if (measured == unbounded)
            continue; // refused before the parser sees it

        // Text the parser rejects gives a null pointer and has no tree to compare.
        if (auto tree = juce::parseXML (text))
        {
            // The measure is an upper bound, hence GE and not EQ.
            ASSERT_GE (measured, treeDepth (*tree)) << text;
            ++parsed;
        }
    }

    EXPECT_GT (parsed, 1000) << "enough of the mixtures parse to compare";
}

TEST (XmlNesting, ReadsTheTextOfABinaryBlock)
{
    // The length field is passed apart from the text so that the two can disagree.
    auto block = [] (const juce::String& text, int lengthField)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (lengthField);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const auto deep = nested (65);
    const auto full = block (deep, (int) deep.getNumBytesAsUTF8());
    EXPECT_EQ (xmlNestingDepth (full.getData(), full.getSize()), 65);

    // The parser reads only `length` bytes of text.
    const auto cut = block (deep, 3 * 10);
    // Each <a> takes three bytes, so 30 bytes hold ten openers and no closer.
    EXPECT_EQ (xmlNestingDepth (cut.getData(), cut.getSize()), 10);

    const auto zero = block (deep, 0);
    EXPECT_EQ (xmlNestingDepth (zero.getData(), zero.getSize()), 0);

    juce::XmlElement root ("VELK");
    auto* level = &root;
    // The root is level 1 and the loop adds 63 children, one inside the other, which makes 64.
    for (int i = 1; i < 64; ++i)
        level = level->createNewChildElement ("PARAM");
    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (root, written);
    EXPECT_EQ (xmlNestingDepth (written.getData(), written.getSize()), 64);
    // One byte is too short for the two integers ahead of the text.
    EXPECT_EQ (xmlNestingDepth (written.getData(), 1), 0);
}

TEST (XmlNesting, DeepInputIsMeasuredWithoutRecursion)
{
    // No level is closed, so all 200000 are open at the end of the text; one stack frame per level
    // could exhaust the stack.
    const auto text = nested (200000, "<1>", "");
    EXPECT_EQ (depthOf (text), 200000);
}
