#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/VelkStrings.h"

class PluginProcessor;
class ZVBankBrowser;

// The preset bar of the window's top strip: the loaded preset's name between two arrows. A
// click on the name opens or closes the browser, the arrows step through its list; once a
// second it checks that the loaded preset's file still exists and marks the name " (deleted)"
// when it does not. The editor keeps the name and the modified dot up to date. Message thread.
class ZVBankBar : public juce::Component,
                  public juce::Timer
{
public:
    ZVBankBar (PluginProcessor& processorToUse, ZVBankBrowser& browserToUse);
    ~ZVBankBar() override;

    // Each stores its value and repaints, only when it differs from the shown one.
    void setPresetName (const juce::String& name);
    void setModified (bool isModified);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The missing-file watch, run by the timer every checkIntervalMs.
    void timerCallback() override;

    static constexpr int checkIntervalMs = 1000;

    std::function<void (int direction)> onStep;  // -1 left arrow, +1 right arrow
    std::function<void()> onNameClicked;

    PluginProcessor& processor;
    ZVBankBrowser& browser;

    juce::String presetName { VelkStrings::initName };
    bool modified = false;      // the settings differ from the loaded preset
    bool fileMissing = false;   // the loaded (or restored) preset's file is gone

    juce::Rectangle<int> leftArrowArea, nameArea, rightArrowArea;

private:
    // The shown text: the name, with " (deleted)" behind it while the file is missing.
    juce::String shownText() const;

    // Sets fileMissing from the loaded-preset record (repaints when it changes).
    void updateFileMissing();

    void paintArrow (juce::Graphics&, juce::Rectangle<int> area, bool pointsLeft, float u) const;
    void paintName (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVBankBar)
};
