// Runs a fuzz target over kept inputs, without libFuzzer: every file in the folders given (and
// every file given directly), in name order. Fails when an input takes longer than the limit.
//   replay_<target> [-max_ms=100] <folder or file>...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
// Weak, so a target without this function still links; its address is then null, which main tests
// before calling.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv) __attribute__ ((weak));

// Collects all inputs first, then runs them one by one. A slow input is only counted and the run
// goes on, whereas a target that aborts on a broken property ends the whole replay there.
int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    double limitMs = 100.0;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        // rfind from position 0 matches only at the start, and 8 is the length of "-max_ms=". The
        // limit holds for every input wherever it stands among the arguments, as nothing runs
        // until all are read.
        if (arg.rfind ("-max_ms=", 0) == 0)
        {
            limitMs = std::stod (arg.substr (8));
            continue;
        }

        std::error_code error;
        if (std::filesystem::is_directory (arg, error))
        {
            std::vector<std::filesystem::path> files;
            // Only the folder's own files are taken; subfolders are not entered.
            for (const auto& entry : std::filesystem::directory_iterator (arg, error))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
            // Directory iteration has no fixed order, so sorting makes runs repeatable. Folders
            // and files keep the order of the arguments.
            std::sort (files.begin(), files.end());
            inputs.insert (inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::is_regular_file (arg, error))
        {
            inputs.emplace_back (arg);
        }
    }

    // Finding nothing counts as a failure, so a mistyped or empty folder cannot pass as a good
    // run.
    if (inputs.empty())
    {
        std::fprintf (stderr, "no inputs found\n");
        return 1;
    }

    int slow = 0;
    double slowest = 0.0;
    for (const auto& path : inputs)
    {
        std::ifstream stream (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
        std::vector<std::uint8_t> data (bytes.begin(), bytes.end());

        // Timing starts after the file is read, so only the target's own work counts.
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput (data.data(), data.size());
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        slowest = std::max (slowest, ms);
        // Exactly the limit still passes: at 100, an input of 100.0 ms is fine and 100.1 ms is
        // slow.
        if (ms > limitMs)
        {
            std::fprintf (stderr, "slow input (%.1f ms > %.0f ms): %s\n", ms, limitMs, path.c_str());
            ++slow;
        }
    }

    std::printf ("%zu inputs replayed, slowest %.1f ms\n", inputs.size(), slowest);
    return slow == 0 ? 0 : 1;
}
