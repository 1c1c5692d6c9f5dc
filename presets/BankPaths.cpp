#include "presets/BankPaths.h"

#include <sys/stat.h>

#include "presets/VelkStrings.h"

namespace
{
    const char* const makerName = "Zentavo";
    const char* const presetsFolderName = "Presets";
}

const juce::File& initPresetsRoot()
{
    static const juce::File root = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile (makerName)
                          .getChildFile (VelkStrings::productName)
                          .getChildFile (presetsFolderName);

        if (! folder.exists())
            folder.createDirectory(); // a failure shows later, when something is written

        return folder;
    }();

    return root;
}

juce::File presetsRoot()
{
    return initPresetsRoot();
}

juce::File defaultPresetFile()
{
    return presetsRoot().getChildFile ("Default" + VelkStrings::presetExtension);
}

juce::String favouriteKey (const juce::File& file)
{
    const auto root = presetsRoot();

    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (root))
        return {};

    const auto relative = file.getRelativePathFrom (root);

    if (relative.isEmpty() || relative.startsWith ("..") || relative.containsChar ('\\'))
        return {};

    for (auto p = relative.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20)
            return {};

    return relative;
}

juce::File keyToFile (const juce::String& key)
{
    if (key.isEmpty() || key.startsWith ("..") || key.startsWithChar ('/'))
        return {};

    for (const auto& segment : juce::StringArray::fromTokens (key, "/", {}))
        if (segment == "..")
            return {};

    const auto root = presetsRoot();
    const auto file = root.getChildFile ("./" + key);  // a key starting with "~" stays in the bank

    if (! file.isAChildOf (root) || runsThroughLink (file))
        return {};

    return file;
}

bool runsThroughLink (const juce::File& file)
{
    const auto root = presetsRoot();
    for (auto item = file; item.isAChildOf (root); item = item.getParentDirectory())
    {
        struct stat info {};
        if (::lstat (item.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
            return true;
    }
    return false;
}

juce::Result createBankFolder (const juce::File& folder)
{
    return folder.createDirectory();
}

FolderFileCounts countFolderFiles (const juce::File& folder)
{
    FolderFileCounts counts;

    if (! folder.isDirectory())
        return counts;

    const int what = juce::File::findFiles | juce::File::ignoreHiddenFiles;
    const auto all = folder.findChildFiles (what, true, "*", juce::File::FollowSymlinks::no).size();
    counts.presets = folder.findChildFiles (what, true, "*" + VelkStrings::presetExtension,
                                            juce::File::FollowSymlinks::no).size();
    counts.others = juce::jmax (0, all - counts.presets);
    return counts;
}
