#include "engine/HoldFft.h"

#include <cmath>
#include <cstring>

#include "engine/StereoLanes.h"

namespace
{
    // Quarter length of the first vectorised radix-4 stage: after one radix-2 stage when
    // log2 N is odd, after the scalar radix-4 stage of quarter length 1 when it is even.
    int firstRadix4Quarter (int size)
    {
        int bits = 0;
        while ((1 << bits) < size)
            ++bits;
        return (bits & 1) != 0 ? 2 : 4;
    }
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

    // Radix-4 stages: quarter length 2, 8, 32 ... when log2 N is odd (after the radix-2
    // stage), 4, 16, 64 ... when it is even (after the first radix-4 stage of quarter length 1).
    // Table index i = p k N / (4q) < 3N/4; from N/2 on cos and sin change sign.
    tables.radix4Twiddles.clearQuick();
    for (int quarter = firstRadix4Quarter (size); 4 * quarter <= size; quarter <<= 2)
    {
        const int step = size / (4 * quarter);
        for (int p = 1; p <= 3; ++p)
        {
            for (int k = 0; k < quarter; ++k)
            {
                const int i = p * k * step;
                tables.radix4Twiddles.add (i < size / 2 ? tables.cosTable[i] : -tables.cosTable[i - size / 2]);
            }
            for (int k = 0; k < quarter; ++k)
            {
                const int i = p * k * step;
                tables.radix4Twiddles.add (i < size / 2 ? tables.sinTable[i] : -tables.sinTable[i - size / 2]);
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

    // Radix-4 butterflies of one stage of quarter length q on k and k + 1 at once (DIT, inputs in
    // bit-reversed block order): with t1 = w^2k b1, t2 = w^k b2, t3 = w^3k b3 and w = cos - j sin
    // (forward) or cos + j sin (inverse), A = b0 + t1, B = b0 - t1, C = t2 + t3, D = t2 - t3 give
    // X0 = A + C, X2 = A - C, X1 = B -+ jD, X3 = B +- jD.
    template <bool Inverse>
    inline void twiddled (Lanes xr, Lanes xi, Lanes c, Lanes s, Lanes& outRe, Lanes& outIm) noexcept
    {
        outRe = Inverse ? xr * c - xi * s : xr * c + xi * s;
        outIm = Inverse ? xr * s + xi * c : xi * c - xr * s;
    }

    template <bool Inverse>
    void radix4Stage (double* __restrict re, double* __restrict im, int n, int q, const double* __restrict w) noexcept
    {
        const double* c1 = w;
        const double* s1 = w + q;
        const double* c2 = w + 2 * q;
        const double* s2 = w + 3 * q;
        const double* c3 = w + 4 * q;
        const double* s3 = w + 5 * q;

        for (int start = 0; start < n; start += 4 * q)
        {
            double* r0 = re + start;
            double* i0 = im + start;
            double* r1 = r0 + q;
            double* i1 = i0 + q;
            double* r2 = r1 + q;
            double* i2 = i1 + q;
            double* r3 = r2 + q;
            double* i3 = i2 + q;

            for (int k = 0; k < q; k += 2)
            {
                Lanes t1r, t1i, t2r, t2i, t3r, t3i;
                twiddled<Inverse> (load (r1 + k), load (i1 + k), load (c2 + k), load (s2 + k), t1r, t1i);
                twiddled<Inverse> (load (r2 + k), load (i2 + k), load (c1 + k), load (s1 + k), t2r, t2i);
                twiddled<Inverse> (load (r3 + k), load (i3 + k), load (c3 + k), load (s3 + k), t3r, t3i);

                const Lanes b0r = load (r0 + k), b0i = load (i0 + k);
                const Lanes ar = b0r + t1r, ai = b0i + t1i;
                const Lanes br = b0r - t1r, bi = b0i - t1i;
                const Lanes cr = t2r + t3r, ci = t2i + t3i;
                const Lanes dr = t2r - t3r, di = t2i - t3i;

                store (r0 + k, ar + cr);
                store (i0 + k, ai + ci);
                store (r2 + k, ar - cr);
                store (i2 + k, ai - ci);
                store (r1 + k, Inverse ? br - di : br + di);
                store (i1 + k, Inverse ? bi + dr : bi - dr);
                store (r3 + k, Inverse ? br + di : br - di);
                store (i3 + k, Inverse ? bi - dr : bi + dr);
            }
        }
    }

    // The first radix-4 stage (quarter length 1, all twiddles 1) with the inverse's scale.
    template <bool Inverse>
    void firstRadix4Stage (double* __restrict re, double* __restrict im, int n, double scale) noexcept
    {
        for (int a = 0; a < n; a += 4)
        {
            const double b0r = re[a] * scale, b0i = im[a] * scale;
            const double b1r = re[a + 1] * scale, b1i = im[a + 1] * scale;
            const double b2r = re[a + 2] * scale, b2i = im[a + 2] * scale;
            const double b3r = re[a + 3] * scale, b3i = im[a + 3] * scale;
            const double ar = b0r + b1r, ai = b0i + b1i, br = b0r - b1r, bi = b0i - b1i;
            const double cr = b2r + b3r, ci = b2i + b3i, dr = b2r - b3r, di = b2i - b3i;
            re[a] = ar + cr;
            im[a] = ai + ci;
            re[a + 2] = ar - cr;
            im[a + 2] = ai - ci;
            re[a + 1] = Inverse ? br - di : br + di;
            im[a + 1] = Inverse ? bi + dr : bi - dr;
            re[a + 3] = Inverse ? br + di : br - di;
            im[a + 3] = Inverse ? bi - dr : bi + dr;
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
        int quarter = firstRadix4Quarter (n);

        if (quarter == 2)
        {
            for (int a = 0; a < n; a += 2)
            {
                const double xr = re[a] * scale, xi = im[a] * scale;
                const double tr = re[a + 1] * scale, ti = im[a + 1] * scale;
                re[a + 1] = xr - tr;
                im[a + 1] = xi - ti;
                re[a] = xr + tr;
                im[a] = xi + ti;
            }
        }
        else if (n >= 4)
        {
            firstRadix4Stage<Inverse> (re, im, n, scale);
        }

        const double* w = tables.radix4Twiddles.begin();
        for (; 4 * quarter <= n; quarter <<= 2)
        {
            radix4Stage<Inverse> (re, im, n, quarter, w);
            w += 6 * quarter;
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
