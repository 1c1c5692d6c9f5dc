// Draws the control panel's artwork at twice the panel's design resolution and writes the PNG
// files the plug-in embeds: the background and the four option boxes. Every position is in
// design units of the panel (1000 x 460 for the artwork); the drawing is scaled by two.

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PanelColours.h"
#include "ui/Look.h"

namespace
{
    // The background comes out at 2000 x 920 pixels and an option box at 350 x 116.
    constexpr float pixelsPerUnit = 2.0f;
    constexpr float pi = juce::MathConstants<float>::pi;


    // The kerning factor is a proportion of the font height, so the letter spacing grows with the
    // caption.
    juce::Font captionFont (float height)
    {
        return makeFont (height, true).withExtraKerningFactor (0.12f);
    }

    // The final false turns off the ellipsis, so a caption too long for its area is not shortened
    // with dots.
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, float height = 11.0f)
    {
        g.setColour (PanelColours::artworkCaption);
        g.setFont (captionFont (height));
        g.drawText (text, area, justification, false);
    }

    // A recessed rounded box: the body of a choice box, a value box or the scope window.
    void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill)
    {
        // The shadow goes down first, half a unit larger and one unit lower. The fill then covers
        // all but a thin rim, strongest along the bottom edge.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (area.translated (0.0f, 1.0f).expanded (0.5f), corner);
        g.setColour (fill);
        g.fillRoundedRectangle (area, corner);
        g.setColour (PanelColours::outline);
        // The line is centred on its path, so pulling it in by half its width keeps the outline
        // inside the area.
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    }

    // A captioned choice box: caption above the box's left edge, box at (x, y, width, 30).
    void drawChoiceBox (juce::Graphics& g, const juce::String& text, float x, float y, float width)
    {
        // The caption area is 15 high and ends 4 above the box. With y at 175.5 it spans 156.5 to
        // 171.5.
        drawCaption (g, text, { x + 2.0f, y - 19.0f, width, 15.0f }, juce::Justification::bottomLeft);
        drawWell (g, { x, y, width, 30.0f }, 5.0f, PanelColours::stripFill);
    }

    // A knob body for the look-and-feel to draw its arc and pointer on: a dark track under the
    // value arc, end marks of the 270-degree travel and a domed cap.
    void drawKnobBody (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        // Sizes below are mostly fractions of this radius, so the knob scales with its bounds. The
        // bounds need to be square, since only the width is read.
        const auto r = bounds.getWidth() * 0.5f;
        const auto centre = bounds.getCentre();
        // For a 125 unit knob r is 62.5 and t about 3.9. The floor of 1.5 takes over once r drops
        // below about 24.
        const auto t = juce::jmax (r * 0.063f, 1.5f);

        juce::Path track;
        // JUCE measures arc angles clockwise from the top, so this runs from lower left over the
        // top to lower right and leaves a 90-degree gap at the bottom. The wide stroke below
        // reaches about 0.99 of r, which keeps it within the bounds.
        track.addCentredArc (centre.x, centre.y, r * 0.941f, r * 0.941f, 0.0f, -0.75f * pi, 0.75f * pi, true);
        g.setColour (PanelColours::stripFill);
        g.strokePath (track, juce::PathStrokeType (t * 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (PanelColours::outline.withAlpha (0.6f));
        g.strokePath (track, juce::PathStrokeType (t * 0.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        for (const float angle : { -0.75f * pi, 0.75f * pi })
        {
            // Angle 0 points up and y grows downwards, hence sine for x and negated cosine for y.
            // At 0.75 pi both parts are about 0.71, the lower right end of the track.
            const auto mark = centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (r * 0.941f);
            g.setColour (PanelColours::artworkCaption.withAlpha (0.5f));
            g.fillEllipse (juce::Rectangle<float> (t * 0.7f, t * 0.7f).withCentre (mark));
        }

        // The track's inner edge lies at about 0.89 of r, so a cap of 0.80 leaves a visible gap
        // between them.
        const auto capRadius = r * 0.80f;
        const auto cap = juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (centre);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // Drawn before the cap, so only the part that sticks out below and around it remains
        // visible.
        g.fillEllipse (cap.translated (0.0f, r * 0.05f).expanded (r * 0.03f));

        juce::ColourGradient dome (PanelColours::artworkDomeTop, centre.x, cap.getY(),
                                   PanelColours::artworkDomeBottom, centre.x, cap.getBottom(), false);
        g.setGradientFill (dome);
        g.fillEllipse (cap);

        // The smaller face leaves a ring of the dome gradient showing, 0.07 of r wide, or about
        // 4.4 units on a 125 unit knob.
        const auto face = cap.reduced (r * 0.07f);
        juce::ColourGradient faceGradient (PanelColours::artworkFaceTop, centre.x, face.getY(),
                                           PanelColours::artworkFaceBottom, centre.x, face.getBottom(), false);
        g.setGradientFill (faceGradient);
        g.fillEllipse (face);

        g.setColour (PanelColours::artworkEdgeLight.withAlpha (0.7f));
        // Inset by half the line width so that the light edge stays on the cap.
        g.drawEllipse (cap.reduced (0.4f), 0.8f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (face, 0.8f);
    }

    // The product mark: a word-length staircase beside the name.
    void drawLogo (juce::Graphics& g)
    {
        const juce::Rectangle<float> stairs (40.0f, 48.0f, 44.0f, 44.0f);
        juce::Path step;
        const int levels = 6;
        // The path starts at the bottom left and is left open, so the stroke draws only the steps
        // and no line back to the start.
        step.startNewSubPath (stairs.getX(), stairs.getBottom());
        for (int i = 0; i < levels; ++i)
        {
            // Each pass adds one riser and one tread of 44 / 6, about 7.3 units. The first riser
            // goes from y 92 to about 84.7 at x 40, and the last tread ends at the top right, x 84
            // and y 48.
            const auto x = stairs.getX() + stairs.getWidth() * (float) i / (float) levels;
            const auto y = stairs.getBottom() - stairs.getHeight() * (float) (i + 1) / (float) levels;
            step.lineTo (x, y);
            step.lineTo (x + stairs.getWidth() / (float) levels, y);
        }
        // The cast selects the overload that takes alpha as a byte: 0x33 is 51 of 255, or 20
        // percent. This wide faint stroke goes under the narrow solid one and shows as a halo
        // around it.
        g.setColour (PanelColours::accent.withAlpha ((juce::uint8) 0x33));
        g.strokePath (step, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        g.setColour (PanelColours::accent);
        g.strokePath (step, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));

        g.setColour (PanelColours::text);
        g.setFont (makeFont (50.0f, true).withExtraKerningFactor (0.06f));
        g.drawText ("VELK", juce::Rectangle<float> (96.0f, 38.0f, 220.0f, 52.0f), juce::Justification::bottomLeft, false);

        g.setColour (PanelColours::artworkCaption);
        // The new factor replaces the 0.12 set by captionFont and is not added to it.
        g.setFont (captionFont (11.5f).withExtraKerningFactor (0.42f));
        g.drawText ("ZENTAVO", juce::Rectangle<float> (98.0f, 92.0f, 220.0f, 15.0f), juce::Justification::topLeft, false);
    }

    void drawScopeWindow (juce::Graphics& g)
    {
        const juce::Rectangle<float> window (332.5f, 50.0f, 334.5f, 56.0f);
        // The well extends past the window on every side, which leaves a border of 4 units left
        // and right and 3 above and below.
        drawWell (g, window.expanded (4.0f, 3.0f), 6.0f, PanelColours::valueBoxFill);

        // Faint grid: the trace area's centre line and quarter divisions across.
        const auto x0 = window.getX() + window.getWidth() * 0.03f;
        // A margin of 3 percent on each side leaves 94 percent for the trace, about 314 of 334.5
        // units.
        const auto aw = window.getWidth() * 0.94f;
        const auto cy = window.getY() + window.getHeight() * 0.5f;
        g.setColour (PanelColours::accentDeep.withAlpha (0.35f));
        // Half a unit is one pixel in the image. Taking off half the thickness centres the line on
        // cy.
        g.fillRect (juce::Rectangle<float> (x0, cy - 0.25f, aw, 0.5f));
        g.setColour (PanelColours::accentDeep.withAlpha (0.18f));
        // Seven lines cut the width into eight equal parts. The two outer edges get no line.
        for (int i = 1; i < 8; ++i)
            g.fillRect (juce::Rectangle<float> (x0 + aw * (float) i / 8.0f - 0.25f, window.getY() + 4.0f, 0.5f, window.getHeight() - 8.0f));
    }

    void drawBypassBox (juce::Graphics& g)
    {
        const juce::Rectangle<float> box (826.5f, 59.5f, 107.5f, 37.0f);
        drawWell (g, box, 5.0f, PanelColours::stripFill);
        g.setColour (PanelColours::text.withAlpha (0.85f));
        g.setFont (captionFont (13.0f));
        g.drawText ("BYPASS", box, juce::Justification::centred, false);
    }

    void drawKnobs (juce::Graphics& g)
    {
        // Each x is the left edge of a 125 unit column. The columns are 138 apart, which leaves 13
        // between neighbours. A knob without a value box gets only its caption and body.
        const struct { float x; const char* name; bool valueBox; } knobs[] = {
            { 205.5f, "HOLD RATE", true }, { 343.5f, "SEGMENT", true }, { 481.5f, "INPUT", true },
            { 619.5f, "MIX", false }, { 757.5f, "OUTPUT", true },
        };
        for (const auto& knob : knobs)
        {
            drawCaption (g, knob.name, { knob.x, 138.0f, 125.0f, 16.0f }, juce::Justification::centred);
            drawKnobBody (g, { knob.x, 163.0f, 125.0f, 125.0f });
            if (knob.valueBox)
            {
                // Insetting 8 on both sides of the 125 unit column centres the 109 unit box under
                // its knob. It ends at 324.5, above the separator at 338.
                const juce::Rectangle<float> area (knob.x + 8.0f, 298.0f, 109.0f, 26.5f);
                drawWell (g, area, 0.18f * area.getHeight(), PanelColours::valueBoxFill);
            }
        }
    }

    // Painting order matters here: the gradient covers the whole panel, so the dots, separators
    // and controls have to follow it, and the wells then cover the dots beneath them.
    void drawBackground (juce::Graphics& g)
    {
        const juce::Rectangle<float> panel (0.0f, 0.0f, 1000.0f, 460.0f);
        juce::ColourGradient fill (PanelColours::artworkPanelTop, 0.0f, 0.0f, PanelColours::artworkPanelBottom, 0.0f, panel.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRect (panel);

        // A fine dot grid, the only texture.
        g.setColour (juce::Colours::white.withAlpha (0.025f));
        // Starting at 10 with a strict comparison keeps dots off the panel's edges. This gives 99
        // columns, 10 to 990, and 45 rows, 10 to 450.
        for (float y = 10.0f; y < panel.getBottom(); y += 10.0f)
            for (float x = 10.0f; x < panel.getRight(); x += 10.0f)
                g.fillRect (juce::Rectangle<float> (x - 0.5f, y - 0.5f, 1.0f, 1.0f));

        // Separators between the top row, the hold and level row and the converter row.
        for (const float y : { 126.0f, 338.0f })
        {
            // A dark line with a faint light one directly below it looks like a groove. Both run
            // from 40 to 960, with equal margins.
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillRect (juce::Rectangle<float> (40.0f, y, 920.0f, 1.0f));
            g.setColour (juce::Colours::white.withAlpha (0.04f));
            g.fillRect (juce::Rectangle<float> (40.0f, y + 1.0f, 920.0f, 1.0f));
        }

        drawLogo (g);
        drawScopeWindow (g);
        drawBypassBox (g);
        drawChoiceBox (g, "HOLD", 63.5f, 175.5f, 125.0f);
        drawChoiceBox (g, "DIVISION", 63.5f, 259.0f, 125.0f);
        drawKnobs (g);
        drawChoiceBox (g, "MODEL", 60.0f, 371.0f, 158.5f);
    }

    // An option box image of 175 x 58 units: its choice box lies 9 units in and 21 units down.
    void drawOptionBox (juce::Graphics& g, const juce::String& text)
    {
        // The caption starts at y 2 and the box ends at y 51, so both fit in the image with room
        // for the shadow.
        drawChoiceBox (g, text, 9.0f, 21.0f, 158.5f);
    }

    // The image starts out cleared, so whatever the callback leaves unpainted stays transparent,
    // such as the area around an option box. The scale is applied before the callback runs, which
    // lets it draw in design units.
    juce::Image render (float widthUnits, float heightUnits, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (widthUnits * pixelsPerUnit),
                           juce::roundToInt (heightUnits * pixelsPerUnit), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
        draw (g);
        return image;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // A FileOutputStream on an existing file writes at its end, so the old image has to go
        // first or the new one would be appended to it.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk())
            return false;
        return juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

// Returns 2 for wrong usage, 1 when a folder or file cannot be written and 0 when all images are
// done.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velk-artwork <output folder>\n");
        return 2;
    }

    // Keeps JUCE initialised until main returns, since the fonts and images below depend on it.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory, while getChildFile takes an
    // absolute path as it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[1])));
    // Also succeeds when the folder already exists.
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const struct { const char* file; float width; float height; std::function<void (juce::Graphics&)> draw; } images[] = {
        { "velk_background.png", 1000.0f, 460.0f, drawBackground },
        { "velk_bits.png", 175.0f, 58.0f, [] (juce::Graphics& g) { drawOptionBox (g, "BITS"); } },
        { "velk_rate.png", 175.0f, 58.0f, [] (juce::Graphics& g) { drawOptionBox (g, "RATE"); } },
        { "velk_multiply.png", 175.0f, 58.0f, [] (juce::Graphics& g) { drawOptionBox (g, "MULTIPLY"); } },
        { "velk_channels.png", 175.0f, 58.0f, [] (juce::Graphics& g) { drawOptionBox (g, "CHANNELS"); } },
    };

    for (const auto& entry : images)
    {
        const auto file = folder.getChildFile (entry.file);
        const auto image = render (entry.width, entry.height, entry.draw);
        // The first failure ends the run. Images written before it stay in the folder.
        if (! writePng (image, file))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("%s %d x %d\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    }
    return 0;
}
