#include "engine/HoldFft.h"

#include <cmath>
#include <cstring>

#include "engine/StereoLanes.h"

namespace
{
    // The first stage leaves a multiple of three stages: radix 2, 4 or 8 with twiddles 1 when
    // log2 N mod 3 is 1, 2 or 0. Returns the eighth length of the first twiddled radix-8 stage.
    int firstRadix8Eighth (int size)
    {
        int bits = 0;
        while ((1 << bits) < size)
            ++bits;
        return bits % 3 == 1 ? 2 : (bits % 3 == 2 ? 4 : 8);
    }

    constexpr int reversedBlock[8] = { 0, 4, 2, 6, 1, 5, 3, 7 }; // j reversed over 3 bits
}

void prepareFftTables (HoldFftTables& tables, int size)
{
    jassert (size >= 2 && juce::isPowerOfTwo (size));

    tables.size = size;
    tables.cosTable.resize (size / 2);
    tables.sinTable.resize (size / 2);
    tables.bitReverse.resize (size);

    for (int i = 0; i < size / 2; ++i)
    {
        const double angle = juce::MathConstants<double>::twoPi * (double) i / (double) size;
        tables.cosTable.set (i, std::cos (angle));
        tables.sinTable.set (i, std::sin (angle));
    }

    // Block j of a radix-8 group holds the sub-transform p = j reversed and is turned by
    // w^(p k) with w = exp (-j 2 pi / (8e)): table index i = p k N / (8e) < 7N/8; from N/2 on
    // cos and sin change sign.
    tables.radix8Twiddles.clearQuick();
    for (int eighth = firstRadix8Eighth (size); 8 * eighth <= size; eighth <<= 3)
    {
        const int step = size / (8 * eighth);
        for (int j = 1; j < 8; ++j)
        {
            const int p = reversedBlock[j];
            for (int k = 0; k < eighth; ++k)
            {
                const int i = p * k * step;
                tables.radix8Twiddles.add (i < size / 2 ? tables.cosTable[i] : -tables.cosTable[i - size / 2]);
            }
            for (int k = 0; k < eighth; ++k)
            {
                const int i = p * k * step;
                tables.radix8Twiddles.add (i < size / 2 ? tables.sinTable[i] : -tables.sinTable[i - size / 2]);
            }
        }
    }

    int bits = 0;
    while ((1 << bits) < size)
        ++bits;

    for (int i = 0; i < size; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                reversed |= 1 << (bits - 1 - b);
        tables.bitReverse.set (i, reversed);
    }

    // The permutation as a list of swaps, so that applying it takes no data-dependent branch.
    tables.swapPairs.clearQuick();
    for (int i = 0; i < size; ++i)
    {
        if (tables.bitReverse[i] > i)
        {
            tables.swapPairs.add (i);
            tables.swapPairs.add (tables.bitReverse[i]);
        }
    }
}

namespace
{
    using lanes::Lanes;

    inline Lanes load (const double* p) noexcept   { Lanes v; std::memcpy (&v, p, sizeof v); return v; }
    inline void store (double* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

    // p[1], p[0] and the other way round.
    inline Lanes swapLanes (Lanes v) noexcept { return (Lanes) _mm_shuffle_pd ((__m128d) v, (__m128d) v, 1); }
    inline Lanes loadReversed (const double* p) noexcept { return swapLanes (load (p)); }
    inline void storeReversed (double* p, Lanes v) noexcept { store (p, swapLanes (v)); }

    template <typename T> inline T broadcast (double v) noexcept;
    template <> inline double broadcast<double> (double v) noexcept { return v; }
    template <> inline Lanes broadcast<Lanes> (double v) noexcept { return lanes::splat (v); }

    // (a, b) becomes (a + b, a - b).
    template <typename T>
    inline void butterfly (T& ar, T& ai, T& br, T& bi) noexcept
    {
        const T sr = ar + br, si = ai + bi;
        br = ar - br;
        bi = ai - bi;
        ar = sr;
        ai = si;
    }

    // Times -j (forward) or +j (inverse).
    template <bool Inverse, typename T>
    inline void quarterTurn (T& r, T& i) noexcept
    {
        const T t = r;
        r = Inverse ? -i : i;
        i = Inverse ? t : -t;
    }

    // Times (1 - j) / sqrt 2 (forward) or (1 + j) / sqrt 2 (inverse).
    template <bool Inverse, typename T>
    inline void eighthTurn (T& r, T& i) noexcept
    {
        const T c = broadcast<T> (0.70710678118654752440);
        const T t = r;
        r = Inverse ? c * (t - i) : c * (t + i);
        i = Inverse ? c * (i + t) : c * (i - t);
    }

    // 8-point decimation-in-time butterflies (three radix-2 stages with twiddles 1, -j and
    // the eighth turns) over values in bit-reversed order; the results in natural order.
    template <bool Inverse, typename T>
    inline void butterflies8 (T (&r)[8], T (&i)[8]) noexcept
    {
        butterfly (r[0], i[0], r[1], i[1]);
        butterfly (r[2], i[2], r[3], i[3]);
        butterfly (r[4], i[4], r[5], i[5]);
        butterfly (r[6], i[6], r[7], i[7]);

        quarterTurn<Inverse> (r[3], i[3]);
        quarterTurn<Inverse> (r[7], i[7]);
        butterfly (r[0], i[0], r[2], i[2]);
        butterfly (r[1], i[1], r[3], i[3]);
        butterfly (r[4], i[4], r[6], i[6]);
        butterfly (r[5], i[5], r[7], i[7]);

        eighthTurn<Inverse> (r[5], i[5]);
        quarterTurn<Inverse> (r[6], i[6]);
        eighthTurn<Inverse> (r[7], i[7]);
        quarterTurn<Inverse> (r[7], i[7]);
        butterfly (r[0], i[0], r[4], i[4]);
        butterfly (r[1], i[1], r[5], i[5]);
        butterfly (r[2], i[2], r[6], i[6]);
        butterfly (r[3], i[3], r[7], i[7]);
    }

    // One radix-8 stage of eighth length e >= 2, on k and k + 1 at once: block j times its
    // twiddle (cos - j sin forward, cos + j sin inverse), then the 8-point butterflies.
    template <bool Inverse>
    void radix8Stage (double* __restrict re, double* __restrict im, int n, int e, const double* __restrict w) noexcept
    {
        for (int start = 0; start < n; start += 8 * e)
        {
            double* r0 = re + start;
            double* i0 = im + start;

            for (int k = 0; k < e; k += 2)
            {
                Lanes r[8], i[8];
                r[0] = load (r0 + k);
                i[0] = load (i0 + k);

                for (int j = 1; j < 8; ++j)
                {
                    const Lanes xr = load (r0 + j * e + k), xi = load (i0 + j * e + k);
                    const Lanes c = load (w + (2 * j - 2) * e + k), s = load (w + (2 * j - 1) * e + k);
                    r[j] = Inverse ? xr * c - xi * s : xr * c + xi * s;
                    i[j] = Inverse ? xr * s + xi * c : xi * c - xr * s;
                }

                butterflies8<Inverse> (r, i);

                for (int j = 0; j < 8; ++j)
                {
                    store (r0 + j * e + k, r[j]);
                    store (i0 + j * e + k, i[j]);
                }
            }
        }
    }

    // The first stage of radix 2, 4 or 8 (all twiddles 1) with the inverse's scale.
    template <bool Inverse, int Radix>
    void firstStage (double* __restrict re, double* __restrict im, int n, double scale) noexcept
    {
        for (int a = 0; a < n; a += Radix)
        {
            double r[8] = {}, i[8] = {};
            for (int j = 0; j < Radix; ++j)
            {
                r[j] = re[a + j] * scale;
                i[j] = im[a + j] * scale;
            }

            if (Radix == 2)
            {
                butterfly (r[0], i[0], r[1], i[1]);
            }
            else if (Radix == 4)
            {
                butterfly (r[0], i[0], r[1], i[1]);
                butterfly (r[2], i[2], r[3], i[3]);
                quarterTurn<Inverse> (r[3], i[3]);
                butterfly (r[0], i[0], r[2], i[2]);
                butterfly (r[1], i[1], r[3], i[3]);
            }
            else
            {
                butterflies8<Inverse> (r, i);
            }

            for (int j = 0; j < Radix; ++j)
            {
                re[a + j] = r[j];
                im[a + j] = i[j];
            }
        }
    }

    template <bool Inverse>
    void transform (const HoldFftTables& tables, double* __restrict re, double* __restrict im) noexcept
    {
        const int n = tables.size;
        const int* pairs = tables.swapPairs.begin();
        const int numPairs = tables.swapPairs.size() / 2;

        for (int p = 0; p < numPairs; ++p)
        {
            const int i = pairs[2 * p], j = pairs[2 * p + 1];
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }

        // The inverse's 1/N scale is a power of two, so applying it in the first stage instead
        // of after the last gives the same values.
        const double scale = Inverse ? 1.0 / (double) n : 1.0;
        int eighth = firstRadix8Eighth (n);

        if (eighth == 2)
            firstStage<Inverse, 2> (re, im, n, scale);
        else if (eighth == 4)
            firstStage<Inverse, 4> (re, im, n, scale);
        else if (n >= 8)
            firstStage<Inverse, 8> (re, im, n, scale);

        const double* w = tables.radix8Twiddles.begin();
        for (; 8 * eighth <= n; eighth <<= 3)
        {
            radix8Stage<Inverse> (re, im, n, eighth, w);
            w += 14 * eighth;
        }
    }
}

// audio thread
void fftInPlace (const HoldFftTables& tables, double* re, double* im, bool inverse)
{
    if (inverse)
        transform<true> (tables, re, im);
    else
        transform<false> (tables, re, im);
}

// audio thread
void inverseRealFft (const HoldFftTables& tables, double* re, double* im)
{
    const int n = tables.size;
    im[0] = 0.0;
    im[n / 2] = 0.0;

    for (int k = 1; k < n / 2; ++k)
    {
        re[n - k] = re[k];
        im[n - k] = -im[k];
    }

    fftInPlace (tables, re, im, true);
}

// Z = FFT (a + j b) gives A[k] = (Z[k] + conj Z[N-k]) / 2 and B[k] = (Z[k] - conj Z[N-k]) / 2j.
// audio thread
void forwardRealFftPair (const HoldFftTables& tables, double* re, double* im, double* otherRe, double* otherIm)
{
    const int n = tables.size;
    fftInPlace (tables, re, im, false);

    // Bins above N/2 are only read, so the split can run in place; bins 1 .. N/2 - 2 two at a
    // time, their mirrors read backwards.
    auto split = [&] (int k)
    {
        const int mirror = (n - k) & (n - 1);
        const double zr = re[k], zi = im[k], mr = re[mirror], mi = im[mirror];
        re[k] = 0.5 * (zr + mr);
        im[k] = 0.5 * (zi - mi);
        otherRe[k] = 0.5 * (zi + mi);
        otherIm[k] = 0.5 * (mr - zr);
    };

    split (0);
    const Lanes half = lanes::splat (0.5);
    int k = 1;
    for (; k + 1 < n / 2; k += 2)
    {
        const Lanes zr = load (re + k), zi = load (im + k);
        const Lanes mr = loadReversed (re + n - k - 1), mi = loadReversed (im + n - k - 1);
        store (re + k, half * (zr + mr));
        store (im + k, half * (zi - mi));
        store (otherRe + k, half * (zi + mi));
        store (otherIm + k, half * (mr - zr));
    }
    for (; k <= n / 2; ++k)
        split (k);
}

// Z[k] = X[k] + j Y[k] over the full circle from the two Hermitian halves; the inverse of Z
// is x + j y. audio thread
void inverseRealFftPair (const HoldFftTables& tables, double* re, double* im, const double* otherRe, const double* otherIm)
{
    const int n = tables.size;

    // DC and Nyquist are real in both spectra.
    im[0] = otherRe[0];
    im[n / 2] = otherRe[n / 2];

    // Bins 1 .. N/2 - 2 two at a time, their mirrors written backwards.
    int k = 1;
    for (; k + 1 < n / 2; k += 2)
    {
        const Lanes xr = load (re + k), xi = load (im + k), yr = load (otherRe + k), yi = load (otherIm + k);
        store (re + k, xr - yi);
        store (im + k, xi + yr);
        storeReversed (re + n - k - 1, xr + yi);
        storeReversed (im + n - k - 1, yr - xi);
    }
    for (; k < n / 2; ++k)
    {
        const double xr = re[k], xi = im[k], yr = otherRe[k], yi = otherIm[k];
        re[k] = xr - yi;
        im[k] = xi + yr;
        re[n - k] = xr + yi;
        im[n - k] = yr - xi;
    }

    fftInPlace (tables, re, im, true);
}
