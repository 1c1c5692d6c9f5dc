/*
 * Runs the shared soak test on built bundles by wrapping each hosted plug-in in the interface the
 * soak expects. The first lambda creates an instance for a slot, and the second lets the soak run
 * the message loop for a given time. Most members forward straight to the plugin, while the
 * constructor sets up transport and precision and stateXml unpacks the saved state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/E2ESupport.h"
#include "support/SoakTest.h"

namespace
{
    // The built bundle in the headless host, driven from the soak's threads as a host would.
    struct HostedInstance
    {
        std::unique_ptr<velkhost::Plugin> plugin;

        // The plug-in is loaded first, then given a playing transport at 128 bpm, 16 quarter notes
        // in, and then prepared with 2 channels in the chosen precision.
        HostedInstance (double sampleRate, int blockSize, bool doublePrecision)
            : plugin (loadBuiltPlugin (sampleRate, blockSize))
        {
            velkhost::Transport transport;
            transport.hasPosition = true;
            transport.bpm = 128.0;
            transport.ppqPosition = 16.0;
            transport.playing = true;
            plugin->setTransport (transport);
            plugin->prepare (sampleRate, blockSize, 2, doublePrecision);
        }

        // The two overloads let the soak pass either sample type; the buffer's element type picks
        // the call.
        void process (std::vector<std::vector<float>>& channels) { plugin->process (channels); }
        void process (std::vector<std::vector<double>>& channels) { plugin->process (channels); }
        int numParameters() const { return plugin->numParameters(); }
        void setParameter (int index, float normalised) { plugin->setParameter (index, normalised); }

        std::vector<std::string> texts() const
        {
            std::vector<std::string> result;
            for (const auto& p : plugin->parameters())
                result.push_back (p.text);
            return result;
        }

        std::vector<unsigned char> saveState() { return plugin->saveState(); }
        void restoreState (const std::vector<unsigned char>& state) { plugin->restoreState (state); }

        std::string stateXml (const std::vector<unsigned char>& state) const
        {
            const auto own = velkhost::Plugin::processorStateOf (state);
            // The XML sits between an 8-byte header and one closing zero byte. A block of 10 bytes
            // therefore gives 1 character, and one of 9 or fewer gives an empty string, which also
            // keeps the iterators in range.
            return own.size() > 9 ? std::string (own.begin() + 8, own.end() - 1) : std::string();
        }

        void pollLikeEditor() { plugin->latencySamples(); }
    };
}

TEST (BuiltBundleSoak, InstancesStayFiniteAndStatesRoundTrip)
{
    // The middle slot's bundle runs in double precision.
    soak::soakSixInstances<HostedInstance> (
        [] (int slot, double sampleRate, int blockSize)
        { return std::make_unique<HostedInstance> (sampleRate, blockSize, slot % 2 == 1); },
        [] (int ms) { velkhost::pumpMessages (ms); });
}
