// Fuzz target: text typed as a preset or folder name, a tag, a tag list or a description
// (the validators), and the text clean-ups applied to names and descriptions.
// Properties: nothing crashes; whatever a validator accepts meets its rules (an accepted
// name names a file directly inside its folder); refusals are rule texts; the clean-ups are
// bounded and stop where they should.
#include <juce_core/juce_core.h>

#include "fuzz/FuzzSupport.h"
#include "presets/BankPaths.h"
#include "presets/NamingRules.h"
#include "presets/PresetText.h"

namespace
{
    bool hasControlCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20)
                return true;
        return false;
    }

    bool isRuleText (const juce::String& text)
    {
        return text.isNotEmpty() && juce::CharacterFunctions::isLowerCase (text[0]);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;

    const auto text = textFromBytes (data, size);
    const auto trimmed = text.trim();

    const auto nameRule = validatePresetName (text);
    if (nameRule.isEmpty())
    {
        FUZZ_CHECK (trimmed.isNotEmpty() && trimmed.getNumBytesAsUTF8() <= (size_t) maxPresetNameBytes);
        FUZZ_CHECK (! trimmed.containsAnyOf ("/\\:*?\"<>|") && ! hasControlCharacter (trimmed));
        FUZZ_CHECK (! trimmed.startsWithChar ('.') && ! trimmed.endsWithChar ('.'));
        const juce::File folder ("/tmp/bank");
        FUZZ_CHECK (fileInFolder (folder, trimmed + ".VELKPreset").getParentDirectory() == folder);
    }
    else
    {
        FUZZ_CHECK (isRuleText (nameRule));
        FUZZ_CHECK (capitaliseFirst (nameRule).length() == nameRule.length());
    }

    const auto tagRule = validateTag (text);
    if (tagRule.isEmpty())
    {
        FUZZ_CHECK (trimmed.isNotEmpty() && trimmed.length() <= maxTagLength);
        FUZZ_CHECK (! trimmed.containsChar (',') && ! trimmed.startsWithChar ('#') && ! hasControlCharacter (trimmed));
    }
    else
    {
        FUZZ_CHECK (isRuleText (tagRule));
    }

    const auto tags = splitTags (text);
    if (validateTagList (text).isEmpty())
    {
        FUZZ_CHECK (tags.size() <= maxTagCount);
        for (int i = 0; i < tags.size(); ++i)
        {
            FUZZ_CHECK (validateTag (tags[i]).isEmpty());
            for (int j = 0; j < i; ++j)
                FUZZ_CHECK (! tags[i].equalsIgnoreCase (tags[j]));
        }
    }
    FUZZ_CHECK (splitTags (joinTagList (tags)) == tags);

    const auto descriptionRule = validateDescription (text);
    FUZZ_CHECK (descriptionRule.isEmpty() == (trimmed.length() <= maxDescriptionLength));

    const auto clean = sanitiseText (text);
    FUZZ_CHECK (clean.getNumBytesAsUTF8() <= 1024 && ! hasControlCharacter (clean));

    const auto name = withRoleSuffix (text);
    FUZZ_CHECK (withRoleSuffix (name) == name);
    const auto description = withModeNote (text);
    FUZZ_CHECK (withModeNote (description) == description);
    return 0;
}
