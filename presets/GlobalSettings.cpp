#include "presets/GlobalSettings.h"

#include "presets/VelkStrings.h"
#include "presets/XmlNesting.h"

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

std::unique_ptr<juce::PropertiesFile> openGlobalSettings()
{
    const auto options = globalSettingsOptions();
    const auto file = options.getDefaultFile();

    // The framework's XML parser never returns on some broken files and reads past the end of
    // others (see xmlNestingDepth). Such a file is kept aside as "<name>.unreadable" and a fresh
    // one started; when it cannot be moved, nothing is read and nothing can be saved.
    juce::MemoryBlock bytes;
    if (file.existsAsFile() && file.loadFileAsData (bytes)
        && xmlNestingDepth (bytes.getData(), bytes.getSize()) > maxXmlNestingDepth
        && ! file.moveFileTo (file.withFileExtension ("unreadable")))
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);

    return std::make_unique<juce::PropertiesFile> (options);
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
