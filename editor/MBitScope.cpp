/*
 * Draws the input and output traces and the two level readouts from the public fields, which are
 * only read here. paint picks one stretch of samples by looking at the input alone and uses it for
 * both traces, so they stay aligned in time and share one vertical scale. The readouts are drawn
 * last, over the traces, and appear even when there are too few samples for a trace.
 */
#include "editor/MBitScope.h"

#include "editor/PanelColours.h"
#include "ui/Look.h"

namespace
{
    constexpr int maxPoints = 256;
    // The smallest peak the scale adapts to; without it near silence would be blown up to full
    // height and silence would divide by zero.
    constexpr float floorPeak = 0.02f;
    constexpr float silentBelowDb = -99.0f;
}

juce::String MBitScope::formatLevel (float levelDb)
{
    if (levelDb < silentBelowDb)
        return "-inf";

    return juce::String (levelDb, 1);
}

void MBitScope::paint (juce::Graphics& g)
{
    if (! hasData)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto x0 = 0.03f * w;
    const auto y0 = 0.16f * h;
    const auto aw = juce::jmax (0.94f * w, 0.0f);
    const auto ah = juce::jmax (0.68f * h, 0.0f);

    const auto* in = inSamples.begin();
    const auto* out = outSamples.begin();
    const int numSamples = juce::jmin (inSamples.size(), outSamples.size());
    // Half the samples at most are shown, which leaves the other half to search for a trigger.
    const int n = juce::jmin (numSamples / 2, maxPoints);

    if (n > 0)
    {
        // Trigger on the newest rising zero crossing of the input within the last 2n samples.
        int start = numSamples - n;
        // Starting n samples before the end keeps a full trace after any crossing found. With 1000
        // samples n is 256, and i runs from 744 down to 489. With no crossing the newest n samples
        // are shown.
        for (int i = numSamples - n; i > numSamples - 2 * n && i > 0; --i)
        {
            if (in[i - 1] < 0.0f && in[i] >= 0.0f)
            {
                start = i;
                break;
            }
        }

        float peak = floorPeak;
        for (int i = start; i < start + n && i < numSamples; ++i)
            peak = juce::jmax (peak, std::abs (in[i]), std::abs (out[i]));

        // The louder trace's peak reaches 0.48 of the height from the centre line, just inside the
        // area.
        const auto k = ah * 0.48f / peak;
        const auto cy = y0 + ah * 0.5f;
        const auto step = aw / (float) n;

        juce::Path inputPath, outputPath;
        inputPath.preallocateSpace (3 * n);
        outputPath.preallocateSpace (6 * n);
        for (int i = 0; i < n && start + i < numSamples; ++i)
        {
            const auto x = x0 + (float) i * step;
            const auto yIn = cy - k * in[start + i];
            const auto yOut = cy - k * out[start + i];

            if (i == 0)
            {
                inputPath.startNewSubPath (x, yIn);
                outputPath.startNewSubPath (x, yOut);
            }
            else
            {
                inputPath.lineTo (x, yIn);
                // Goes across at the old level first, then up or down to the new one, which makes
                // the steps; hence the double space reserved for this path.
                outputPath.lineTo (x, outputPath.getCurrentPosition().y);
                outputPath.lineTo (x, yOut);
            }
        }

        const auto stroke = [] (float width) { return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt); };
        g.setColour (PanelColours::text.withAlpha ((juce::uint8) 0x47));
        g.strokePath (inputPath, stroke (1.0f));
        g.setColour (PanelColours::scopeOutput.withAlpha ((juce::uint8) 0x2E));
        g.strokePath (outputPath, stroke (2.6f));
        g.setColour (PanelColours::scopeOutput);
        g.strokePath (outputPath, stroke (1.2f));
    }

    g.setFont (makeFont (h * 0.26f, true));
    const juce::Rectangle<float> textArea (0.04f * w, 0.06f * h, juce::jmax (0.92f * w, 0.0f), juce::jmax (0.88f * h, 0.0f));

    const auto drawReadout = [&] (const juce::String& label, float levelDb, juce::Justification justification)
    {
        g.setColour (levelDb < silentBelowDb ? PanelColours::scopeOutput.withAlpha ((juce::uint8) 0x66) : PanelColours::scopeOutput);
        g.drawText (label + formatLevel (levelDb), textArea, justification, true);
    };
    drawReadout ("OUT ", outLevelDb, juce::Justification::topRight);
    drawReadout ("IN ", inLevelDb, juce::Justification::bottomRight);
}
