/*
 * Connects the host to the engine: it declares the parameters, forwards their changes and feeds
 * audio through in double precision. Both processBlock overloads hold the callback lock, take a
 * transport snapshot and end in renderBlock, which runs the engine in place; the float one goes
 * through scratchBuffer in chunks. prepareToPlay sizes that buffer under the same lock and must
 * come first. The engine's parameterBlock is the shared state: it supplies the parameter defaults
 * at construction and holds the values and peaks that the getters read.
 */
#include "engine/PluginProcessor.h"

#include <cmath>
#include <mutex>

#include "engine/Parameters.h"
#include "engine/StereoLanes.h"
#include "presets/GlobalSettings.h"

// One switch for all instances in the process; it stays 0 until the first constructor has read the
// stored setting.
std::atomic<int> tooltipsOn { 0 };

namespace
{
    // x * 0 is 0 for a finite x and NaN for an infinite or NaN x, so a sum of these products is
    // finite exactly when every sample is, in whatever order it is added up: four sums at once.
    // audio thread
    bool allSamplesFinite (const juce::AudioBuffer<double>& buffer)
    {
        using namespace lanes;
        const int numSamples = buffer.getNumSamples();
        // Each Lanes value carries two sums, so these two hold the four; rest takes the samples
        // left over, such as the last 2 of 10.
        Lanes front = splat (0.0), back = splat (0.0);
        double rest = 0.0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const double* data = buffer.getReadPointer (c);
            int i = 0;
            for (; i + 4 <= numSamples; i += 4)
            {
                front += make (data[i], data[i + 1]) * splat (0.0);
                back += make (data[i + 2], data[i + 3]) * splat (0.0);
            }
            for (; i < numSamples; ++i)
                rest += data[i] * 0.0;
        }

        // NaN survives every addition, so testing one total is enough. This relies on strict
        // floating-point rules: a build that lets the compiler fold x * 0 to 0 would make the test
        // pass for any input.
        const Lanes sum = front + back;
        return std::isfinite (sum[0] + sum[1] + rest);
    }
}

// Wraps a text parser so that the parameter never receives NaN or infinity. The atomic is captured
// by reference and read when the text is parsed, so it must outlive the returned function, and the
// fallback is the value at that moment, not the default.
std::function<float (const juce::String&)> finiteOnly (std::function<float (const juce::String&)> parse,
                                                       std::atomic<float>& current)
{
    return [parse = std::move (parse), &current] (const juce::String& text)
    {
        // An empty parse selects the leading-number parser, which ignores a unit after the number:
        // "12.5% D" reads back as 12.5.
        const float v = parse ? parse (text) : parseLeadingNumber (text);
        if (std::isfinite (v))
            return v;
        const float fallback = current.load();
        return std::isfinite (fallback) ? fallback : 0.0f;
    };
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, juce::Identifier (VelkStrings::treeType), createParameterLayout()),
      bypassParameter (valueTreeState.getParameter (ParamIDs::bypass)),
      abSlots (*this),
      slotSeeder (*this)
{
    // Listening starts before the startup default is loaded, so a parameter change made by that
    // load already reaches the engine.
    for (auto& id : parameterIDs)
        valueTreeState.addParameterListener (id, this);

    writeStartupDefaultIfMissing();

    if (wrapperType != wrapperType_AAX)
        loadStartupDefaultOnce();

    // Sets the initial preference only; a wrapper can still select single precision, which then
    // arrives at the float overload of processBlock.
    setProcessingPrecision (doublePrecision);

    reportLatency();
    // Timer 1 polls the latency every 30 ms for as long as the processor exists.
    startTimer (1, 30);
    reportLatency();

    initialiseTooltipSwitchOnce();
}

PluginProcessor::~PluginProcessor()
{
    // The timer and the listeners both call into the engine, so they are detached before it is
    // released.
    stopTimer (1);
    for (auto& id : parameterIDs)
        valueTreeState.removeParameterListener (id, this);
    engine.releaseEngine();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // Runs while valueTreeState is being constructed, before the constructor body. It uses the
    // engine's block and parameterIDs, so both members must be declared ahead of valueTreeState.
    // The order of the calls is also the order of parameterIDs, which registration and
    // prepareToPlay walk.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addBoolParameter (layout, ParamIDs::bypass, "Bypass",
                      [] (bool on, int) { return juce::String (on ? "ON" : "OFF"); }, {});
    addChoiceParameter (layout, ParamIDs::model, "Model", modelChoices, {});
    addChoiceParameter (layout, ParamIDs::bits, "Bits", bitsChoices, {});
    addChoiceParameter (layout, ParamIDs::rate, "Rate", rateChoices, {});
    addChoiceParameter (layout, ParamIDs::multiply, "Multiply", multiplyChoices, {});
    addChoiceParameter (layout, ParamIDs::zxChannels, "ZX Channels", zxChannelChoices, {});
    addChoiceParameter (layout, ParamIDs::hold, "Hold", holdChoices, {});
    // A skew below 1 gives the low end more of the control's travel: at the middle the value is 1
    // + 15 * 0.5^(1 / 0.6), about 5.7 Hz, where a linear range would give 8.5 Hz.
    addFloatParameter (layout, ParamIDs::holdRate, "Hold Rate", 1.0f, 16.0f, 0.1f, 0.6f,
                       [] (float v, int) { return oneDecimalText (v, " Hz"); }, {});
    addChoiceParameter (layout, ParamIDs::division, "Division", divisionChoices, {});
    addFloatParameter (layout, ParamIDs::holdSegment, "Segment", 10.0f, 90.0f, 1.0f, 1.0f,
                       [] (float v, int) { return generalNumberText (v, " %"); }, {});
    addFloatParameter (layout, ParamIDs::input, "Input", -24.0f, 24.0f, 0.01f, 1.0f,
                       [] (float v, int) { return decibelText (v); }, {});
    addFloatParameter (layout, ParamIDs::mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f,
                       [] (float v, int) { return generalNumberText (v, "% D"); },
                       [] (const juce::String& text) { return parseLeadingNumber (text); });
    addFloatParameter (layout, ParamIDs::output, "Output", -24.0f, 24.0f, 0.01f, 1.0f,
                       [] (float v, int) { return decibelText (v); }, {});
    return layout;
}

// Records the ID for the later listener loops and returns the block's field, from which the
// callers take the default. The ID must be one that fieldFor knows; the assertion checks this in
// debug builds only.
std::atomic<float>& PluginProcessor::addParameterID (const juce::String& id)
{
    // Every parameter drives one field of the engine's block, which also holds its default.
    auto* field = engine.parameterBlock.fieldFor (id);
    jassert (field != nullptr);
    parameterIDs.add (id);
    return *field;
}

void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                        const juce::String& id, const juce::String& name,
                                        std::function<juce::String (bool, int)> valueToText,
                                        std::function<bool (const juce::String&)> textToValue)
{
    auto& defaultSource = addParameterID (id);
    auto attributes = juce::AudioParameterBoolAttributes();
    // An empty function leaves the framework's own text conversion in place.
    if (valueToText)
        attributes = attributes.withStringFromValueFunction (std::move (valueToText));
    if (textToValue)
        attributes = attributes.withValueFromStringFunction (std::move (textToValue));
    // The 1 is JUCE's version hint, which orders Audio Unit parameters; a parameter added in a
    // later release needs a higher hint so that the existing ones keep their places.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, juce::translate (name),
                                                            defaultSource.load() != 0.0f, attributes));
}

void PluginProcessor::addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                          const juce::String& id, const juce::String& name,
                                          const juce::StringArray& choices,
                                          std::function<juce::String (int, int)> indexToText)
{
    auto& defaultSource = addParameterID (id);
    auto attributes = juce::AudioParameterChoiceAttributes();
    if (indexToText)
        attributes = attributes.withStringFromValueFunction (std::move (indexToText));
    // The block stores the choice index as a float, and the cast turns it back into an index into
    // choices.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, juce::translate (name),
                                                              choices, (int) defaultSource.load(), attributes));
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, const juce::String& name,
                                         float start, float end, float interval, float skew,
                                         std::function<juce::String (float, int)> valueToText,
                                         std::function<float (const juce::String&)> textToValue)
{
    // The field serves twice: its present value becomes the default, and the parser keeps a
    // reference to it as the live fallback for non-finite input.
    auto& defaultSource = addParameterID (id);
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (finiteOnly (std::move (textToValue), defaultSource));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, juce::translate (name),
                                                             juce::NormalisableRange<float> (start, end, interval, skew),
                                                             defaultSource.load(), attributes));
}

//==============================================================================
const juce::String PluginProcessor::getName() const { return VelkStrings::productName; }

// Accepts mono to mono and stereo to stereo. A disabled input bus has an empty channel set, which
// differs from either output, so an output-only layout is refused.
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

bool PluginProcessor::supportsDoublePrecisionProcessing() const { return true; }
double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
// The host may send MIDI, but both processBlock overloads leave the buffer unread.
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

// With a bypass parameter returned here, the host's bypass control drives it and processBlock
// keeps being called, so bypassing is the engine's work, not the framework's.
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return createPluginEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
// The VST3 wrapper lists the one program to hosts, which need a name for it.
const juce::String PluginProcessor::getProgramName (int) { return VelkStrings::productName; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}
// Memory is kept when playback stops; the next prepareToPlay sizes it again and the destructor
// releases the engine.
void PluginProcessor::releaseResources() {}

// Receives the plain value, not the normalised one. The framework calls it on whichever thread
// changed the parameter, which under automation can be the audio thread, so nothing here may block
// or allocate.
void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    engine.setEngineParameter (parameterID, newValue);
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == 1)
        reportLatency();
}

// Runs from the timer so that a latency change in the engine reaches the host from the message
// thread. The comparison limits notifications to real changes, since a host may rebuild its delay
// compensation on each one.
void PluginProcessor::reportLatency()
{
    const int latency = engine.currentLatency();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void PluginProcessor::SlotSeeder::handleAsyncUpdate()
{
    juce::String name;
    {
        const juce::ScopedLock lock (owner.stateLock);
        name = owner.pendingSeedName;
    }
    owner.abSlots.captureSlot (name);
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The processBlock overloads take the same lock, so no block can run while the buffer and the
    // engine are being resized.
    const juce::ScopedLock lock (getCallbackLock());

    const int preparedSize = juce::jmax (0, maximumExpectedSamplesPerBlock);
    processSpec.sampleRate = sampleRate;
    processSpec.maximumBlockSize = (juce::uint32) preparedSize;
    processSpec.numChannels = (juce::uint32) (getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0);

    // At least one sample of storage, so that a prepared size of 0 still leaves room for the
    // one-sample chunk of the single-precision path.
    scratchBuffer.setSize (getTotalNumOutputChannels(), juce::jmax (1, preparedSize), false, false, false);
    scratchBuffer.clear();
    // The float path uses chunks of jmax (1, scratchBlockSize), the length just allocated. The two
    // must change together, or a chunk would run past the end of scratchBuffer.
    scratchBlockSize = preparedSize;

    engine.prepareEngine (processSpec);

    // Sends every current value to the freshly prepared engine, converted from the normalised 0 to
    // 1 form that getValue returns. This has to come before snapToParameters, so that the snap
    // sees these values.
    for (auto& id : parameterIDs)
        if (auto* parameter = valueTreeState.getParameter (id))
            parameterChanged (id, parameter->convertFrom0to1 (parameter->getValue()));

    engine.snapToParameters();
    reportLatency();
}

void PluginProcessor::reset()
{
    engine.resetEngine();
}

// audio thread
void PluginProcessor::captureTransport()
{
    // Starting from an empty snapshot means that an early return leaves no tempo or position from
    // the previous block.
    transport = TransportSnapshot();

    // The play head may only be queried during a processBlock call, which is why both overloads do
    // this first and keep the result.
    auto* host = getPlayHead();
    if (host == nullptr)
        return;

    const auto position = host->getPosition();
    if (! position.hasValue())
        return;

    // A tempo of 0 or less, or a non-finite tempo or position, counts as not given: it would
    // make the HOLD grid position non-finite.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
    {
        transport.tempoKnown = true;
        transport.bpm = *bpm;
    }

    // Tempo and position are flagged separately, because a host may give one without the other.
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        transport.positionKnown = true;
        transport.ppqPosition = *ppq;
    }

    transport.playing = position->getIsPlaying();
}

// audio thread
void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    // Decaying filter states would otherwise reach denormal numbers, which are very slow on many
    // processors; the mode lasts until the function returns.
    juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock lock (getCallbackLock());
    captureTransport();

    // An empty block still refreshes the transport but does not reach the engine.
    if (buffer.getNumSamples() > 0)
        renderBlock (buffer, 0);
}

// audio thread
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock lock (getCallbackLock());
    captureTransport();

    const int total = buffer.getNumSamples();
    if (total <= 0)
        return;

    // Keeps each pass within the prepared storage even if the host sends more than it announced:
    // 1000 samples with 512 prepared run as 512 and 488. A prepared size of 0 gives chunks of one
    // sample.
    const int chunk = juce::jmax (1, scratchBlockSize);
    const int channels = juce::jmin (scratchBuffer.getNumChannels(), buffer.getNumChannels());

    for (int offset = 0; offset < total; offset += chunk)
    {
        const int n = juce::jmin (total - offset, chunk);

        for (int c = 0; c < channels; ++c)
        {
            const float* source = buffer.getReadPointer (c, offset);
            double* dest = scratchBuffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                dest[i] = (double) source[i];
        }

        // The view points at the scratch memory without copying, so the engine's in-place output
        // is what the loop below converts back to float.
        juce::AudioBuffer<double> view (scratchBuffer.getArrayOfWritePointers(), scratchBuffer.getNumChannels(), n);
        // The transport snapshot describes the first sample of the host's block, so the offset
        // tells the engine how far into it this chunk starts.
        renderBlock (view, offset);

        for (int c = 0; c < channels; ++c)
        {
            const double* source = scratchBuffer.getReadPointer (c);
            float* dest = buffer.getWritePointer (c, offset);
            for (int i = 0; i < n; ++i)
                dest[i] = (float) source[i];
        }
    }
}

// audio thread
void PluginProcessor::renderBlock (juce::AudioBuffer<double>& buffer, int samplePosition)
{
    // Both precisions meet here. samplePosition is the distance from the start of the host's
    // block, 0 for the double path.
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // The per-sample scrub only runs for a block that holds a non-finite sample.
    if (numChannels > 0 && ! allSamplesFinite (buffer))
    {
        // One NaN or infinity would stay in the recursive filter states long after the block, so
        // bad samples become silence before the engine sees them.
        for (int c = 0; c < numChannels; ++c)
        {
            double* data = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (data[i]))
                    data[i] = 0.0;
        }
    }

    engine.setTransport (transport, samplePosition);
    engine.processInChunks (buffer);
}

//==============================================================================
float PluginProcessor::takeInputPeak() { return engine.parameterBlock.inputPeak.exchange (0.0f); }
// Reading clears the value: exchange returns the stored peak and leaves 0 in one atomic step. Two
// readers would therefore take peaks from each other.
float PluginProcessor::takeOutputPeak() { return engine.parameterBlock.outputPeak.exchange (0.0f); }

void PluginProcessor::copyScopeSamples (float* in, float* out, int count) const
{
    engine.readScopeRings (in, out, count);
}

float PluginProcessor::holdHistoryAt (int i) const { return engine.holdHistoryAt (i); }
int PluginProcessor::holdHistoryCount() const { return engine.holdHistoryCount(); }
int PluginProcessor::getHoldMode() const { return (int) (engine.parameterBlock.hold.load() + 0.5f); }
int PluginProcessor::getModelIndex() const { return (int) (engine.parameterBlock.model.load() + 0.5f); }

bool PluginProcessor::hasMultiChannelInput() const
{
    return getBusCount (true) > 0 && getChannelCountOfBus (true, 0) > 1;
}

//==============================================================================
void PluginProcessor::initialiseTooltipSwitchOnce()
{
    // The flag is shared by the whole process, so only the first instance reads the setting. Later
    // instances leave tooltipsOn alone and cannot undo a change made since.
    static std::once_flag once;
    std::call_once (once, []
    {
        const int stored = openGlobalSettings()->getIntValue (GlobalSettingsKeys::tooltipOn, 0);
        // Only a stored 1 turns tooltips on; a missing key reads as 0, and any other number counts
        // as off.
        tooltipsOn.exchange (stored == 1 ? 1 : 0);
    });
}

// The entry point that the framework's wrappers call for each new instance; the caller owns the
// returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
