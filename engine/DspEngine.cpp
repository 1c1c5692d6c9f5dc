#include "engine/DspEngine.h"

#include <cmath>

#include "engine/Parameters.h"

namespace
{
    constexpr int scopeMask = DspEngine::scopeRingSize - 1;
    constexpr int primeLengthSettled = 256;

    // Parameter values as integers: the value plus 0.5, truncated toward zero.
    int rounded (float value)
    {
        return (value > -1.0e9f && value < 1.0e9f) ? (int) (value + 0.5f) : 0;
    }

    double dbToGain (double dB)
    {
        if (dB > -1.0e-6 && dB < 1.0e-6)
            return 1.0;
        return dB > -100.0 ? std::pow (10.0, dB * 0.05) : 0.0;
    }

    // Mean over the first numChannelsToScan channels of each channel's peak magnitude.
    double meanPeak (const juce::AudioBuffer<double>& buffer, int numChannelsToScan, int numSamples)
    {
        if (numChannelsToScan < 1 || buffer.hasBeenCleared())
            return 0.0;

        double sum = 0.0;
        for (int c = 0; c < numChannelsToScan; ++c)
            sum += buffer.getMagnitude (c, 0, numSamples);
        return sum / numChannelsToScan;
    }

    void raisePeak (std::atomic<float>& peak, double value)
    {
        peak.exchange (juce::jmax ((float) value, peak.load()));
    }
}

//==============================================================================
DspEngine::DspEngine()
    : masterRecord (makeVktcBlock())
{
    installCoefficients (defaultCoefficientRecord());
}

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

void DspEngine::prepareEngine (const juce::dsp::ProcessSpec& setup)
{
    sampleRate = setup.sampleRate > 0.0 ? setup.sampleRate : 44100.0;
    blockSize = (int) setup.maximumBlockSize;
    numChannels = (int) setup.numChannels;
    preparedBlockSize = blockSize;

    const int windowSize = holdWindowSize (sampleRate);
    holdDelay.store (holdLatencySamples (sampleRate));

    crossfadeBuffer.setSize (numChannels, blockSize);
    primeBuffer.setSize (numChannels, juce::jmax (3 * windowSize, primeLengthSettled));
    holdBuffer.setSize (numChannels, blockSize);
    rampBuffer.setSize (numRamps, blockSize);
    crossfadeBuffer.clear();
    primeBuffer.clear();
    holdBuffer.clear();
    rampBuffer.clear();
    prepareHold (holdUnit, sampleRate, numChannels);

    const int dryLength = juce::nextPowerOfTwo (blockSize + 8191 + 4 * windowSize + 1);
    if (dryDelay.getNumSamples() != dryLength || dryDelay.getNumChannels() != numChannels)
        dryDelay.setSize (numChannels, dryLength);
    dryDelay.clear();
    dryMask = dryLength - 1;
    dryWritePosition = 0;

    wetSmoother.reset ((int) std::floor (0.02 * sampleRate));
    outputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    inputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    bypassSmoother.reset ((int) std::floor (0.005 * sampleRate));

    unitsReady = coefficientsUsable;
    if (unitsReady)
        for (auto& unit : units)
            prepareModelState (unit, sampleRate, numChannels);

    crossfadeIncrement = 1.0 / juce::jmax (0.02 * sampleRate, 1.0);
    prepared = true;

    buildLatencyTable();
    snapToParameters();
}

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
        const int settle = (int) (0.3 * sampleRate);
        const int length = settle - (int) (-0.4 * sampleRate);
        juce::AudioBuffer<double> work (1, length);

        for (int entry = 0; entry < numLatencyEntries; ++entry)
        {
            if (entry <= 10)
                configureConverterModel (scratch, 0, 0, entry, 0, false);
            else if (entry == 11)
                configureConverterModel (scratch, 1, 0, 0, 0, false);
            else if (entry <= 15)
                configureConverterModel (scratch, 2, 0, 0, entry - 12, false);
            else
                configureConverterModel (scratch, 3, 0, 0, 0, false);

            setDynamics (scratch, 0.0, 10.0, 50.0);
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
            double delay = -std::atan2 (quadrature, inPhase) / omega;
            if (delay > period / 2.0)
                delay -= period;
            if (delay < -period / 2.0)
                delay += period;

            measured[(size_t) entry] = std::isfinite (delay) ? (int) std::lround (juce::jmax (delay, 0.0)) : 0;
        }

        releaseModelState (scratch);
    }

    for (size_t i = 0; i < measured.size(); ++i)
        latencyTable[i].store (measured[i]);
}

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
    wetSmoother.setTargetValue (juce::jlimit (0.0, 1.0, 1.0 - parameterBlock.mix.load() / 100.0));
    outputGainSmoother.setTargetValue (dbToGain (parameterBlock.output.load()));
    inputGainSmoother.setTargetValue (dbToGain (parameterBlock.input.load()));
    bypassSmoother.setTargetValue (parameterBlock.bypass.load() > 0.5f ? 1.0 : 0.0);
}

// audio thread (and preparation)
void DspEngine::setUnitDynamics()
{
    if (! unitsReady)
        return;

    for (auto& unit : units)
        setDynamics (unit, parameterBlock.envelopeAmount.load(), parameterBlock.envelopeAttackMs.load(),
                     parameterBlock.envelopeReleaseMs.load());
}

// audio thread (and preparation)
void DspEngine::applyModelSettings (ModelState& unit)
{
    const int model = rounded (parameterBlock.model.load());
    configuredModel = model;
    configuredOption1 = model == 0 ? rounded (parameterBlock.bits.load())
                      : model == 3 ? rounded (parameterBlock.zxChannels.load()) : 0;
    configuredOption2 = model == 0 ? rounded (parameterBlock.rate.load()) : 0;
    configuredOption3 = model == 2 ? rounded (parameterBlock.multiply.load()) : 0;
    holdRequested = rounded (parameterBlock.hold.load()) > 0;

    if (unitsReady)
        configureConverterModel (unit, configuredModel, configuredOption1, configuredOption2, configuredOption3, true);
}

// audio thread (and preparation)
bool DspEngine::modelSettingsChanged() const
{
    const int model = rounded (parameterBlock.model.load());
    const int option1 = model == 0 ? rounded (parameterBlock.bits.load())
                      : model == 3 ? rounded (parameterBlock.zxChannels.load()) : 0;
    const int option2 = model == 0 ? rounded (parameterBlock.rate.load()) : 0;
    const int option3 = model == 2 ? rounded (parameterBlock.multiply.load()) : 0;
    const bool hold = rounded (parameterBlock.hold.load()) > 0;

    return model != configuredModel || option1 != configuredOption1 || option2 != configuredOption2
        || option3 != configuredOption3 || hold != holdRequested;
}

// audio thread (and preparation)
int DspEngine::configuredLatency() const
{
    return latencyFor (configuredModel, configuredOption2, configuredOption3);
}

// audio thread (and preparation)
void DspEngine::settle()
{
    crossfading = false;
    crossfadePosition = 0.0;
    applyModelSettings (activeUnit());
    holdActive = holdRequested;
    holdIncoming = holdActive;
    if (prepared)
        resetHold (holdUnit);
    currentDelay = configuredLatency() + (holdActive ? holdDelay.load() : 0);
    incomingDelay = currentDelay;
}

void DspEngine::snapToParameters()
{
    setSmootherTargets();
    for (auto* smoother : { &wetSmoother, &outputGainSmoother, &inputGainSmoother, &bypassSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    settle();
    setUnitDynamics();
}

void DspEngine::resetEngine()
{
    settle();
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
    int index;
    if (model == 1)
        index = 11;
    else if (model == 2)
        index = 12 + juce::jlimit (0, 3, option3);
    else if (model == 3)
        index = 16;
    else
        index = juce::jlimit (0, 10, option2);

    return index < numLatencyEntries ? latencyTable[(size_t) index].load() : 0;
}

int DspEngine::currentLatency() const
{
    const int model = rounded (parameterBlock.model.load());
    const int latency = latencyFor (model, model == 0 ? rounded (parameterBlock.rate.load()) : 0,
                                    model == 2 ? rounded (parameterBlock.multiply.load()) : 0);
    return latency + (rounded (parameterBlock.hold.load()) >= 1 ? holdDelay.load() : 0);
}

//==============================================================================
// audio thread
void DspEngine::setTransport (const TransportSnapshot& snapshot, int samplePosition)
{
    transport = snapshot;
    hostSamplePosition = samplePosition;
}

// audio thread
HoldTiming DspEngine::makeHoldTiming (int samplePosition) const
{
    HoldTiming timing;
    timing.sync = rounded (parameterBlock.hold.load()) == 2;
    timing.rateHz = std::round (parameterBlock.holdRate.load() * 10.0) / 10.0;
    timing.quarterNotes = divisionLengthTable[juce::jlimit (0, numDivisions - 1, rounded (parameterBlock.division.load()))];
    timing.segment = parameterBlock.holdSegment.load() / 100.0;
    timing.tempoKnown = transport.tempoKnown;
    timing.bpm = transport.bpm;
    timing.positionKnown = transport.positionKnown;
    timing.playing = transport.playing;
    timing.ppqPosition = transport.ppqPosition;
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

    for (int offset = 0; offset < total; offset += preparedBlockSize)
    {
        const int n = juce::jmin (total - offset, preparedBlockSize);
        juce::AudioBuffer<double> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
        processChunk (chunk, hostSamplePosition + offset);
    }
}

// audio thread
void DspEngine::processEngineBlock (juce::AudioBuffer<double>& chunk, int samplePosition)
{
    // The work buffers hold one prepared block: a longer chunk goes through in pieces.
    const int total = chunk.getNumSamples();
    if (preparedBlockSize < 1 || total <= 0)
        return;

    if (total <= preparedBlockSize)
    {
        processChunk (chunk, samplePosition);
        return;
    }

    for (int offset = 0; offset < total; offset += preparedBlockSize)
    {
        const int n = juce::jmin (total - offset, preparedBlockSize);
        juce::AudioBuffer<double> piece (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), offset, n);
        processChunk (piece, samplePosition + offset);
    }
}

// audio thread
void DspEngine::primeIncomingUnit (int channels)
{
    auto& incoming = incomingUnit();
    int length = primeLengthSettled;

    auto copyPrecedingDry = [&]
    {
        const double gain = inputGainSmoother.getCurrentValue();
        for (int c = 0; c < channels; ++c)
        {
            const double* ring = dryDelay.getReadPointer (c);
            double* dest = primeBuffer.getWritePointer (c);
            for (int i = 0; i < length; ++i)
                dest[i] = ring[(unsigned) (dryWritePosition - length + i) & (unsigned) dryMask] * gain;
        }
    };

    for (int c = channels; c < primeBuffer.getNumChannels(); ++c)
        primeBuffer.clear (c, 0, primeBuffer.getNumSamples());

    if (holdIncoming && ! holdActive)
    {
        length = 3 * holdWindowSize (sampleRate);
        copyPrecedingDry();
        resetHold (holdUnit);
        processHoldBlock (holdUnit, primeBuffer, length, makeHoldTiming (chunkPosition - length));
    }
    else if (holdIncoming && holdActive)
    {
        readHoldOutput (holdUnit, primeBuffer, length);
    }
    else
    {
        copyPrecedingDry();
    }

    if (unitsReady)
    {
        incoming.sampleCounter = activeUnit().sampleCounter - length;
        processConverter (incoming, primeBuffer, length);
    }
}

// audio thread
void DspEngine::processChunk (juce::AudioBuffer<double>& chunk, int samplePosition)
{
    const int n = chunk.getNumSamples();
    const int channels = juce::jmin (numChannels, chunk.getNumChannels());

    // 1. Targets and dynamics.
    chunkPosition = samplePosition;
    setSmootherTargets();
    setUnitDynamics();

    // 2. The raw input into the dry path.
    for (int c = 0; c < channels; ++c)
    {
        const double* source = chunk.getReadPointer (c);
        double* ring = dryDelay.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            ring[(dryWritePosition + i) & dryMask] = source[i];
    }

    // 3. A settings change starts a crossfade to a freshly configured unit.
    if (! crossfading && modelSettingsChanged())
    {
        applyModelSettings (incomingUnit());
        holdIncoming = holdRequested;
        primeIncomingUnit (channels);
        if (unitsReady && activeUnit().model == ConverterModel::linear)
            copyEnvelopeState (incomingUnit(), activeUnit());
        incomingDelay = configuredLatency() + (holdIncoming ? holdDelay.load() : 0);
        crossfading = true;
        crossfadePosition = 0.0;
    }

    // 4. Input gain.
    if (channels > 0)
    {
        double* gains = rampBuffer.getWritePointer (rampInputGain);
        for (int i = 0; i < n; ++i)
            gains[i] = inputGainSmoother.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            double* data = chunk.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                data[i] *= gains[i];
        }
    }
    else
    {
        inputGainSmoother.skip (n);
    }

    // 5. Input peak.
    raisePeak (parameterBlock.inputPeak, meanPeak (chunk, channels, n));

    // 6. HOLD.
    const bool runHold = holdActive || (crossfading && holdIncoming);
    if (runHold)
    {
        for (int c = 0; c < channels; ++c)
            holdBuffer.copyFrom (c, 0, chunk, c, 0, n);
        processHoldBlock (holdUnit, holdBuffer, n, makeHoldTiming (samplePosition));
    }

    // 7. What the incoming unit hears.
    if (crossfading)
    {
        const auto& source = holdIncoming ? holdBuffer : chunk;
        for (int c = 0; c < channels; ++c)
            crossfadeBuffer.copyFrom (c, 0, source, c, 0, n);
    }

    // 8. Scope input.
    const std::uint32_t scopePosition = scopeWritePosition.load();
    {
        const auto& source = (holdActive && channels > 0) ? holdBuffer : chunk;
        if (source.getNumChannels() > 0)
        {
            const double* data = source.getReadPointer (0);
            for (int i = 0; i < n; ++i)
                scopeInRing[(scopePosition + (std::uint32_t) i) & scopeMask] = (float) data[i];
        }
    }

    // 9. The heard unit.
    if (unitsReady)
    {
        if (! holdActive)
        {
            processConverter (activeUnit(), chunk, n);
        }
        else
        {
            processConverter (activeUnit(), holdBuffer, n);
            for (int c = 0; c < channels; ++c)
                chunk.copyFrom (c, 0, holdBuffer, c, 0, n);
        }
    }
    else if (holdActive)
    {
        for (int c = 0; c < channels; ++c)
            chunk.copyFrom (c, 0, holdBuffer, c, 0, n);
    }

    // 10. Scope output and published latency.
    if (chunk.getNumChannels() > 0)
    {
        const double* data = chunk.getReadPointer (0);
        for (int i = 0; i < n; ++i)
            scopeOutRing[(scopePosition + (std::uint32_t) i) & scopeMask] = (float) data[i];
    }
    publishedLatency.exchange (configuredLatency());
    scopeWritePosition.exchange (scopePosition + (std::uint32_t) n);

    // 11. Mix, output gain, bypass and the crossfade.
    if (crossfading && unitsReady)
        processConverter (incomingUnit(), crossfadeBuffer, n);

    double* wet = rampBuffer.getWritePointer (rampWet);
    double* gain = rampBuffer.getWritePointer (rampOutputGain);
    double* bypass = rampBuffer.getWritePointer (rampBypass);
    double* fade = rampBuffer.getWritePointer (rampCrossfade);
    for (int i = 0; i < n; ++i)
    {
        wet[i] = wetSmoother.getNextValue();
        gain[i] = outputGainSmoother.getNextValue();
        bypass[i] = bypassSmoother.getNextValue();
        if (crossfading)
        {
            fade[i] = crossfadePosition;
            crossfadePosition = juce::jmin (1.0, crossfadePosition + crossfadeIncrement);
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        const double* ring = dryDelay.getReadPointer (c);
        double* data = chunk.getWritePointer (c);
        const unsigned start = (unsigned) (dryWritePosition - currentDelay);

        if (! crossfading)
        {
            for (int i = 0; i < n; ++i)
            {
                const double d = ring[(start + (unsigned) i) & (unsigned) dryMask];
                data[i] = ((1.0 - wet[i]) * d + wet[i] * data[i]) * gain[i] * (1.0 - bypass[i]) + bypass[i] * d;
            }
        }
        else
        {
            const double* incoming = crossfadeBuffer.getReadPointer (c);
            const unsigned incomingStart = (unsigned) (dryWritePosition - incomingDelay);
            for (int i = 0; i < n; ++i)
            {
                const double d = ring[(start + (unsigned) i) & (unsigned) dryMask];
                const double out = ((1.0 - wet[i]) * d + wet[i] * data[i]) * gain[i] * (1.0 - bypass[i]) + bypass[i] * d;
                const double d2 = ring[(incomingStart + (unsigned) i) & (unsigned) dryMask];
                const double out2 = ((1.0 - wet[i]) * d2 + wet[i] * incoming[i]) * gain[i] * (1.0 - bypass[i]) + bypass[i] * d2;
                data[i] = out2 * fade[i] + out * (1.0 - fade[i]);
            }
        }
    }

    // 12. Dry write position.
    dryWritePosition = (dryWritePosition + n) & dryMask;

    // 13. Output peak.
    raisePeak (parameterBlock.outputPeak, meanPeak (chunk, channels, n));

    // 14. The incoming unit becomes the heard one once the fade is complete.
    if (crossfading && crossfadePosition >= 1.0)
    {
        crossfading = false;
        crossfadePosition = 0.0;
        activeIndex = 1 - activeIndex;
        currentDelay = incomingDelay;
        holdActive = holdIncoming;
    }
}

//==============================================================================
void DspEngine::readScopeRings (float* in, float* out, int count) const
{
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
