#pragma once

#include <cmath>

// The editor's design frame: 1000 units wide and panelHeight + 40 units high, scaled as a whole
// to the window. Plain arithmetic, any thread.
namespace DesignFrame
{
    constexpr float width = 1000.0f;
    constexpr float topStripHeight = 40.0f;     // the bar and the strip buttons
    constexpr float messageStripHeight = 40.0f; // the short messages over the panel's foot

    // Nearest integer with halves to even, whatever rounding mode the host has set.
    inline int nearest (double x)
    {
        const double below = std::floor (x);
        const double fraction = x - below;
        if (fraction > 0.5)
            return (int) below + 1;
        if (fraction < 0.5)
            return (int) below;
        return std::fmod (below, 2.0) == 0.0 ? (int) below : (int) below + 1;
    }
}
