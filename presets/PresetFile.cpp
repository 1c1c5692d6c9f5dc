/*
 * Turns preset files into PresetData and back, and edits single entries in files that already
 * exist. Reads go through readPresetXml, which bounds the size and the nesting before the parser
 * sees the data. A full save builds a new tree from PresetData, while metadata and width edits
 * change the parsed tree, so entries they do not know survive. The Default preset also carries the
 * window width, which a full save reads back from the old file and writes again. The number
 * helpers at the end produce the texts that are stored.
 */
#include "presets/PresetFile.h"

#include "presets/NumberText.h"
#include "presets/VelkStrings.h"
#include "presets/BankPaths.h"
#include "presets/NamingRules.h"
#include "presets/PresetText.h"
#include "presets/SafeFile.h"
#include "presets/XmlNesting.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const char* const nameId = "velk_presetname";
    const char* const noteId = VelkStrings::presetNoteId;
    const char* const tagsId = VelkStrings::presetTagsId;

    // Limits in pixels, both inclusive, applied when the width is read back.
    constexpr int minStoredWidth = 500;
    constexpr int maxStoredWidth = 2000;

    // Nearest integer with halves to even, whatever rounding mode the host has set.
    double roundHalfToEven (double value)
    {
        // 900.5 has the even floor 900 and stays there; 901.5 has the odd floor 901 and goes up to
        // 902.
        const auto below = std::floor (value);
        const auto fraction = value - below;

        if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
            return below + 1.0;

        return below;
    }

    // Accepts null, so callers can pass a failed parse straight in and get false.
    bool isPresetRoot (const juce::XmlElement* root)
    {
        return root != nullptr && root->getTagName().equalsIgnoreCase (VelkStrings::treeType);
    }

    std::unique_ptr<juce::XmlElement> newPresetRoot()
    {
        auto root = std::make_unique<juce::XmlElement> (VelkStrings::treeType);
        root->setAttribute ("fmt", "1");
        return root;
    }

    // Appends without looking for an entry with the same id; setExtraValue is the one to use on a
    // tree that may already have it.
    void addExtra (juce::XmlElement& root, const juce::String& id, const juce::String& value)
    {
        auto* extra = root.createNewChildElement (VelkStrings::extraTag);
        extra->setAttribute ("id", id);
        extra->setAttribute ("value", value);
    }

    // Reads a whole regular file of 1..maxPresetFileBytes bytes; links are not followed and a
    // FIFO or device is never opened.
    bool readWholeFile (const juce::File& file, juce::MemoryBlock& data)
    {
        struct stat info {};
        const auto path = file.getFullPathName();

        // lstat describes a link itself, not what it points to, so a link fails the regular-file
        // test here.
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
            || info.st_size <= 0 || info.st_size > maxPresetFileBytes)
            return false;

        // The path may have been replaced since lstat. O_NOFOLLOW refuses a link in its last
        // component, O_NONBLOCK keeps a FIFO from blocking the open until a writer appears, and
        // O_CLOEXEC keeps the descriptor out of programs the host starts.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return false;

        // Repeats the tests on the opened file, whose size then sets the buffer. From here on
        // there is no return before the close.
        bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode)
               && info.st_size > 0 && info.st_size <= maxPresetFileBytes;

        if (ok)
        {
            const auto size = (size_t) info.st_size;
            data.setSize (size);
            size_t total = 0;

            // read may deliver less than asked for, so the loop goes on from the bytes it has. A
            // signal (EINTR) is retried; an error or an early end stops it.
            while (total < size)
            {
                const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, size - total);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    break;

                total += (size_t) got;
            }

            // A file that shrank during the read ends short and is refused; bytes added after
            // fstat are not read.
            ok = total == size;
        }

        ::close (fd);
        return ok;
    }

    // The value text of a PARAM: with a processor, to the decimals of the parameter's step.
    juce::String valueText (const juce::String& id, float value, const juce::AudioProcessor* processor)
    {
        if (processor != nullptr)
        {
            for (auto* parameter : processor->getParameters())
            {
                // Parameters without a ranged type yield null here and are skipped.
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

                if (ranged == nullptr || ranged->getParameterID() != id)
                    continue;

                const auto& range = ranged->getNormalisableRange();

                // An interval of 0 means a continuous range with no step to take decimals from.
                if (range.interval <= 0.0f)
                    return formatTrimmed ((double) value);

                const auto snapped = (double) range.snapToLegalValue (value);
                const auto d1 = decimalsOf ((double) range.interval);
                const auto d2 = decimalsOf ((double) range.start);

                // Legal values are the start plus whole steps, so both set the decimals: start
                // 0.25 with step 0.5 reaches 0.75 and needs two, though the step alone needs one.
                if (d1 >= 0 && d2 >= 0)
                    return formatFixed (snapped, juce::jmax (d1, d2));

                return formatTrimmed (snapped);
            }
        }

        // Reached without a processor or when no parameter has this id. The scratch element lends
        // the framework's own text for a double.
        juce::XmlElement scratch ("x");
        scratch.setAttribute ("v", (double) value);
        return scratch.getStringAttribute ("v");
    }

    bool writeRoot (const juce::File& file, const juce::XmlElement& root)
    {
        const auto folder = file.getParentDirectory();

        // A missing folder is created first; if that fails, nothing is written.
        if (! folder.isDirectory() && createBankFolder (folder).failed())
            return false;

        return writeFileSafely (file, root);
    }
}

bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& data)
{
    return readWholeFile (file, data);
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    juce::MemoryBlock data;

    if (! readPresetFileBytes (file, data))
        return {};

    // Must come before the parse, because the framework's reader recurses into nested elements and
    // deep nesting could exhaust the stack.
    if (xmlNestingDepth (data.getData(), data.getSize()) > maxXmlNestingDepth)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

bool readPresetFile (const juce::File& file, PresetData& out)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto root = readPresetXml (file);

    if (! isPresetRoot (root.get()))
        return false;

    // Filled separately and moved into out at the end, so a failed read leaves the caller's preset
    // as it was.
    PresetData preset;

    // Clamped as 64-bit before the cast: "5000000000" becomes 2147483647 instead of wrapping.
    // Without the attribute the format stays 1.
    if (root->hasAttribute ("fmt"))
        preset.format = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                            (juce::int64) std::numeric_limits<int>::max(),
                                            root->getStringAttribute ("fmt").getLargeIntValue());

    // The file name decides; the name entry stored inside the file is not read, so a file renamed
    // on disk shows its new name.
    preset.name = file.getFileNameWithoutExtension();

    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (VelkStrings::paramTag))
        {
            const auto id = child->getStringAttribute ("id");

            if (id.isEmpty() || ! child->hasAttribute ("value"))
                continue;

            // Finite as a double is not enough: 5e38 is infinite once stored as a float.
            const auto value = (float) leadingDoubleValue (child->getStringAttribute ("value"));

            // A value that is not finite is dropped and leaves the id unset, or at an earlier
            // entry's value. Among finite duplicates the last one wins.
            if (std::isfinite (value))
                preset.params[id] = value;
        }
        else if (child->getTagName().equalsIgnoreCase (VelkStrings::extraTag))
        {
            const auto id = child->getStringAttribute ("id");

            if (id == noteId)
                preset.description = child->getStringAttribute ("value");
            else if (id == tagsId)
                preset.tags = splitTags (child->getStringAttribute ("value"));
        }
    }

    out = std::move (preset);
    return true;
}

bool writePresetFile (const juce::File& file, const PresetData& preset, const juce::AudioProcessor* processor)
{
    // Starts from an empty root, so whatever PresetData does not hold is absent from the new file.
    auto root = newPresetRoot();

    for (const auto& [id, value] : preset.params)
    {
        auto* param = root->createNewChildElement (VelkStrings::paramTag);
        param->setAttribute ("id", id);
        param->setAttribute ("value", valueText (id, value, processor));
    }

    addExtra (*root, nameId, preset.name);
    addExtra (*root, noteId, preset.description);
    addExtra (*root, tagsId, joinTagList (preset.tags));

    // The width has to be fetched before writeRoot replaces the file it is stored in.
    if (file == defaultPresetFile())
    {
        const auto width = defaultPresetWidth();

        if (width > 0)
            addExtra (*root, VelkStrings::windowWidthKey, juce::String (width));
    }

    return writeRoot (file, *root);
}

bool rewritePresetMetadata (const juce::File& file, const juce::String& description, const juce::StringArray& tags)
{
    if (! file.existsAsFile())
        return false;

    auto root = readPresetXml (file);

    if (! isPresetRoot (root.get()))
        return false;

    // Changes two entries of the parsed tree; parameters, the stored name and unknown entries go
    // back as they were read.
    setExtraValue (*root, noteId, withModeNote (description));
    setExtraValue (*root, tagsId, joinTagList (tags));
    return writeFileSafely (file, *root);
}

void setExtraValue (juce::XmlElement& root, const juce::String& id, const juce::String& value)
{
    juce::XmlElement* first = nullptr;
    // Duplicates are collected first and removed after the loop, since removing a child during the
    // walk would pull it from under the iterator.
    juce::Array<juce::XmlElement*> later;

    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (VelkStrings::extraTag) || child->getStringAttribute ("id") != id)
            continue;

        if (first == nullptr)
            first = child;
        else
            later.add (child);
    }

    // readPresetFile takes the last matching description or tags entry, so a duplicate left behind
    // would hide the new value. The true argument also deletes the element.
    for (auto* duplicate : later)
        root.removeChildElement (duplicate, true);

    if (first != nullptr)
        first->setAttribute ("value", value);
    else
        addExtra (root, id, value);
}

void setWidthExtra (juce::XmlElement& root, int width)
{
    setExtraValue (root, VelkStrings::windowWidthKey, juce::String (width));
}

bool saveDefaultWidth (int width)
{
    const auto file = defaultPresetFile();
    std::unique_ptr<juce::XmlElement> root;

    if (file.existsAsFile())
    {
        root = readPresetXml (file);

        // A file that exists but cannot be read as a preset is left alone; starting afresh here
        // would replace the user's startup sound with a bare width.
        if (! isPresetRoot (root.get()))
            return false;
    }
    else
    {
        // With no Default preset yet, the new file holds a note and the width but no parameter
        // values.
        root = newPresetRoot();
        addExtra (*root, noteId, "Window size only - no startup sound is stored here yet. "
                                 "Save over this preset to set one.");
    }

    setWidthExtra (*root, width);
    return writeRoot (file, *root);
}

int defaultPresetWidth()
{
    const auto file = defaultPresetFile();

    if (! file.existsAsFile())
        return 0;

    const auto root = readPresetXml (file);

    if (! isPresetRoot (root.get()))
        return 0;

    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (VelkStrings::extraTag) || child->getStringAttribute ("id") != VelkStrings::windowWidthKey)
            continue;

        const auto value = leadingDoubleValue (child->getStringAttribute ("value"));

        // The first width entry decides: if it is unusable the result is 0, and later ones are not
        // tried.
        if (! std::isfinite (value))
            return 0;

        const auto width = roundHalfToEven (value);
        // Compared as doubles before the cast, so a huge number cannot overflow the int. 499.5
        // rounds to 500 and is accepted; 2000.6 rounds to 2001 and gives 0.
        return width >= minStoredWidth && width <= maxStoredWidth ? (int) width : 0;
    }

    return 0;
}

int decimalsOf (double x)
{
    const auto a = std::abs (x);

    if (! std::isfinite (a))
        return -1;

    // Zero would never reach r >= 1 in the loop below and would end as -1.
    if (a < 1e-12)
        return 0;

    double scale = 1.0;

    for (int d = 0; d <= 6; ++d, scale *= 10.0)
    {
        const auto y = a * scale;
        const auto r = std::round (y);

        // The tolerance is relative because steps come from floats: 0.01f is about 0.0099999998 as
        // a double, yet matches 1 at d = 2. A value such as 1e-7 still rounds to 0 at six decimals
        // and ends as -1.
        if (r >= 1.0 && std::abs (y - r) / scale <= a * 1e-6)
            return d;
    }

    return -1;
}

juce::String formatFixed (double value, int decimals)
{
    decimals = juce::jlimit (0, 17, decimals);
    const auto p = std::pow (10.0, (double) decimals);
    auto r = std::round (value * p) / p;

    // -0.04 with one decimal rounds to negative zero, which would print a minus sign; setting
    // plain 0.0 gives "0.0".
    if (std::abs (r) < 0.5 / p)
        r = 0.0;

    // Fixed notation with one decimal, then cut: the framework's 0-decimal form turns to
    // exponent notation from 1e6 up.
    if (decimals == 0)
        return juce::String (r, 1).upToFirstOccurrenceOf (".", false, false);

    return juce::String (r, decimals);
}

juce::String formatTrimmed (double value)
{
    auto text = formatFixed (value, 6);

    // "0.500000" becomes "0.5". "10.000000" loses its zeros as far as the dot, then the dot, and
    // stays "10"; without a dot, the zeros of a whole number would be cut.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}
