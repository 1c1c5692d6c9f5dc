/*
 * Checks that the latency a plugin processor reports matches the delay found in its output. Each
 * configuration gets a new processor, a 100 Hz sine runs through it, and the phase shift of that
 * sine is turned into samples and compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

namespace
{
    void setPlain (PluginProcessor& p, const juce::String& id, float value)
    {
        // setValueNotifyingHost() takes a normalised value from 0 to 1, so the plain value is
        // converted first.
        auto* parameter = p.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Phase delay, in samples, of a 100 Hz sine between input and output, measured on the
    // processed signal from outside the engine.
    double measuredDelay (PluginProcessor& processor, double sampleRate)
    {
        const int length = (int) (0.8 * sampleRate);
        const double w = 2.0 * juce::MathConstants<double>::pi * 100.0 / sampleRate;
        juce::AudioBuffer<double> buffer (2, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.3 * std::sin (w * i));

        juce::MidiBuffer midi;
        for (int offset = 0; offset < length; offset += 512)
        {
            const int n = juce::jmin (512, length - offset);
            // The block points into buffer, so processing replaces the sine in place.
            juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 2, offset, n);
            processor.processBlock (block, midi);
        }

        double s = 0.0, k = 0.0;
        // Skips the first 0.3 s so that the output can settle. The other 0.5 s hold 50 periods,
        // over which the sine and cosine parts separate.
        for (int i = (int) (0.3 * sampleRate); i < length; ++i)
        {
            s += buffer.getSample (0, i) * std::sin (w * i);
            k += buffer.getSample (0, i) * std::cos (w * i);
        }
        const double period = 2.0 * juce::MathConstants<double>::pi / w;
        // An output sin (w * (i - d)) makes s proportional to cos (w * d) and k to -sin (w * d),
        // so the angle is -w * d. The delay is known only within half a period: at 44100 Hz, 300
        // samples would read as 300 - 441 = -141.
        double d = -std::atan2 (k, s) / w;
        if (d > period / 2) d -= period;
        if (d < -period / 2) d += period;
        return d;
    }
}

TEST (Latency, ReportedLatencyIsThePhaseDelayOfEveryConfiguration)
{
    struct Config { const char* what; float model, bits, rate, multiply; };
    std::vector<Config> configs;
    for (int rate = 0; rate < numRates; ++rate)
        configs.push_back ({ "Linear", 0.0f, 0.0f, (float) rate, 0.0f });
    configs.push_back ({ "SP-1200", 1.0f, 0.0f, 0.0f, 0.0f });
    for (int multiply = 0; multiply < numM93Rates; ++multiply)
        configs.push_back ({ "M.93", 2.0f, 0.0f, 0.0f, (float) multiply });
    configs.push_back ({ "ZX Spectrum 128", 3.0f, 0.0f, 0.0f, 0.0f });

    for (double sampleRate : { 44100.0, 96000.0 })
        for (const auto& c : configs)
        {
            PluginProcessor processor;
            setPlain (processor, ParamIDs::model, c.model);
            setPlain (processor, ParamIDs::bits, c.bits);
            setPlain (processor, ParamIDs::rate, c.rate);
            setPlain (processor, ParamIDs::multiply, c.multiply);
            processor.prepareToPlay (sampleRate, 512);

            const int reported = processor.getLatencySamples();
            EXPECT_NEAR (measuredDelay (processor, sampleRate), (double) reported, 1.0)
                << c.what << " rate " << c.rate << " multiply " << c.multiply << " at " << sampleRate;
        }
}
