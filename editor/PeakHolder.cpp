#include "editor/PeakHolder.h"

#include <cmath>
#include <limits>

void PeakHolder::prepare (const juce::dsp::ProcessSpec& newSetup)
{
    setup = newSetup;
    value.reset (setup.sampleRate, (double) fallMs / 1000.0);
}

void PeakHolder::setRestValue (float newRestValue)
{
    restValue = newRestValue;
}

void PeakHolder::setHoldTime (float ms)
{
    holdMs = ms;
}

void PeakHolder::setFallTime (float ms)
{
    fallMs = ms;
    value.reset (setup.sampleRate, (double) fallMs / 1000.0);
    value.setCurrentAndTargetValue ((double) restValue);
}

void PeakHolder::pushValue (double v)
{
    // The engine publishes its peaks as floats, so a finite double block can arrive as infinity:
    // the holder takes at most the largest float, and its value and fall stay numbers.
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    if (! std::isnan (v))
        v = juce::jlimit (-largest, largest, v);

    if (releasing)
        value.skip ((int) setup.maximumBlockSize);

    const auto current = value.getCurrentValue();
    if ((v > 0.0 && v > current) || (v < 0.0 && v < current))
    {
        value.setCurrentAndTargetValue (v);
        releasing = false;
        startTimer (holdTimerId, (int) holdMs);
        return;
    }

    if (v == 0.0 || std::isnan (v))
    {
        // A value that is not a number falls like silence, so the held value stays a number.
        if (releasing)
            value.setTargetValue (0.0);
        return;
    }

    if (releasing)
        value.setTargetValue ((double) restValue);
}

double PeakHolder::getValue() const
{
    return value.getCurrentValue();
}

void PeakHolder::timerCallback (int timerID)
{
    if (timerID == holdTimerId)
        releasing = true;
}
