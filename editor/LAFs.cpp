/*
 * Paints the parts of the panel's controls that change with their value, through the drawing
 * callbacks of the framework. The constructors set the colours once; positions and sizes are
 * worked out again from the bounds at each call, so the drawing scales with the panel. Glows are
 * made by drawing one shape several times, from wide and faint to narrow and strong, so the order
 * of the strokes matters.
 */
#include "editor/LAFs.h"

#include "editor/PanelColours.h"
#include "ui/Look.h"

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;


    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
}

namespace LAFs
{
    ComboBoxLAF::ComboBoxLAF()
    {
        // Transparent body, outline and arrow let the background image show through; the popup
        // menu has no artwork behind it and gets a solid scheme of its own.
        setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
        setColour (juce::ComboBox::textColourId, PanelColours::text);
        setColour (juce::PopupMenu::backgroundColourId, PanelColours::menuFill);
        setColour (juce::PopupMenu::textColourId, PanelColours::text);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, PanelColours::accentDeep);
        setColour (juce::PopupMenu::highlightedTextColourId, PanelColours::menuHighlightText);
        setDefaultSansSerifTypeface (regularTypeface());
    }

    void ComboBoxLAF::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
    {
        // The box is the background image plus the label.
    }

    juce::Font ComboBoxLAF::getComboBoxFont (juce::ComboBox& box)
    {
        return makeFont ((float) box.getHeight() * 0.46f, true);
    }

    void ComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // For a box 200 pixels wide the label starts at 11 and is 150 wide, which leaves the right
        // end free. The font is set here as well because its size follows the box height.
        label.setBounds ((int) ((float) box.getWidth() * 0.055f), 0,
                         (int) ((float) box.getWidth() * 0.75f), box.getHeight());
        label.setFont (getComboBoxFont (box));
    }

    SliderLAF::SliderLAF()
    {
        setColour (juce::Slider::textBoxTextColourId, PanelColours::sliderText);
        setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    }

    void SliderLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider&)
    {
        const auto r = (float) juce::jmin (width, height) * 0.5f;
        const auto cx = (float) x + (float) width * 0.5f;
        const auto cy = (float) y + (float) height * 0.5f;
        // Maps 0 to 1 onto -135 to +135 degrees, with 0.5 at twelve o'clock. The start and end
        // angles passed in are ignored, so changing a slider's rotary parameters does not move
        // this drawing.
        const auto angle = sliderPos * 1.5f * pi - 0.75f * pi;
        const auto t = juce::jmax (r * 0.063f, 1.5f);

        // At the very start there is no arc: its rounded caps would still leave a glowing dot.
        if (sliderPos > 0.001f)
        {
            juce::Path arc;
            arc.addCentredArc (cx, cy, r * 0.941f, r * 0.941f, 0.0f, -0.75f * pi, angle, true);

            // Drawn in list order, so the bright core ends up on top. At r = 40, t is 2.52 and the
            // widths run 8.6, 5.0, 2.5 and 0.9 pixels.
            const struct { juce::Colour colour; float strokeWidth; } layers[] = {
                { PanelColours::accent.withAlpha ((juce::uint8) 0x1F), t * 3.4f },
                { PanelColours::accent.withAlpha ((juce::uint8) 0x47), t * 2.0f },
                { PanelColours::accent, t },
                { PanelColours::accentCore.withAlpha ((juce::uint8) 0xB2), t * 0.35f },
            };
            for (const auto& layer : layers)
            {
                g.setColour (layer.colour);
                g.strokePath (arc, roundStroke (layer.strokeWidth));
            }
        }

        const auto pw = juce::jmax (r * 0.05f, 1.5f);
        juce::Path pointer;
        // The pointer is built upright around the origin, reaching from 0.72 r to 0.5 r above it.
        // It must be rotated before it is moved to the centre, or it would swing around the
        // component's corner.
        pointer.addRoundedRectangle (-pw * 0.5f, -r * 0.72f, pw, r * 0.22f, pw * 0.5f);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

        g.setColour (PanelColours::text.withAlpha ((juce::uint8) 0x40));
        g.strokePath (pointer, juce::PathStrokeType (pw * 0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (PanelColours::text);
        g.fillPath (pointer);
    }

    void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
    {
        if (! button.getToggleState())
            return;

        const auto w = juce::jmax ((float) button.getWidth() - 2.0f, 0.0f);
        const auto h = juce::jmax ((float) button.getHeight() - 2.0f, 0.0f);
        // The inset d is half the width of the halo stroke below, which is 0.12 h and centred on
        // the frame's edge. The halo therefore ends one pixel inside the button instead of being
        // clipped.
        const auto d = 0.06f * h;
        const juce::Rectangle<float> frame (1.0f + d, 1.0f + d, juce::jmax (w - 2.0f * d, 0.0f), juce::jmax (h - 2.0f * d, 0.0f));
        const auto corner = 0.12f * h;

        g.setColour (PanelColours::bypassRed.withAlpha ((juce::uint8) 0x1A));
        g.fillRoundedRectangle (frame, corner);
        g.setColour (PanelColours::bypassRed.withAlpha ((juce::uint8) 0x40));
        g.drawRoundedRectangle (frame, corner, corner);
        g.setColour (PanelColours::bypassRed);
        g.drawRoundedRectangle (frame, corner, juce::jmax (0.04f * h, 1.0f));
    }
}
