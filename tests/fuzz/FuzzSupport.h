#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets (run by libFuzzer, or by the replay program over the kept inputs).

// Gives the process a private HOME and XDG folders (removed at exit), so that nothing reaches
// a real user's bank or settings, and starts the framework with the calling thread as the
// message thread. Call once, from LLVMFuzzerInitialize.
void initialiseFuzzProcess();

// The folder that stands in for HOME.
juce::File fuzzHomeFolder();

// Arbitrary bytes as text the way a caller could hand it over: valid UTF-8 is decoded, any
// other input is taken byte by byte as the code points 0..255. Stops at a zero byte.
juce::String textFromBytes (const std::uint8_t* data, std::size_t size);

// Reports a broken property and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fuzzFailure (const char* what, const char* file, int line);

#define FUZZ_CHECK(condition) \
    do { if (! (condition)) fuzzFailure (#condition, __FILE__, __LINE__); } while (false)

// The entry points every target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
