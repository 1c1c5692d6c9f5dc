/*
 * Draws the plug-in's panel and keeps its controls in step with the processor. The constructor
 * binds each control to its parameter and starts two timers: the 100 ms poll updates visibility,
 * dimming and value texts, and the 33 ms one feeds the scope and releases held knob repaints.
 * paint() puts the value texts and the help strip over a background layer that is normally cached
 * and redrawn only when its key changes. The arrays of boxes, knobs, labels, looks and positions
 * are matched by index, so they must all keep the order of boxes() and knobs().
 */
#include "editor/PluginGUI.h"

#include "VelkBinaryData.h"
#include "editor/PanelColours.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "ui/Look.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
    // Places in design units (x, y, width, height).
    const juce::Rectangle<float> bypassPlace   { 826.5f, 59.5f, 107.5f, 37.0f };
    const juce::Rectangle<float> holdPlace     { 63.5f, 175.5f, 125.0f, 30.0f };
    const juce::Rectangle<float> divisionPlace { 63.5f, 259.0f, 125.0f, 30.0f };
    const juce::Rectangle<float> modelPlace    { 60.0f, 371.0f, 158.5f, 30.0f };
    // Three boxes can share this place because pollModelAndHold shows at most one of them,
    // depending on the model.
    const juce::Rectangle<float> optionPlace   { 240.5f, 371.0f, 158.5f, 30.0f }; // BITS, MULTIPLY, CHANNELS
    const juce::Rectangle<float> ratePlace     { 420.5f, 371.0f, 158.5f, 30.0f };
    const juce::Rectangle<float> scopePlace    { 332.5f, 50.0f, 334.5f, 56.0f };
    // With a panel height of 500 units the artwork ends 40 units above the bottom, and the plain
    // fill shows below it.
    const juce::Rectangle<float> artworkPlace  { 0.0f, 0.0f, 1000.0f, 460.0f };
    // The option images are larger than the boxes and surround them: this one spans 231.5 to 406.5
    // across, its box 240.5 to 399.
    const juce::Rectangle<float> optionImagePlace { 231.5f, 350.0f, 175.0f, 58.0f };
    const juce::Rectangle<float> rateImagePlace   { 411.5f, 350.0f, 175.0f, 58.0f };
    const juce::Rectangle<float> wetLetterPlace   { 623.0f, 269.0f, 20.0f, 15.0f };
    const juce::Rectangle<float> dryLetterPlace   { 721.0f, 269.0f, 20.0f, 15.0f };

    // In the order of knobs(), 138 units apart.
    const float knobXs[] = { 205.5f, 343.5f, 481.5f, 619.5f, 757.5f };
    constexpr float knobY = 163.0f;
    constexpr float knobSize = 125.0f;

    // Value areas in half design units: x = 2 * (knob x + 8), y 596, 218 x 53.
    const int valueAreaXs[] = { 427, 703, 979, 1255, 1531 };
    constexpr int valueAreaY = 596, valueAreaWidth = 218, valueAreaHeight = 53;
    // The position of mixKnob in knobs(). If that order changes, this has to follow, or the box is
    // drawn around another knob's value.
    constexpr int mixLabelIndex = 3;

    constexpr float dimmedAlpha = 0.35f;
    // About 30.3 per second, which matches the 33 ms scope timer: updateScope pushes one value per
    // tick, so the peak holders have to be prepared with that rate.
    constexpr double peakUpdateRate = 1000.0 / 33.0;
    constexpr float levelFloorDb = -120.0f;


    // A missing resource gives an invalid image, which the drawing code tests for and skips. The
    // image cache lets several editors share one decoded copy.
    juce::Image loadArtwork (const char* resourceName)
    {
        int size = 0;
        if (const char* data = VelkBinaryData::getNamedResource (resourceName, size))
            return juce::ImageCache::getFromMemory (data, size);
        return {};
    }

    // The rings hold floats, so a finite double block can reach them as infinity: the traces
    // take at most the largest float, and a sample that is not a number as 0.
    void keepFinite (juce::Array<float>& samples)
    {
        constexpr auto largest = std::numeric_limits<float>::max();
        // NaN has to be caught before the limiter, since it fails both of jlimit's comparisons and
        // would pass through unchanged.
        for (auto& s : samples)
            s = std::isnan (s) ? 0.0f : juce::jlimit (-largest, largest, s);
    }

    float levelDb (double held)
    {
        // Written as a negation so that NaN lands here along with 0 and negative values. Otherwise
        // 0.5 gives about -6 dB, and 0.0000001 would be -140 dB and is raised to -120.
        if (! (held > 0.0))
            return levelFloorDb;
        return juce::jmax (levelFloorDb, (float) (20.0 * std::log10 (held)));
    }
}

//==============================================================================
PluginGUI::PluginGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      bypassButton (ParamIDs::bypass),
      holdBox (ParamIDs::hold),
      divisionBox (ParamIDs::division),
      modelBox (ParamIDs::model),
      bitsBox (ParamIDs::bits),
      rateBox (ParamIDs::rate),
      multiplyBox (ParamIDs::multiply),
      zxChannelsBox (ParamIDs::zxChannels),
      holdRateKnob (ParamIDs::holdRate),
      segmentKnob (ParamIDs::holdSegment),
      segmentArc (&segmentKnob),
      inputKnob (ParamIDs::input),
      mixKnob (ParamIDs::mix),
      outputKnob (ParamIDs::output)
{
    // All four arrays get their full length once. updateScope writes through raw pointers and
    // swaps them in pairs, so their sizes have to stay equal.
    scope.inSamples.resize (scopeLength);
    scope.outSamples.resize (scopeLength);
    nextInSamples.resize (scopeLength);
    nextOutSamples.resize (scopeLength);
    scope.inLevelDb = levelFloorDb;
    scope.outLevelDb = levelFloorDb;
    scope.hasData = false;
    scope.setInterceptsMouseClicks (false, false);

    bypassButton.setName (ParamIDs::bypass);
    segmentArc.setInterceptsMouseClicks (false, false);

    // Every pixel is painted (the layer starts with an opaque fill), so nothing behind the
    // panel needs painting when part of it repaints.
    setOpaque (true);

    auto& state = processor.getValueTreeState();

    if (state.getParameter (ParamIDs::bypass) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::bypass, bypassButton);

    // Each control's name is its parameter id, which is how the parameter is found. A control
    // whose id has no parameter is still shown, just without an attachment.
    const auto boxList = boxes();
    for (size_t i = 0; i < boxList.size(); ++i)
        if (state.getParameter (boxList[i]->getName()) != nullptr)
            boxAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, boxList[i]->getName(), *boxList[i]);

    const auto knobList = knobs();
    for (size_t i = 0; i < knobList.size(); ++i)
        if (state.getParameter (knobList[i]->getName()) != nullptr)
            knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, knobList[i]->getName(), *knobList[i]);

    // The second argument also delivers the mouse events of all nested children. The destructor
    // takes the listener off again.
    addMouseListener (this, true);

    // This changes the default look, which every component without a look of its own falls back
    // on.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularTypeface());

    backgroundImage = loadArtwork ("velk_background_png");
    bitsImage = loadArtwork ("velk_bits_png");
    rateImage = loadArtwork ("velk_rate_png");
    multiplyImage = loadArtwork ("velk_multiply_png");
    channelsImage = loadArtwork ("velk_channels_png");

    addAndMakeVisible (scope);

    for (auto* holder : { &inputPeak, &outputPeak })
    {
        holder->prepare ({ peakUpdateRate, 1, 1 });
        holder->setRestValue (0.0f);
        holder->setHoldTime (1000.0f);
        holder->setFallTime (800.0f);
    }

    bypassButton.setClickingTogglesState (true);
    bypassButton.setLookAndFeel (&bypassLookAndFeel);
    addAndMakeVisible (bypassButton);
    bypassButton.addListener (this);

    // Has to follow the order of boxes(), as each look is picked by index.
    juce::LookAndFeel* boxLooks[] = { &holdLookAndFeel, &divisionLookAndFeel, &modelLookAndFeel, &bitsLookAndFeel,
                                      &rateLookAndFeel, &multiplyLookAndFeel, &zxChannelsLookAndFeel };
    for (size_t i = 0; i < boxList.size(); ++i)
    {
        auto* box = boxList[i];
        box->setLookAndFeel (boxLooks[i]);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (box->getName())))
        {
            // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected". The
            // attachments were made while the boxes were still empty, so the selection is set here
            // from the parameter, without a notification that would write it back.
            box->addItemList (choice->choices, 1);
            box->setSelectedItemIndex (choice->getIndex(), juce::dontSendNotification);
        }

        addAndMakeVisible (box);
    }

    // Same order as knobs().
    juce::LookAndFeel* knobLooks[] = { &holdRateLookAndFeel, &segmentLookAndFeel, &inputLookAndFeel,
                                       &mixLookAndFeel, &outputLookAndFeel };
    for (size_t i = 0; i < knobList.size(); ++i)
    {
        auto* knob = knobList[i];
        knob->addListener (this);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setLookAndFeel (knobLooks[i]);
        addAndMakeVisible (knob);

        // An automated knob redraws at the scope rate, not on each of the host's changes.
        auto* held = new HeldRepaints (*knob);
        // The knob takes ownership of this object; heldKnobRepaints lists it so that updateScope
        // can flush it.
        knob->setCachedComponentImage (held);
        heldKnobRepaints.add (held);

        // Added right after its knob, so the arc lies on top of it. Clicks still reach the knob,
        // because the arc does not intercept them.
        if (knob == &segmentKnob)
            addAndMakeVisible (segmentArc);
    }

    // The order of these calls fixes the label index that valueAreas, mixLabelIndex and the shown
    // texts rely on.
    for (size_t i = 0; i < knobList.size(); ++i)
        setupValueLabel (*knobList[i], valueAreaXs[i], valueAreaY, valueAreaWidth, valueAreaHeight);

    helpControls.add (&bypassButton);
    for (auto* box : boxList)
        helpControls.add (box);
    for (auto* knob : knobList)
        helpControls.add (knob);

    // Start values for the linked level drag in sliderValueChanged, read after the attachments
    // have put the parameter values into the knobs.
    lastInputValue = inputKnob.getValue();
    lastOutputValue = outputKnob.getValue();

    // Records what the first paint will show, so that later polls repaint only what differs from
    // it.
    shownLook = currentLook();
    for (auto* knob : valueLabelKnobs)
    {
        shownValueTexts.add (knob->getTextFromValue (knob->getValue()));
        shownValueAlphas.add (knob->getAlpha());
    }

    for (auto* control : helpControls)
        control->setWantsKeyboardFocus (false);

    startTimer (modelPollTimerId, 100);
    startTimer (scopeTimerId, 33);
    // One immediate run of each puts visibility, dimming and traces in place without waiting for a
    // tick. It has to come after the lists above are filled, since the poll reads them.
    timerCallback (modelPollTimerId);
    timerCallback (scopeTimerId);
}

PluginGUI::~PluginGUI()
{
    // The timers stop first, so no callback meets a half-dismantled panel. The attachments refer
    // to the controls and must go while those still exist.
    stopTimer (modelPollTimerId);
    stopTimer (scopeTimerId);

    for (auto it = knobAttachments.rbegin(); it != knobAttachments.rend(); ++it)
        it->reset();
    for (auto it = boxAttachments.rbegin(); it != boxAttachments.rend(); ++it)
        it->reset();
    bypassAttachment.reset();

    removeMouseListener (this);
}

std::array<MComboBox*, 7> PluginGUI::boxes() noexcept
{
    // This order is the index for boxAttachments and the looks in the constructor.
    return { &holdBox, &divisionBox, &modelBox, &bitsBox, &rateBox, &multiplyBox, &zxChannelsBox };
}

std::array<MSlider*, 5> PluginGUI::knobs() noexcept
{
    // This order is the index for knobAttachments, knobXs, valueAreaXs, the looks and the value
    // labels.
    return { &holdRateKnob, &segmentKnob, &inputKnob, &mixKnob, &outputKnob };
}

//==============================================================================
float PluginGUI::toX (float units) const noexcept
{
    // The panel is 1000 units wide at any size: at 1500 px, 205.5 units are 308.25 px.
    return units * (float) getWidth() / 1000.0f;
}

float PluginGUI::toY (float units) const noexcept
{
    // The height in units comes from the processor. Until that is positive everything collapses to
    // 0, which avoids a division by zero.
    return processor.panelHeight > 0.0f ? units * (float) getHeight() / processor.panelHeight : 0.0f;
}

juce::Rectangle<float> PluginGUI::toPixels (juce::Rectangle<float> units) const noexcept
{
    return { toX (units.getX()), toY (units.getY()), toX (units.getWidth()), toY (units.getHeight()) };
}

juce::Rectangle<int> PluginGUI::toPixelsTruncated (juce::Rectangle<float> units) const noexcept
{
    // Each number is cut on its own, so the width does not make up for what x lost. At 1500 px a
    // knob at 205.5 with a width of 125 gets x 308 and width 187.
    return { (int) toX (units.getX()), (int) toY (units.getY()), (int) toX (units.getWidth()), (int) toY (units.getHeight()) };
}

void PluginGUI::resized()
{
    bypassButton.setBounds (toPixelsTruncated (bypassPlace));
    holdBox.setBounds (toPixelsTruncated (holdPlace));
    divisionBox.setBounds (toPixelsTruncated (divisionPlace));
    modelBox.setBounds (toPixelsTruncated (modelPlace));
    bitsBox.setBounds (toPixelsTruncated (optionPlace));
    rateBox.setBounds (toPixelsTruncated (ratePlace));
    multiplyBox.setBounds (toPixelsTruncated (optionPlace));
    zxChannelsBox.setBounds (toPixelsTruncated (optionPlace));

    const auto knobList = knobs();
    for (size_t i = 0; i < knobList.size(); ++i)
        knobList[i]->setBounds (toPixelsTruncated ({ knobXs[i], knobY, knobSize, knobSize }));

    segmentArc.setBounds (segmentKnob.getBounds());
    scope.setBounds (toPixelsTruncated (scopePlace));

    for (int i = 0; i < valueLabels.size(); ++i)
    {
        // valueAreas is in half units: 427, 596, 218, 53 halves to 213.5, 298, 109, 26.5. The
        // label is a little smaller than that area, but its font comes from the full height, as in
        // paintValueText, so typed text has the size of the painted text.
        const auto area = valueAreas[i].toFloat() * 0.5f;
        valueLabels[i]->setBounds (toPixelsTruncated (area.reduced (4.0f, 3.0f)));
        valueLabels[i]->setFont (makeFont (toY (area.getHeight()) * 0.48f, true));
    }
}

//==============================================================================
void PluginGUI::setupValueLabel (MSlider& knob, int x, int y, int width, int height)
{
    // The label, its knob and its area are added together and share one index from here on.
    auto* label = valueLabels.add (new juce::Label());
    valueLabelKnobs.add (&knob);
    valueAreas.add ({ x, y, width, height });

    // A single click starts editing, and losing the focus keeps the typed text instead of
    // discarding it.
    label->setEditable (true, false, false);
    label->setJustificationType (juce::Justification::centred);

    // At rest the label is invisible, because paintValueText draws the value beneath it; a visible
    // label would show the number twice. Its colours appear only during editing, when the fill
    // hides the painted text behind it.
    label->setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textWhenEditingColourId, PanelColours::text);
    label->setColour (juce::Label::backgroundWhenEditingColourId, PanelColours::valueBoxFill);
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);

    label->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);

    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->setIndents (0, 0);
            editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        }
    };

    label->onTextChange = [this, label, &knob]
    {
        // Only text that starts like a number and holds a digit reaches the parameter's parser,
        // which keeps the current value for anything that gives no finite number.
        const auto typed = label->getText().trim();
        // "-6 dB" passes; "dB 6" fails on its first character and "." has no digit.
        const bool looksNumeric = typed.isNotEmpty()
                               && juce::String ("+-.0123456789").containsChar (typed[0])
                               && typed.containsAnyOf ("0123456789");

        // The synchronous notification lets the attachment and sliderValueChanged finish before
        // the value is read back below.
        if (looksNumeric)
            knob.setValue (knob.getValueFromText (typed), juce::sendNotificationSync);

        // Accepted or not, the text is replaced by the knob's own formatted value. Without a
        // notification, as this would otherwise call onTextChange again.
        label->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
        refreshValueText (labelIndexOf (&knob));
    };

    addAndMakeVisible (label);
}

//==============================================================================
void PluginGUI::buttonClicked (juce::Button*)
{
}

void PluginGUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &inputKnob || slider == &outputKnob)
    {
        // SHIFT-drag on one level knob moves the other the opposite way, so the level stays.
        if (! linkingLevels && juce::ModifierKeys::currentModifiers.isShiftDown() && slider->isMouseButtonDown())
        {
            const juce::ScopedValueSetter<bool> linking (linkingLevels, true);

            const bool movedInput = slider == &inputKnob;
            auto& other = movedInput ? outputKnob : inputKnob;
            // The move since the last change: input going from 0 to 3 gives 3, and an output at 0
            // then goes to -3.
            const double delta = slider->getValue() - (movedInput ? lastInputValue : lastOutputValue);

            auto* otherParameter = processor.getValueTreeState().getParameter (other.getName());
            // The user is not holding the other knob, so its change gets a gesture of its own for
            // the host.
            if (otherParameter != nullptr)
                otherParameter->beginChangeGesture();

            other.setValue (other.getValue() - delta, juce::sendNotificationSync);

            if (otherParameter != nullptr)
                otherParameter->endChangeGesture();
        }

        // Updated on every change, also from automation, so the next delta covers only the latest
        // step and a drag does not begin with a jump.
        lastInputValue = inputKnob.getValue();
        lastOutputValue = outputKnob.getValue();
    }

    // The knob repaints itself; of the panel only its value text can have changed. While the
    // user moves a knob (a button down, or the wheel over it) the text follows at once; a change
    // from the host (automation) reaches it with the next poll, at most 100 ms later, as the
    // value labels do.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || slider->isMouseOverOrDragging())
        refreshValueText (labelIndexOf (slider));
}

int PluginGUI::labelIndexOf (const juce::Slider* knob) const noexcept
{
    // Gives -1 for a slider without a label, which refreshValueText ignores. The cast is needed
    // because the list holds non-const pointers.
    return valueLabelKnobs.indexOf (const_cast<juce::Slider*> (knob));
}

juce::Rectangle<int> PluginGUI::valueAreaPixels (int labelIndex) const noexcept
{
    // Out to whole pixels, with one more each side for the antialiased edges of the MIX box.
    return toPixels (valueAreas[labelIndex].toFloat() * 0.5f).getSmallestIntegerContainer().expanded (1);
}

void PluginGUI::refreshValueText (int labelIndex)
{
    // Covers the -1 of labelIndexOf and calls that come before the constructor has filled
    // shownValueTexts.
    if (! juce::isPositiveAndBelow (labelIndex, valueLabelKnobs.size())
        || ! juce::isPositiveAndBelow (labelIndex, shownValueTexts.size()))
        return;

    auto* knob = valueLabelKnobs[labelIndex];
    const auto text = knob->getTextFromValue (knob->getValue());
    const float alpha = knob->getAlpha();
    // Comparing the text rather than the value means that a change too small to alter the
    // displayed digits costs no repaint.
    if (text == shownValueTexts[labelIndex] && alpha == shownValueAlphas[labelIndex])
        return;

    shownValueTexts.set (labelIndex, text);
    shownValueAlphas.set (labelIndex, alpha);
    repaint (valueAreaPixels (labelIndex));
}

//==============================================================================
void PluginGUI::timerCallback (int timerID)
{
    if (timerID == modelPollTimerId)
        pollModelAndHold();
    else if (timerID == scopeTimerId)
        updateScope();
}

void PluginGUI::pollModelAndHold()
{
    // These cases have to match currentLook, which picks the images painted behind the same boxes.
    const int m = processor.getModelIndex();
    bitsBox.setVisible (m == 0);
    rateBox.setVisible (m == 0);
    multiplyBox.setVisible (m == 2);
    zxChannelsBox.setVisible (m == 3 && processor.hasMultiChannelInput());

    const int h = processor.getHoldMode();
    // Mode 1 uses the rate knob, mode 2 the division box, and the segment knob works in every mode
    // but 0.
    const std::pair<juce::Component*, bool> holdControls[] = { { &holdRateKnob, h == 1 },
                                                               { &divisionBox, h == 2 },
                                                               { &segmentKnob, h != 0 } };
    for (const auto& [control, enabled] : holdControls)
    {
        control->setEnabled (enabled);
        control->setAlpha (enabled ? 1.0f : dimmedAlpha);
    }

    for (int i = 0; i < valueLabels.size(); ++i)
    {
        auto* label = valueLabels[i];
        auto* knob = valueLabelKnobs[i];
        // The label follows its knob, so the value of a disabled knob cannot be edited.
        label->setEnabled (knob->isEnabled());

        // Text the user is still typing must not be overwritten by the poll.
        if (! label->isBeingEdited())
            label->setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
    }

    updateSafeSegment (h);

    // Only what changed: the whole panel when the background layer's look did, else the value
    // texts whose text or alpha moved.
    const auto look = currentLook();
    if (look != shownLook)
    {
        shownLook = look;
        repaint();
    }

    // Comes after the alphas were set above, so a knob that has just been dimmed gets its text
    // repainted in the same poll.
    for (int i = 0; i < valueLabelKnobs.size(); ++i)
        refreshValueText (i);
}

void PluginGUI::updateSafeSegment (int holdMode)
{
    const int n = processor.holdHistoryCount();

    if (holdMode == 2 && n >= 6)
    {
        // An unchanged count means no new entries, so the last result still holds.
        if (n == segmentArc.lastHistoryCount)
            return;

        // The safe part starts at the latest onset among the recent grabs, from 10 % up to 90 %.
        float q = 0.1f;
        // Looks at no more than the 64 latest entries: a count of 100 reads 36 to 99, a count of
        // 10 reads 0 to 9. Entries of 0.25, 0.95 and 0.6 give 0.6, as 0.95 is above the limit and
        // skipped; with none above 0.1 the start value stays.
        for (int j = juce::jmax (n - 64, 0); j < n; ++j)
        {
            const float e = processor.holdHistoryAt (j);
            if (e <= 0.9f && e > q)
                q = e;
        }

        // A negative fraction means that no safe part is set, so the first result always repaints.
        // After that, moves below 0.01 are left out.
        if (segmentArc.safeFraction < 0.0f || std::abs (segmentArc.safeFraction - q) >= 0.01f)
        {
            segmentArc.safeFraction = q;
            segmentArc.repaint();
        }

        segmentArc.lastHistoryCount = n;
        return;
    }

    // Outside mode 2, or with fewer than 6 entries, the safe part is cleared once. The count of -1
    // matches no real count, so the next valid poll computes it afresh.
    if (segmentArc.safeFraction != -1.0f)
    {
        segmentArc.safeFraction = -1.0f;
        segmentArc.repaint();
    }
    segmentArc.lastHistoryCount = -1;
}

void PluginGUI::updateScope()
{
    updateHelpText();

    // The new traces land in the spare arrays, so the shown ones stay untouched for the
    // comparison. The smallest of the three lengths keeps the copy inside both arrays.
    processor.copyScopeSamples (nextInSamples.getRawDataPointer(), nextOutSamples.getRawDataPointer(),
                                juce::jmin (scopeLength, nextInSamples.size(), nextOutSamples.size()));
    keepFinite (nextInSamples);
    keepFinite (nextOutSamples);

    // A copy with the same traces (no audio since the last one) leaves the scope as it is.
    const auto same = [] (const juce::Array<float>& a, const juce::Array<float>& b)
    {
        // The sizes are compared first, since memcmp reads the first array's length from both. It
        // compares bits, so 0.0 and -0.0 count as different, which costs no more than a repaint.
        return a.size() == b.size() && std::memcmp (a.begin(), b.begin(), sizeof (float) * (size_t) a.size()) == 0;
    };
    // The first run always repaints, even if the traces are still silent.
    bool changed = ! scope.hasData;
    if (! same (nextInSamples, scope.inSamples) || ! same (nextOutSamples, scope.outSamples))
    {
        // Swapping instead of copying makes the old traces the spare arrays for the next tick,
        // with nothing allocated.
        scope.inSamples.swapWith (nextInSamples);
        scope.outSamples.swapWith (nextOutSamples);
        changed = true;
    }

    // Pushed on every tick, also when the traces are unchanged, because the hold and fall of the
    // peaks advance with each value.
    inputPeak.pushValue (processor.takeInputPeak());
    outputPeak.pushValue (processor.takeOutputPeak());

    const float inDb = levelDb (inputPeak.getValue());
    const float outDb = levelDb (outputPeak.getValue());
    changed = changed || inDb != scope.inLevelDb || outDb != scope.outLevelDb;

    scope.inLevelDb = inDb;
    scope.outLevelDb = outDb;
    scope.hasData = true;
    if (changed)
        scope.repaint();

    // Knob repaints held back since the last tick are let go here, which ties them to this timer.
    for (auto* held : heldKnobRepaints)
        held->flush();
}

//==============================================================================
PluginGUI::BackgroundLook PluginGUI::currentLook() const
{
    // The options number selects the case in paintBackgroundLayer; 0 paints no option image.
    BackgroundLook look;
    look.divisionLit = processor.getHoldMode() == 2;
    switch (processor.getModelIndex())
    {
        case 0: look.options = 1; break;
        case 2: look.options = 2; break;
        case 3: look.options = processor.hasMultiChannelInput() ? 3 : 0; break;
        default: look.options = 0; break;
    }
    return look;
}

bool PluginGUI::CacheKey::operator== (const CacheKey& other) const noexcept
{
    // The artwork is compared by the identity of its pixel data, not by content, which is cheap
    // enough for every paint.
    return width == other.width && height == other.height && scale == other.scale && look == other.look
        && std::equal (std::begin (artwork), std::end (artwork), std::begin (other.artwork));
}

PluginGUI::CacheKey PluginGUI::cacheKeyFor (float scale, const BackgroundLook& look) const noexcept
{
    CacheKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.scale = scale;
    key.look = look;
    // The order only has to be the same each time, but an image added to the layer belongs here
    // too, or a change of it would leave an old cache in use.
    const juce::Image* images[] = { &backgroundImage, &bitsImage, &rateImage, &multiplyImage, &channelsImage };
    for (size_t i = 0; i < std::size (images); ++i)
        key.artwork[i] = images[i]->getPixelData();
    return key;
}

void PluginGUI::paint (juce::Graphics& g)
{
    // Read once and passed on, so the cache key and the drawing cannot disagree within one paint.
    const auto look = currentLook();
    if (cachesBackground)
        paintCachedBackground (g, look);
    else
        paintBackgroundLayer (g, look);

    // The texts are painted over the layer each time and are no part of it, so a changed value
    // never makes the cache stale.
    for (int i = 0; i < valueLabels.size(); ++i)
        paintValueText (g, i);

    paintHelpStrip (g);
}

void PluginGUI::paintCachedBackground (juce::Graphics& g, const BackgroundLook& look)
{
    // Drawn in physical pixels: a window on a scaled display (or a host's scale factor) gets
    // a layer at its own resolution, copied one to one.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = cacheKeyFor (scale, look);
    // The layer's size in physical pixels: a panel of 1000 x 500 at a scale of 1.5 gets 1500 x
    // 750. An empty panel returns before an image of size 0 is made.
    const int w = juce::roundToInt ((float) getWidth() * scale);
    const int h = juce::roundToInt ((float) getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;

    if (! backgroundCache.isValid() || ! (key == backgroundCacheKey))
    {
        // Opaque from its first fill, so kept without alpha: copying it is a plain copy.
        backgroundCache = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        juce::Graphics layer (backgroundCache);
        // Lets paintBackgroundLayer work in component coordinates whatever the resolution of the
        // layer.
        layer.addTransform (juce::AffineTransform::scale (scale));
        paintBackgroundLayer (layer, look);
        backgroundCacheKey = key;
    }

    // At a scale of 1 the layer is simply copied. Otherwise the inverse scale cancels that of the
    // context, so 1500 layer pixels cover 1000 units and land on 1500 physical ones.
    if (scale == 1.0f)
        g.drawImageAt (backgroundCache, 0, 0);
    else
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / scale));
}

void PluginGUI::paintBackgroundLayer (juce::Graphics& g, const BackgroundLook& look) const
{
    // This fill has to cover everything: the component is declared opaque, and the cache image is
    // created without being cleared.
    g.fillAll (PanelColours::panelFill);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, toPixels (artworkPlace), juce::RectanglePlacement::stretchToFit);

    paintChevron (g, holdPlace, true);
    // Lit only in hold mode 2, when the division box is enabled.
    paintChevron (g, divisionPlace, look.divisionLit);
    paintChevron (g, modelPlace, true);

    // An option's chevron is drawn after its image, which would otherwise cover it, and still
    // appears if the image is missing.
    const auto drawOption = [&] (const juce::Image& image, juce::Rectangle<float> imagePlace, juce::Rectangle<float> boxPlace)
    {
        if (image.isValid())
            g.drawImage (image, toPixels (imagePlace), juce::RectanglePlacement::stretchToFit);
        paintChevron (g, boxPlace, true);
    };

    switch (look.options)
    {
        case 1:
            drawOption (bitsImage, optionImagePlace, optionPlace);
            drawOption (rateImage, rateImagePlace, ratePlace);
            break;
        case 2:
            drawOption (multiplyImage, optionImagePlace, optionPlace);
            break;
        case 3:
            drawOption (channelsImage, optionImagePlace, optionPlace);
            break;
        default:
            break;
    }

    // Nothing of the layer overlaps the value texts drawn over it, except the MIX box under
    // its own text.
    paintMixValueBox (g);

    g.setColour (PanelColours::text);
    g.setFont (makeFont (0.86f * toY (wetLetterPlace.getHeight()), false));
    g.drawText ("W", toPixels (wetLetterPlace), juce::Justification::centred, false);
    g.drawText ("D", toPixels (dryLetterPlace), juce::Justification::centred, false);
}

void PluginGUI::paintChevron (juce::Graphics& g, juce::Rectangle<float> box, bool lit) const
{
    const float right = box.getRight();
    const float top = box.getY();

    juce::Path chevron;
    // Measured from the top right corner of the box, 11 units wide and 7 high. For holdPlace it
    // runs from (166.75, 187.25) down to (172.25, 194.25) and up to (177.75, 187.25).
    chevron.startNewSubPath (toX (right - 21.75f), toY (top + 11.75f));
    chevron.lineTo (toX (right - 16.25f), toY (top + 18.75f));
    chevron.lineTo (toX (right - 10.75f), toY (top + 11.75f));

    // 2.2 units wide but at least 1 px: a 400 px panel would give 0.88 and gets 1.
    const float s = juce::jmax ((float) getWidth() * 2.2f / 1000.0f, 1.0f);
    const auto stroke = [&] (juce::Colour colour, float width)
    {
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    if (lit)
    {
        // The wide stroke at 20 % opacity goes first, so that the solid line lies on top of its
        // glow.
        stroke (PanelColours::accent.withAlpha ((juce::uint8) 0x33), 2.0f * s);
        stroke (PanelColours::accent, s);
    }
    else
    {
        stroke (PanelColours::unlit, s);
    }
}

void PluginGUI::paintValueText (juce::Graphics& g, int labelIndex) const
{
    if (! juce::isPositiveAndBelow (labelIndex, valueLabels.size()))
        return;

    auto* knob = valueLabelKnobs[labelIndex];
    const auto area = toPixels (valueAreas[labelIndex].toFloat() * 0.5f);

    // The text takes the knob's alpha, so a disabled knob's value is dimmed with it.
    // refreshValueText watches the same alpha.
    g.setColour (PanelColours::text.withMultipliedAlpha (knob->getAlpha()));
    g.setFont (makeFont (area.getHeight() * 0.48f, true));
    g.drawText (knob->getTextFromValue (knob->getValue()), area, juce::Justification::centred, true);
}

void PluginGUI::paintMixValueBox (juce::Graphics& g) const
{
    if (! juce::isPositiveAndBelow (mixLabelIndex, valueAreas.size()))
        return;

    const auto area = toPixels (valueAreas[mixLabelIndex].toFloat() * 0.5f);
    // The corner follows the height: 26.5 px gives a radius of 4.77.
    const float corner = 0.18f * area.getHeight();

    g.setColour (PanelColours::valueBoxFill);
    g.fillRoundedRectangle (area, corner);
    g.setColour (PanelColours::outline);
    g.drawRoundedRectangle (area, corner, 1.0f);
}
