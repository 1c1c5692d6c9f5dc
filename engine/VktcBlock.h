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

    // The doubles by role (Hz, dB or plain factors as named); the storage stays d0 .. d31.
    double linearPassEdgeLimitHz() const     { return d[0]; }
    double linearStopEdgeLimitHz() const     { return d[1]; }
    double linearMinTransitionHz() const     { return d[2]; }
    double linearPassbandDb() const          { return d[3]; }  // negative
    double linearStopbandDb() const          { return d[4]; }  // negative
    double sp1200CutoffFraction() const      { return d[5]; }  // of the SP-1200 rate
    double m93CutoffHz (int multiply) const  { return d[m93CutoffFirst + multiply]; } // multiply 0 .. 3
    double m93PassbandRippleDb() const       { return d[10]; }
    double m93StopbandAttenuationDb() const  { return d[11]; }
    double emphasisCornerHz() const          { return d[12]; }
    double emphasisCornerLevelDb() const     { return d[13]; } // a power ratio
    double emphasisShelfDb() const           { return d[14]; }
    double zxDacLevel (int step) const       { return d[zxDacLevelFirst + step]; } // step 0 .. 15, any unit
    double zxInputLevelDb() const            { return d[31]; }

    static constexpr int m93CutoffFirst = 6;
    static constexpr int zxDacLevelFirst = 15;
    static constexpr int numZxDacLevels = 16;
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
