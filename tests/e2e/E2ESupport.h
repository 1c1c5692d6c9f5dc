#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "HeadlessHost.h"

// The freshly built bundle: <bundle>/Contents/<arch>/VELK.so lies two levels below it.
inline std::string builtBundlePath()
{
    return std::filesystem::path (VELK_BUNDLE_BINARY_DIR).parent_path().parent_path().string();
}

inline std::unique_ptr<velkhost::Plugin> loadBuiltPlugin (double sampleRate = 44100.0, int blockSize = 512)
{
    std::string error;
    auto plugin = velkhost::Plugin::load (builtBundlePath(), sampleRate, blockSize, error);
    if (plugin == nullptr)
        throw std::runtime_error ("could not load " + builtBundlePath() + ": " + error);
    return plugin;
}
