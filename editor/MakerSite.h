#pragma once

#include <juce_core/juce_core.h>

// The maker's web site: the address the about window links to and the host name it shows.
namespace MakerSite
{
    inline const char* const address = "https://www.zentavo.com";
    inline const char* const hostName = "www.zentavo.com";
}
