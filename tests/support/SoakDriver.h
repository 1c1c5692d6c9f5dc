#pragma once

// A concurrency soak over several plug-in instances in one process: one audio thread per
// instance processing blocks of random size, an automation thread moving parameters, a state
// thread saving, checking and restoring states, while the calling (message) thread runs the
// message loop. Plain C++, so that it drives the processor directly or a hosted bundle alike.
//
// An Instance offers:
//   void process (std::vector<std::vector<float>>&) and the same for double
//   int numParameters(); void setParameter (int index, float normalised)
//   std::vector<std::string> texts()                  the values as shown, in parameter order
//   std::vector<unsigned char> saveState()            what a host stores
//   void restoreState (const std::vector<unsigned char>&)
//   std::string stateXml (const std::vector<unsigned char>& saved)   the plug-in's own XML in it
//   void pollLikeEditor()                             message thread: what a window would read

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace soak
{
    // The soak's length in seconds: VELK_SOAK_SECONDS when set, else the fallback.
    inline double secondsFromEnvironment (double fallback)
    {
        const char* text = std::getenv ("VELK_SOAK_SECONDS");
        return text != nullptr ? std::atof (text) : fallback;
    }

    struct Settings
    {
        double seconds = 10.0;
        int blockSize = 512;
        double sampleRate = 44100.0;
    };

    struct Figures
    {
        std::atomic<long> blocks { 0 };
        std::atomic<long> samples { 0 };
        std::atomic<long> automationChanges { 0 };
        std::atomic<long> roundTrips { 0 };
        std::atomic<long> restores { 0 };
        std::atomic<long> nonFiniteBlocks { 0 };
        std::atomic<long> mismatches { 0 };
        double seconds = 0.0;

        std::mutex failureLock;
        std::vector<std::string> failures; // the first few, for the report

        void fail (const std::string& what)
        {
            ++mismatches;
            const std::lock_guard<std::mutex> lock (failureLock);
            if (failures.size() < 10)
                failures.push_back (what);
        }
    };

    // id -> plain value and the loaded name, read from a state's XML text.
    struct StateValues
    {
        std::map<std::string, double> params;
        std::string loadedName;
    };

    inline StateValues parseState (const std::string& xml)
    {
        StateValues values;
        static const std::regex param ("<PARAM id=\"([^\"]*)\" value=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator (xml.begin(), xml.end(), param); it != std::sregex_iterator(); ++it)
        {
            const std::string text = (*it)[2];
            double v = std::nan ("");
            std::from_chars (text.data(), text.data() + text.size(), v);
            values.params[(*it)[1]] = v;
        }
        static const std::regex name ("velk_loadedname=\"([^\"]*)\"");
        std::smatch match;
        if (std::regex_search (xml, match, name))
            values.loadedName = match[1];
        return values;
    }

    // Empty when the two states hold the same settings, else what differs.
    inline std::string compareStates (const StateValues& expected, const StateValues& actual)
    {
        if (expected.params.size() != 13)
            return "saved state holds " + std::to_string (expected.params.size()) + " parameters";
        if (expected.loadedName != actual.loadedName)
            return "loaded name '" + expected.loadedName + "' came back as '" + actual.loadedName + "'";
        for (const auto& [id, value] : expected.params)
        {
            const auto found = actual.params.find (id);
            if (found == actual.params.end())
                return id + " missing after the restore";
            if (! std::isfinite (value) || std::abs (found->second - value) > 1.0e-4 * std::max (1.0, std::abs (value)))
                return id + " " + std::to_string (value) + " came back as " + std::to_string (found->second);
        }
        return {};
    }

    template <typename Sample>
    bool allFinite (const std::vector<std::vector<Sample>>& channels)
    {
        for (const auto& channel : channels)
            for (auto s : channel)
                if (! std::isfinite (s))
                    return false;
        return true;
    }

    // instances[i] is soaked; mirrors[i] receives its saved states and nothing else.
    // pump (ms) runs the message loop for about that long.
    template <typename Instance>
    void run (const Settings& settings, std::vector<Instance*> instances, std::vector<Instance*> mirrors,
              const std::function<void (int)>& pump, Figures& figures)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> finished { 0 };
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();

        // Audio: instance i runs in double precision when i is odd. Bursts of non-finite and
        // very large input are mixed in; every output block must be finite.
        for (size_t i = 0; i < instances.size(); ++i)
        {
            threads.emplace_back ([&, i]
            {
                std::mt19937 random ((unsigned) (100 + i));
                std::uniform_int_distribution<int> sizes (1, settings.blockSize);
                std::uniform_real_distribution<double> noise (-1.0, 1.0);
                double phase = 0.0;

                auto fill = [&] (auto& channels, int n)
                {
                    for (auto& channel : channels)
                    {
                        channel.resize ((size_t) n);
                        for (int s = 0; s < n; ++s)
                            channel[(size_t) s] = (typename std::decay_t<decltype (channel)>::value_type)
                                (0.5 * std::sin (phase + 0.05 * s) + 0.1 * noise (random));
                    }
                    phase += 0.05 * n;
                    const int kind = (int) (random() % 64);
                    if (kind == 0)
                        channels[0][(size_t) (random() % (unsigned) n)] = std::numeric_limits<float>::quiet_NaN();
                    else if (kind == 1)
                        channels.back()[0] = -std::numeric_limits<float>::infinity();
                    else if (kind == 2)
                        channels[0][(size_t) (random() % (unsigned) n)] = 1.0e30f;
                };

                std::vector<std::vector<float>> single (2);
                std::vector<std::vector<double>> dual (2);
                while (! stop.load())
                {
                    const int n = sizes (random);
                    bool finite;
                    if (i % 2 == 1)
                    {
                        fill (dual, n);
                        instances[i]->process (dual);
                        finite = allFinite (dual);
                    }
                    else
                    {
                        fill (single, n);
                        instances[i]->process (single);
                        finite = allFinite (single);
                    }
                    if (! finite)
                        ++figures.nonFiniteBlocks;
                    ++figures.blocks;
                    figures.samples += n;
                }
                ++finished;
            });
        }

        // Automation: any parameter of any instance, inside a gesture, often model and HOLD.
        threads.emplace_back ([&]
        {
            std::mt19937 random (7);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            while (! stop.load())
            {
                auto* instance = instances[random() % instances.size()];
                const int count = instance->numParameters();
                const int pick = (int) (random() % (unsigned) (count + 4));
                const int index = pick < count ? pick : (pick - count < 2 ? 1 : 6); // model, hold
                instance->setParameter (index, unit (random));
                ++figures.automationChanges;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            ++finished;
        });

        // State: save an instance, restore the block into its mirror and check that the mirror
        // saves the same settings; every third block is also restored into the instance itself.
        threads.emplace_back ([&]
        {
            size_t next = 0;
            while (! stop.load())
            {
                const size_t i = next++ % instances.size();
                const auto saved = instances[i]->saveState();
                const auto expected = parseState (instances[i]->stateXml (saved));

                mirrors[i]->restoreState (saved);
                const auto mirrored = mirrors[i]->saveState();
                const auto difference = compareStates (expected, parseState (mirrors[i]->stateXml (mirrored)));
                if (! difference.empty())
                    figures.fail ("instance " + std::to_string (i) + ": " + difference);
                ++figures.roundTrips;

                if (next % 3 == 0)
                {
                    instances[i]->restoreState (saved);
                    ++figures.restores;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            ++finished;
        });

        // Message thread: timers, async updates and what an open window would poll.
        const auto end = start + std::chrono::duration<double> (settings.seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            pump (10);
            for (auto* instance : instances)
                instance->pollLikeEditor();
        }

        // A host's state calls may wait for the message thread, so it keeps running until
        // every thread has finished.
        stop = true;
        while (finished.load() < (int) threads.size())
            pump (5);
        for (auto& thread : threads)
            thread.join();
        pump (50);
        figures.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // At rest, every instance's state restores into its mirror showing the same values. A
        // hosted plug-in receives the last automation with its next block, so each gets one.
        // A restore that overlapped a block carrying automation can leave the framework's host
        // showing the value of the restored stream while the processor took the block's later
        // one (the host reads its controller back after the restore), so each instance first
        // takes its own state once more at rest, as a host reopening the session would.
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i]->restoreState (instances[i]->saveState());
            pump (20);

            if (i % 2 == 1)
            {
                std::vector<std::vector<double>> block (2, std::vector<double> (64, 0.0));
                instances[i]->process (block);
            }
            else
            {
                std::vector<std::vector<float>> block (2, std::vector<float> (64, 0.0f));
                instances[i]->process (block);
            }
            pump (20);

            mirrors[i]->restoreState (instances[i]->saveState());
            pump (20);
            const auto want = instances[i]->texts(), got = mirrors[i]->texts();
            if (want.size() != got.size())
                figures.fail ("at rest, instance " + std::to_string (i) + ": parameter count differs");
            for (size_t p = 0; p < want.size() && p < got.size(); ++p)
                if (want[p] != got[p])
                    figures.fail ("at rest, instance " + std::to_string (i) + " parameter " + std::to_string (p)
                                  + ": " + want[p] + " came back as " + got[p]);
            ++figures.roundTrips;
        }
    }

    inline std::string summary (const Figures& figures, size_t instances)
    {
        return "soak: " + std::to_string (instances) + " instances, " + std::to_string ((int) figures.seconds) + " s, "
               + std::to_string (figures.blocks.load()) + " blocks (" + std::to_string (figures.samples.load())
               + " samples), " + std::to_string (figures.automationChanges.load()) + " parameter changes, "
               + std::to_string (figures.roundTrips.load()) + " state round trips, "
               + std::to_string (figures.restores.load()) + " restores into running instances";
    }
}
