#pragma once

#include <filesystem>
#include <fstream>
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

// The bank root of the test's private HOME.
inline std::filesystem::path e2eBankRoot()
{
    return std::filesystem::path (std::getenv ("HOME")) / "Documents" / "Zentavo" / "VELK" / "Presets";
}

// Writes xml as a preset file: the framework's binary XML block (magic, length, text, zero byte).
inline void writePresetBlock (const std::filesystem::path& file, const std::string& xml)
{
    const unsigned magic = 0x21324356, length = (unsigned) xml.size() + 1;
    std::filesystem::create_directories (file.parent_path());
    std::ofstream out (file, std::ios::binary);
    out.write (reinterpret_cast<const char*> (&magic), 4);
    out.write (reinterpret_cast<const char*> (&length), 4);
    out.write (xml.data(), (std::streamsize) xml.size());
    out.put ('\0');
}

// An attribute of the root of the plug-in's own state; "(none)" when it has none.
inline std::string stateAttribute (velkhost::Plugin& plugin, const std::string& name)
{
    const auto block = plugin.saveProcessorState();
    const std::string xml = block.size() > 9 ? std::string (block.begin() + 8, block.end() - 1) : std::string();
    const auto at = xml.find (" " + name + "=\"");
    if (at == std::string::npos)
        return "(none)";
    const auto start = at + name.size() + 3;
    return xml.substr (start, xml.find ('"', start) - start);
}

// The Mix parameter's normalised value as the host sees it; -1 when it is missing.
inline float mixOf (velkhost::Plugin& plugin)
{
    for (const auto& p : plugin.parameters())
        if (p.name == "Mix")
            return p.value;
    return -1.0f;
}
