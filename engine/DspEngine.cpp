#include "engine/DspEngine.h"

#include "engine/Parameters.h"

void DspEngine::prepareEngine (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    blockSize = (int) spec.maximumBlockSize;
    numChannels = (int) spec.numChannels;
    preparedBlockSize = blockSize;
    snapToParameters();
}

void DspEngine::snapToParameters() {}
void DspEngine::resetEngine() {}
void DspEngine::releaseEngine() {}

void DspEngine::setEngineParameter (const juce::String& parameterID, float value)
{
    std::atomic<float>* const fields[] = {
        &parameterBlock.bypass, &parameterBlock.mix, &parameterBlock.output, &parameterBlock.input,
        &parameterBlock.hold, &parameterBlock.holdRate, &parameterBlock.division, &parameterBlock.holdSegment,
        &parameterBlock.model, &parameterBlock.bits, &parameterBlock.rate, &parameterBlock.multiply,
        &parameterBlock.zxChannels
    };
    const juce::String* const ids[] = {
        &ParamIDs::bypass, &ParamIDs::mix, &ParamIDs::output, &ParamIDs::input,
        &ParamIDs::hold, &ParamIDs::holdRate, &ParamIDs::division, &ParamIDs::holdSegment,
        &ParamIDs::model, &ParamIDs::bits, &ParamIDs::rate, &ParamIDs::multiply,
        &ParamIDs::zxChannels
    };

    for (int i = 0; i < 13; ++i)
    {
        if (parameterID.getCharPointer() == ids[i]->getCharPointer() || parameterID == *ids[i])
        {
            fields[i]->exchange (value);
            return;
        }
    }
}

int DspEngine::currentLatency() const { return 0; }

void DspEngine::setTransport (const TransportSnapshot& snapshot, int samplePosition)
{
    transport = snapshot;
    hostSamplePosition = samplePosition;
}

void DspEngine::processInChunks (juce::AudioBuffer<double>& buffer)
{
    const int total = buffer.getNumSamples();
    if (preparedBlockSize < 1 || total <= 0)
        return;

    for (int offset = 0; offset < total; offset += preparedBlockSize)
    {
        const int n = juce::jmin (total - offset, preparedBlockSize);
        juce::AudioBuffer<double> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
        processEngineBlock (chunk, hostSamplePosition + offset);
    }
}

void DspEngine::processEngineBlock (juce::AudioBuffer<double>&, int samplePosition)
{
    chunkPosition = samplePosition;
}

void DspEngine::readScopeRings (float* in, float* out, int count) const
{
    for (int j = 0; j < juce::jmin (count, 4096); ++j)
        in[j] = out[j] = 0.0f;
}

float DspEngine::holdHistoryAt (int) const { return 0.0f; }
int DspEngine::holdHistoryCount() const { return 0; }
