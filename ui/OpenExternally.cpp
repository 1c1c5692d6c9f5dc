#include "ui/OpenExternally.h"

#include <algorithm>
#include <memory>
#include <vector>

juce::StringArray openCommandFor (const juce::String& target)
{
    juce::StringArray command;
    command.add ("xdg-open");
    command.add (target);
    return command;
}

bool openWithSystem (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    // Openers that have finished are reaped (isRunning waits for them) before a new one starts.
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;

    running.erase (std::remove_if (running.begin(), running.end(),
                                   [] (const auto& process) { return ! process->isRunning(); }),
                   running.end());

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (openCommandFor (target), 0))
        return false;

    running.push_back (std::move (process));
    return true;
}
