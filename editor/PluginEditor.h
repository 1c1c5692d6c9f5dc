#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "browser/ZVBankBar.h"
#include "browser/ZVBankBrowser.h"
#include "editor/HostKeyboardFocus.h"
#include "editor/PluginGUI.h"
#include "editor/VersionWindowGui.h"
#include "presets/VelkStrings.h"
#include "ui/InlineMenu.h"

class PluginProcessor;

// The plug-in window: a top strip (preset bar, A/B, COPY, menu), the control panel below it,
// short messages over the panel's foot, and the browser, the in-window menu and the about
// window on top. Laid out in a design frame of 1000 x (panelHeight + 40) units scaled to the
// window. Message thread only.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::MultiTimer
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    int getControlParameterIndex (juce::Component&) override;

    // Timer 0 (100 ms): the poll of the processor. Timer 4 (500 ms): the display watch.
    void timerCallback (int timerID) override;

    static constexpr int pollTimerId = 0;
    static constexpr int displayTimerId = 4;
    static constexpr juce::uint32 messageMs = 4000;
    static constexpr juce::uint32 startupMessageMs = 8000;
    static constexpr juce::uint32 copyFlashMs = 130;

    //==============================================================================
    // Shell

    // Shows text in the message strip for durationMs milliseconds; replaces any message.
    void showToast (const juce::String& text, juce::uint32 durationMs);

    // Rebuilds snapshot from the current plain parameter values.
    void takeParameterSnapshot();

    // Compares snapshot with the current values (Bypass never counts) and sets the mark.
    void updateModifiedMark();

    // Blurs a picture of the window as the backdrop and asks the next poll to show the about window.
    void showAboutWindow();

    // restore false: hides the other children for the about window; true: shows them again.
    void hideOtherChildren (bool restore);

    // Help text of the editor's own element under the mouse, for the panel's help strip.
    juce::String hoverHelpText();

    // What a preset load and a rename in the browser report (their callbacks forward here).
    void presetLoaded (const juce::String& name);
    void presetRenamed (const juce::String& name);

    // The preset name and the modified mark that the preset bar shows ("INIT" and false
    // without a bar).
    juce::String getShownPresetName() const;
    bool isShownModified() const;

    // The pixel rectangle of a design rectangle (x, y, w, h) at the current size.
    juce::Rectangle<int> placeScaled (float x, float y, float w, float h) const;

    // Design height d = panelHeight + 40 units.
    float designHeight() const;

    // The bottom 40 design units, in pixels.
    juce::Rectangle<int> messageStripArea() const;

    //==============================================================================
    // Menu and A/B strip

    // The two pages of the editor menu: the general entries and the manuals.
    std::vector<InlineMenu::Page> buildMenuPages() const;

    // onClick of the menu button: the editor menu below the button.
    void showMenu();

    // The editor menu's result: runs the action of an entry; any other id does nothing.
    void menuItemChosen (int id);

    // Shows pages of the in-window menu with their top-left at point (anchor's coordinates),
    // scaled to the window.
    void showMenuPages (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Page> pages,
                        std::function<void (int)> onResult);

    // One-page form of showMenuPages, for the browser's menus.
    void showInlineMenuAt (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Item> items,
                           std::function<void (int)> onResult);

    // Flips the process-wide help switch and stores it in the global settings file.
    void toggleTooltips();

    // Switches to slot target (0 = A, 1 = B) and reports the result in a message.
    void switchAB (int target);

    // Copies the live slot over the other one.
    void copyAB();

    // The guide file of a language code such as "EN" or "EN_D"; empty without a bank folder.
    static juce::File userGuideFile (const juce::String& code);

    // The quick-guide page on the maker's web site.
    static juce::String quickGuideAddress();

    // Hands a document, folder or web address to the desktop; replaceable for tests.
    std::function<bool (const juce::String&)> openTarget;

    //==============================================================================
    // Window size

    // The constructor's size step: resizable, fixed aspect ratio, the saved width, the limits.
    void setupWindowSize();

    // The width a new window opens at: the state's, else the Default preset's, else 1000.
    int savedEditorWidth() const;

    // The width "Set Default Size" stores: the current one within 500..2000, the widths a new
    // window takes from the Default preset (a window on a small display may be narrower).
    int defaultSizeWidth() const;

    // Writes the current width into the state tree as "zv_velk_wwidth", under stateLock.
    void storeWidthInState();

    // Takes the resize limits from the display under the window.
    void updateResizeLimits();

    // The largest width for a display's user area: 90 % of it in either direction, at most
    // 2000 px. An empty area (no display at all) limits only to 2000.
    static int maxWidthForArea (juce::Rectangle<int> userArea, float designHeight);
    int maxWidthForDisplay (const juce::Displays::Display*) const;

    // The display the window is on; null when there is none at all.
    const juce::Displays::Display* displayUnderEditor() const;

    //==============================================================================
    // A square-cornered strip button of the top strip; its content comes from a painter.
    class StripButton : public juce::Button
    {
    public:
        explicit StripButton (const juce::String& buttonName) : juce::Button (buttonName) {}

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        std::function<void (juce::Graphics&, juce::Rectangle<float>)> painter;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripButton)
    };

    // The menu button: three bars.
    class MenuButton : public juce::Button
    {
    public:
        explicit MenuButton (const juce::String& buttonName) : juce::Button (buttonName) {}

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuButton)
    };

    // The body shared by both strip buttons; returns the inner rectangle for the content.
    static juce::Rectangle<float> paintStripButtonBody (juce::Graphics&, juce::Rectangle<float> bounds,
                                                        bool highlighted, bool down);

    //==============================================================================
    bool stateHadNoWidth = false;

    // The preset browser, created with the editor (laid out and polled through the browser*
    // functions below).
    std::unique_ptr<ZVBankBrowser> browser;

    // The preset bar: the loaded name, the modified mark, the arrows that step the browser.
    std::unique_ptr<ZVBankBar> bar;

    InlineMenu menu;
    std::map<juce::String, float> snapshot;
    float scale = 1.0f;
    juce::String messageText;
    juce::uint32 messageUntil = 0;
    bool messageShowing = false;
    int lastStateChangeCount = 0;
    juce::Rectangle<int> displayArea;

    MenuButton menuButton { "Menu" };
    StripButton abButton { "A/B" };
    StripButton copyButton { "Copy" };
    juce::uint32 copyFlashUntil = 0;

    PluginProcessor& processor;
    PluginGUI panel;
    VersionWindowGui aboutWindow;
    juce::Image aboutBackdrop;
    juce::Array<juce::Component*> hiddenChildren;

    // Keeps the keyboard focus on what a click chose when the host moves the X focus
    // (declared last: it listens to the children above and goes first).
    HostKeyboardFocus hostFocus { *this };

private:
    int currentSlot() const;
    void setShownPresetName (const juce::String& name);
    void setShownModified (bool modified);
    void pollProcessor();
    void checkDisplay();
    void paintABCells (juce::Graphics&, juce::Rectangle<float>) const;
    void paintCopyCell (juce::Graphics&, juce::Rectangle<float>) const;
    void openUserGuide (const juce::File& file);
    void openPresetFolder();
    void setDefaultSize();

    // Seams for the preset bar and the browser (they do nothing while both are null).
    void createBarAndBrowser();
    void wireBarAndBrowser();
    void browserStateRestored (const juce::String& name);
    void browserLoadedName (const juce::String& name);
    void browserReloadAfterDefaultSize();

    // Opens the browser when it is hidden, closes it when it is shown.
    void toggleBrowser();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
