/*
 * Turns each host buffer into the processed signal in place: the audio is cut into chunks, stored
 * raw in a dry ring, gained, optionally held, run through a converter unit and mixed back with the
 * delayed dry signal. Two converter units share the work: one is heard, and the other is
 * configured and primed when the settings change, then faded in and swapped. Preparation must come
 * before processing, because it sizes the rings and measures the latency table from which the dry
 * delays are taken. Parameters, peaks, latencies and scope position cross threads through atomics,
 * while the remaining state belongs to preparation and the audio thread.
 */
#include "engine/DspEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/Parameters.h"

namespace
{
    // The latency table: entries 0 .. 10 Linear by Rate index, 11 SP-1200, 12 .. 15 M.93 by
    // Multiply index, 16 ZX Spectrum 128.
    constexpr int firstLinearEntry = 0, sp1200Entry = 11, firstM93Entry = 12, zxEntry = 16;
    static_assert (zxEntry + 1 == DspEngine::numLatencyEntries, "one entry per measured configuration");

    // Rate and Multiply are clamped, so an out-of-range index lands on the nearest entry of its
    // own model: M.93 with Multiply 2 gives 14, Linear with Rate 40 gives 10. A model number that
    // matches none of the three tests is treated as Linear.
    int latencyIndex (int model, int rateIndex, int multiplyIndex)
    {
        if (model == ConverterModel::sp1200)
            return sp1200Entry;
        if (model == ConverterModel::m93)
            return firstM93Entry + juce::jlimit (0, ConverterModel::numM93Chains - 1, multiplyIndex);
        if (model == ConverterModel::zx)
            return zxEntry;
        return firstLinearEntry + juce::jlimit (0, sp1200Entry - firstLinearEntry - 1, rateIndex);
    }

    // The configuration an entry measures: Linear at 24 bits (Bits index 0), ZX in Mono.
    struct LatencySetting { int model, option1, option2, option3; };

    // The inverse of latencyIndex, and the two must change together: entry 14 gives option3 = 2,
    // which latencyIndex maps back to 14. Rate travels in option2 and Multiply in option3, the
    // same slots requestedModelSettings fills.
    LatencySetting latencyEntrySetting (int entry)
    {
        if (entry < sp1200Entry)
            return { ConverterModel::linear, 0, entry - firstLinearEntry, 0 };
        if (entry == sp1200Entry)
            return { ConverterModel::sp1200, 0, 0, 0 };
        if (entry < zxEntry)
            return { ConverterModel::m93, 0, 0, entry - firstM93Entry };
        return { ConverterModel::zx, 0, 0, 0 };
    }

    // Masking replaces a modulo, which works because the ring size is a power of two (8192, so the
    // mask is 8191).
    constexpr int scopeMask = DspEngine::scopeRingSize - 1;
    // Samples used to prime an incoming unit, except when HOLD is being switched on, which takes
    // three hold windows instead.
    constexpr int primeLengthSettled = 256;

    // Parameter values as integers: the value plus 0.5, truncated toward zero.
    int rounded (float value)
    {
        // The range test also fails for NaN, so NaN and huge values give 0 instead of an undefined
        // float-to-int conversion. Rounding is to nearest for non-negative values: 2.4 gives 2 and
        // 2.5 gives 3.
        return (value > -1.0e9f && value < 1.0e9f) ? (int) (value + 0.5f) : 0;
    }

    // Returns a linear gain, for example about 0.501 for -6 dB. Values within a millionth of 0 dB
    // give exactly 1.0, which lets applyInputGain skip its multiply, and -100 dB or less gives
    // true silence.
    double dbToGain (double dB)
    {
        if (dB > -1.0e-6 && dB < 1.0e-6)
            return 1.0;
        return dB > -100.0 ? std::pow (10.0, dB * 0.05) : 0.0;
    }

    // Mean over the first numChannelsToScan channels of each channel's peak magnitude.
    double meanPeak (const juce::AudioBuffer<double>& buffer, int numChannelsToScan, int numSamples)
    {
        // A buffer flagged as cleared needs no scan, and the channel test keeps the division below
        // from dividing by zero.
        if (numChannelsToScan < 1 || buffer.hasBeenCleared())
            return 0.0;

        double sum = 0.0;
        for (int c = 0; c < numChannelsToScan; ++c)
            sum += buffer.getMagnitude (c, 0, numSamples);
        return sum / numChannelsToScan;
    }

    // Dry d and converter y at wet share w, output gain g and bypass share b.
    inline double mixSample (double d, double y, double w, double g, double b) noexcept
    {
        // Bypass blends towards the dry sample after the output gain, so b = 1 returns d untouched
        // by g. With d = 0.4, y = 0.8, w = 0.25, g = 0.5 and b = 0 the result is (0.3 + 0.2) * 0.5
        // = 0.25.
        return ((1.0 - w) * d + w * y) * g * (1.0 - b) + b * d;
    }

    // The peak becomes max (value, peak); a value at or below the stored one writes nothing.
    void raisePeak (std::atomic<float>& peak, double value)
    {
        const auto v = (float) value;
        if (! (v <= peak.load()))
            peak.exchange (v);
    }

    // Calls run (ringIndex, chunkIndex, count) for the one or two stretches in which n samples
    // from ring position start (masked) lie contiguous in a ring of mask + 1 samples.
    template <typename Run>
    void forEachRingStretch (std::uint32_t start, std::uint32_t mask, int n, Run&& run)
    {
        // n must not exceed the ring size, since at most one wrap is handled. With mask 7, start 6
        // and n 5 the calls are run (6, 0, 2) and run (0, 2, 3).
        const auto first = (int) (start & mask);
        const int count = juce::jmin (n, (int) (mask + 1) - first);
        run (first, 0, count);
        if (count < n)
            run (0, count, n - count);
    }

    // The next n values of a smoother, exactly as n calls of getNextValue give them.
    void fillRamp (juce::SmoothedValue<double>& smoother, double* ramp, int n)
    {
        // Once the smoother has arrived it returns its target unchanged, so the rest of the ramp
        // can be filled without stepping it.
        int i = 0;
        for (; i < n && smoother.isSmoothing(); ++i)
            ramp[i] = smoother.getNextValue();
        std::fill (ramp + i, ramp + n, smoother.getTargetValue());
    }

    // The values of a smoother over one chunk: a ramp, or one value while it holds still.
    struct Ramp
    {
        // Borrowed pointer into a row of rampBuffer, valid for the chunk being mixed.
        const double* values;
        double operator[] (int i) const noexcept { return values[i]; }
    };

    // Indexes like Ramp but ignores the index, so mixChannel serves both cases with one loop.
    struct Steady
    {
        double value;
        double operator[] (int) const noexcept { return value; }
    };

    // mixSample over one channel of n samples against the dry ring from start.
    template <typename Values>
    void mixChannel (double* data, const double* ring, std::uint32_t start, std::uint32_t mask, int n,
                     Values wet, Values gain, Values bypass)
    {
        // data holds the converter output on entry and the finished mix on return. Values are
        // indexed by position in the chunk (from + i), not in the ring, so the smoothing carries
        // on correctly across a wrap.
        forEachRingStretch (start, mask, n, [&] (int ringIndex, int from, int count)
        {
            const double* dry = ring + ringIndex;
            double* out = data + from;
            for (int i = 0; i < count; ++i)
                out[i] = mixSample (dry[i], out[i], wet[from + i], gain[from + i], bypass[from + i]);
        });
    }
}

//==============================================================================
DspEngine::DspEngine()
    : masterRecord (makeVktcBlock())
{
    installCoefficients (defaultCoefficientRecord());
}

// Copies the record into the master and both units, but does not design filters or touch
// unitsReady; the new record takes effect with the next prepareEngine. A refused record leaves
// everything as it was, including coefficientsUsable.
bool DspEngine::installCoefficients (const VktcBlock& record)
{
    if (! isUsableCoefficientRecord (record))
        return false;

    masterRecord = record;
    for (auto& unit : units)
        unit.record = record;
    coefficientsUsable = true;
    return true;
}

// The order matters at the end: the units are prepared first, then the latency table is measured,
// and snapToParameters comes last because settle derives the dry delay from that table and from
// holdDelay.
void DspEngine::prepareEngine (const juce::dsp::ProcessSpec& setup)
{
    sampleRate = setup.sampleRate > 0.0 ? setup.sampleRate : 44100.0;
    blockSize = (int) setup.maximumBlockSize;
    numChannels = (int) setup.numChannels;
    preparedBlockSize = blockSize;

    const int windowSize = holdWindowSize (sampleRate);
    holdDelay.store (holdLatencySamples (sampleRate));

    crossfadeBuffer.setSize (numChannels, blockSize);
    // Sized for the longer of the two priming lengths that primeIncomingUnit can choose.
    primeBuffer.setSize (numChannels, juce::jmax (3 * windowSize, primeLengthSettled));
    holdBuffer.setSize (numChannels, blockSize);
    rampBuffer.setSize (numRamps, blockSize);
    crossfadeBuffer.clear();
    primeBuffer.clear();
    holdBuffer.clear();
    rampBuffer.clear();
    prepareHold (holdUnit, sampleRate, numChannels);

    // The ring has to hold the current chunk plus the longest look-back, whether for the dry delay
    // or for priming, and a power of two lets positions wrap by masking. With a block of 512 and a
    // window of 512 samples the sum is 10752, which gives a ring of 16384.
    const int dryLength = juce::nextPowerOfTwo (blockSize + 8191 + 4 * windowSize + 1);
    if (dryDelay.getNumSamples() != dryLength || dryDelay.getNumChannels() != numChannels)
        dryDelay.setSize (numChannels, dryLength);
    dryDelay.clear();
    dryMask = dryLength - 1;
    dryWritePosition = 0;

    // Ramp lengths in samples: at 48 kHz the gains and wet share take 960 samples to reach a new
    // target and bypass takes 240.
    wetSmoother.reset ((int) std::floor (0.02 * sampleRate));
    outputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    inputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    bypassSmoother.reset ((int) std::floor (0.005 * sampleRate));

    // Kept apart from coefficientsUsable because a record can be installed after preparation, when
    // the units have not yet been prepared from it.
    unitsReady = coefficientsUsable;
    unitDynamicsCurrent = false;
    if (unitsReady)
        for (auto& unit : units)
            prepareModelState (unit, sampleRate, numChannels);

    // Added per sample, so at 48 kHz the fade takes 960 steps. The lower bound of 1 keeps the step
    // from exceeding the whole fade at very low rates.
    crossfadeIncrement = 1.0 / juce::jmax (0.02 * sampleRate, 1.0);
    prepared = true;

    buildLatencyTable();
    snapToParameters();
}

// Plays a sine through a scratch unit in each configuration, correlates the output with a sine and
// a cosine of the same frequency, and converts the phase lag into whole samples. The scratch unit
// keeps the measurement away from the state of the two playing units. Without usable coefficients
// every entry becomes 0, matching a converter stage that passes its input.
void DspEngine::buildLatencyTable()
{
    std::array<int, numLatencyEntries> measured {};

    if (coefficientsUsable)
    {
        ModelState scratch;
        scratch.record = masterRecord;
        prepareModelState (scratch, sampleRate, 1);

        // A 100 Hz sine; its phase over the last 0.4 s against the input gives the delay.
        const double omega = 628.3185307179587 / sampleRate;
        // The first 0.3 s lets start-up transients die away. The 0.4 s after it holds 40 whole
        // periods of the sine, so the correlation sums are not biased by a partial period.
        const int settle = (int) (0.3 * sampleRate);
        const int length = settle - (int) (-0.4 * sampleRate);
        juce::AudioBuffer<double> work (1, length);

        for (int entry = 0; entry < numLatencyEntries; ++entry)
        {
            const auto setting = latencyEntrySetting (entry);
            configureConverterModel (scratch, setting.model, setting.option1, setting.option2, setting.option3, false);

            // Fixed envelope settings, so the table does not depend on the envelope parameters at
            // the time of preparation.
            setDynamics (scratch, 0.0, 10.0, 50.0);
            // Clears what the previous entry left in the unit, which would otherwise leak into
            // this measurement.
            resetConverter (scratch);

            auto* data = work.getWritePointer (0);
            for (int i = 0; i < length; ++i)
                data[i] = 0.3 * std::sin (i * omega);

            processConverter (scratch, work, length);

            double inPhase = 0.0, quadrature = 0.0;
            for (int i = settle; i < length; ++i)
            {
                inPhase += data[i] * std::sin (i * omega);
                quadrature += data[i] * std::cos (i * omega);
            }

            const double period = juce::MathConstants<double>::twoPi / omega;
            // For an output sin (wt - p) the sums are proportional to cos p and -sin p, so the
            // negated angle is the lag p. At 48 kHz omega is about 0.01309, and a lag of 0.1309
            // radians gives 10 samples. Phase alone tells delays apart within half a period either
            // way, here 240 samples.
            double delay = -std::atan2 (quadrature, inPhase) / omega;
            if (delay > period / 2.0)
                delay -= period;
            if (delay < -period / 2.0)
                delay += period;

            // The dry path can only be delayed, so a negative result counts as 0, as does one that
            // is not finite.
            measured[(size_t) entry] = std::isfinite (delay) ? (int) std::lround (juce::jmax (delay, 0.0)) : 0;
        }

        releaseModelState (scratch);
    }

    for (size_t i = 0; i < measured.size(); ++i)
        latencyTable[i].store (measured[i]);
}

// Can be called without preparation or twice in a row: the prepared flag guards the release of the
// units and HOLD. Setting preparedBlockSize to 0 makes processInChunks return at once, so the
// emptied buffers are not touched.
void DspEngine::releaseEngine()
{
    crossfadeBuffer.setSize (0, 0);
    primeBuffer.setSize (0, 0);
    holdBuffer.setSize (0, 0);
    rampBuffer.setSize (0, 0);
    dryDelay.setSize (0, 0);
    dryMask = 0;
    dryWritePosition = 0;

    for (auto& entry : latencyTable)
        entry.store (0);

    if (prepared)
    {
        if (unitsReady)
            for (auto& unit : units)
                releaseModelState (unit);
        releaseHold (holdUnit);
    }

    unitsReady = false;
    prepared = false;
    preparedBlockSize = 0;
    crossfading = false;
    crossfadePosition = 0.0;
}

//==============================================================================
// audio thread (and preparation)
void DspEngine::setSmootherTargets()
{
    // The wet share is the complement of the mix value: 0 gives 1.0, all converter, and 30 gives
    // 0.7.
    wetSmoother.setTargetValue (juce::jlimit (0.0, 1.0, 1.0 - parameterBlock.mix.load() / 100.0));
    outputGainSmoother.setTargetValue (outputGainOf (parameterBlock.output.load()));
    inputGainSmoother.setTargetValue (inputGainOf (parameterBlock.input.load()));
    bypassSmoother.setTargetValue (parameterBlock.bypass.load() > 0.5f ? 1.0 : 0.0);
}

// audio thread (and preparation)
double DspEngine::GainOfDb::operator() (float dB)
{
    // lastDb starts as NaN, which equals nothing, so the first call computes the gain whatever
    // value it gets.
    if (! (dB == lastDb))
    {
        lastDb = dB;
        lastGain = dbToGain (dB);
    }
    return lastGain;
}

// audio thread (and preparation). Settings a unit was given last change nothing while it runs on;
// only a new configuration (applyModelSettings, before any priming) asks for them again.
void DspEngine::setUnitDynamics()
{
    if (! unitsReady)
        return;

    const std::array<float, 3> dynamics { parameterBlock.envelopeAmount.load(), parameterBlock.envelopeAttackMs.load(),
                                          parameterBlock.envelopeReleaseMs.load() };
    if (unitDynamicsCurrent && dynamics == unitDynamics)
        return;

    // Both units get the settings, so the one waiting to be faded in already has current values
    // when its turn comes.
    for (auto& unit : units)
        setDynamics (unit, dynamics[0], dynamics[1], dynamics[2]);

    unitDynamics = dynamics;
    unitDynamicsCurrent = true;
}

// any thread
DspEngine::ModelSettings DspEngine::requestedModelSettings() const
{
    // Options that the chosen model does not use are forced to 0, so moving Rate while model 2 is
    // selected does not look like a change and starts no crossfade.
    ModelSettings s;
    s.model = rounded (parameterBlock.model.load());
    s.option1 = s.model == 0 ? rounded (parameterBlock.bits.load())
              : s.model == 3 ? rounded (parameterBlock.zxChannels.load()) : 0;
    s.option2 = s.model == 0 ? rounded (parameterBlock.rate.load()) : 0;
    s.option3 = s.model == 2 ? rounded (parameterBlock.multiply.load()) : 0;
    // Values 1 and 2 both count as on, so switching between them does not crossfade;
    // makeHoldTiming picks up the difference in the next chunk.
    s.hold = rounded (parameterBlock.hold.load()) > 0;
    return s;
}

// audio thread (and preparation)
void DspEngine::applyModelSettings (ModelState& unit)
{
    // The configured fields are recorded even when no unit is ready. modelSettingsChanged compares
    // against them, and without the update a new crossfade would begin as soon as the last one
    // ended.
    const auto s = requestedModelSettings();
    configuredModel = s.model;
    configuredOption1 = s.option1;
    configuredOption2 = s.option2;
    configuredOption3 = s.option3;
    holdRequested = s.hold;
    unitDynamicsCurrent = false;

    if (unitsReady)
        configureConverterModel (unit, configuredModel, configuredOption1, configuredOption2, configuredOption3, true);
}

// audio thread (and preparation)
bool DspEngine::modelSettingsChanged() const
{
    const auto s = requestedModelSettings();
    return s.model != configuredModel || s.option1 != configuredOption1 || s.option2 != configuredOption2
        || s.option3 != configuredOption3 || s.hold != holdRequested;
}

// audio thread (and preparation)
int DspEngine::configuredLatency() const
{
    return latencyFor (configuredModel, configuredOption2, configuredOption3);
}

// audio thread (and preparation)
void DspEngine::settle()
{
    // Jumps straight to the requested settings: any fade is dropped and the active unit is
    // reconfigured in place, without priming. The delay is worked out after applyModelSettings
    // because configuredLatency reads the fields that call fills.
    crossfading = false;
    crossfadePosition = 0.0;
    applyModelSettings (activeUnit());
    holdActive = holdRequested;
    holdIncoming = holdActive;
    if (prepared)
        resetHold (holdUnit);
    // The dry signal must wait for everything in the wet path: the converter's latency plus, when
    // HOLD runs, its own delay.
    currentDelay = configuredLatency() + (holdActive ? holdDelay.load() : 0);
    incomingDelay = currentDelay;
}

void DspEngine::snapToParameters()
{
    setSmootherTargets();
    for (auto* smoother : { &wetSmoother, &outputGainSmoother, &inputGainSmoother, &bypassSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    // settle marks the unit dynamics as stale, so setUnitDynamics has to follow it to hand them
    // out again.
    settle();
    setUnitDynamics();
}

void DspEngine::resetEngine()
{
    settle();
    // Without this, input from before the reset would still come out of the dry path. The write
    // position can stay where it is, since the whole ring is now silent.
    dryDelay.clear();
}

//==============================================================================
namespace
{
    // Each parameter ID with the block field it drives: the one place the two are paired.
    struct ParameterField
    {
        const juce::String* id;
        std::atomic<float> DspEngine::ParameterBlock::* field;
    };

    using Block = DspEngine::ParameterBlock;

    // The envelope fields and the two peaks have no entry, so fieldFor returns nullptr for them
    // and setEngineParameter cannot reach them.
    const ParameterField parameterFields[] = {
        { &ParamIDs::bypass, &Block::bypass },           { &ParamIDs::model, &Block::model },
        { &ParamIDs::bits, &Block::bits },               { &ParamIDs::rate, &Block::rate },
        { &ParamIDs::multiply, &Block::multiply },       { &ParamIDs::zxChannels, &Block::zxChannels },
        { &ParamIDs::hold, &Block::hold },               { &ParamIDs::holdRate, &Block::holdRate },
        { &ParamIDs::division, &Block::division },       { &ParamIDs::holdSegment, &Block::holdSegment },
        { &ParamIDs::input, &Block::input },             { &ParamIDs::mix, &Block::mix },
        { &ParamIDs::output, &Block::output }
    };
}

std::atomic<float>* DspEngine::ParameterBlock::fieldFor (const juce::String& parameterID)
{
    // A copied juce::String shares its text, so comparing the pointers first settles most lookups
    // cheaply; the full comparison catches equal text stored elsewhere.
    for (const auto& entry : parameterFields)
        if (parameterID.getCharPointer() == entry.id->getCharPointer() || parameterID == *entry.id)
            return &(this->*entry.field);

    return nullptr;
}

void DspEngine::setEngineParameter (const juce::String& parameterID, float value)
{
    if (auto* field = parameterBlock.fieldFor (parameterID))
        field->exchange (value);
}

int DspEngine::latencyFor (int model, int option2, int option3) const
{
    const int index = latencyIndex (model, option2, option3);
    return index < numLatencyEntries ? latencyTable[(size_t) index].load() : 0;
}

int DspEngine::currentLatency() const
{
    // Reads the requested settings, not the configured ones, so a new latency is reported as soon
    // as a parameter changes, even before the audio thread has acted on it.
    const auto s = requestedModelSettings();
    return latencyFor (s.model, s.option2, s.option3) + (s.hold ? holdDelay.load() : 0);
}

//==============================================================================
// audio thread
void DspEngine::setTransport (const TransportSnapshot& snapshot, int samplePosition)
{
    // Call before processInChunks, which adds each chunk's offset to this position.
    transport = snapshot;
    hostSamplePosition = samplePosition;
}

// audio thread
HoldTiming DspEngine::makeHoldTiming (int samplePosition) const
{
    HoldTiming timing;
    timing.sync = rounded (parameterBlock.hold.load()) == 2;
    // Snaps the rate to steps of 0.1 Hz, so 8.04 becomes 8.0.
    timing.rateHz = std::round (parameterBlock.holdRate.load() * 10.0) / 10.0;
    timing.quarterNotes = divisionLengthTable[juce::jlimit (0, numDivisions - 1, rounded (parameterBlock.division.load()))];
    timing.segment = parameterBlock.holdSegment.load() / 100.0;
    timing.tempoKnown = transport.tempoKnown;
    timing.bpm = transport.bpm;
    timing.positionKnown = transport.positionKnown;
    timing.playing = transport.playing;
    timing.ppqPosition = transport.ppqPosition;
    // Moves the host's position on to the start of the chunk, in quarter notes: 24000 samples at
    // 120 bpm and 48 kHz add 1.0. samplePosition may be negative, as when priming asks for a
    // moment before the chunk.
    if (transport.positionKnown && transport.tempoKnown)
        timing.ppqPosition += samplePosition * transport.bpm / (sampleRate * 60.0);
    return timing;
}

// audio thread
void DspEngine::processInChunks (juce::AudioBuffer<double>& buffer)
{
    const int total = buffer.getNumSamples();
    if (preparedBlockSize < 1 || total <= 0)
        return;

    // A buffer of 1200 samples with a prepared size of 512 runs as 512, 512 and 176. Each chunk
    // refers to the host's memory, so results land there directly.
    for (int offset = 0; offset < total; offset += preparedBlockSize)
    {
        const int n = juce::jmin (total - offset, preparedBlockSize);
        juce::AudioBuffer<double> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
        processChunk (chunk, hostSamplePosition + offset);
    }
}

// audio thread
void DspEngine::primeIncomingUnit (int channels)
{
    // Feeds the incoming unit the signal that came just before this chunk, so that it does not
    // start from silence when the fade begins. Relies on holdIncoming being set already and
    // holdActive still describing the heard unit.
    auto& incoming = incomingUnit();
    int length = primeLengthSettled;

    auto copyPrecedingDry = [&]
    {
        const double gain = inputGainSmoother.getCurrentValue();
        for (int c = 0; c < channels; ++c)
        {
            const double* ring = dryDelay.getReadPointer (c);
            double* dest = primeBuffer.getWritePointer (c);
            // The current chunk is already in the ring but the write position has not moved, so
            // this stretch ends right before the chunk. The ring holds raw input, hence the input
            // gain applied here.
            forEachRingStretch ((std::uint32_t) (dryWritePosition - length), (std::uint32_t) dryMask, length,
                                [&] (int ringIndex, int from, int count)
            {
                for (int i = 0; i < count; ++i)
                    dest[from + i] = ring[ringIndex + i] * gain;
            });
        }
    };

    for (int c = channels; c < primeBuffer.getNumChannels(); ++c)
        primeBuffer.clear (c, 0, primeBuffer.getNumSamples());

    // HOLD is being switched on, so it has no history of its own: it is primed first, with timing
    // that starts length samples before the chunk.
    if (holdIncoming && ! holdActive)
    {
        length = 3 * holdWindowSize (sampleRate);
        copyPrecedingDry();
        primeHold (holdUnit, primeBuffer, length, makeHoldTiming (chunkPosition - length));
    }
    else if (holdIncoming && holdActive)
    {
        // HOLD is already running and is shared with the heard unit, so its recent output is read
        // back rather than the unit being primed again.
        readHoldOutput (holdUnit, primeBuffer, length);
    }
    else
    {
        copyPrecedingDry();
    }

    if (unitsReady)
    {
        // Set back by the priming length, because the samples about to be processed lie that far
        // before the active unit's present position.
        incoming.sampleCounter = activeUnit().sampleCounter - length;
        processConverter (incoming, primeBuffer, length);
    }
}

// audio thread: one chunk of at most the prepared block size, stage by stage.
void DspEngine::processChunk (juce::AudioBuffer<double>& chunk, int samplePosition)
{
    const int n = chunk.getNumSamples();
    const int channels = juce::jmin (numChannels, chunk.getNumChannels());

    chunkPosition = samplePosition;
    setSmootherTargets();
    setUnitDynamics();

    // Has to come before the input gain, which overwrites the chunk in place. startCrossfade
    // relies on it too, since priming reads the ring relative to the unmoved write position.
    writeDryPath (chunk, channels, n);
    // Changes made during a fade wait here until it has finished, because both units are in use
    // until then.
    if (! crossfading && modelSettingsChanged())
        startCrossfade (channels);

    applyInputGain (chunk, channels, n);
    raisePeak (parameterBlock.inputPeak, meanPeak (chunk, channels, n));

    // One HOLD unit serves both sides of a fade, so it runs once per chunk if either side needs
    // it, on a copy that leaves the chunk available to a side without HOLD.
    const bool runHold = holdActive || (crossfading && holdIncoming);
    if (runHold)
    {
        for (int c = 0; c < channels; ++c)
            holdBuffer.copyFrom (c, 0, chunk, c, 0, n);
        processHoldBlock (holdUnit, holdBuffer, n, makeHoldTiming (samplePosition));
    }

    // What the incoming unit hears.
    if (crossfading)
    {
        // Taken before runHeardUnit, which overwrites whichever buffer it processes; afterwards
        // the incoming unit would hear converted audio.
        const auto& source = holdIncoming ? holdBuffer : chunk;
        for (int c = 0; c < channels; ++c)
            crossfadeBuffer.copyFrom (c, 0, source, c, 0, n);
    }

    const std::uint32_t scopePosition = scopeWritePosition.load();
    writeScope (scopeInRing, (holdActive && channels > 0) ? holdBuffer : chunk, scopePosition, n);
    runHeardUnit (chunk, channels, n);
    writeScope (scopeOutRing, chunk, scopePosition, n);
    // HOLD is left out because the input trace is tapped after HOLD, so the converter alone
    // separates the two scope traces.
    if (const int latency = configuredLatency(); publishedLatency.load() != latency)
        publishedLatency.exchange (latency);
    // Published after both rings are written, with release order, so a reader that sees the new
    // position also sees the samples behind it.
    scopeWritePosition.store (scopePosition + (std::uint32_t) n, std::memory_order_release);

    if (crossfading && unitsReady)
        processConverter (incomingUnit(), crossfadeBuffer, n);
    mixToOutput (chunk, channels, n);

    dryWritePosition = (dryWritePosition + n) & dryMask;
    raisePeak (parameterBlock.outputPeak, meanPeak (chunk, channels, n));

    // The incoming unit becomes the heard one once the fade is complete.
    if (crossfading && crossfadePosition >= 1.0)
    {
        crossfading = false;
        crossfadePosition = 0.0;
        activeIndex = 1 - activeIndex;
        currentDelay = incomingDelay;
        holdActive = holdIncoming;
    }
}

// audio thread: the raw input (before any gain) into the dry delay; the write position moves
// on after the mix.
void DspEngine::writeDryPath (const juce::AudioBuffer<double>& chunk, int channels, int n)
{
    for (int c = 0; c < channels; ++c)
    {
        const double* source = chunk.getReadPointer (c);
        double* ring = dryDelay.getWritePointer (c);
        forEachRingStretch ((std::uint32_t) dryWritePosition, (std::uint32_t) dryMask, n, [&] (int ringIndex, int from, int count)
        {
            juce::FloatVectorOperations::copy (ring + ringIndex, source + from, count);
        });
    }
}

// audio thread: a settings change starts a crossfade to a freshly configured, primed unit.
void DspEngine::startCrossfade (int channels)
{
    // applyModelSettings must run first, as it sets holdRequested and the configured options used
    // below. The envelope state is copied after priming, so that priming does not alter it.
    applyModelSettings (incomingUnit());
    holdIncoming = holdRequested;
    primeIncomingUnit (channels);
    if (unitsReady && activeUnit().model == ConverterModel::linear)
        copyEnvelopeState (incomingUnit(), activeUnit());
    incomingDelay = configuredLatency() + (holdIncoming ? holdDelay.load() : 0);
    crossfading = true;
    crossfadePosition = 0.0;
}

// audio thread
void DspEngine::applyInputGain (juce::AudioBuffer<double>& chunk, int channels, int n)
{
    if (channels <= 0)
    {
        // With no channels the smoother still has to advance, or the ramp would fall behind the
        // elapsed samples.
        inputGainSmoother.skip (n);
        return;
    }

    // A gain that holds still multiplies by one value; at exactly 1 it changes nothing.
    if (! inputGainSmoother.isSmoothing())
    {
        const double gain = inputGainSmoother.getTargetValue();
        if (gain != 1.0)
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::multiply (chunk.getWritePointer (c), gain, n);
        return;
    }

    double* gains = rampBuffer.getWritePointer (rampInputGain);
    fillRamp (inputGainSmoother, gains, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::multiply (chunk.getWritePointer (c), gains, n);
}

// audio thread: channel 0 of the source, as floats, into a scope ring.
void DspEngine::writeScope (std::array<float, scopeRingSize>& ring, const juce::AudioBuffer<double>& source,
                            std::uint32_t position, int n)
{
    if (source.getNumChannels() <= 0)
        return;

    const double* data = source.getReadPointer (0);
    forEachRingStretch (position, scopeMask, n, [&] (int ringIndex, int from, int count)
    {
        float* dest = ring.data() + ringIndex;
        for (int i = 0; i < count; ++i)
            dest[i] = (float) data[from + i];
    });
}

// audio thread: the heard unit runs on the chunk, or on HOLD's output when HOLD is heard.
void DspEngine::runHeardUnit (juce::AudioBuffer<double>& chunk, int channels, int n)
{
    auto& source = holdActive ? holdBuffer : chunk;

    // When the units are not ready the source stays as it is, and the mix then uses it as the wet
    // signal.
    if (unitsReady)
        processConverter (activeUnit(), source, n);

    if (holdActive)
        for (int c = 0; c < channels; ++c)
            chunk.copyFrom (c, 0, holdBuffer, c, 0, n);
}

// audio thread: dry/wet mix, output gain and bypass per sample; during a crossfade the same
// for the incoming unit against its own dry delay, faded in over the heard one.
void DspEngine::mixToOutput (juce::AudioBuffer<double>& chunk, int channels, int n)
{
    const auto mask = (std::uint32_t) dryMask;
    // Unsigned arithmetic makes a negative start wrap correctly under the mask: position 100 with
    // delay 300 gives 16184 in a ring of 16384.
    const auto start = (std::uint32_t) (dryWritePosition - currentDelay);

    // Settled and no smoother moving: one value of each for the whole chunk.
    if (! crossfading && ! wetSmoother.isSmoothing() && ! outputGainSmoother.isSmoothing() && ! bypassSmoother.isSmoothing())
    {
        const Steady wet { wetSmoother.getTargetValue() }, gain { outputGainSmoother.getTargetValue() },
                     bypass { bypassSmoother.getTargetValue() };
        for (int c = 0; c < channels; ++c)
            mixChannel (chunk.getWritePointer (c), dryDelay.getReadPointer (c), start, mask, n, wet, gain, bypass);
        return;
    }

    double* wet = rampBuffer.getWritePointer (rampWet);
    double* gain = rampBuffer.getWritePointer (rampOutputGain);
    double* bypass = rampBuffer.getWritePointer (rampBypass);
    // Ramps are drawn once per chunk and shared by the channels; stepping the smoothers inside the
    // channel loop would give each channel different values.
    fillRamp (wetSmoother, wet, n);
    fillRamp (outputGainSmoother, gain, n);
    fillRamp (bypassSmoother, bypass, n);

    if (! crossfading)
    {
        for (int c = 0; c < channels; ++c)
            mixChannel (chunk.getWritePointer (c), dryDelay.getReadPointer (c), start, mask, n,
                        Ramp { wet }, Ramp { gain }, Ramp { bypass });
        return;
    }

    double* fade = rampBuffer.getWritePointer (rampCrossfade);
    for (int i = 0; i < n; ++i)
    {
        // Stored before stepping, so a fade begins at exactly 0 and its first sample is entirely
        // the heard unit.
        fade[i] = crossfadePosition;
        crossfadePosition = juce::jmin (1.0, crossfadePosition + crossfadeIncrement);
    }

    const auto incomingStart = (std::uint32_t) (dryWritePosition - incomingDelay);
    for (int c = 0; c < channels; ++c)
    {
        const double* ring = dryDelay.getReadPointer (c);
        const double* incoming = crossfadeBuffer.getReadPointer (c);
        double* data = chunk.getWritePointer (c);

        // The two dry reads use different delays and can wrap at different samples, so each index
        // is masked on its own instead of splitting the loop into stretches.
        for (int i = 0; i < n; ++i)
        {
            const double out = mixSample (ring[(start + (std::uint32_t) i) & mask], data[i], wet[i], gain[i], bypass[i]);
            const double in = mixSample (ring[(incomingStart + (std::uint32_t) i) & mask], incoming[i], wet[i], gain[i], bypass[i]);
            // Each side is mixed with its own dry delay before the linear fade, which keeps dry
            // and wet aligned within each side when the latencies differ.
            data[i] = in * fade[i] + out * (1.0 - fade[i]);
        }
    }
}

//==============================================================================
void DspEngine::readScopeRings (float* in, float* out, int count) const
{
    // Count and lag are each limited to 4096, so the oldest sample read lies at most 8192 back,
    // exactly one ring. With position 10000, m = 1000 and a lag of 20, out starts at index 808 and
    // in at 788.
    const int m = juce::jlimit (0, scopeMaxRead, count);
    const std::uint32_t position = scopeWritePosition.load();
    const std::uint32_t lag = (std::uint32_t) juce::jlimit (0, scopeMaxRead, publishedLatency.load());

    for (int j = 0; j < m; ++j)
    {
        out[j] = scopeOutRing[(position - (std::uint32_t) m + (std::uint32_t) j) & scopeMask];
        in[j] = scopeInRing[(position - (std::uint32_t) m - lag + (std::uint32_t) j) & scopeMask];
    }
}

float DspEngine::holdHistoryAt (int i) const { return holdUnit.historyAt (i); }
int DspEngine::holdHistoryCount() const { return holdUnit.historyCount(); }
