#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "browser/BrowserWidgets.h"
#include "presets/BankIndex.h"
#include "presets/PresetData.h"
#include "presets/VelkStrings.h"
#include "ui/InlineMenu.h"

class PluginProcessor;

// The preset bank browser: an overlay over the editor's window with a folder list, a preset
// list, a search row, a help strip, file-action buttons, two inline panels and a click-outside
// layer. Message thread only, except the scan pass of fingerprintThread.
//
// Its operations are spread over one source file per concern: ZVBankBrowser.cpp (component,
// layout, timer), ZVBankBrowserLists.cpp (lists, views, search), ZVBankBrowserPanels.cpp
// (inline panels), ZVBankBrowserKeys.cpp (keys, hover help), ZVBankBrowserLoadSave.cpp (load,
// save, stepping), ZVBankBrowserEdit.cpp (rename, description and tags, delete),
// ZVBankBrowserFolders.cpp (folders, moves, index hand-over), ZVBankBrowserMenus.cpp (menus,
// tags, stars, drag and drop), BrowserWidgets.cpp (widgets and look-and-feels).
class ZVBankBrowser : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::ListBoxModel
{
public:
    explicit ZVBankBrowser (PluginProcessor& processorToUse);
    ~ZVBankBrowser() override;

    //==============================================================================
    // Look-and-feel of the browser and all its children: the browser's colour table, plain
    // button fonts, its own toggle buttons.
    class BrowserLAF : public juce::LookAndFeel_V4
    {
    public:
        BrowserLAF();
        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                               bool highlighted, bool down) override;
    };

    // OK and CANCEL of the inline panels: an outline in the button's colour, filled while down.
    class EdgeButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
    };

    // The star filter: a filled star instead of the button's text.
    class GlyphFitLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    };

    // Model of the folder list: row 0 Favorites, row 1 Search, row 2 + i folderPaths[i].
    class CatModel : public juce::ListBoxModel
    {
    public:
        explicit CatModel (ZVBankBrowser* ownerToUse) : owner (ownerToUse) {}

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void backgroundClicked (const juce::MouseEvent& e) override;
        // Empty while owner->catsHold.allowsDrag() is false (a held press starts no drag).
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

        // The text of a row as it is drawn, glyph included ("★  Favorites (3)"); empty for
        // a row outside the list.
        juce::String rowText (int row) const;

        ZVBankBrowser* owner = nullptr;
    };

    // Inline confirmation: a message with OK and CANCEL over the lists.
    class WarningInlinePanel : public juce::Component
    {
    public:
        WarningInlinePanel();
        ~WarningInlinePanel() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        EdgeButtonLAF edgeLaf;
        juce::TextButton okButton { "OK" };
        juce::TextButton cancelButton { "CANCEL" };
        std::function<void()> onConfirm;
        std::function<void()> onCancel;
        juce::String message;
        bool infoOnly = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningInlinePanel)
    };

    // Inline name, description and tags panel; the file actions open it in their modes.
    class SavePanel : public juce::Component
    {
    public:
        SavePanel();
        ~SavePanel() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        EdgeButtonLAF edgeLaf;
        juce::Label nameLabel { {}, "NAME" };
        juce::Label descriptionLabel { {}, "DESCRIPTION" };
        juce::Label tagsLabel { {}, "TAGS (comma separated)" };
        juce::TextEditor nameEditor;
        juce::TextEditor descriptionEditor;
        juce::TextEditor tagsEditor;
        juce::TextButton okButton { "OK" };
        juce::TextButton cancelButton { "CANCEL" };
        juce::String hint;
        juce::Rectangle<int> nameMarkArea;
        juce::Label descriptionCounter;
        juce::Label tagCounter;
        juce::String hoverHelp;

        // The browser's status message while the panel is open (the panel covers most of the
        // strip that shows it); empty when none. It takes the hover help's place.
        juce::String refusal;

        // The area of the hover help (empty when the panel is too short for it).
        juce::Rectangle<int> hoverHelpArea() const;

        // Where refusal is drawn: between the last field shown (tags, or the name in the folder
        // modes) and the hint line, above OK and CANCEL; empty when the panel has no room.
        juce::Rectangle<int> refusalArea() const;

        // refusal laid out whole in refusalArea, wrapped at words (inside a word too long for
        // a line), its font shrunk from 12 design units until it fits (not below 6).
        juce::GlyphArrangement refusalLayout() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePanel)
    };

    // The click-outside layer over the browser's parent: a click outside the open browser
    // closes it, and for 400 ms afterwards further clicks land here.
    class OutsideCatcher : public juce::Component,
                           public juce::Timer
    {
    public:
        explicit OutsideCatcher (ZVBankBrowser& ownerToUse);

        void mouseDown (const juce::MouseEvent& e) override;
        void visibilityChanged() override;
        bool hitTest (int x, int y) override;
        void timerCallback() override;

        // Whether the guard after a closing click still runs at now.
        bool guardRunning (juce::uint32 now = juce::Time::getMillisecondCounter()) const;

        ZVBankBrowser& owner;
        juce::uint32 guardUntil = 0;

        static constexpr juce::uint32 guardMs = 400;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutsideCatcher)
    };

    // The bank scan: each start walks the bank once into a fresh index (reusing unchanged
    // entries of index) and posts it, with its fingerprint and the generation it started
    // with, to the message thread; a result for a browser that no longer exists is dropped.
    class FingerprintThread : public juce::Thread
    {
    public:
        explicit FingerprintThread (ZVBankBrowser& ownerToUse);
        ~FingerprintThread() override;

        void run() override;

        // Starts a pass (the browser's startBankScan); false while one runs.
        bool startPass();

        // Asks a running pass to stop and waits up to timeoutMs. When the pass has ended the
        // thread object is deleted; otherwise (a pass stuck in a system call) it is left to
        // delete itself once its pass ends, so that it is never killed. Message thread.
        static void stopAndDelete (FingerprintThread* thread, int timeoutMs);

        ZVBankBrowser& owner;
        BankIndexPtr index;   // the previous index, set by the browser before each start
        int generation = 0;   // set by the browser before each start

    private:
        void runPass();

        // Made on the message thread with the browser, copied into each hand-over.
        juce::Component::SafePointer<ZVBankBrowser> ownerReference;

        juce::CriticalSection endLock;   // guards passEnded and abandoned
        bool passEnded = true;
        bool abandoned = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingerprintThread)
    };

    // The captured state of an open rename panel: the preset as read, its file, its old name
    // and the file's time in ms since 1970 (0 when unknown).
    struct RenameState
    {
        PresetData preset;
        juce::String path;
        juce::String oldName;
        juce::int64 modTime = 0;
    };

    // A folded tag of the bank and the number of entries that carry it.
    struct TagCount
    {
        juce::String tag;
        int count = 0;
    };

    //==============================================================================
    // Component, layout, timer and messages (ZVBankBrowser.cpp).
    void setOpen (bool open);
    void showMessage (const juce::String& text);
    juce::String readFailMessage (const juce::String& path, const juce::String& tail) const;
    bool selectFile (const juce::String& path);
    void revealLoadedPreset();
    void updateOutsideCatcher();

    // Starts one scan pass with a copy of bankIndex and indexGeneration; false (nothing done)
    // while a pass is still running.
    bool startBankScan();

    // Whether a panel (save or warning) is open.
    bool isPanelOpen() const;

    // The help strip's rectangle and the text it shows now.
    juce::Rectangle<int> helpStripArea() const;
    juce::String stripText() const;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;
    void timerCallback() override;

    //==============================================================================
    // Lists, views and search (ZVBankBrowserLists.cpp).
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    void selectFolder (int index);
    void showFavouritesView();
    void rebuildView();
    void clearSearch();
    void rebuildViewLater();
    void reloadBank();
    void invalidateFolder (const juce::String& folderPath);
    void forgetPath (const juce::String& presetPath);
    bool isStale (const juce::String& presetPath) const;
    void reloadFavourites();
    bool isRowStarred (int row) const;
    bool isFavouritePath (const juce::File& file) const;
    juce::Rectangle<int> starArea (int rowHeight) const;
    int folderIndexOf (const juce::String& path) const;
    int folderDepth (int index) const;
    juce::String folderLabel (int index) const;
    juce::String statusLine() const;

    // The folder a preset row shows at its right outside the folder view ("root", or the
    // folder below the root with " · " between its parts); empty in the folder view.
    juce::String rowFolderText (int row) const;

    // The browser's callbacks of the lists, the star filter and the long presses.
    void filesSelectionChanged (int row);
    void catsSelectionChanged (int row);
    void favouritesOnlyClicked();
    void holdOnList (juce::ListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e);

    static constexpr int searchRowCap = 500;

    //==============================================================================
    // Inline panels (ZVBankBrowserPanels.cpp).
    void confirm (const juce::String& message, std::function<void()> action);
    void closeSavePanel();
    void updateDescriptionCounter();
    void updateTagCounter();
    void updatePanelHelp();
    bool checkTags (const juce::String& text);
    bool checkDescription (const juce::String& text);

    // The save panel's colours, fonts, children and callbacks (the constructor's share).
    void setUpSavePanel();

    //==============================================================================
    // Keys and hover help (ZVBankBrowserKeys.cpp).
    bool handleKey (const juce::KeyPress& key, juce::Component* source);
    static bool isSwallowedKey (const juce::KeyPress& key);
    void focusFileList (bool selectFirst);
    void updateHoverHelp();
    static juce::String descriptionSuffix (const juce::StringArray& tags, const juce::String& description);

    // The hover text of the component under the mouse (position in its coordinates): a
    // preset row's name and description, else the control's help; empty when none.
    juce::String helpTextFor (juce::Component* under, juce::Point<int> positionInUnder);

    // A preset row's name with its tags and description: from the bank index when its entry
    // has the file's time, else from descriptionCache, else read (and cached).
    juce::String rowHoverText (int row);

    //==============================================================================
    // Load, save, start-up Default and stepping (ZVBankBrowserLoadSave.cpp).
    void loadPresetAtRow (int row, bool closeAfter);
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    bool isInStarSquare (int row, const juce::MouseEvent& e) const;
    void rememberNeighbours (int row);
    juce::String currentViewKey() const;
    void describeRow (int row);
    void doSave (bool saveAs);
    void resetSavePanel();
    void fillNameFromLoaded();
    void commitSave (bool saveAs);
    void saveCurrentSettings (juce::String name, juce::String description, juce::String tagsText, bool saveAs);
    void saveAsStartupDefault();
    void stepPreset (int delta);

    //==============================================================================
    // Rename, description and tags, delete (ZVBankBrowserEdit.cpp).
    void doRename();
    void renamePreset (const RenameState& state);
    void doEditMetadata();
    void applyPresetMetadata (juce::String path);
    void doDelete();
    void trashPreset (juce::String path);

    //==============================================================================
    // Folders, moves and the index hand-over (ZVBankBrowserFolders.cpp).
    void doNewFolder();
    void doRenameFolder (juce::File folder);
    void commitFolderName();
    void deleteFolder (const juce::File& folder);
    void trashFolder (juce::String folder);
    // True when the folder row a drop went to is still listed; otherwise says so and reloads.
    bool dropTargetListed (int index);
    void movePresetTo (juce::String path, int index);
    void moveFolderTo (juce::String path, int index);
    // Empty while filesHold.allowsDrag() is false (a held press starts no drag).
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    // Installs a hand-over of the scan (the posted call makes it). A null index (no bank root)
    // leaves bankIndex as it is.
    void onIndexReady (juce::uint64 fingerprint, BankIndexPtr index, int generation);

    // Called at the end of every onIndexReady.
    std::function<void (juce::uint64 fingerprint, int generation)> onIndexInstalled;

    //==============================================================================
    // Menus, tags, stars and drag and drop (ZVBankBrowserMenus.cpp).
    void showFileMenu (int row, const juce::MouseEvent& e);
    void backgroundClicked (const juce::MouseEvent& e) override;
    void showCatMenu (int row, const juce::MouseEvent& e);
    void showTagMenu (const juce::File& file, const juce::MouseEvent& e);
    void buildTagMenu (const juce::File& file, std::vector<InlineMenu::Item>& items, juce::StringArray& tags);
    void bankTagCounts (std::vector<TagCount>& counts, juce::StringArray& firstForms);
    void tagMenuChosen (const juce::File& file, const juce::StringArray& tags, int id);
    void toggleTag (const juce::File& file, const juce::String& tag);
    void toggleStar (int row);
    void showMenuAt (const juce::MouseEvent& e, std::vector<InlineMenu::Item> items, std::function<void (int)> callback);
    void showTagsButtonMenu();
    void setDropHoverRow (int row);
    void handleCatDrop (const juce::String& description, int row);

    //==============================================================================
    std::function<void (const juce::String& name)> onPresetLoaded;
    std::function<void (const juce::String& newName)> onPresetRenamed;
    std::function<void (const juce::String& text)> onMessage;
    // The window's in-window menu, shown at point in anchor's coordinates; without it no menu
    // shows.
    std::function<void (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Item> items,
                        std::function<void (int)> onResult)> onShowMenu;
    // Hands a folder to the desktop; without it the no-shell opener is called directly.
    std::function<bool (const juce::String& target)> onOpenTarget;

    BrowserLAF browserLaf;
    PluginProcessor& processor;
    CatListBox cats { "cats" };
    BrowserListBox files { "files" };
    CatModel catModel { this };
    HoldToMenu filesHold;
    HoldToMenu catsHold;
    juce::TextButton newFolderButton { "NEW FOLDER" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton saveAsButton { "SAVE AS" };
    juce::TextButton renameButton { "RENAME" };
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton closeButton { "CLOSE" };
    juce::StringArray folderPaths;                  // [0] the bank root, then every subfolder
    juce::StringArray rowFiles;                     // preset paths, one per row of files
    int selectedFolder = 0;                         // index into folderPaths of the folder view
    int view = 0;                                   // 0 folder view, 1 Favorites, 2 Search
    juce::StringArray favouriteKeys;                // the favourites as stored
    std::unordered_set<juce::String> favouriteFolds; // their keys upper-cased, for the star tests
    int favouritesVersion = 0;                      // moves whenever favouriteKeys is re-read
    std::weak_ptr<const BankIndex> starredIndex;    // the index entryStarred was made for
    int starredVersion = -1;                        // the favourites version it was made with
    std::vector<bool> entryStarred;                 // per entry of starredIndex: a favourite
    bool bankHasEntries = false;                    // the bank root holds a visible entry
    juce::String prevPath;                          // stepping: the preset before the remembered row
    juce::String nextPath;                          // stepping: the preset after it
    juce::String neighbourViewKey;                  // stepping: the view they were taken in
    juce::String loadedName { VelkStrings::initName }; // the loaded preset's name as the editor set it
    juce::String rowDescription;                    // description line of the last described row
    juce::String statusText;                        // transient message of the help strip
    juce::uint32 statusUntil = 0;                   // its millisecond-counter deadline; 0 = none
    juce::String helpText;                          // hover help of the help strip

    struct CachedDescription
    {
        juce::int64 modTime = 0;
        juce::String text;
    };
    std::map<juce::String, CachedDescription> descriptionCache;  // hover descriptions by path

    int tickCount = 0;                              // timer ticks since construction
    BankIndexPtr bankIndex;                         // newest index; null until the first one
    std::unordered_set<juce::String, BankPathHash> staleFiles;  // paths with outdated entries
    std::vector<juce::String> staleFolders;         // folder paths + "/", outdated below them
    int indexGeneration = 0;                        // raised with every stale note
    SearchEditor search;
    juce::TextButton tagsButton { "TAGS" };
    GlyphFitLAF starLaf;
    juce::TextButton favouritesOnlyButton;          // the star filter, text U+2605
    juce::Label searchCountLabel;
    bool favouritesOnly = false;                    // star filter state
    int matchCount = 0;                             // matches of the last search (not capped)
    SavePanel savePanel;
    OutsideCatcher outsideCatcher { *this };
    bool renameMode = false;                        // save panel opened for a rename
    bool metadataMode = false;                      // ... to edit description and tags
    bool folderMode = false;                        // ... for a folder name
    juce::String panelFolderPath;                   // the folder renamed through the panel
    juce::String panelParentPath;                   // the folder a new folder is made in
    WarningInlinePanel warningPanel;
    bool folderSideActive = false;                  // the folder list was used last
    int dropHoverRow = -1;                          // folder row under a drag
    juce::uint64 lastFingerprint = 0;               // of the last reload or installed index
    // The scan thread lives on the heap: a pass stuck in a system call when the browser goes
    // away outlives it and frees itself (FingerprintThread::stopAndDelete).
    FingerprintThread& fingerprintThread { *new FingerprintThread (*this) };

    // How long the destructor waits for a running pass before it leaves it to end alone.
    static constexpr int scanStopTimeoutMs = 4000;

    // How long a message of showMessage stays in the strip, and the timer's period.
    static constexpr juce::uint32 statusMs = 4000;
    static constexpr int tickMs = 250;

private:
    // Helpers of the file actions, folders and menus (Edit, Folders and Menus files).

    // The item lies below the bank root, also after every linked folder on its way is resolved.
    static bool isInBank (const juce::File& item);

    // The file an outside text (a drop) names when it is an absolute path inside the bank, else
    // an empty File.
    static juce::File bankFileFromText (const juce::String& text);

    // A preset's name: the file name of path without its extension.
    static juce::String presetNameOf (const juce::String& path);

    // The text in double quotes, as the messages name presets and folders.
    static juce::String inQuotes (const juce::String& text);

    // After the browser rewrote a preset in place: raises the generation (a pass already
    // running saw the old file) and takes the bank's fingerprint as known.
    void noteOwnRewrite();

    void showSavePanelWithFocus (juce::Component& field);
    static juce::String folderTrashQuestion (const juce::String& name, int presets, int others);
    void showMenuAtPoint (juce::Component& anchor, juce::Point<int> point, std::vector<InlineMenu::Item> items,
                          std::function<void (int)> callback);
    void showTagMenuAt (const juce::File& file, juce::Component& anchor, juce::Point<int> point);
    // Opens the folder of item (item itself when it is a folder) with the editor's opener.
    void revealInFileBrowser (const juce::File& item);
    static int compareTagCounts (const TagCount& a, const TagCount& b);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVBankBrowser)
};
