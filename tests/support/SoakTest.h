#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include "support/SoakDriver.h"

namespace soak
{
    // The soak as the tests run it: six instances, the last three mirroring the states of the
    // first three, the third of each three at 96 kHz (the others at 44.1 kHz), for
    // VELK_SOAK_SECONDS (5 s by default); then the figures are printed and checked.
    // makeInstance (slot 0..2, sampleRate, blockSize) returns a std::unique_ptr<Instance>;
    // pump (ms) runs the message loop for about that long.
    template <typename Instance, typename MakeInstance>
    void soakSixInstances (MakeInstance&& makeInstance, const std::function<void (int)>& pump)
    {
        Settings settings;
        settings.seconds = secondsFromEnvironment (5.0);

        std::vector<std::unique_ptr<Instance>> owned;
        std::vector<Instance*> instances, mirrors;
        for (int i = 0; i < 6; ++i)
        {
            const int slot = i % 3;
            owned.push_back (makeInstance (slot, slot == 2 ? 96000.0 : 44100.0, settings.blockSize));
            (i < 3 ? instances : mirrors).push_back (owned.back().get());
        }

        Figures figures;
        run (settings, instances, mirrors, pump, figures);

        std::cout << summary (figures, instances.size()) << std::endl;
        EXPECT_EQ (figures.nonFiniteBlocks.load(), 0);
        for (const auto& failure : figures.failures)
            ADD_FAILURE() << failure;
        EXPECT_GT (figures.blocks.load(), 100);
        EXPECT_GT (figures.roundTrips.load(), 10);
        EXPECT_GT (figures.restores.load(), 3);
    }
}
