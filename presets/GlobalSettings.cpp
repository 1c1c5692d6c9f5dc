#include "presets/GlobalSettings.h"

#include "engine/Parameters.h"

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
    return std::make_unique<juce::PropertiesFile> (globalSettingsOptions());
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
