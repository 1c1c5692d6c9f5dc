#include "engine/HoldFft.h"

#include <atomic>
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

    // Twiddles of a stage are stored k by k in groups of this many.
    constexpr int twiddleGroup (int quarter) { return quarter < 4 ? quarter : 4; }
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
        const int group = twiddleGroup (quarter);
        auto twiddle = [&] (int i, bool sine)
        {
            const auto& table = sine ? tables.sinTable : tables.cosTable;
            return i < size / 2 ? table[i] : -table[i - size / 2];
        };

        for (int first = 0; first < quarter; first += group)
            for (int p = 1; p <= 3; ++p)
                for (const bool sine : { false, true })
                    for (int k = first; k < first + group; ++k)
                        tables.radix4Twiddles.add (twiddle (p * k * step, sine));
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

    // From N = 16 on, with i = (a, m, c) for a and c of two bits each, the reverse of i is
    // (rev c, rev m, rev a): the permutation exchanges the 4 x 4 tile of values at m (rows a
    // N/4 apart, four contiguous values c each) with the one at rev m, transposed with rows and
    // columns reversed. Below 16, a list of swaps. Either way no data-dependent branch.
    tables.tilePairs.clearQuick();
    tables.swapPairs.clearQuick();
    if (bits >= 4)
    {
        const int middleBits = bits - 4;
        for (int m = 0; m < 1 << middleBits; ++m)
        {
            int reversed = 0;
            for (int b = 0; b < middleBits; ++b)
                if ((m >> b) & 1)
                    reversed |= 1 << (middleBits - 1 - b);

            if (m <= reversed)
            {
                tables.tilePairs.add (4 * m);
                tables.tilePairs.add (4 * reversed);
            }
        }
    }
    else
    {
        for (int i = 0; i < size; ++i)
        {
            if (tables.bitReverse[i] > i)
            {
                tables.swapPairs.add (i);
                tables.swapPairs.add (tables.bitReverse[i]);
            }
        }
    }
}

// Lanes4 values only live inside the AVX build, which passes none across a call of another build.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
    using lanes::Lanes;
    using lanes::Lanes4;

    using lanes::load;
    using lanes::store;

    // p[1], p[0] and the other way round.
    inline Lanes swapLanes (Lanes v) noexcept { return (Lanes) _mm_shuffle_pd ((__m128d) v, (__m128d) v, 1); }
    inline Lanes loadReversed (const double* p) noexcept { return swapLanes (load (p)); }
    inline void storeReversed (double* p, Lanes v) noexcept { store (p, swapLanes (v)); }

    inline Lanes lowHalves (Lanes a, Lanes b) noexcept  { return (Lanes) _mm_unpacklo_pd ((__m128d) a, (__m128d) b); }
    inline Lanes highHalves (Lanes a, Lanes b) noexcept { return (Lanes) _mm_unpackhi_pd ((__m128d) a, (__m128d) b); }

    // A 4 x 4 tile: rows r (stride apart), two registers of columns each.
    struct Tile
    {
        Lanes row[4][2];

        static Tile load (const double* p, int stride) noexcept
        {
            Tile t;
            for (int r = 0; r < 4; ++r)
            {
                t.row[r][0] = ::load (p + r * stride);
                t.row[r][1] = ::load (p + r * stride + 2);
            }
            return t;
        }

        // Row r of the result is (T[0][R r], T[2][R r]), (T[1][R r], T[3][R r]) with R the
        // reversal of two bits (0, 2, 1, 3): new [r][s] = T[R s][R r].
        void storeReversedTransposed (double* p, int stride) const noexcept
        {
            for (int r = 0; r < 4; ++r)
            {
                const int column = (r >> 1) | ((r & 1) << 1);
                const int half = column >> 1;
                const bool high = (column & 1) != 0;
                store (p + r * stride, high ? highHalves (row[0][half], row[2][half]) : lowHalves (row[0][half], row[2][half]));
                store (p + r * stride + 2, high ? highHalves (row[1][half], row[3][half]) : lowHalves (row[1][half], row[3][half]));
            }
        }
    };

    // Bit reversal in place. Tiles are read whole before they are written, which keeps each
    // exchange's loads clear of its stores (with rows N/4 apart the addresses of a column share
    // their low bits, which a load after a store to one of them would wait on).
    void permute (const HoldFftTables& tables, double* __restrict re, double* __restrict im) noexcept
    {
        const int n = tables.size;
        const int* tiles = tables.tilePairs.begin();
        const int numTiles = tables.tilePairs.size() / 2;
        const int stride = n / 4;

        for (int p = 0; p < numTiles; ++p)
        {
            for (double* x : { re, im })
            {
                double* first = x + tiles[2 * p];
                double* second = x + tiles[2 * p + 1];
                const Tile a = Tile::load (first, stride);
                const Tile b = Tile::load (second, stride);
                b.storeReversedTransposed (first, stride);
                a.storeReversedTransposed (second, stride);
            }
        }

        const int* pairs = tables.swapPairs.begin();
        const int numPairs = tables.swapPairs.size() / 2;

        for (int p = 0; p < numPairs; ++p)
        {
            const int i = pairs[2 * p], j = pairs[2 * p + 1];
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    // Radix-4 butterflies of one stage of quarter length q on as many k at once as V holds (DIT,
    // inputs in bit-reversed block order): with t1 = w^2k b1, t2 = w^k b2, t3 = w^3k b3 and
    // w = cos - j sin (forward) or cos + j sin (inverse), A = b0 + t1, B = b0 - t1, C = t2 + t3,
    // D = t2 - t3 give X0 = A + C, X2 = A - C, X1 = B -+ jD, X3 = B +- jD. Runs over n values
    // from re and im.
    template <bool Inverse, typename V>
    [[gnu::always_inline]] inline void twiddled (const V& xr, const V& xi, const V& c, const V& s, V& outRe, V& outIm) noexcept
    {
        outRe = Inverse ? xr * c - xi * s : xr * c + xi * s;
        outIm = Inverse ? xr * s + xi * c : xi * c - xr * s;
    }

    template <bool Inverse, typename V, int Group>
    [[gnu::always_inline]] inline void radix4Stage (double* __restrict re, double* __restrict im, int n, int q,
                                                    const double* __restrict w) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (double));
        static_assert (Group % width == 0);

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
            const double* t = w;

            for (int first = 0; first < q; first += Group, t += 6 * Group)
            {
                for (int j = 0; j < Group; j += width)
                {
                    const int k = first + j;
                    V t1r, t1i, t2r, t2i, t3r, t3i;
                    twiddled<Inverse> (load<V> (r1 + k), load<V> (i1 + k), load<V> (t + 2 * Group + j), load<V> (t + 3 * Group + j), t1r, t1i);
                    twiddled<Inverse> (load<V> (r2 + k), load<V> (i2 + k), load<V> (t + j), load<V> (t + Group + j), t2r, t2i);
                    twiddled<Inverse> (load<V> (r3 + k), load<V> (i3 + k), load<V> (t + 4 * Group + j), load<V> (t + 5 * Group + j), t3r, t3i);

                    const V b0r = load<V> (r0 + k), b0i = load<V> (i0 + k);
                    const V ar = b0r + t1r, ai = b0i + t1i;
                    const V br = b0r - t1r, bi = b0i - t1i;
                    const V cr = t2r + t3r, ci = t2i + t3i;
                    const V dr = t2r - t3r, di = t2i - t3i;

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
    }

    // The first stage (all twiddles 1) with the inverse's scale: radix 2 when log2 N is odd,
    // radix 4 of quarter length 1 when it is even. Runs over n values from re and im, two
    // groups at a time, each lane doing what the scalar butterfly does.
    template <bool Inverse>
    [[gnu::always_inline]] inline void firstStage (double* __restrict re, double* __restrict im, int n, int quarter,
                                                   double scale) noexcept
    {
        const Lanes s = lanes::splat (scale);

        if (quarter == 2 && n == 2)
        {
            const double xr = re[0] * scale, xi = im[0] * scale;
            const double tr = re[1] * scale, ti = im[1] * scale;
            re[0] = xr + tr;
            im[0] = xi + ti;
            re[1] = xr - tr;
            im[1] = xi - ti;
            return;
        }

        if (quarter == 2)
        {
            // Pairs (a, a + 1) and (a + 2, a + 3).
            for (int a = 0; a < n; a += 4)
            {
                for (double* x : { re, im })
                {
                    const Lanes lo = load (x + a), hi = load (x + a + 2);
                    const Lanes first = lowHalves (lo, hi) * s, second = highHalves (lo, hi) * s;
                    const Lanes sum = first + second, difference = first - second;
                    store (x + a, lowHalves (sum, difference));
                    store (x + a + 2, highHalves (sum, difference));
                }
            }
            return;
        }

        if (n == 4)
        {
            const double b0r = re[0] * scale, b0i = im[0] * scale;
            const double b1r = re[1] * scale, b1i = im[1] * scale;
            const double b2r = re[2] * scale, b2i = im[2] * scale;
            const double b3r = re[3] * scale, b3i = im[3] * scale;
            const double ar = b0r + b1r, ai = b0i + b1i, br = b0r - b1r, bi = b0i - b1i;
            const double cr = b2r + b3r, ci = b2i + b3i, dr = b2r - b3r, di = b2i - b3i;
            re[0] = ar + cr;
            im[0] = ai + ci;
            re[2] = ar - cr;
            im[2] = ai - ci;
            re[1] = Inverse ? br - di : br + di;
            im[1] = Inverse ? bi + dr : bi - dr;
            re[3] = Inverse ? br + di : br - di;
            im[3] = Inverse ? bi - dr : bi + dr;
            return;
        }

        // Groups a and a + 4, one in each lane: b0 .. b3 are their four values.
        for (int a = 0; a < n; a += 8)
        {
            Lanes b[2][4];
            for (int part = 0; part < 2; ++part)
            {
                const double* x = part == 0 ? re : im;
                const Lanes lo = load (x + a), hi = load (x + a + 2), nextLo = load (x + a + 4), nextHi = load (x + a + 6);
                b[part][0] = lowHalves (lo, nextLo) * s;
                b[part][1] = highHalves (lo, nextLo) * s;
                b[part][2] = lowHalves (hi, nextHi) * s;
                b[part][3] = highHalves (hi, nextHi) * s;
            }

            const Lanes ar = b[0][0] + b[0][1], ai = b[1][0] + b[1][1], br = b[0][0] - b[0][1], bi = b[1][0] - b[1][1];
            const Lanes cr = b[0][2] + b[0][3], ci = b[1][2] + b[1][3], dr = b[0][2] - b[0][3], di = b[1][2] - b[1][3];
            const Lanes x0r = ar + cr, x0i = ai + ci, x2r = ar - cr, x2i = ai - ci;
            const Lanes x1r = Inverse ? br - di : br + di, x1i = Inverse ? bi + dr : bi - dr;
            const Lanes x3r = Inverse ? br + di : br - di, x3i = Inverse ? bi - dr : bi + dr;

            store (re + a, lowHalves (x0r, x1r));
            store (re + a + 2, lowHalves (x2r, x3r));
            store (re + a + 4, highHalves (x0r, x1r));
            store (re + a + 6, highHalves (x2r, x3r));
            store (im + a, lowHalves (x0i, x1i));
            store (im + a + 2, lowHalves (x2i, x3i));
            store (im + a + 4, highHalves (x0i, x1i));
            store (im + a + 6, highHalves (x2i, x3i));
        }
    }

    // V wide from quarter length 4 on (V holds two or four values), two wide below.
    template <bool Inverse, typename V>
    [[gnu::always_inline]] inline void radix4StageAnyWidth (double* __restrict re, double* __restrict im, int n, int q,
                                                            const double* __restrict w) noexcept
    {
        if (q >= 4)
            radix4Stage<Inverse, V, twiddleGroup (4)> (re, im, n, q, w);
        else
            radix4Stage<Inverse, Lanes, twiddleGroup (2)> (re, im, n, q, w);
    }

    // Stages whose butterflies span at most this many values run block by block, each block
    // through all of them while it stays in the L1 cache (re and im: 32 KB); the wider stages
    // then run over the whole array. Every butterfly sees the same values in either order.
    constexpr int cacheBlock = 2048;

    // Permutation, first stage and radix-4 stages, V wide where the quarter length allows.
    // The inverse's 1/N scale is a power of two, so applying it in the first stage instead of
    // after the last gives the same values.
    template <bool Inverse, typename V>
    [[gnu::always_inline]] inline void runTransform (const HoldFftTables& tables, double* __restrict re,
                                                     double* __restrict im) noexcept
    {
        const int n = tables.size;
        const double scale = Inverse ? 1.0 / (double) n : 1.0;
        const int firstQuarter = firstRadix4Quarter (n);

        permute (tables, re, im);

        // The widest stage length (first stage 2 or 4, then four times each) within a block.
        int block = firstQuarter;
        while (4 * block <= juce::jmin (n, cacheBlock))
            block *= 4;

        const double* blockTwiddles = tables.radix4Twiddles.begin();
        const double* w = blockTwiddles;

        for (int start = 0; start < n; start += block)
        {
            firstStage<Inverse> (re + start, im + start, block, firstQuarter, scale);
            w = blockTwiddles;
            for (int q = firstQuarter; 4 * q <= block; q <<= 2)
            {
                radix4StageAnyWidth<Inverse, V> (re + start, im + start, block, q, w);
                w += 6 * q;
            }
        }

        for (int q = block; 4 * q <= n; q <<= 2)
        {
            radix4StageAnyWidth<Inverse, V> (re, im, n, q, w);
            w += 6 * q;
        }
    }

    // The transform is built twice: for the baseline instruction set (two values a register)
    // and in the AVX encoding (four where the quarter length allows). Both run the same
    // operations (no fused multiply-add), so every value has the same bits either way.
    template <bool Inverse>
    void transformBaseline (const HoldFftTables& tables, double* re, double* im) noexcept
    {
        runTransform<Inverse, Lanes> (tables, re, im);
    }

    template <bool Inverse>
    __attribute__ ((target ("avx"))) void transformAvx (const HoldFftTables& tables, double* re, double* im) noexcept
    {
        runTransform<Inverse, Lanes4> (tables, re, im);
    }

    lanes::AvxChoice avxChoice;
}

void allowAvxTransform (bool allowed)
{
    avxChoice.allowed.store (allowed);
}

// audio thread
void fftInPlace (const HoldFftTables& tables, double* re, double* im, bool inverse)
{
    const bool avx = avxChoice.use();

    if (inverse)
        avx ? transformAvx<true> (tables, re, im) : transformBaseline<true> (tables, re, im);
    else
        avx ? transformAvx<false> (tables, re, im) : transformBaseline<false> (tables, re, im);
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
