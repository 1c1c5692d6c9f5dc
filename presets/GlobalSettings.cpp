#include "presets/GlobalSettings.h"

#include "presets/SafeFile.h"
#include "presets/VelkStrings.h"
#include "presets/XmlNesting.h"

#include <algorithm>
#include <sys/stat.h>

namespace GlobalSettingsKeys
{
    const juce::String favourites { "favourites" };
    const juce::String tooltipOn  { "tooltip_on" };
}

juce::PropertiesFile::Options globalSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = VelkStrings::productName + "_Globals";
    options.filenameSuffix = "settings";
    // On Linux the framework puts the folder under "~/" + folderName.
    options.folderName = ".config/Zentavo/" + VelkStrings::productName + "/Settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 200;
    return options;
}

namespace
{
    // Moves the file to "<name>.unreadable" beside it, or to "<name>-2.unreadable" and so on
    // when earlier copies hold those names: no copy is ever replaced. False when it stays.
    bool moveAside (const juce::File& file)
    {
        constexpr int maxCopies = 1000;
        for (int n = 1; n <= maxCopies; ++n)
        {
            const auto suffix = n == 1 ? juce::String() : "-" + juce::String (n);
            const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + suffix + ".unreadable");
            if (renameNoOverwrite (file, aside))
                return true;
            if (! aside.exists() && ! aside.isSymbolicLink())
                return false; // the name was free: the rename failed for another reason
        }
        return false;
    }

    int countOf (const juce::MemoryBlock& bytes, char c)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        return (int) std::count (data, data + bytes.getSize(), c);
    }

    // False when the file is there but must not be parsed; judged by its size and type before
    // anything is read, then by its bytes. True for a missing file.
    bool readableSettingsFile (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
            return true;

        if (! S_ISREG (info.st_mode) || (juce::int64) info.st_size > maxSettingsFileBytes)
            return false;

        juce::MemoryBlock bytes;
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return true; // unreadable: read as empty, as the framework does
        in.readIntoMemoryBlock (bytes, (ssize_t) maxSettingsFileBytes + 1);

        return (juce::int64) bytes.getSize() <= maxSettingsFileBytes
            && countOf (bytes, '<') <= maxSettingsElements
            && settingsParseCost (static_cast<const char*> (bytes.getData()), bytes.getSize()) <= maxSettingsParseCost
            && xmlNestingDepth (bytes.getData(), bytes.getSize()) <= maxXmlNestingDepth;
    }
}

juce::int64 settingsParseCost (const char* data, size_t size)
{
    juce::int64 cost = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '&')
            cost += (juce::int64) i;
    return cost;
}

std::unique_ptr<juce::PropertiesFile> openGlobalSettings()
{
    const auto options = globalSettingsOptions();
    const auto file = options.getDefaultFile();

    // The framework's XML parser never returns on some broken files and reads past the end of
    // others (see xmlNestingDepth), and its properties file looks each value up in a list, so
    // the cost of a read grows with the square of the number of entries. Such a file, one too
    // large to be ours, or one that is not a regular file (a FIFO would block the read), is kept
    // aside and a fresh one started; when it cannot be moved, nothing is read and nothing can be
    // saved.
    if (! readableSettingsFile (file) && ! moveAside (file))
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);

    // A file that does not parse (cut short, say) reads as empty; the next save would write over
    // it, so it is kept aside the same way first.
    auto settings = std::make_unique<juce::PropertiesFile> (options);
    if (! settings->isValidFile() && file.existsAsFile())
    {
        if (! moveAside (file))
            return std::make_unique<juce::PropertiesFile> (juce::File(), options);
        settings = std::make_unique<juce::PropertiesFile> (options);
    }
    return settings;
}

bool readTooltipSetting()
{
    const auto settings = openGlobalSettings();
    return settings->getValue (GlobalSettingsKeys::tooltipOn).trim() == "1";
}

bool writeTooltipSetting (bool on)
{
    const auto settings = openGlobalSettings();
    settings->setValue (GlobalSettingsKeys::tooltipOn, on ? "1" : "0");
    return settings->saveIfNeeded();
}
