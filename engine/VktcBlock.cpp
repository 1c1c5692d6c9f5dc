#include "engine/VktcBlock.h"

#include "engine/FilterDesign.h"

#include <cmath>
#include <cstring>
#include <limits>

VktcBlock makeVktcBlock()
{
    VktcBlock record;
    std::memcpy (record.tag, "VKTC", 4);
    record.version = vktcVersion;
    record.length = vktcLength;

    for (auto& value : record.d)
        value = std::numeric_limits<double>::quiet_NaN();

    return record;
}

VktcBlock defaultCoefficientRecord()
{
    auto record = makeVktcBlock();
    auto& d = record.d;

    // Linear: a clean modern converter. Flat to 20 kHz (0.1 dB ripple), 80 dB down by 24 kHz or
    // the host's Nyquist frequency, with at least 2050 Hz of transition (20 kHz pass edge at
    // 44.1 kHz). These keep the elliptic design within six second-order stages at every host
    // rate from 11.025 to 192 kHz.
    d[0] = 20000.0;  // passband edge limit, Hz
    d[1] = 24000.0;  // stopband edge limit, Hz (below 44 kHz: the edge must stay under Nyquist at 88.2 kHz)
    d[2] = 2050.0;   // minimum transition width, Hz
    d[3] = -0.1;     // passband amplitude, dB
    d[4] = -80.0;    // stopband amplitude, dB

    // SP-1200: seventh-order Butterworth just under the 13.02 kHz Nyquist frequency of its
    // 26.04 kHz converter (about 12 kHz), soft enough to let the machine's aliasing through.
    d[5] = 0.46;     // fraction of 26040.31 Hz

    // M.93: fifth-order elliptic anti-alias and reconstruction filters at 3/8 of each sampling
    // rate (32, 16, 8, 4 kHz), with 0.5 dB ripple and 45 dB rejection, whose stop band starts
    // near each rate's Nyquist frequency like the switched filters of such samplers.
    d[6] = 12000.0;  // Hz, Multiply index 0 (32 kHz)
    d[7] = 6000.0;   // Hz, index 1 (16 kHz)
    d[8] = 3000.0;   // Hz, index 2 (8 kHz)
    d[9] = 1500.0;   // Hz, index 3 (4 kHz)
    d[10] = 0.5;     // passband ripple, dB
    d[11] = 45.0;    // stopband attenuation, dB

    // M.93 emphasis: the 50/15 us pre-emphasis of digital audio of the time. Corner at the 50 us
    // pole, 1 / (2 pi 50 us) = 3183.1 Hz, where |H|^2 = 2 / (1 + 0.3^2); shelf 50/15 = +10.46 dB.
    d[12] = 3183.0988618379065;        // corner, Hz
    d[13] = 2.636034977233575;         // level at the corner, dB (10 log10 (2 / 1.09))
    d[14] = 10.457574905606752;        // high-frequency shelf, dB (20 log10 (10 / 3))

    // ZX Spectrum 128: the 16 steps of its sound chip's logarithmic volume DAC, 3 dB apart
    // (each a factor of sqrt 2), from silence at step 0 up to full scale at step 15.
    for (int i = 0; i < 16; ++i)
        d[15 + i] = i == 0 ? 0.0 : std::pow (2.0, (i - 15) / 2.0);

    d[31] = 0.0;     // ZX input level, dB

    return record;
}

bool isUsableCoefficientRecord (const VktcBlock& record)
{
    if (std::memcmp (record.tag, "VKTC", 4) != 0 || record.version != vktcVersion || record.length != vktcLength)
        return false;

    for (auto value : record.d)
        if (! std::isfinite (value))
            return false;

    // Linear: the framework's elliptic design only holds inside these bounds.
    if (! (record.linearPassEdgeLimitHz() > 0.0 && record.linearStopEdgeLimitHz() > 0.0 && record.linearMinTransitionHz() > 0.0
           && record.linearPassbandDb() > -20.0 && record.linearPassbandDb() < 0.0
           && record.linearStopbandDb() > -300.0 && record.linearStopbandDb() < -20.0))
        return false;

    constexpr double hostRates[] = { 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0,
                                     88200.0, 96000.0, 176400.0, 192000.0 };

    for (auto fs : hostRates)
    {
        const auto stages = designLinearChain (record, fs, true).size();
        if (stages == 0 || stages > ConverterModel::maxChainStages)
            return false;
    }

    // SP-1200 and M.93 filters.
    if (! (record.sp1200CutoffFraction() > 0.0 && record.m93CutoffHz (0) > 0.0 && record.m93CutoffHz (1) > 0.0
           && record.m93CutoffHz (2) > 0.0 && record.m93CutoffHz (3) > 0.0 && record.m93PassbandRippleDb() > 0.0
           && record.m93StopbandAttenuationDb() > record.m93PassbandRippleDb()))
        return false;

    // M.93 emphasis: a real first-order shelf needs (P - 1) / (1 - P / G^2) > 0.
    if (! (record.emphasisCornerHz() > 0.0 && record.emphasisShelfDb() > -100.0))
        return false;

    const auto G = std::pow (10.0, record.emphasisShelfDb() / 20.0);
    const auto P = std::pow (10.0, record.emphasisCornerLevelDb() / 10.0);

    if (! ((P - 1.0) / (1.0 - P / (G * G)) > 0.0))
        return false;

    // ZX: a ladder with two distinct ends and an audible input level.
    return record.zxDacLevel (VktcBlock::numZxDacLevels - 1) != record.zxDacLevel (0) && record.zxInputLevelDb() > -100.0;
}
