// Fuzz target: the global settings file with any content, and any text under its
// "favourites" key (loadFavourites, readTooltipSetting).
// Properties: nothing crashes or hangs; a file that cannot be read is kept aside unchanged; the
// list holds no blank entry, no line break and no repeated key; a list saved back loads back the
// same.
#include <juce_data_structures/juce_data_structures.h>

#include "fuzz/FuzzSupport.h"
#include "presets/Favourites.h"
#include "presets/GlobalSettings.h"

namespace
{
    void checkList (const juce::StringArray& list)
    {
        for (int i = 0; i < list.size(); ++i)
        {
            FUZZ_CHECK (list[i].trim().isNotEmpty());
            FUZZ_CHECK (! list[i].containsAnyOf ("\r\n"));
            for (int j = 0; j < i; ++j)
                FUZZ_CHECK (! list[i].equalsIgnoreCase (list[j]));
        }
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

    // The bytes as the whole settings file: read, or kept aside as they were.
    const auto file = globalSettingsOptions().getDefaultFile();
    FUZZ_CHECK (file.getParentDirectory().createDirectory());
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
    const auto stored = loadFavourites();
    checkList (stored);

    // The bytes as the text of the favourites key, put there without the file's own save.
    const auto text = textFromBytes (data, size);
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", GlobalSettingsKeys::favourites);
    value->setAttribute ("val", text);
    FUZZ_CHECK (properties.writeTo (file));
    const auto list = loadFavourites();
    checkList (list);

    // A list that is stored loads back the same; one that is refused leaves the file alone.
    const auto before = file.loadFileAsString();
    if (saveFavourites (list))
        FUZZ_CHECK (loadFavourites() == list);
    else
        FUZZ_CHECK (file.loadFileAsString() == before);
    return 0;
}
