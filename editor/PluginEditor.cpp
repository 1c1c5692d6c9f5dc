/*
 * Builds the plug-in window around the control panel and keeps what it shows in step with the
 * processor. Changes are pulled, not pushed: a 100 ms timer compares the processor's state
 * counter, the parameter values and the about window's flags with what was last shown. The
 * modified mark is the difference between the live values and a snapshot, whose lasting copy sits
 * in the processor's A/B slots, so it outlives the window. Preset loads and renames arrive through
 * the browser's callbacks. Fields shared with other threads, such as the state tree, the loaded
 * preset's name and the pending message, are read under stateLock.
 */
#include "editor/PluginEditor.h"

#include <cmath>

#include "editor/DesignFrame.h"
#include "editor/HelpTextTable.h"
#include "editor/PanelColours.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "ui/EditorHooks.h"
#include "ui/Look.h"
#include "ui/OpenExternally.h"

namespace
{
    const juce::Identifier widthProperty { VelkStrings::windowWidthKey };

    // Goes through the whole tree but changes only buttons, so text fields below can still take
    // the keyboard. It covers the children present at the time of the call, which is why the
    // constructor runs it after all of its children have been added.
    void setNoFocusBelow (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setWantsKeyboardFocus (false);
            setNoFocusBelow (*child);
        }
    }
}

juce::AudioProcessorEditor* createPluginEditor (PluginProcessor& processor)
{
    return new PluginEditor (processor);
}

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      panel (processorToUse),
      aboutWindow (processorToUse)
{
    {
        const juce::ScopedLock lock (processor.stateLock);
        // Recorded at the start, because storeWidthInState later writes a width into the same tree
        // and the question could then no longer be answered.
        stateHadNoWidth = ! processor.valueTreeState.state.hasProperty (widthProperty);
    }

    // Text drawn in the framework's default font uses the embedded Inter: a host machine may
    // have no system fonts at all.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularTypeface());

    openTarget = [] (const juce::String& target) { return openWithSystem (target); };

    // Comes before the size, the preset name and the snapshot are read below, so that all of them
    // see what this call changes.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX && stateHadNoWidth)
        processor.loadStartupDefaultOnce();

    setName ("Main editor");
    addAndMakeVisible (panel);

    // The top strip's fill and the opaque panel below it cover every pixel, so the host's
    // wrapper behind the editor need not paint when part of the window repaints.
    setOpaque (true);

    setupWindowSize();

    menuButton.setTitle ("Menu");
    menuButton.setWantsKeyboardFocus (false);
    menuButton.onClick = [this] { showMenu(); };
    addAndMakeVisible (menuButton);

    abButton.setWantsKeyboardFocus (false);
    abButton.painter = [this] (juce::Graphics& g, juce::Rectangle<float> r) { paintABCells (g, r); };
    abButton.onClick = [this] { switchAB (1 - currentSlot()); };
    addAndMakeVisible (abButton);

    copyButton.setWantsKeyboardFocus (false);
    copyButton.painter = [this] (juce::Graphics& g, juce::Rectangle<float> r) { paintCopyCell (g, r); };
    copyButton.onClick = [this]
    {
        copyAB();
        copyFlashUntil = juce::Time::getMillisecondCounter() + copyFlashMs;
        copyButton.repaint();
    };
    addAndMakeVisible (copyButton);

    panel.shellHelpText = [this] { return hoverHelpText(); };
    panel.shellToggleTooltips = [this] { toggleTooltips(); };

    // Captures nothing of this window, so the hook may stay set after the editor has gone; the
    // destructor clears only the callbacks that hold this.
    tooltipOnHook() = [] { return tooltipsOn.load() != 0; };

    createBarAndBrowser();

    {
        // The slot's own name wins: the destructor of the previous window left it there. The
        // loaded preset's name is the fallback, and if both are empty the bar keeps the name it
        // started with.
        auto name = processor.abSlots.names[currentSlot()];
        if (name.isEmpty())
        {
            const juce::ScopedLock lock (processor.stateLock);
            name = processor.loadedPreset.name;
        }
        if (name.isNotEmpty())
        {
            setShownPresetName (name);
            browserLoadedName (name);
        }
    }

    wireBarAndBrowser();

    // The bar and the browser did not exist yet when setupWindowSize ran, so they need a layout
    // pass of their own.
    resized();

    juce::String startupMessage;
    {
        // Taken and cleared under one lock, so a pending message is shown once and one posted
        // meanwhile is not lost.
        const juce::ScopedLock lock (processor.stateLock);
        startupMessage = processor.pendingMessage;
        processor.pendingMessage.clear();
    }
    if (startupMessage.isNotEmpty())
        showToast (startupMessage, startupMessageMs);

    // Added hidden; pollProcessor makes it visible once showing differs from shownState.
    addChildComponent (aboutWindow);

    startTimer (pollTimerId, 100);

    setNoFocusBelow (*this);

    // A slot that already has a reference keeps it, so edits made before this window opened still
    // show as modified. Without one, the present values become the unmodified state.
    const auto& reference = processor.abSlots.referenceMaps[currentSlot()];
    if (! reference.empty())
        snapshot = reference;
    else
        takeParameterSnapshot();

    // Starting from the present count keeps the first poll from treating earlier restores as new
    // ones.
    lastStateChangeCount = processor.stateChangeCount.load();

    if (! snapshot.empty())
        updateModifiedMark();
}

PluginEditor::~PluginEditor()
{
    stopTimer (pollTimerId);
    stopTimer (displayTimerId);
    juce::PopupMenu::dismissAllActiveMenus();
    // Both callbacks use the editor's buttons and bar, so the panel must not be able to call them
    // while the members are being destroyed.
    panel.shellHelpText = nullptr;
    panel.shellToggleTooltips = nullptr;
    if (bar != nullptr)
        processor.abSlots.names[currentSlot()] = bar->presetName;
}

//==============================================================================
int PluginEditor::currentSlot() const
{
    // The result indexes the two-slot arrays, so a stray value is clamped: 5 gives 1 and -1 gives
    // 0. It also makes 1 - currentSlot() a valid way to name the other slot.
    return juce::jlimit (0, 1, processor.abSlots.current);
}

juce::String PluginEditor::getShownPresetName() const
{
    return bar != nullptr ? bar->presetName : juce::String (VelkStrings::initName);
}

bool PluginEditor::isShownModified() const
{
    return bar != nullptr && bar->modified;
}

void PluginEditor::setShownPresetName (const juce::String& name)
{
    if (bar != nullptr)
        bar->setPresetName (name);
}

void PluginEditor::setShownModified (bool modified)
{
    if (bar != nullptr)
        bar->setModified (modified);
}

void PluginEditor::createBarAndBrowser()
{
    // The bar keeps to this order because it is constructed with the browser. The members are
    // declared in the same order, so the bar is destroyed first.
    browser = std::make_unique<ZVBankBrowser> (processor);
    addChildComponent (*browser);

    bar = std::make_unique<ZVBankBar> (processor, *browser);
    addAndMakeVisible (*bar);
}

void PluginEditor::wireBarAndBrowser()
{
    bar->onNameClicked = [this] { toggleBrowser(); };
    bar->onStep = [this] (int direction) { browser->stepPreset (direction); };

    browser->onPresetLoaded = [this] (const juce::String& name) { presetLoaded (name); };
    browser->onPresetRenamed = [this] (const juce::String& name) { presetRenamed (name); };
    browser->onMessage = [this] (const juce::String& text) { showToast (text, messageMs); };
    browser->onShowMenu = [this] (juce::Component& anchor, juce::Point<int> point,
                                  std::vector<InlineMenu::Item> items, std::function<void (int)> onResult)
    {
        showInlineMenuAt (anchor, point, std::move (items), std::move (onResult));
    };
    browser->onOpenTarget = [this] (const juce::String& target)
    {
        // openTarget is looked up at each call, so a function assigned after construction takes
        // effect; an empty one falls back to the system.
        return openTarget ? openTarget (target) : openWithSystem (target);
    };
}

void PluginEditor::toggleBrowser()
{
    if (browser != nullptr)
        browser->setOpen (! browser->isVisible());
}

void PluginEditor::browserLoadedName (const juce::String& name)
{
    if (browser != nullptr)
        browser->loadedName = name;
}

void PluginEditor::browserStateRestored (const juce::String& name)
{
    if (browser == nullptr)
        return;
    // Ends any save, rename, metadata or folder entry begun before the restore. Whether the
    // browser itself is open stays as it was.
    browserLoadedName (name);
    browser->savePanel.setVisible (false);
    browser->renameMode = false;
    browser->metadataMode = false;
    browser->folderMode = false;
}

void PluginEditor::presetLoaded (const juce::String& name)
{
    setShownPresetName (name);
    browserLoadedName (name);
    // The parameters must already hold the preset's values here. The snapshot is taken first and
    // then copied to the slot, where the next window or a later restore finds it.
    takeParameterSnapshot();
    processor.abSlots.referenceMaps[currentSlot()] = snapshot;
    setShownModified (false);
}

void PluginEditor::presetRenamed (const juce::String& name)
{
    // No new snapshot: a rename changes no values, so unsaved edits keep their mark.
    setShownPresetName (name);
    browserLoadedName (name);
}

//==============================================================================
void PluginEditor::showToast (const juce::String& text, juce::uint32 durationMs)
{
    messageText = text;
    messageUntil = juce::Time::getMillisecondCounter() + durationMs;
    messageShowing = true;
    repaint (messageStripArea());
}

void PluginEditor::takeParameterSnapshot()
{
    snapshot.clear();
    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr)
            continue;
        // These are plain values, not the host's 0..1 ones, read from the same atomics that
        // updateModifiedMark compares later.
        if (auto* value = processor.valueTreeState.getRawParameterValue (withId->paramID))
            snapshot[withId->paramID] = value->load();
    }
}

void PluginEditor::updateModifiedMark()
{
    // With nothing to compare against, the mark is left as it is instead of being cleared.
    if (bar == nullptr || snapshot.empty())
        return;

    bool modified = false;
    for (const auto& [id, stored] : snapshot)
    {
        if (id == ParamIDs::bypass)
            continue;
        auto* value = processor.valueTreeState.getRawParameterValue (id);
        if (value == nullptr)
            continue;
        const float current = value->load();
        // The comparison is exact: a stored 0.5 is unmodified at 0.5 and modified at 0.5001, and
        // turning the knob back to exactly 0.5 clears the mark. A value that is not a number on
        // either side counts as modified.
        if (std::isnan (current) || std::isnan (stored) || current != stored)
        {
            modified = true;
            break;
        }
    }

    setShownModified (modified);
}

juce::String PluginEditor::hoverHelpText()
{
    juce::String id;
    if (menuButton.isMouseOver (false))
        id = ElementIds::menu;
    else if (abButton.isMouseOver (false))
        id = ElementIds::ab;
    else if (copyButton.isMouseOver (false))
        id = ElementIds::abCopy;
    else if (bar != nullptr && bar->isMouseOver (true))
        id = ElementIds::preset;
    else
        return {};

    return helpTextForId (id, [this] (const juce::String& key)
    {
        // Answers 1 for the live-slot key while slot B is live; slot A and every other key give 0.
        return key == ElementIds::liveAbSlot && processor.abSlots.current != 0 ? 1.0f : 0.0f;
    });
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    // A control is matched by its component name, which must equal the parameter's ID; renaming
    // the component breaks the link. The result is the position in getParameters(), or -1.
    const auto name = component.getName();
    if (name.isEmpty())
        return -1;

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]))
            if (withId->paramID == name)
                return i;
    return -1;
}

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    // A click anywhere but on the visible link closes the about window. Only the flag changes
    // here; the next poll restores the children.
    if (aboutWindow.showing != 0)
    {
        const auto inAbout = e.getEventRelativeTo (&aboutWindow.link).getPosition();
        if (! aboutWindow.link.isVisible() || ! aboutWindow.link.getLocalBounds().contains (inAbout))
            aboutWindow.showing = 0;
    }
}

//==============================================================================
void PluginEditor::timerCallback (int timerID)
{
    if (timerID == pollTimerId)
        pollProcessor();
    else if (timerID == displayTimerId)
        checkDisplay();
}

void PluginEditor::pollProcessor()
{
    // A restore from another thread is taken up once its slot seeding has run, so that the
    // snapshot is the restored slot's reference and not the one before it.
    const int count = processor.stateChangeCount.load();
    if (count != lastStateChangeCount && ! processor.isSlotSeedingPending())
    {
        // Stores the count read above, not a fresh one, so a restore arriving during this block is
        // seen by the next poll. Several restores between two polls, say 3 to 6, are taken up
        // once. While seeding is pending the old count stays, so the test is repeated 100 ms
        // later.
        lastStateChangeCount = count;
        snapshot = processor.abSlots.referenceMaps[currentSlot()];

        juce::String name;
        {
            const juce::ScopedLock lock (processor.stateLock);
            name = processor.loadedPreset.name;
        }
        if (name.isEmpty())
            name = VelkStrings::initName;

        setShownPresetName (name);
        browserStateRestored (name);
        // The restored tree brings its own width or none, but the window is not resized here, so
        // its actual width is written back.
        storeWidthInState();
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
        abButton.repaint();
    }

    // Runs on every poll, so automation and host changes reach the mark without listeners, and
    // after the block above, so restored values meet their own reference.
    updateModifiedMark();

    if (messageShowing && ! isFlashing (messageUntil))
    {
        messageShowing = false;
        repaint (messageStripArea());
    }

    // Zero means no flash. With a 130 ms flash and a 100 ms poll, the repaint comes about 130 to
    // 230 ms after the click.
    if (copyFlashUntil != 0 && juce::Time::getMillisecondCounter() >= copyFlashUntil)
    {
        copyFlashUntil = 0;
        copyButton.repaint();
    }

    // The one place where the flag turns into visible change; shownState makes it run once per
    // change.
    if (aboutWindow.showing != aboutWindow.shownState)
    {
        const bool show = aboutWindow.showing != 0;
        aboutWindow.setVisible (show);
        hideOtherChildren (! show);
        aboutWindow.shownState = aboutWindow.showing;
        repaint();
    }
}

//==============================================================================
void PluginEditor::showAboutWindow()
{
    // The picture must be taken before showing is set, while the children are visible and paint
    // adds no dimming. If the window is already up, a new picture would contain the about window
    // itself, so the old one is kept.
    const bool reuse = aboutWindow.showing != 0 && aboutBackdrop.isValid();
    if (! reuse && getWidth() > 0 && getHeight() > 0)
    {
        auto picture = createComponentSnapshot (getLocalBounds(), true, 1.0f);
        // Images share their pixels when assigned, so the blur gets a real copy to write to, with
        // the size and format of its source.
        aboutBackdrop = picture.createCopy();
        juce::ImageConvolutionKernel kernel (7);
        kernel.createGaussianBlur (3.0f);
        kernel.applyToImage (aboutBackdrop, picture, { 0, 0, getWidth(), getHeight() });
    }

    aboutWindow.showing = 1;
    repaint();
}

void PluginEditor::hideOtherChildren (bool restore)
{
    if (restore)
    {
        // Refuses to bring the children back while the about window is still wanted.
        if (aboutWindow.showing != 0)
            return;
        for (auto* child : hiddenChildren)
            child->setVisible (true);
        hiddenChildren.clear();
        return;
    }

    menu.dismiss();
    // A filled list means the children are already hidden; collecting again would lose track of
    // them.
    if (! hiddenChildren.isEmpty())
        return;

    for (auto* child : getChildren())
    {
        // Only visible children are remembered, so a closed browser stays closed afterwards. The
        // resize corner is left alone, so the window can still be resized.
        if (! child->isVisible() || child == &aboutWindow
            || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            continue;
        hiddenChildren.add (child);
    }
    for (auto* child : hiddenChildren)
        child->setVisible (false);
}

//==============================================================================
float PluginEditor::designHeight() const
{
    return processor.panelHeight + DesignFrame::topStripHeight;
}

juce::Rectangle<int> PluginEditor::messageStripArea() const
{
    const float d = designHeight();
    // Only the top edge is rounded and the height is the remainder, so no pixel row is left over
    // at the foot. With a design height of 600 and a window 900 high, the 40-unit strip starts at
    // 840 and is 60 high.
    const int y0 = DesignFrame::nearest ((d - DesignFrame::messageStripHeight) * (float) getHeight() / d);
    return { 0, y0, getWidth(), juce::jmax (0, getHeight() - y0) };
}

void PluginEditor::paint (juce::Graphics& g)
{
    const float d = designHeight();
    const int topH = DesignFrame::nearest ((float) getHeight() * DesignFrame::topStripHeight / d);

    g.setColour (PanelColours::panelFill);
    g.fillRect (0, 0, getWidth(), topH);

    // The separator is one design unit thick but at least one pixel: scale 0.75 gives 1, scale 1.5
    // gives 1.5. It lies inside the strip, where the panel below does not cover it.
    const float t = juce::jmax ((float) getHeight() / d, 1.0f);
    g.setColour (PanelColours::outline);
    g.fillRect (0.0f, (float) topH - t, (float) getWidth(), t);

    if (aboutWindow.showing != 0)
    {
        // The panel is hidden in this state, so the picture is stretched over the whole editor,
        // also after a resize. The black on top has alpha 51 of 255, or 20 %.
        if (aboutBackdrop.isValid())
            g.drawImage (aboutBackdrop, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
    }
}

void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    // Tests the time itself, so any repaint after the end drops the message; the poll only makes
    // sure that such a repaint comes.
    if (! isFlashing (messageUntil))
        return;

    const float s = (float) getHeight() / designHeight();
    const auto strip = messageStripArea();

    g.setColour (PanelColours::stripFill);
    g.fillRect (strip);
    g.setColour (PanelColours::outline);
    g.fillRect (0.0f, (float) strip.getY(), (float) getWidth(), juce::jmax (s, 1.0f));

    g.setFont (makeFont (13.5f * s, true));
    g.setColour (PanelColours::text);
    // Leaves 30 design units free on either side: at scale 1.5 and width 1500, the text starts at
    // 45 and is 1410 wide. Long text takes up to two lines and is squeezed to no less than 90 % of
    // its width.
    g.drawFittedText (messageText,
                      { DesignFrame::nearest (30.0f * s), strip.getY(),
                        DesignFrame::nearest (juce::jmax ((float) getWidth() - 60.0f * s, 0.0f)), strip.getHeight() },
                      juce::Justification::centredLeft, 2, 0.9f);
}
