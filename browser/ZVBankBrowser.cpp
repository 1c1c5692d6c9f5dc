/*
 * Runs the preset browser: it wires its lists, search box, buttons and panels together, lays them
 * out, and rescans the bank in the background while it is open. Opening reloads the bank, reveals
 * the loaded preset and starts a timer that expires messages, refreshes favourites and starts scan
 * passes. Each pass gets the current index on the message thread, builds a new one on the worker
 * thread and posts the result back to the message thread. A transparent catcher laid over the
 * parent closes the browser on an outside click and goes on catching clicks for a short guard
 * time. The scan thread object can outlive the browser, so its shutdown follows a protocol of its
 * own.
 */
#include "browser/ZVBankBrowser.h"

#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "ui/InlineMenu.h"
#include "ui/Look.h"

namespace
{
    // Whether the millisecond-counter time t has passed at now (wrapping 32-bit counter).
    bool hasPassed (juce::uint32 t, juce::uint32 now)
    {
        // The signed difference survives the wrap: with t = 0xFFFFFFF0 and now = 5 it is 21, so t
        // has passed. It holds for gaps under 2^31 ms, about 24 days, and equal times do not count
        // as passed.
        return (juce::int32) (now - t) > 0;
    }

    // now + delay as a deadline; 0 means "none", so a sum that wraps to 0 becomes 1.
    juce::uint32 deadlineAfter (juce::uint32 delay, juce::uint32 now = juce::Time::getMillisecondCounter())
    {
        const auto t = now + delay;
        return t == 0 ? 1u : t;
    }

    constexpr int scanEveryTicks = 6;
}

ZVBankBrowser::ZVBankBrowser (PluginProcessor& processorToUse)
    : processor (processorToUse)
{
    const auto& p = palette();

    setLookAndFeel (&browserLaf);
    cats.setModel (&catModel);
    files.setModel (this);

    // The framework's list loads an unselected row on mouse-down; here a row is clicked on
    // release, so that a long press opens its menu without loading the preset first.
    cats.setRowSelectedOnMouseDown (false);
    files.setRowSelectedOnMouseDown (false);

    filesHold.callback = [this] (const juce::MouseEvent& e) { holdOnList (files, *this, e); };
    catsHold.callback = [this] (const juce::MouseEvent& e) { holdOnList (cats, catModel, e); };
    // The flag true includes nested children; the presses land on the row components inside the
    // list, not on the list itself.
    files.addMouseListener (&filesHold, true);
    cats.addMouseListener (&catsHold, true);

    cats.hoverHook = [this] (int row) { setDropHoverRow (row); };
    cats.dropHook = [this] (const juce::String& description, int row) { handleCatDrop (description, row); };
    // The second argument tells handleKey() which box the key came from; keyPressed() passes
    // nullptr for the browser itself.
    cats.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &cats); };
    files.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &files); };
    search.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &search); };
    cats.selectionHook = [this] (int row) { catsSelectionChanged (row); };
    files.selectionHook = [this] (int row) { filesSelectionChanged (row); };
    search.onTextChange = [this] { rebuildView(); };
    favouritesOnlyButton.onClick = [this] { favouritesOnlyClicked(); };
    tagsButton.onClick = [this] { showTagsButtonMenu(); };
    newFolderButton.onClick = [this] { doNewFolder(); };
    saveButton.onClick = [this] { doSave (false); };
    saveAsButton.onClick = [this] { doSave (true); };
    renameButton.onClick = [this] { doRename(); };
    deleteButton.onClick = [this] { doDelete(); };
    closeButton.onClick = [this] { setOpen (false); };

    search.setColour (juce::TextEditor::backgroundColourId, p.fieldFill);
    search.setColour (juce::TextEditor::textColourId, p.textPrimary);
    search.setColour (juce::TextEditor::highlightedTextColourId, p.textPrimary);
    search.setColour (juce::TextEditor::highlightColourId, p.selectionFill);
    search.setColour (juce::TextEditor::outlineColourId, p.outline);
    search.setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
    search.setColour (juce::CaretComponent::caretColourId, p.accentBright);
    search.setTextToShowWhenEmpty ("search names, folders, descriptions and #tags", p.textSecondarySoft);

    setWantsKeyboardFocus (true);
    // Clicking the browser's background leaves the focus where it is, for instance in the search
    // box.
    setMouseClickGrabsKeyboardFocus (false);

    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        list->setColour (juce::ListBox::backgroundColourId, p.fieldFill);
        list->setColour (juce::ListBox::outlineColourId, p.outline);
        list->setOutlineThickness (1);
        addAndMakeVisible (*list);
    }

    for (auto* button : { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton })
    {
        button->setColour (juce::TextButton::buttonColourId, p.browserButtonFill);
        button->setColour (juce::TextButton::textColourOffId, p.textPrimary);
        addAndMakeVisible (*button);
    }
    addAndMakeVisible (search);

    favouritesOnlyButton.setButtonText (BrowserGlyphs::star());
    for (auto* button : { &tagsButton, &favouritesOnlyButton })
    {
        button->setColour (juce::TextButton::buttonColourId, p.browserButtonFill);
        button->setColour (juce::TextButton::textColourOffId, p.textPrimary);
        button->setColour (juce::TextButton::textColourOnId, p.accent);
        addAndMakeVisible (*button);
    }
    favouritesOnlyButton.setColour (juce::ComboBox::outlineColourId, p.outline);
    // Overrides the browser's look for this one button. Neither setLookAndFeel() call takes
    // ownership, so the destructor detaches both.
    favouritesOnlyButton.setLookAndFeel (&starLaf);
    // The toggle state has already flipped when onClick runs.
    favouritesOnlyButton.setClickingTogglesState (true);

    searchCountLabel.setJustificationType (juce::Justification::centredRight);
    searchCountLabel.setFont (makeFont (10.0f, false));
    searchCountLabel.setColour (juce::Label::textColourId, p.textSecondary);
    searchCountLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (searchCountLabel);

    setUpSavePanel();
    addChildComponent (savePanel);
    addChildComponent (warningPanel);

    // Comes last, when the models, hooks and child components are in place.
    reloadBank();
}

ZVBankBrowser::~ZVBankBrowser()
{
    // Comes first, while the rest of the browser still exists. After this call the thread object
    // is deleted or left to delete itself, so it must not be used again.
    FingerprintThread::stopAndDelete (&fingerprintThread, scanStopTimeoutMs);

    stopTimer();
    // The lists must not call back into models that are being destroyed, and the framework asserts
    // if a look-and-feel dies while a component still uses it.
    cats.setModel (nullptr);
    files.setModel (nullptr);
    files.removeMouseListener (&filesHold);
    cats.removeMouseListener (&catsHold);
    favouritesOnlyButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void ZVBankBrowser::setOpen (bool open)
{
    // Leads through visibilityChanged() to updateOutsideCatcher(), which raises the catcher;
    // toFront() below then puts the browser above it.
    setVisible (open);

    if (open)
    {
        reloadBank();
        toFront (true);
        // Follows the reload because it looks the preset up in folderPaths and rowFiles.
        revealLoadedPreset();
        files.grabKeyboardFocus();
        folderSideActive = false;
        describeRow (files.getSelectedRow());
        startTimer (tickMs);
        if (! fingerprintThread.isThreadRunning())
            startBankScan();
    }
    else
    {
        // Stops further scans from being started. A pass already running goes on, and its result
        // is still delivered to the closed browser.
        stopTimer();
        clearSearch();
        savePanel.setVisible (false);
        warningPanel.setVisible (false);
        giveAwayKeyboardFocus();
    }
}

void ZVBankBrowser::showMessage (const juce::String& text)
{
    if (isVisible())
    {
        statusText = text;
        // A newer message replaces the text and restarts its time; timerCallback() clears it once
        // the deadline has passed.
        statusUntil = deadlineAfter (statusMs);
        // An open save panel covers most of the strip: it shows the text whole itself.
        savePanel.refusal = savePanel.isVisible() ? text : juce::String();
        repaint();
    }
    else if (onMessage)
    {
        onMessage (text);
    }
}

juce::String ZVBankBrowser::readFailMessage (const juce::String& path, const juce::String& tail) const
{
    // The absolute-path test comes first because the framework's File asserts on a relative path.
    // A file that exists could not be read; anything else counts as moved.
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return "Could not read that file.";
    return "That preset moved or vanished; " + tail + ".";
}

bool ZVBankBrowser::selectFile (const juce::String& path)
{
    // File identity is exact on this system: two names that differ in letter case are two files.
    const auto row = rowFiles.indexOf (path);
    if (row < 0)
        return false;

    files.selectRow (row);
    folderSideActive = false;
    return true;
}

void ZVBankBrowser::revealLoadedPreset()
{
    juce::String path;
    {
        const juce::ScopedLock lock (processor.stateLock);
        path = processor.loadedPreset.path.getFullPathName();
    }

    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    if (view == 0)
    {
        const auto i = folderPaths.indexOf (juce::File (path).getParentDirectory().getFullPathName());
        if (i >= 0)
        {
            if (i != selectedFolder)
                selectFolder (i);
            // Two rows stand above the folders in this list, so folder 3 is row 5. The folder is
            // switched before selectFile(), which sees only the files listed.
            cats.selectRow (i + 2);
        }
    }

    if (selectFile (path))
        rememberNeighbours (files.getSelectedRow());
}

bool ZVBankBrowser::startBankScan()
{
    return fingerprintThread.startPass();
}

bool ZVBankBrowser::isPanelOpen() const
{
    return savePanel.isVisible() || warningPanel.isVisible();
}

//==============================================================================
void ZVBankBrowser::updateOutsideCatcher()
{
    auto* parent = getParentComponent();
    auto& catcher = outsideCatcher;

    // While the browser is open the catcher covers the whole parent and is brought in front even
    // of the browser; hitTest() lets clicks within the browser's bounds through. Adding it again
    // covers a change of parent.
    if (parent != nullptr && isVisible())
    {
        catcher.stopTimer();
        catcher.guardUntil = 0;
        if (catcher.getParentComponent() != parent)
            parent->addChildComponent (catcher);
        catcher.setBounds (parent->getLocalBounds());
        catcher.setVisible (true);
        catcher.toFront (false);
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    if (parent != nullptr && catcher.guardRunning (now))
    {
        // guardRunning() still holds at guardUntil itself, so one millisecond is added: with 1000
        // as the end and now = 900 the timer is set to 101.
        catcher.startTimer ((int) (catcher.guardUntil - now) + 1);
        return;
    }

    catcher.stopTimer();
    catcher.guardUntil = 0;
    catcher.setVisible (false);
}

void ZVBankBrowser::visibilityChanged()
{
    updateOutsideCatcher();
}

void ZVBankBrowser::parentHierarchyChanged()
{
    updateOutsideCatcher();
}

void ZVBankBrowser::parentSizeChanged()
{
    updateOutsideCatcher();
}

bool ZVBankBrowser::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key, nullptr);
}

//==============================================================================
void ZVBankBrowser::timerCallback()
{
    if (! savePanel.isVisible())
    {
        updateHoverHelp();
        if (savePanel.hoverHelp.isNotEmpty())
            savePanel.hoverHelp.clear();
    }
    else
    {
        updatePanelHelp();
    }

    // The refusal shown in the save panel goes with the strip's text, since showMessage() set
    // both.
    if (statusUntil != 0 && hasPassed (statusUntil, juce::Time::getMillisecondCounter()))
    {
        statusUntil = 0;
        statusText.clear();
        savePanel.refusal.clear();
        repaint();
    }

    ++tickCount;
    // The help text and message expiry above run on every tick; the work below, which may touch
    // the disk, on every sixth.
    if (tickCount % scanEveryTicks != 0)
        return;

    if (view == 1)
    {
        // With the save panel open the favourites are left alone and, as below, no scan starts, so
        // the list does not change behind it.
        if (savePanel.isVisible())
            return;

        const auto before = favouriteKeys;
        reloadFavourites();
        if (favouriteKeys != before)
        {
            const auto row = files.getSelectedRow();
            // The selection is carried over by path, because an added or removed favourite shifts
            // the row numbers. No selection is row -1, which gives an empty path.
            const auto keptPath = juce::isPositiveAndBelow (row, rowFiles.size()) ? rowFiles[row] : juce::String();
            showFavouritesView();
            files.updateContent();
            if (keptPath.isNotEmpty())
            {
                const auto again = rowFiles.indexOf (keptPath);
                if (again >= 0)
                    files.selectRow (again);
            }
            cats.repaint();
        }
    }

    if (savePanel.isVisible() || fingerprintThread.isThreadRunning())
        return;

    startBankScan();
}

//==============================================================================
namespace
{
    struct BrowserScale
    {
        // Sizes are written for a width of 720: at 1080 the scale is 1.5 and R (10) gives 15.
        explicit BrowserScale (int width) : s ((float) width / 720.0f) {}
        int operator() (float v) const { return juce::roundToInt (v * s); }
        float s;
    };
}

void ZVBankBrowser::resized()
{
    const BrowserScale R (getWidth());
    const auto s = R.s;

    auto inner = getLocalBounds().reduced (R (10));

    auto header = inner.removeFromTop (R (22));
    inner.removeFromTop (R (6));

    searchCountLabel.setBounds (header.removeFromRight (R (90)));
    header.removeFromRight (R (8));
    favouritesOnlyButton.setBounds (header.removeFromRight (header.getHeight()));
    header.removeFromRight (R (8));
    tagsButton.setBounds (header.removeFromRight (R (90)));
    header.removeFromRight (R (8));
    search.setBounds (header);

    // setFont() affects only text typed later, so text already in the box is restyled first.
    search.applyFontToAllText (makeFont (15.0f * s, false));
    search.setFont (makeFont (15.0f * s, false));
    searchCountLabel.setFont (makeFont (10.0f * s, false));

    auto buttonRow = inner.removeFromBottom (R (24));
    inner.removeFromBottom (R (6));
    inner.removeFromBottom (R (38));   // the help strip, painted
    inner.removeFromBottom (R (6));

    cats.setBounds (inner.removeFromLeft (R (190)));
    inner.removeFromLeft (R (8));
    files.setBounds (inner);

    // Before the browser has a size R (24) is 0; a row must be at least one pixel high.
    const auto rowHeight = juce::jmax (1, R (24));
    cats.setRowHeight (rowHeight);
    files.setRowHeight (rowHeight);

    const auto gap = R (6);
    // Six buttons share five gaps. At width 720 the row is 700 wide, so each gets (700 - 30) / 6 =
    // 111 and 4 pixels stay free on the right.
    const auto buttonWidth = (buttonRow.getWidth() - 5 * gap) / 6;
    auto x = buttonRow.getX();
    for (auto* button : { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton })
    {
        button->setBounds (x, buttonRow.getY(), juce::jmax (0, buttonWidth), buttonRow.getHeight());
        x += buttonWidth + gap;
    }

    const auto w = getWidth();
    const auto h = getHeight();
    // At 720 by 480 the save panel is 480 by 360 at (120, 60) and the warning panel 576 by 192 at
    // (72, 144).
    savePanel.setBounds (w / 6, h / 8, juce::jmax (0, w - 2 * (w / 6)), juce::jmax (0, h - 2 * (h / 8)));
    warningPanel.setBounds (juce::roundToInt (0.1 * w), juce::roundToInt (0.3 * h),
                            juce::roundToInt (0.8 * w), juce::roundToInt (0.4 * h));
}

juce::Rectangle<int> ZVBankBrowser::helpStripArea() const
{
    const BrowserScale R (getWidth());
    // Repeats the arithmetic of resized(): 30 is the button row of 24 plus its gap of 6, and 38
    // the strip left free there. Change both together.
    return getLocalBounds().reduced (R (10)).withTrimmedBottom (R (30)).removeFromBottom (R (38));
}

juce::String ZVBankBrowser::stripText() const
{
    // Order of precedence: a current message, then hover help, then the description of the
    // selected row, then the general status line.
    if (statusUntil != 0 && statusText.isNotEmpty())
        return statusText;
    if (helpText.isNotEmpty())
        return helpText;
    if (rowDescription.isNotEmpty())
        return rowDescription;
    return statusLine();
}

void ZVBankBrowser::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const BrowserScale R (getWidth());
    const auto s = R.s;

    const auto area = getLocalBounds().toFloat();
    g.setColour (p.overlayFill);
    g.fillRoundedRectangle (area, 8.0f * s);
    g.setColour (p.outline);
    g.drawRoundedRectangle (area, 8.0f * s, 1.4f * s);

    const auto strip = helpStripArea();
    g.setColour (p.barFill);
    g.fillRoundedRectangle (strip.toFloat(), 4.0f * s);

    g.setColour (p.textTitle);
    g.setFont (makeFont (15.0f * s, false));
    g.drawFittedText (stripText(), strip.reduced (R (10), R (4)), juce::Justification::centredLeft, 2);
}

//==============================================================================
ZVBankBrowser::OutsideCatcher::OutsideCatcher (ZVBankBrowser& ownerToUse)
    : owner (ownerToUse)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

bool ZVBankBrowser::OutsideCatcher::guardRunning (juce::uint32 now) const
{
    return guardUntil != 0 && (juce::int32) (now - guardUntil) < 1;
}

bool ZVBankBrowser::OutsideCatcher::hitTest (int x, int y)
{
    // A visible inline menu beside the catcher gets its clicks, because the catcher lets
    // everything through while one is open.
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (child->isVisible() && dynamic_cast<InlineMenu*> (child) != nullptr)
                return false;

    if (owner.isVisible())
    {
        // getBounds() leaves out the component's transform, so a scaled browser needs it applied.
        // The point is moved into the parent's coordinates to match.
        auto bounds = owner.getBounds().toFloat();
        if (! owner.getTransform().isIdentity())
            bounds = bounds.transformedBy (owner.getTransform());
        const auto point = getPosition().toFloat() + juce::Point<float> ((float) x, (float) y);
        return ! bounds.contains (point);
    }

    return guardRunning();
}

void ZVBankBrowser::OutsideCatcher::mouseDown (const juce::MouseEvent&)
{
    // With a panel open the click is swallowed but the browser stays open, so an unfinished save
    // is not lost to a stray click.
    if (! owner.isVisible() || owner.isPanelOpen())
        return;

    // Set before closing: setOpen() runs updateOutsideCatcher() through the visibility change, and
    // without a deadline that would hide the catcher at once.
    guardUntil = deadlineAfter (guardMs);
    owner.setOpen (false);
}

void ZVBankBrowser::OutsideCatcher::visibilityChanged()
{
    // If the catcher is shown while the browser is closed and no guard runs, this hides it again.
    // The nested call then finds it invisible and stops.
    if (isVisible() && ! owner.isVisible() && ! guardRunning())
        owner.updateOutsideCatcher();
}

void ZVBankBrowser::OutsideCatcher::timerCallback()
{
    stopTimer();
    guardUntil = 0;
    owner.updateOutsideCatcher();
}

//==============================================================================
ZVBankBrowser::FingerprintThread::FingerprintThread (ZVBankBrowser& ownerToUse)
    : juce::Thread ("VELK preset bank poll"),
      owner (ownerToUse),
      ownerReference (&ownerToUse)
{
}

ZVBankBrowser::FingerprintThread::~FingerprintThread()
{
    stopThread (scanStopTimeoutMs);
    index.reset();
}

bool ZVBankBrowser::FingerprintThread::startPass()
{
    if (isThreadRunning())
        return false;

    // A pass that has just ended may still be leaving run(): wait for it before restarting.
    waitForThreadToExit (-1);

    // Written without a lock, since no pass runs at this point and the new thread starts only
    // after both are set.
    index = owner.bankIndex;
    generation = owner.indexGeneration;
    {
        const juce::ScopedLock lock (endLock);
        // Cleared before the start: a short pass could otherwise set the flag first and have it
        // overwritten here.
        passEnded = false;
    }
    if (startThread())
        return true;

    const juce::ScopedLock lock (endLock);
    passEnded = true;
    return false;
}

void ZVBankBrowser::FingerprintThread::stopAndDelete (FingerprintThread* thread, int timeoutMs)
{
    thread->signalThreadShouldExit();

    if (! thread->waitForThreadToExit (timeoutMs))
    {
        const juce::ScopedLock lock (thread->endLock);
        // endLock makes this test and the one in run() exclusive. Either the pass sees abandoned
        // and arranges the deletion, or this side sees passEnded and deletes, so the object is
        // deleted once.
        if (! thread->passEnded)
        {
            // Stuck in a system call (a stale network folder): the framework would cancel the
            // thread, whose unwind aborts the host. The pass deletes itself when it ends.
            thread->abandoned = true;
            return;
        }
    }

    // A wait without limit is short here: the pass has ended, and at most the thread's return from
    // run() remains.
    thread->waitForThreadToExit (-1);
    delete thread;
}

void ZVBankBrowser::FingerprintThread::run()
{
    runPass();

    const juce::ScopedLock lock (endLock);
    passEnded = true;
    if (abandoned)
    {
        // The browser is gone; the message thread deletes this object once run() has returned.
        juce::MessageManager::callAsync ([thread = this]
        {
            // Deleting from the message thread lets run() return first; a thread cannot wait for
            // its own end.
            thread->waitForThreadToExit (-1);
            delete thread;
        });
    }
}

void ZVBankBrowser::FingerprintThread::runPass()
{
    // The browser sets index and generation only while no pass runs; the pass keeps its own
    // copy of the previous index and lets go of the member at once.
    const BankIndexPtr previous = std::move (index);
    // Goes back with the result, so the browser can tell which state of its index the pass started
    // from.
    const auto startGeneration = generation;

    auto fresh = std::make_shared<BankIndex>();
    const auto ok = buildBankIndex (presetsRoot(), this, *fresh, previous.get());

    // A cancelled pass posts nothing, and its partly built index is dropped.
    if (threadShouldExit())
        return;

    // Read before fresh is moved into result, which leaves it null. A failed build is still
    // reported, as fingerprint 0 with a null index.
    const auto fingerprint = ok ? fresh->fingerprint : juce::uint64 { 0 };
    BankIndexPtr result;
    if (ok)
        result = std::move (fresh);

    // The SafePointer is tested on the message thread, where components are deleted, so a browser
    // destroyed since the post is skipped.
    juce::MessageManager::callAsync ([target = ownerReference, fingerprint,
                                      result = std::move (result), startGeneration]
    {
        if (auto* browser = target.getComponent())
            browser->onIndexReady (fingerprint, result, startGeneration);
    });
}
