// Fuzz target: the global settings file with any content, and any text under its
// "favourites" key (loadFavourites, readTooltipSetting).
// Properties: nothing crashes or hangs; a file that cannot be read is kept aside unchanged; the
// list holds no blank entry, no line break, no repeated key, no key over the key limit and no
// more keys than the count limit; a list saved back loads back the same.
// Inputs starting with "FV" or "ST" are generators, so that short inputs reach the limits:
// "FV", a count byte, a length byte and a piece of text make that many favourites (up to about
// 20,000), each the piece repeated up to 2,048 times; "ST", a count byte and a piece make a
// settings file of that many entries (up to about 40,000).
#include <juce_data_structures/juce_data_structures.h>

#include "fuzz/FuzzSupport.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"

#include <unordered_set>

namespace
{
    void checkList (const juce::StringArray& list)
    {
        FUZZ_CHECK (list.size() <= maxFavourites);
        std::unordered_set<juce::String> folded;
        for (const auto& key : list)
        {
            FUZZ_CHECK (key.trim().isNotEmpty());
            FUZZ_CHECK (! key.containsAnyOf ("\r\n"));
            FUZZ_CHECK (key.getNumBytesAsUTF8() <= (size_t) maxFavouriteKeyBytes);
            FUZZ_CHECK (folded.insert (key.toUpperCase()).second);
        }
    }

    // Writes the bytes as the whole settings file, reads it, and checks that a file that was
    // not read is kept aside unchanged.
    void readWholeFile (const juce::File& file, const void* data, std::size_t size)
    {
        for (const auto& aside : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
            aside.deleteFile();
        FUZZ_CHECK (file.replaceWithData (data, size));
        readTooltipSetting();
        if (size > 0 && ! file.exists())
        {
            juce::MemoryBlock kept;
            FUZZ_CHECK (file.withFileExtension ("unreadable").loadFileAsData (kept));
            FUZZ_CHECK (kept == juce::MemoryBlock (data, size));
        }
        checkList (loadFavourites());
    }

    // The list as the favourites key of a fresh settings file, written without the file's own save.
    void storeRawList (const juce::File& file, const juce::String& text)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", GlobalSettingsKeys::favourites);
        value->setAttribute ("val", text);
        FUZZ_CHECK (properties.writeTo (file));
    }

    // A stored list that loads is stored again as it loaded; one that is refused leaves the
    // file alone.
    void checkSavedBack (const juce::File& file)
    {
        const auto list = loadFavourites();
        checkList (list);
        existingFavouriteFiles();
        const auto before = file.loadFileAsString();
        if (saveFavourites (list))
            FUZZ_CHECK (loadFavourites() == list);
        else
            FUZZ_CHECK (file.loadFileAsString() == before);
    }

    // The text as it stands inside a quoted attribute value of the settings file.
    std::string escapedForAttribute (const juce::String& text)
    {
        juce::XmlElement holder ("x");
        holder.setAttribute ("v", text);
        const auto written = holder.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return written.fromFirstOccurrenceOf ("v=\"", false, false).upToLastOccurrenceOf ("\"", false, false).toStdString();
    }

    bool generated (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        if (size < 4 || ! ((data[0] == 'F' && data[1] == 'V') || (data[0] == 'S' && data[1] == 'T')))
            return false;

        // At most about 2 MiB (twice the largest file that is read), in one allocation.
        constexpr size_t most = 2 * 1024 * 1024;
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        text.reserve (most + 128 * 1024);
        if (data[0] == 'F')
        {
            const auto piece = escapedForAttribute (textFromBytes (data + 4, size - 4));
            const int count = 1 + data[2] * 80, length = 1 + data[3] * 8;
            text += "  <VALUE name=\"favourites\" val=\"";
            for (int i = 0; i < count && text.size() < most; ++i)
            {
                for (int n = 1 + (i * 7) % length; --n >= 0 && text.size() < most;)
                    text += piece;
                text += std::to_string (i) + "&#10;";
            }
            text += "\"/>\n</PROPERTIES>\n";
            readWholeFile (file, text.data(), text.size());
            checkSavedBack (file);
            pruneFavourites (true);
            checkList (loadFavourites());
            return true;
        }

        const auto piece = escapedForAttribute (textFromBytes (data + 3, size - 3));
        for (int i = 0; i < 1 + data[2] * 160 && text.size() < most; ++i)
            text += "  <VALUE name=\"" + piece + std::to_string (i) + "\" val=\"" + piece + "\"/>\n";
        text += "</PROPERTIES>\n";
        readWholeFile (file, text.data(), text.size());
        return true;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;

    const auto file = globalSettingsOptions().getDefaultFile();
    FUZZ_CHECK (file.getParentDirectory().createDirectory());
    if (generated (file, data, size))
        return 0;

    // The bytes as the whole settings file: read, or kept aside as they were.
    readWholeFile (file, data, size);

    // The bytes as the text of the favourites key, put there without the file's own save.
    storeRawList (file, textFromBytes (data, size));
    checkSavedBack (file);
    return 0;
}
