/*
 * Builds the editor's pop-up menu, acts on the item picked from it, and runs the A/B slots and the
 * look of the strip buttons. A click travels from showMenu through buildMenuPages and
 * showMenuPages to the menu, which hands the chosen id back to menuItemChosen. Both ends share one
 * set of ids, so the guide ids and the language table have to keep the same order. The A/B methods
 * store the shown name and snapshot in the live slot before the slots are copied or switched, and
 * the paint methods size everything from the height or width they are given.
 */
#include "editor/PluginEditor.h"

#include "editor/DesignFrame.h"
#include "editor/MakerSite.h"
#include "engine/PluginProcessor.h"
#include "presets/BankPaths.h"
#include "presets/GlobalSettings.h"
#include "presets/PresetFile.h"
#include "ui/Look.h"

namespace
{
    // The guide ids form two runs of three, each in the order of guideLanguages. buildMenuPages
    // adds the language index to the first id of a run and menuItemChosen subtracts it again: 6 +
    // 2 gives guideJaDarkId (8), and 8 - 6 gives index 2, "JA". The negative page ids have no case
    // in menuItemChosen, so one that reached it would do nothing.
    enum MenuIds
    {
        aboutId = 1,
        guideEnPrintId = 3,
        guideDePrintId = 4,
        guideJaPrintId = 5,
        guideEnDarkId = 6,
        guideDeDarkId = 7,
        guideJaDarkId = 8,
        quickGuidesId = 9,
        presetFolderId = 10,
        defaultSizeId = 11,
        tooltipId = 12,
        manualsPageId = -101,
        mainPageId = -100
    };

    // A language added here also needs an id at the same position in both runs above, and a higher
    // count in the loop of buildMenuPages.
    const char* const guideLanguages[] = { "EN", "DE", "JA" };

    juce::String slotLetter (int slot) { return slot == 0 ? "A" : "B"; }

    // userGuideFile returns an empty File when there is no presets root, so an empty path counts
    // as not installed.
    bool guideInstalled (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    }
}

//==============================================================================
juce::File PluginEditor::userGuideFile (const juce::String& code)
{
    // The guides lie in a folder beside the presets root, not inside it: a root of /a/Presets and
    // the code "DE_D" give /a/User Guides/VELK User Guide-DE_D.pdf.
    const auto root = presetsRoot();
    if (root == juce::File())
        return {};
    return root.getParentDirectory().getChildFile ("User Guides")
               .getChildFile ("VELK User Guide-" + code + ".pdf");
}

juce::String PluginEditor::quickGuideAddress()
{
    return juce::String (MakerSite::address) + "/velk_quick_guide/";
}

std::vector<InlineMenu::Page> PluginEditor::buildMenuPages() const
{
    const bool helpOn = tooltipsOn.load() != 0;

    InlineMenu::Page general {
        makeMenuItem (aboutId, "About"),
        makeMenuItem (manualsPageId, "Manuals"),
        makeMenuSeparator(),
        makeMenuItem (tooltipId, helpOn ? "Tooltip is ON" : "Tooltip is OFF", true, helpOn),
        makeMenuItem (presetFolderId, "Open Preset Folder"),
        makeMenuItem (defaultSizeId, "Set Default Size")
    };

    // The label of the Back item is not ASCII, so its bytes go through CharPointer_UTF8. The
    // spaces after the last escape also end it: a "B" straight after it would be read as another
    // hex digit.
    InlineMenu::Page manuals {
        makeMenuItem (mainPageId, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9  Back"))),
        makeMenuTitle ("Manuals"),
        makeMenuItem (quickGuidesId, "Quick Guides"),
        makeMenuSeparator()
    };

    // Each language adds a dark and a print entry, and the "_D" suffix on the code picks the dark
    // file. The files are looked up every time the pages are built, so a guide installed later
    // shows up the next time the menu opens.
    for (int i = 0; i < 3; ++i)
    {
        const juce::String code (guideLanguages[i]);
        manuals.push_back (makeMenuItem (guideEnDarkId + i, code + " - Dark", guideInstalled (userGuideFile (code + "_D"))));
        manuals.push_back (makeMenuItem (guideEnPrintId + i, code + " - Print", guideInstalled (userGuideFile (code))));
    }

    return { std::move (general), std::move (manuals) };
}

void PluginEditor::showMenu()
{
    // The point is the bottom left corner of the button in the button's own coordinates;
    // showMenuPages converts it to the editor's.
    showMenuPages (menuButton, { 0, menuButton.getHeight() }, buildMenuPages(),
                   [this] (int id) { menuItemChosen (id); });
}

void PluginEditor::showMenuPages (juce::Component& anchor, juce::Point<int> point,
                                  std::vector<InlineMenu::Page> pages, std::function<void (int)> onResult)
{
    // The menu is laid out in design units and enlarged by a transform, so editor pixels are
    // divided by the scale first: 300 px down at a scale of 1.5 is 200 units. A scale that is not
    // positive counts as 1, which keeps the division valid.
    const float s = scale > 0.0f ? scale : 1.0f;
    const auto p = getLocalPoint (&anchor, point);
    const juce::Point<int> q (DesignFrame::nearest ((float) p.x / s), DesignFrame::nearest ((float) p.y / s));

    // The menu and its backdrop need the same transform or they would drift apart; resized()
    // renews both while the menu is visible.
    const auto transform = juce::AffineTransform::scale (s);
    menu.setTransform (transform);
    menu.backdrop.setTransform (transform);

    // The area open to the menu is in design units as well, so the editor's pixel height is
    // divided by the same scale.
    menu.show (*this, q, { 0, 0, (int) DesignFrame::width, DesignFrame::nearest ((float) getHeight() / s) },
               std::move (pages), std::move (onResult));
}

// Wraps a flat list of items as a single page, so that it takes the same path through scaling and
// placement as the main menu.
void PluginEditor::showInlineMenuAt (juce::Component& anchor, juce::Point<int> point,
                                     std::vector<InlineMenu::Item> items, std::function<void (int)> onResult)
{
    std::vector<InlineMenu::Page> pages;
    pages.push_back (std::move (items));
    showMenuPages (anchor, point, std::move (pages), std::move (onResult));
}

void PluginEditor::menuItemChosen (int id)
{
    // Subtracting the first id of the run turns a guide id into an index for guideLanguages:
    // guideDePrintId is 4, and 4 - 3 = 1 gives "DE". Ids without a case are ignored.
    switch (id)
    {
        case aboutId:        showAboutWindow(); break;
        case guideEnPrintId:
        case guideDePrintId:
        case guideJaPrintId: openUserGuide (userGuideFile (guideLanguages[id - guideEnPrintId])); break;
        case guideEnDarkId:
        case guideDeDarkId:
        case guideJaDarkId:  openUserGuide (userGuideFile (juce::String (guideLanguages[id - guideEnDarkId]) + "_D")); break;
        case quickGuidesId:
            // openTarget can be unset, so it is tested before it is called, here and in the two
            // methods that open files and folders.
            if (quickGuideAddress().isNotEmpty() && openTarget)
                openTarget (quickGuideAddress());
            break;
        case presetFolderId: openPresetFolder(); break;
        case defaultSizeId:  setDefaultSize(); break;
        case tooltipId:      toggleTooltips(); break;
        default: break;
    }
}

void PluginEditor::openUserGuide (const juce::File& file)
{
    // The file is checked again here because it can disappear between the building of the menu and
    // the click.
    if (! guideInstalled (file))
    {
        showToast ("MANUALS - that guide is not installed yet.", messageMs);
        return;
    }
    if (openTarget)
        openTarget (file.getFullPathName());
}

void PluginEditor::openPresetFolder()
{
    const auto root = presetsRoot();
    if (root.getFullPathName().isEmpty() || ! root.isDirectory())
    {
        showToast ("The preset folder is not there yet.", messageMs);
        return;
    }
    if (openTarget)
        openTarget (root.getFullPathName());
}

void PluginEditor::setDefaultSize()
{
    const int width = defaultSizeWidth();
    const bool ok = saveDefaultWidth (width);

    if (ok)
    {
        {
            // The lock covers both the comparison and the update of the loaded preset. Its block
            // ends before the browser reloads, so the reload does not run under it.
            const juce::ScopedLock lock (processor.stateLock);
            const auto defaultFile = defaultPresetFile();
            if (processor.loadedPreset.path == defaultFile)
                processor.setLoadedPresetInfo (processor.loadedPreset.path, processor.loadedPreset.name);
        }
        browserReloadAfterDefaultSize();
    }

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

    if (ok)
        showToast ("SIZE - a new instance will open at " + juce::String (width) + " px wide.", messageMs);
    else
        showToast ("SIZE - could not write the Default preset. The default size was NOT changed.", messageMs);
}

void PluginEditor::browserReloadAfterDefaultSize()
{
    // An open browser with neither of its panels up lists the bank again.
    if (browser != nullptr && browser->isVisible() && ! browser->isPanelOpen())
        browser->reloadBank();
}

void PluginEditor::toggleTooltips()
{
    // A failed exchange, which the weak form may also report without cause, reloads old, so the
    // loop flips whatever value is current then. Afterwards old holds the value that was replaced:
    // 0 means the tooltips have just gone on, anything else that they have gone off.
    int old = tooltipsOn.load();
    while (! tooltipsOn.compare_exchange_weak (old, old == 0 ? 1 : 0)) {}
    const bool on = old == 0;

    writeTooltipSetting (on);

    messageUntil = 0;
    repaint (messageStripArea());
    panel.repaint();
}

//==============================================================================
void PluginEditor::copyAB()
{
    // The live slot takes the shown name and snapshot before copySlotToOther runs, so its entries
    // are up to date when the copy is made.
    const int c = currentSlot();
    processor.abSlots.names[c] = getShownPresetName();
    processor.abSlots.referenceMaps[c] = snapshot;
    processor.abSlots.copySlotToOther();

    showToast ("A/B - copied " + slotLetter (c) + " over " + slotLetter (1 - c) + "; both slots now match.", messageMs);
}

void PluginEditor::switchAB (int target)
{
    // Picking the slot that is already live returns before anything is stored or any message
    // appears.
    const int c = processor.abSlots.current;
    if (target == c)
        return;

    // The slot being left keeps its name and reference map now, because the shown name and the
    // snapshot may be replaced below.
    const int live = currentSlot();
    processor.abSlots.names[live] = getShownPresetName();
    processor.abSlots.referenceMaps[live] = snapshot;

    int result = 0;
    if (target == 0 || target == 1)
        result = processor.abSlots.switchSlot (target);

    // Keeps the array index and the letter within the two slots, so a target of 5 reads slot 1.
    const int shownTarget = juce::jlimit (0, 1, target);
    // Only a result of 2 takes over the name and reference map stored in the target slot. Any
    // other result leaves the shown name and the snapshot as they are.
    if (result == 2)
    {
        setShownPresetName (processor.abSlots.names[shownTarget]);
        snapshot = processor.abSlots.referenceMaps[shownTarget];
        showToast ("A/B - now on " + slotLetter (shownTarget) + ": " + processor.abSlots.names[shownTarget] + ".", messageMs);
    }
    else
    {
        showToast ("A/B - " + slotLetter (shownTarget) + " started from " + slotLetter (1 - shownTarget)
                       + "; change something, then compare.", messageMs);
    }

    updateModifiedMark();
    abButton.repaint();
    copyButton.repaint();
}

//==============================================================================
juce::Rectangle<float> PluginEditor::paintStripButtonBody (juce::Graphics& g, juce::Rectangle<float> bounds,
                                                          bool highlighted, bool down)
{
    const auto& colours = palette();
    // All measures are multiples of 1/21 of the height. At 42 px, u is 2: the body is inset by 2
    // px and 38 px high, with corners of 6 px and an outline of 2 px. The stroke is centred on the
    // edge and reaches u / 2 outwards, so it stays inside the bounds. Very small bounds give a
    // size of 0, not a negative one.
    const float u = bounds.getHeight() / 21.0f;
    const juce::Rectangle<float> r (bounds.getX() + u, bounds.getY() + u,
                                    juce::jmax (bounds.getWidth() - 2.0f * u, 0.0f),
                                    juce::jmax (bounds.getHeight() - 2.0f * u, 0.0f));

    g.setColour (highlighted || down ? colours.buttonFillOver : colours.buttonFill);
    g.fillRoundedRectangle (r, 3.0f * u);
    g.setColour (colours.buttonOutline);
    g.drawRoundedRectangle (r, 3.0f * u, u);
    // Callers draw their content inside this inset body, not in the full bounds.
    return r;
}

void PluginEditor::StripButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = paintStripButtonBody (g, getLocalBounds().toFloat(), highlighted, down);
    if (painter)
        painter (g, r);
}

void PluginEditor::MenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintStripButtonBody (g, getLocalBounds().toFloat(), highlighted, down);

    // Three bars, half the button wide and centred on 32, 50 and 68 % of the height. At 100 px
    // each is 9 px high, with tops at 27.5, 45.5 and 63.5.
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float barHeight = 0.09f * h;
    g.setColour (palette().buttonText);
    for (const float f : { 0.32f, 0.5f, 0.68f })
        g.fillRoundedRectangle ((w - 0.5f * w) * 0.5f, h * f - barHeight / 2.0f, 0.5f * w, barHeight, 0.4f * barHeight);
}

void PluginEditor::paintABCells (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto& colours = palette();
    const int live = processor.abSlots.current;
    const float h = r.getHeight();
    const float k = 0.12f * h;
    // Each slot gets half the width less a margin of k on every side. A body of 60 x 25 gives k =
    // 3 and cells of 24 x 19, the second starting 33 px from the left edge.
    const float half = juce::jmax (0.5f * r.getWidth(), 0.0f);
    const float cellW = juce::jmax (half - 2.0f * k, 0.0f);
    const float cellH = juce::jmax (h - 2.0f * k, 0.0f);

    g.setFont (makeFont (0.5f * h, true));
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<float> cell (r.getX() + (float) i * 0.5f * r.getWidth() + k, r.getY() + k, cellW, cellH);
        if (i == live)
        {
            g.setColour (colours.accentBright);
            g.fillRoundedRectangle (cell, 0.1f * h);
            g.setColour (colours.buttonTextOnAccent);
        }
        else
        {
            g.setColour (colours.buttonTextDim);
        }
        g.drawText (slotLetter (i), cell, juce::Justification::centred, true);
    }
}

void PluginEditor::paintCopyCell (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto& colours = palette();
    // The flash is decided at paint time, so the cell goes dark again only with a repaint after
    // copyFlashUntil has passed.
    const bool lit = juce::Time::getMillisecondCounter() < copyFlashUntil;
    const float h = r.getHeight();
    const float k = 0.12f * h;
    const juce::Rectangle<float> cell (r.getX() + k, r.getY() + k, juce::jmax (r.getWidth() - 2.0f * k, 0.0f),
                                       juce::jmax (h - 2.0f * k, 0.0f));

    if (lit)
    {
        g.setColour (colours.accentBright);
        g.fillRoundedRectangle (cell, 0.1f * h);
    }
    g.setFont (makeFont (0.42f * h, true));
    g.setColour (lit ? colours.buttonTextOnAccent : colours.buttonText);
    g.drawText ("COPY", cell, juce::Justification::centred, true);
}
