#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The about window: product, version, build date, maker line and a link to the maker's web
// site. Shown as a child of the editor, in pixel bounds; the text scales with height / 250.
// Message thread only.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor& processorToUse);
    ~VersionWindowGui() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The five lines of the window: product and version, blank, build date, blank, maker line.
    juce::String aboutText() const;

    // A hyperlink that opens its address through the desktop's opener rather than a shell.
    class SiteLink : public juce::HyperlinkButton
    {
    public:
        SiteLink() = default;

        void clicked() override;
        void clicked (const juce::ModifierKeys&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SiteLink)
    };

    static constexpr int designWidth = 480;
    static constexpr int designHeight = 250;

    SiteLink link;
    juce::String version { "1.0.0" };
    juce::String buildDate;
    juce::String buildYear;
    int showing = 0;      // 1 while the about window is wanted; a click outside the link clears it
    int shownState = -1;  // the showing value the editor last applied

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
