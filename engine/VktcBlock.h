#pragma once

#include <cstdint>

// The converter models' coefficient record: 272 bytes, little-endian, fields contiguous.
// Bytes 0-3 the tag "VKTC", 4-7 version 1, 8-15 the record length 272, 16-271 d0..d31.
// Plain data; read by the units only when they are prepared. Any thread.
struct VktcBlock
{
    char tag[4];
    std::uint32_t version;
    std::uint64_t length;
    double d[32];
};

static_assert (sizeof (VktcBlock) == 272, "VktcBlock must be 272 bytes");

constexpr std::uint32_t vktcVersion = 1;
constexpr std::uint64_t vktcLength = 272;

// A record with the tag, version and length set and all 32 doubles the quiet NaN.
VktcBlock makeVktcBlock();

// The record the plug-in ships with: the 32 values of the four converter models.
VktcBlock defaultCoefficientRecord();

// True when the record has the right tag, version and length, every double is finite and the
// values keep every design inside its valid range at host rates from 11025 to 192000 Hz.
// Message thread or under the callback lock (it runs the Linear design once per rate).
bool isUsableCoefficientRecord (const VktcBlock& record);
