#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <juce_core/juce_core.h>

#include "engine/StereoLanes.h"

// The exact replacements of std::round and std::floor must give the library's bits for every
// value, signed zeros and ties included: the converters' output depends on it bit for bit.
namespace
{
    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); }

    std::vector<double> edgeValues()
    {
        std::vector<double> values = { 0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 0.49999999999999994, -0.49999999999999994,
                                       1.5, -1.5, 2.5, -2.5, 2.7, -2.7, 1.0, -1.0, 32767.5, -32768.5,
                                       4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9.0e15, -9.0e15,
                                       1.0e300, -1.0e300, 4.9e-324, -4.9e-324, std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };

        // Every half and near-half step around the code ranges the quantisers use.
        for (double v = -70000.0; v <= 70000.0; v += 0.25)
            for (const double x : { v, std::nextafter (v, -1.0e9), std::nextafter (v, 1.0e9) })
                values.push_back (x);
        return values;
    }
}

TEST (StereoLanes, RoundAndFloorMatchTheLibraryBitForBit)
{
    for (const double v : edgeValues())
    {
        EXPECT_TRUE (sameBits (lanes::roundHalfAway (v), std::round (v))) << "round " << v;
        EXPECT_TRUE (sameBits (lanes::floorExact (v), std::floor (v))) << "floor " << v;

        const auto both = lanes::roundHalfAway (lanes::make (v, -v));
        EXPECT_TRUE (sameBits (both[0], std::round (v)) && sameBits (both[1], std::round (-v))) << "lanes " << v;
    }
}

// maxOf, minOf and limit stand in for juce::jmax, juce::jmin and juce::jlimit in the converters:
// same bits for every pair, signed zeros, infinities and NaN in either place included.
TEST (StereoLanes, MinMaxAndLimitMatchTheFrameworkForEveryPair)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.5, 1.0e-12, -32768.0, 32767.0, inf, -inf, nan };

    for (const double a : values)
    {
        for (const double b : values)
        {
            EXPECT_TRUE (sameBits (lanes::maxOf (lanes::splat (a), lanes::splat (b))[0], juce::jmax (a, b))) << a << " " << b;
            EXPECT_TRUE (sameBits (lanes::minOf (lanes::splat (a), lanes::splat (b))[0], juce::jmin (a, b))) << a << " " << b;

            if (! (a <= b)) // the framework asks lo <= hi
                continue;

            for (const double v : values)
            {
                EXPECT_TRUE (sameBits (lanes::limit (lanes::splat (a), lanes::splat (b), lanes::splat (v))[0], juce::jlimit (a, b, v)))
                    << a << " " << b << " " << v;
            }
        }
    }
}
