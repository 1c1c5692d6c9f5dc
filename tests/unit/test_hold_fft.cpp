/*
 * Checks a double-precision FFT, and the real-frame helpers that go with it, against a direct DFT,
 * against its own inverse and against a known bit-reversal table. Tables are prepared for one size
 * and then passed to transforms that overwrite separate real and imaginary arrays, so a test takes
 * its copies or its reference before the call. Input is noise seeded from the size, which makes a
 * failure repeat exactly. The choice between the AVX and baseline builds is held outside the
 * tables, so the test that changes it sets it back.
 */
#include <gtest/gtest.h>

#include "engine/HoldFft.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
    const int fftSizes[] = { 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

    // Uniform values in [-1, 1). The same seed gives the same sequence, which the bit comparison
    // of the two builds relies on for identical input.
    std::vector<double> noise (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<double> values ((size_t) n);
        for (auto& v : values)
            v = random.nextDouble() * 2.0 - 1.0;
        return values;
    }

    // Reference: the direct O(N^2) transform with exp (-j 2 pi k i / N).
    std::vector<std::complex<double>> directDft (const std::vector<double>& re, const std::vector<double>& im)
    {
        const size_t n = re.size();
        std::vector<std::complex<double>> out (n);
        for (size_t k = 0; k < n; ++k)
        {
            std::complex<double> sum;
            for (size_t i = 0; i < n; ++i)
            {
                // The exponential repeats every N steps, so reducing k * i first keeps the angle
                // within one turn and its rounding error small. For N = 8192 and k = i = 8191 the
                // product is 67092481, which is 8190 whole turns plus 1, so the angle is just -2
                // pi / 8192.
                const double angle = -2.0 * juce::MathConstants<double>::pi * (double) ((k * i) % n) / (double) n;
                sum += std::complex<double> (re[i], im[i]) * std::polar (1.0, angle);
            }
            out[k] = sum;
        }
        return out;
    }
}

TEST (HoldFft, ForwardTransformMatchesDirectDft)
{
    for (const int n : fftSizes)
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);

        auto re = noise (n, n);
        auto im = noise (n, n + 1);
        const auto expected = directDft (re, im);
        fftInPlace (tables, re.data(), im.data(), false);

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
            worst = std::max (worst, std::abs (std::complex<double> (re[(size_t) k], im[(size_t) k]) - expected[(size_t) k]));

        // The bound grows with N because each bin sums N terms: 6.4e-8 at 64, about 8.2e-6 at
        // 8192.
        EXPECT_LT (worst, 1.0e-9 * n) << "N = " << n;
    }
}

TEST (HoldFft, InverseUndoesForward)
{
    for (const int n : fftSizes)
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);

        const auto originalRe = noise (n, 3 * n);
        const auto originalIm = noise (n, 3 * n + 1);
        auto re = originalRe;
        auto im = originalIm;
        fftInPlace (tables, re.data(), im.data(), false);
        // No division by N follows, so this passes only if the inverse applies the 1/N scale
        // itself.
        fftInPlace (tables, re.data(), im.data(), true);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (re[(size_t) i], originalRe[(size_t) i], 1.0e-12) << "N = " << n << ", i = " << i;
            ASSERT_NEAR (im[(size_t) i], originalIm[(size_t) i], 1.0e-12) << "N = " << n << ", i = " << i;
        }
    }
}

TEST (HoldFft, InverseRealFftRebuildsARealFrameFromItsHalfSpectrum)
{
    for (const int n : fftSizes)
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);

        const auto frame = noise (n, 5 * n);
        auto re = frame;
        std::vector<double> im ((size_t) n, 0.0);
        fftInPlace (tables, re.data(), im.data(), false);

        // Only bins 0 .. N/2 may be read: spoil the upper half and the imaginary DC/Nyquist.
        for (int k = n / 2 + 1; k < n; ++k)
            re[(size_t) k] = im[(size_t) k] = 1.0e6;
        im[0] = 7.0;
        im[(size_t) n / 2] = -7.0;

        inverseRealFft (tables, re.data(), im.data());

        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (re[(size_t) i], frame[(size_t) i], 1.0e-12) << "N = " << n << ", i = " << i;
            // The imaginary array must come back as zeros although it went in holding spoiled
            // values.
            ASSERT_NEAR (im[(size_t) i], 0.0, 1.0e-12) << "N = " << n << ", i = " << i;
        }
    }
}

TEST (HoldFft, BitReverseIsAnInvolutionOverLog2NBits)
{
    HoldFftTables tables;
    prepareFftTables (tables, 16);
    // Four-bit reversal: 1 is 0001 and becomes 1000 = 8, 3 is 0011 and becomes 1100 = 12. The
    // literal table is needed because the identity would also pass the involution check below.
    const int expected[16] = { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (tables.bitReverse[i], expected[i]) << "i = " << i;

    // Reuses the tables, so a second prepare must fully replace the 16-point contents. Indices now
    // have 13 bits, and 1 maps to 4096.
    prepareFftTables (tables, 8192);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (tables.bitReverse[tables.bitReverse[i]], i);
}

TEST (HoldFft, PairedRealTransformsMatchTwoSingleOnes)
{
    for (const int n : fftSizes)
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);
        const auto a = noise (n, 7 * n);
        const auto b = noise (n, 7 * n + 1);

        // Forward: a + j b in one transform against each frame alone.
        std::vector<double> re = a, im = b, otherRe ((size_t) n), otherIm ((size_t) n);
        // By linearity the transform of a + j b is A + j B, and the conjugate symmetry of real
        // frames lets the two be separated. The spectrum of a replaces the inputs in re and im;
        // that of b goes to the other two arrays.
        forwardRealFftPair (tables, re.data(), im.data(), otherRe.data(), otherIm.data());
        std::vector<double> aRe = a, aIm ((size_t) n, 0.0), bRe = b, bIm ((size_t) n, 0.0);
        fftInPlace (tables, aRe.data(), aIm.data(), false);
        fftInPlace (tables, bRe.data(), bIm.data(), false);
        // Bins above N/2 are not compared, so nothing here fixes what the pair transform leaves in
        // them.
        for (int k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR (re[(size_t) k], aRe[(size_t) k], 1.0e-10) << "N = " << n << ", bin " << k;
            ASSERT_NEAR (im[(size_t) k], aIm[(size_t) k], 1.0e-10) << "N = " << n << ", bin " << k;
            ASSERT_NEAR (otherRe[(size_t) k], bRe[(size_t) k], 1.0e-10) << "N = " << n << ", bin " << k;
            ASSERT_NEAR (otherIm[(size_t) k], bIm[(size_t) k], 1.0e-10) << "N = " << n << ", bin " << k;
        }

        // Inverse: both half spectra back to their frames in one transform.
        inverseRealFftPair (tables, aRe.data(), aIm.data(), bRe.data(), bIm.data());
        // Both frames come back in the first two arrays: aRe now holds a and aIm holds b, in place
        // of the spectrum of a.
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (aRe[(size_t) i], a[(size_t) i], 1.0e-12) << "N = " << n << ", i = " << i;
            ASSERT_NEAR (aIm[(size_t) i], b[(size_t) i], 1.0e-12) << "N = " << n << ", i = " << i;
        }
    }
}

// Sizes below HOLD's smallest window take the other permutation paths (a list of swaps below
// 16, a single tile at 16, tiles of one middle bit at 32).
TEST (HoldFft, SmallTransformsMatchDirectDftAndInvert)
{
    for (const int n : { 2, 4, 8, 16, 32 })
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);

        const auto originalRe = noise (n, 11 * n);
        const auto originalIm = noise (n, 11 * n + 1);
        const auto expected = directDft (originalRe, originalIm);
        auto re = originalRe;
        auto im = originalIm;

        fftInPlace (tables, re.data(), im.data(), false);
        for (int k = 0; k < n; ++k)
            ASSERT_LT (std::abs (std::complex<double> (re[(size_t) k], im[(size_t) k]) - expected[(size_t) k]), 1.0e-12)
                << "N = " << n << ", bin " << k;

        fftInPlace (tables, re.data(), im.data(), true);
        for (int i = 0; i < n; ++i)
        {
            // Tighter than for the large sizes, as N = 32 has only five radix-2 levels in which
            // rounding can build up; 1.0e-14 is about 45 double epsilons.
            ASSERT_NEAR (re[(size_t) i], originalRe[(size_t) i], 1.0e-14) << "N = " << n << ", i = " << i;
            ASSERT_NEAR (im[(size_t) i], originalIm[(size_t) i], 1.0e-14) << "N = " << n << ", i = " << i;
        }
    }
}

// The transform also exists in a build for processors with AVX, taken where the processor has
// it: the baseline build must give the same bits, forward and inverse.
TEST (HoldFft, BaselineAndAvxBuildsGiveTheSameBits)
{
    for (const int n : { 4, 8, 16, 32, 64, 128, 2048, 4096, 8192 })
    {
        HoldFftTables tables;
        prepareFftTables (tables, n);

        for (const bool inverse : { false, true })
        {
            std::vector<double> re[2] = { noise (n, 13 * n), noise (n, 13 * n) };
            std::vector<double> im[2] = { noise (n, 13 * n + 1), noise (n, 13 * n + 1) };

            for (int build = 0; build < 2; ++build)
            {
                // Pass 0 forces the baseline and pass 1 permits AVX. On a processor without AVX
                // both passes run the baseline and agree trivially.
                allowAvxTransform (build == 1);
                fftInPlace (tables, re[build].data(), im[build].data(), inverse);
            }
            // The setting outlasts the loop, so it is restored before the checks and later
            // transforms are not left on the baseline.
            allowAvxTransform (true);

            // Comparing bytes is stricter than comparing values: 0.0 and -0.0 count as different,
            // and a last-bit rounding change fails.
            EXPECT_EQ (std::memcmp (re[0].data(), re[1].data(), sizeof (double) * (size_t) n), 0) << "N = " << n << (inverse ? ", inverse" : ", forward");
            EXPECT_EQ (std::memcmp (im[0].data(), im[1].data(), sizeof (double) * (size_t) n), 0) << "N = " << n << (inverse ? ", inverse" : ", forward");
        }
    }
}
