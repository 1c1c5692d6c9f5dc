#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

#include "editor/HeldRepaints.h"
#include "editor/LAFs.h"
#include "editor/MBitScope.h"
#include "editor/MControls.h"
#include "editor/MSegmentArc.h"
#include "editor/PeakHolder.h"

class PluginProcessor;

// The control panel below the editor's top strip: artwork, seven choice boxes, five knobs with
// editable value readouts, BYPASS, the scope with level readouts, the safe-segment arc and the
// help strip along its foot. Laid out in a frame of 1000 x panelHeight design units scaled to
// its size. Message thread only; polls the processor lock-free.
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor&);
    ~PluginGUI() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    // Timer 0 (100 ms): model and HOLD poll. Timer 2 (33 ms): help text, scope and levels.
    void timerCallback (int timerID) override;

    // The help text of a control by its component name (a parameter identifier).
    juce::String helpTextFor (const juce::String& controlId) const;

    // The editable value label of a knob; the value area is in half design units.
    void setupValueLabel (MSlider& knob, int x, int y, int width, int height);

    // The help strip's hover check: which watched control is under the mouse.
    void updateHelpText();

    // The members below are public: the editor installs the hooks and reaches the controls.
    static constexpr int modelPollTimerId = 0;
    static constexpr int scopeTimerId = 2;
    static constexpr int scopeLength = 4096;

    // Installed by the editor: the help text of its own element under the mouse, and the
    // switch of the help texts that a click on the strip flips. Empty until then.
    std::function<juce::String()> shellHelpText;
    std::function<void()> shellToggleTooltips;

    bool linkingLevels = false;
    double lastInputValue = 0.0;
    double lastOutputValue = 0.0;

    juce::Array<juce::Component*> helpControls;
    juce::OwnedArray<juce::Label> valueLabels;
    juce::Array<juce::Slider*> valueLabelKnobs;
    juce::Array<juce::Rectangle<int>> valueAreas;

    juce::String helpText;
    bool helpTextSet = false;
    juce::uint32 lastHelpClickMs = 0;

    PluginProcessor& processor;

    juce::Image backgroundImage, bitsImage, rateImage, multiplyImage, channelsImage;

    // Off: every paint draws the background layer afresh (the reference the cached path is
    // compared with in the tests). On: the layer is drawn once per size, scale and look into
    // backgroundCache and only copied from there.
    bool cachesBackground = true;

    MBitScope scope;
    PeakHolder inputPeak, outputPeak;

    LAFs::ButtonLAF bypassLookAndFeel;
    MToggleButton bypassButton;

    LAFs::ComboBoxLAF holdLookAndFeel;
    MComboBox holdBox;
    LAFs::ComboBoxLAF divisionLookAndFeel;
    MComboBox divisionBox;
    LAFs::ComboBoxLAF modelLookAndFeel;
    MComboBox modelBox;
    LAFs::ComboBoxLAF bitsLookAndFeel;
    MComboBox bitsBox;
    LAFs::ComboBoxLAF rateLookAndFeel;
    MComboBox rateBox;
    LAFs::ComboBoxLAF multiplyLookAndFeel;
    MComboBox multiplyBox;
    LAFs::ComboBoxLAF zxChannelsLookAndFeel;
    MComboBox zxChannelsBox;

    LAFs::SliderLAF holdRateLookAndFeel;
    MSlider holdRateKnob;
    LAFs::SliderLAF segmentLookAndFeel;
    MSlider segmentKnob;
    MSegmentArc segmentArc;
    LAFs::SliderLAF inputLookAndFeel;
    MSlider inputKnob;
    LAFs::SliderLAF mixLookAndFeel;
    MSlider mixKnob;
    LAFs::SliderLAF outputLookAndFeel;
    MSlider outputKnob;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 7> boxAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 5> knobAttachments;

private:
    std::array<MComboBox*, 7> boxes() noexcept;
    std::array<MSlider*, 5> knobs() noexcept;

    void pollModelAndHold();
    void updateScope();
    void updateSafeSegment (int holdMode);

    // Repaints a knob's value area when its text or alpha differs from the last one seen.
    void refreshValueText (int labelIndex);
    int labelIndexOf (const juce::Slider*) const noexcept;
    juce::Rectangle<int> valueAreaPixels (int labelIndex) const noexcept;

    // What the background layer shows besides the artwork: the option images (the model's, 0 =
    // none, 1 = BITS and RATE, 2 = MULTIPLY, 3 = CHANNELS) and whether DIVISION's chevron is lit.
    struct BackgroundLook
    {
        int options = 0;
        bool divisionLit = false;
        bool operator== (const BackgroundLook& other) const noexcept { return options == other.options && divisionLit == other.divisionLit; }
        bool operator!= (const BackgroundLook& other) const noexcept { return ! operator== (other); }
    };
    BackgroundLook currentLook() const;

    // The layer under the value texts and the help strip: fill, artwork, chevrons, option
    // images, the MIX value box and the W and D letters. Depends only on the size and the look.
    void paintBackgroundLayer (juce::Graphics&, const BackgroundLook&) const;

    // Draws the background layer from backgroundCache, rebuilding it first when the size, the
    // physical pixel scale, the look or the artwork differ from the ones it was drawn for.
    void paintCachedBackground (juce::Graphics&, const BackgroundLook&);

    // Design units to pixels of the current size.
    float toX (float units) const noexcept;
    float toY (float units) const noexcept;
    juce::Rectangle<float> toPixels (juce::Rectangle<float> units) const noexcept;
    juce::Rectangle<int> toPixelsTruncated (juce::Rectangle<float> units) const noexcept;

    void paintChevron (juce::Graphics&, juce::Rectangle<float> boxUnits, bool lit) const;
    void paintValueText (juce::Graphics&, int labelIndex) const;
    void paintMixValueBox (juce::Graphics&) const;
    void paintHelpStrip (juce::Graphics&) const;

    // The background layer at the size, scale and BackgroundLook it was drawn for (physical pixels).
    struct CacheKey
    {
        int width = 0, height = 0;
        float scale = 0.0f;
        BackgroundLook look;
        const void* artwork[5] {};
        bool operator== (const CacheKey&) const noexcept;
    };
    juce::Image backgroundCache;
    CacheKey backgroundCacheKey;
    CacheKey cacheKeyFor (float scale, const BackgroundLook&) const noexcept;

    // What the poll last saw: the look, and per value label its text and alpha.
    BackgroundLook shownLook;
    juce::StringArray shownValueTexts;
    juce::Array<float> shownValueAlphas;

    // The knobs' held repaints (each owned by its knob), flushed with every scope update.
    juce::Array<HeldRepaints*> heldKnobRepaints;

    // Scratch traces for the scope copy (same length as the scope's): the scope takes them only
    // when they differ from what it shows.
    juce::Array<float> nextInSamples, nextOutSamples;

    // Top edge of the help strip, in pixels.
    int helpStripTop() const noexcept;
    bool isUnderMouse (juce::Component& control) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
