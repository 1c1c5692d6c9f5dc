/*
 * Prepares a process for fuzzing, turns raw input bytes into text and reports broken properties.
 * The private home folder's path is shared through homePath: initialiseFuzzProcess fills it,
 * fuzzHomeFolder reads it and removeHome deletes the folder at exit.
 */
#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // The string is first built before removeHome is registered with atexit, so it is destroyed
    // only after removeHome has run.
    std::string& homePath()
    {
        static std::string path;
        return path;
    }

    void removeHome()
    {
        std::error_code ignored;
        if (! homePath().empty())
            std::filesystem::remove_all (homePath(), ignored);
    }
}

void initialiseFuzzProcess()
{
    static bool started = false;
    if (started)
        return;
    started = true;

    // mkdtemp replaces the X characters in place, so this must be a writable array. The result
    // points into it, hence the copy kept in homePath.
    char pattern[] = "/tmp/velk-fuzz-XXXXXX";
    if (const char* home = mkdtemp (pattern))
    {
        homePath() = home;
        setenv ("HOME", home, 1);
        setenv ("XDG_CACHE_HOME", (homePath() + "/.cache").c_str(), 1);
        setenv ("XDG_DATA_HOME", (homePath() + "/.local/share").c_str(), 1);
        std::atexit (removeHome);
    }
    else
    {
        std::fprintf (stderr, "could not create a private HOME\n");
        std::abort();
    }

    // Kept for the life of the process; the framework is never shut down mid-run.
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

juce::File fuzzHomeFolder()
{
    return juce::File (juce::String (homePath()));
}

juce::String textFromBytes (const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    // Limited to 1,048,576 bytes before the cast, so the length fits an int.
    const int length = (int) juce::jmin (size, (std::size_t) 1 << 20);
    if (juce::CharPointer_UTF8::isValidString (chars, length))
        return juce::String::fromUTF8 (chars, length);

    // Bytes FF 41 are not valid UTF-8 and become U+00FF and "A". The closing zero is needed
    // because CharPointer_UTF32 reads up to a terminator.
    std::vector<juce::juce_wchar> codePoints;
    for (int i = 0; i < length && data[i] != 0; ++i)
        codePoints.push_back ((juce::juce_wchar) data[i]);
    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
}

void fuzzFailure (const char* what, const char* file, int line)
{
    std::fprintf (stderr, "\nproperty failed: %s (%s:%d)\n", what, file, line);
    std::fflush (stderr);
    std::abort();
}
