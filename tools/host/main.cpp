// velk-host: loads a VST3 bundle headlessly, lists its parameters and runs a test signal
// through it in single and double precision.
//   velk-host <bundle.vst3>
#include "HeadlessHost.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Takes the bundle path from the command line, loads the plug-in and prints its parameters,
// marking the bypass one. It then runs the same sine through the one instance twice, float first
// and double second, and prints the left channel's levels. The exit code is 2 without an argument,
// 1 when loading fails or the check on the output fails, else 0.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: velk-host <bundle.vst3>\n");
        return 2;
    }

    velkhost::initialise();
    std::string error;
    auto plugin = velkhost::Plugin::load (argv[1], 44100.0, 512, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "could not load %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    std::printf ("%s: %d parameters\n", plugin->name().c_str(), plugin->numParameters());
    const int bypass = plugin->bypassParameterIndex();
    for (const auto& p : plugin->parameters())
        std::printf ("  %2d  %-12s %s%s\n", p.index, p.name.c_str(), p.text.c_str(), p.index == bypass ? "  (bypass)" : "");

    // One second of a 1 kHz sine at -6 dBFS, in both precisions.
    const int length = 44100;
    std::vector<std::vector<float>> single (2, std::vector<float> ((size_t) length));
    std::vector<std::vector<double>> dual (2, std::vector<double> ((size_t) length));
    // The sample is rounded to float first and then widened, so both runs get identical values.
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            dual[(size_t) c][(size_t) i] = single[(size_t) c][(size_t) i] = (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 44100.0));

    // One infinite or NaN sample makes the whole result NaN, which the last check turns into exit
    // code 1.
    auto rms = [] (const auto& channel)
    {
        double sum = 0.0;
        bool finite = true;
        for (auto s : channel)
        {
            finite = finite && std::isfinite ((double) s);
            sum += (double) s * (double) s;
        }
        return finite ? std::sqrt (sum / (double) channel.size()) : NAN;
    };

    plugin->process (single);
    plugin->process (dual);
    velkhost::pumpMessages (100);

    // A plug-in that passes the sine unchanged gives 0.5 / sqrt (2), printed as 0.3536.
    const double rmsSingle = rms (single[0]), rmsDouble = rms (dual[0]);
    std::printf ("processed %d samples: output RMS %.4f (float), %.4f (double); latency %d samples\n",
                 length, rmsSingle, rmsDouble, plugin->latencySamples());

    if (! std::isfinite (rmsSingle) || ! std::isfinite (rmsDouble) || rmsSingle <= 0.0)
    {
        std::fprintf (stderr, "the processed signal is silent or not finite\n");
        return 1;
    }
    return 0;
}
