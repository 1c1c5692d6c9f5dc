// Browser action figures: reloadBank after an action, countFolderFiles behind a folder menu and
// bankTagCounts behind a tag menu, for generated banks of 1,000, 5,000 and 20,000 presets in 50
// to 500 folders. Runs in a private HOME. Prints medians; never fails on speed.

#include <juce_audio_processors/juce_audio_processors.h>

#include "browser/ZVBankBrowser.h"
#include "engine/PluginProcessor.h"
#include "presets/BankIndex.h"
#include "presets/BankPaths.h"
#include "tests/support/PrivateHome.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    // Presets spread over packs of ten groups each (folders counts the groups), with 200
    // distinct tags besides two shared ones.
    void generateBank (int count, int folders)
    {
        const auto root = presetsRoot();

        for (int i = 0; i < count; ++i)
        {
            // Presets are dealt round robin, so each group gets count / folders of them: 1,000
            // over 50 makes 20 each. With 50 folders, i = 123 gives group 23, which lands in Pack
            // 2/Group 3.
            const auto group = i % folders;
            const auto folder = root.getChildFile ("Pack " + juce::String (group / 10))
                                    .getChildFile ("Group " + juce::String (group % 10));
            // True only on the first round over the groups; createDirectory also makes the missing
            // pack folder above.
            if (! folder.isDirectory())
                folder.createDirectory();

            juce::XmlElement xml ("VELK");
            xml.setAttribute ("fmt", 1);
            auto* p = xml.createNewChildElement ("PARAM");
            p->setAttribute ("id", "zv_velk_bits_s");
            p->setAttribute ("value", "2");
            auto* tags = xml.createNewChildElement ("EXTRA");
            tags->setAttribute ("id", "velk_presettags");
            // A single group sees few of the numbered tags: with 50 folders, group 0 gets i = 0,
            // 50, 100, 150, 200 and so on, hence only Tag 0, 50, 100 and 150.
            tags->setAttribute ("value", "Lo-Fi, Warm, Tag " + juce::String (i % 200));

            juce::MemoryBlock bytes;
            juce::AudioProcessor::copyXmlToBinary (xml, bytes);
            folder.getChildFile ("Preset " + juce::String (i) + ".VELKPreset").replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    double medianMs (int runs, const std::function<void()>& action)
    {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            action();
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        std::sort (times.begin(), times.end());
        // Seven runs give index 3, the true middle; an even count would give the upper of the two
        // middle values. runs must be at least 1, as an empty vector has no element to return.
        return times[times.size() / 2];
    }

    void bench (int count, int folders)
    {
        // Empties the whole presets root, so this may run only after main has set up the private
        // home. Without it, presets of the previous size would remain and inflate the next
        // figures.
        for (const auto& child : presetsRoot().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            child.deleteRecursively();

        generateBank (count, folders);

        PluginProcessor processor;
        ZVBankBrowser browser (processor);
        browser.setSize (720, 480);
        browser.reloadBank();
        // jmax turns a negative index into row 0.
        browser.selectFolder (juce::jmax (0, browser.folderIndexOf (presetsRoot().getChildFile ("Pack 0/Group 0").getFullPathName())));

        auto index = std::make_shared<BankIndex>();
        // Each pass fills a fresh index with the previous one as input, until nothing is pending.
        // The loop needs a bank that yields at least one entry, or it would not end.
        while (index->entries.empty() || index->pending > 0)
        {
            auto next = std::make_shared<BankIndex>();
            buildBankIndex (presetsRoot(), nullptr, *next, index.get());
            index = std::move (next);
        }
        browser.bankIndex = index;

        const auto reload = medianMs (7, [&] { browser.reloadBank(); });
        const auto pack = presetsRoot().getChildFile ("Pack 0");
        int counted = 0;
        // Pack 0 holds groups 0 to 9, so 5,000 presets put 1,000 files beneath it with 50 folders
        // but 100 with 500.
        const auto countMs = medianMs (7, [&] { counted = countFolderFiles (pack).presets; });
        std::vector<ZVBankBrowser::TagCount> tagCounts;
        juce::StringArray forms;
        const auto tagMs = medianMs (7, [&] { browser.bankTagCounts (tagCounts, forms); });

        std::printf ("%6d presets, %3d folders: reloadBank %7.2f ms (%d folders listed)  countFolderFiles %6.2f ms"
                     " (%d presets)  bankTagCounts %6.2f ms (%zu tags)\n",
                     count, folders, reload, browser.folderPaths.size(), countMs, counted, tagMs, tagCounts.size());
    }
}

int main()
{
    PrivateHome home ("velk-bench");
    // Leaves before bench can delete anything outside a private home.
    if (! home.isValid())
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    presetsRoot().createDirectory();

    bench (1000, 50);
    // The two middle cases differ only in folder count, the last two only in preset count, so each
    // effect can be read separately.
    bench (5000, 50);
    bench (5000, 500);
    bench (20000, 500);
    return 0;
}
