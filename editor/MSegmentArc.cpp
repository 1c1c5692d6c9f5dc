/*
 * Draws a glowing arc on the SEGMENT knob's scale, between the safe fraction and a fixed end at 90
 * %. Both ends go through angleForFraction, which asks the slider itself for the position, so the
 * arc follows its range and skew.
 */
#include "editor/MSegmentArc.h"

#include "editor/MControls.h"
#include "editor/PanelColours.h"

namespace
{
    constexpr float safeEnd = 0.9f;
}

MSegmentArc::MSegmentArc (MSlider* segmentSliderToUse)
    : segmentSlider (segmentSliderToUse)
{
    // Clicks have to pass through to what lies beneath.
    setInterceptsMouseClicks (false, false);
}

float MSegmentArc::angleForFraction (float fraction) const
{
    jassert (segmentSlider != nullptr);
    if (segmentSlider == nullptr)
        return -0.75f * juce::MathConstants<float>::pi;

    const auto percent = juce::jlimit (segmentSlider->getMinimum(), segmentSlider->getMaximum(), (double) fraction * 100.0);
    const auto proportion = (float) segmentSlider->valueToProportionOfLength (percent);
    // The same 270 degree sweep as SliderLAF's value arc; the two must change together. A
    // proportion of 0.9 gives 243 - 135 = 108 degrees.
    return proportion * 1.5f * juce::MathConstants<float>::pi - 0.75f * juce::MathConstants<float>::pi;
}

void MSegmentArc::paint (juce::Graphics& g)
{
    if (! (safeFraction > 0.0f) || segmentSlider == nullptr)
        return;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto r = juce::jmin (width, height) * 0.5f;
    const auto t = juce::jmax (r * 0.035f, 1.2f);

    const auto a1 = angleForFraction (safeFraction);
    const auto a2 = angleForFraction (safeEnd);

    juce::Path arc;
    // A safe fraction above 0.9 would swap the ends, so they are put in order first.
    arc.addCentredArc (width * 0.5f, height * 0.5f, r * 0.86f, r * 0.86f, 0.0f,
                       juce::jmin (a1, a2), juce::jmax (a1, a2), true);

    const struct { juce::uint8 alpha; float strokeWidth; } layers[] = {
        { 0x24, t * 3.2f }, { 0x4C, t * 1.9f }, { 0xFF, t },
    };
    for (const auto& layer : layers)
    {
        g.setColour (PanelColours::segmentArc.withAlpha (layer.alpha));
        g.strokePath (arc, juce::PathStrokeType (layer.strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
