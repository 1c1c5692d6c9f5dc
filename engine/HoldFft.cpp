#include "engine/HoldFft.h"

#include <cmath>
#include <cstring>

#include "engine/StereoLanes.h"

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

    tables.stageCos.resize (size - 1);
    tables.stageSin.resize (size - 1);
    for (int half = 1; half < size; half <<= 1)
    {
        const int step = size / (2 * half);
        for (int k = 0; k < half; ++k)
        {
            tables.stageCos.set (half - 1 + k, tables.cosTable[k * step]);
            tables.stageSin.set (half - 1 + k, tables.sinTable[k * step]);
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

    // Radix-2 butterflies on bins k and k + 1 at once: (a, b) becomes (a + w b, a - w b) with
    // w = cos - j sin (forward) or cos + j sin (inverse), the same operations per bin as the
    // scalar form.
    template <bool Inverse>
    inline void butterflies (double* ar, double* ai, double* br, double* bi, const double* c, const double* s) noexcept
    {
        const Lanes xr = load (ar), xi = load (ai), yr = load (br), yi = load (bi), wc = load (c), ws = load (s);
        const Lanes tr = Inverse ? yr * wc - yi * ws : yr * wc + yi * ws;
        const Lanes ti = Inverse ? yr * ws + yi * wc : yi * wc - yr * ws;
        store (br, xr - tr);
        store (bi, xi - ti);
        store (ar, xr + tr);
        store (ai, xi + ti);
    }

    // Stages half and 2 half over one group of 4 half values.
    template <bool Inverse>
    void twoStages (double* re, double* im, int half, const double* wc1, const double* ws1,
                    const double* wc2, const double* ws2) noexcept
    {
        double* r1 = re + half;
        double* i1 = im + half;
        double* r2 = r1 + half;
        double* i2 = i1 + half;
        double* r3 = r2 + half;
        double* i3 = i2 + half;

        for (int k = 0; k < half; k += 2)
        {
            butterflies<Inverse> (re + k, im + k, r1 + k, i1 + k, wc1 + k, ws1 + k);
            butterflies<Inverse> (r2 + k, i2 + k, r3 + k, i3 + k, wc1 + k, ws1 + k);
            butterflies<Inverse> (re + k, im + k, r2 + k, i2 + k, wc2 + k, ws2 + k);
            butterflies<Inverse> (r1 + k, i1 + k, r3 + k, i3 + k, wc2 + half + k, ws2 + half + k);
        }
    }

    template <bool Inverse>
    void oneStage (double* re, double* im, int half, const double* wc, const double* ws) noexcept
    {
        for (int k = 0; k < half; k += 2)
            butterflies<Inverse> (re + k, im + k, re + half + k, im + half + k, wc + k, ws + k);
    }
}

// audio thread
void fftInPlace (const HoldFftTables& tables, double* re, double* im, bool inverse)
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

    // Decimation-in-time butterflies over lengths 2, 4, ... N; forward multiplies by
    // cos - j sin, inverse by cos + j sin. Length 2 has the twiddle 1. The inverse's 1/N
    // scale is a power of two, so applying it here instead of after the last stage gives the
    // same values.
    const double scale = inverse ? 1.0 / (double) n : 1.0;
    for (int a = 0; a < n; a += 2)
    {
        const double xr = re[a] * scale, xi = im[a] * scale;
        const double tr = re[a + 1] * scale, ti = im[a + 1] * scale;
        re[a + 1] = xr - tr;
        im[a + 1] = xi - ti;
        re[a] = xr + tr;
        im[a] = xi + ti;
    }

    // The remaining stages two at a time (half and 2 half over groups of 4 half): the same
    // butterflies in the same order per value, with one pass over the arrays instead of two.
    int half = 2;
    for (; 2 * half < n; half <<= 2)
    {
        const double* wc1 = tables.stageCos.begin() + half - 1;
        const double* ws1 = tables.stageSin.begin() + half - 1;
        const double* wc2 = tables.stageCos.begin() + 2 * half - 1;
        const double* ws2 = tables.stageSin.begin() + 2 * half - 1;

        for (int start = 0; start < n; start += 4 * half)
        {
            if (inverse)
                twoStages<true> (re + start, im + start, half, wc1, ws1, wc2, ws2);
            else
                twoStages<false> (re + start, im + start, half, wc1, ws1, wc2, ws2);
        }
    }

    if (half < n)
    {
        const double* wc = tables.stageCos.begin() + half - 1;
        const double* ws = tables.stageSin.begin() + half - 1;

        for (int start = 0; start < n; start += 2 * half)
        {
            if (inverse)
                oneStage<true> (re + start, im + start, half, wc, ws);
            else
                oneStage<false> (re + start, im + start, half, wc, ws);
        }
    }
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

    // Bins above N/2 are only read, so the split can run in place.
    for (int k = 0; k <= n / 2; ++k)
    {
        const int mirror = (n - k) & (n - 1);
        const double zr = re[k], zi = im[k], mr = re[mirror], mi = im[mirror];
        re[k] = 0.5 * (zr + mr);
        im[k] = 0.5 * (zi - mi);
        otherRe[k] = 0.5 * (zi + mi);
        otherIm[k] = 0.5 * (mr - zr);
    }
}

// Z[k] = X[k] + j Y[k] over the full circle from the two Hermitian halves; the inverse of Z
// is x + j y. audio thread
void inverseRealFftPair (const HoldFftTables& tables, double* re, double* im, const double* otherRe, const double* otherIm)
{
    const int n = tables.size;

    // DC and Nyquist are real in both spectra.
    im[0] = otherRe[0];
    im[n / 2] = otherRe[n / 2];

    for (int k = 1; k < n / 2; ++k)
    {
        const double xr = re[k], xi = im[k], yr = otherRe[k], yi = otherIm[k];
        re[k] = xr - yi;
        im[k] = xi + yr;
        re[n - k] = xr + yi;
        im[n - k] = yr - xi;
    }

    fftInPlace (tables, re, im, true);
}
