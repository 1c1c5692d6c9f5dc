#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Gives this test process its own HOME, XDG_CACHE_HOME and XDG_DATA_HOME in a fresh temporary
// folder, so that no test touches a real user's Documents, settings or Trash. The folder is
// removed with the object.
class PrivateHome
{
public:
    explicit PrivateHome (const char* prefix)
    {
        std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            return;
        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
        setenv ("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
        setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    }

    ~PrivateHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    bool isValid() const { return ! folder.empty(); }

private:
    std::string folder;
};
