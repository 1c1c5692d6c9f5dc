#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetData.h"

// The ".VELKPreset" file: the framework's binary XML block with root "VELK" (attribute "fmt"),
// one "PARAM" per value in ID order and "EXTRA" entries for name, description, tags and, in the
// Default preset only, the window width. Readers run on any thread, writers on the message thread.

// The whole file, checked (a regular file of 1..1 MiB bytes, nesting at most 64) and parsed;
// none on any failure.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

// The bytes of a preset file as readPresetXml reads them: a regular file (links not followed,
// no FIFO or device opened) of 1..maxPresetFileBytes bytes; false otherwise.
bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& data);

// Parses a preset file into out; false (and out untouched) on any failure.
bool readPresetFile (const juce::File& file, PresetData& out);

// Writes a preset; with a processor each value is written to its parameter's step decimals.
// Saving over the Default preset keeps its stored window width.
bool writePresetFile (const juce::File& file, const PresetData& preset,
                      const juce::AudioProcessor* processor = nullptr);

// Replaces the description and tags inside an existing preset file, keeping everything else.
bool rewritePresetMetadata (const juce::File& file, const juce::String& description,
                            const juce::StringArray& tags);

// Sets one EXTRA entry of a preset root: the first with that id gets the value, later ones are
// removed; appended as the last child when there is none.
void setExtraValue (juce::XmlElement& root, const juce::String& id, const juce::String& value);

// setExtraValue for "zv_velk_wwidth" with the width's decimal text.
void setWidthExtra (juce::XmlElement& root, int width);

// Stores the editor width (pixels) for new instances in the Default preset.
bool saveDefaultWidth (int width);

// The width stored in the Default preset, 0 when none is usable (valid: 500..2000 pixels).
int defaultPresetWidth();

// Number texts of stored values, independent of the C locale.
int decimalsOf (double x);                              // decimals to write x exactly, 0..6, or -1
juce::String formatFixed (double value, int decimals);  // fixed point, no negative zero
juce::String formatTrimmed (double value);              // six decimals, trailing zeros cut
