#include "engine/HoldFft.h"

#include <cmath>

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
}

// audio thread
void fftInPlace (const HoldFftTables& tables, double* re, double* im, bool inverse)
{
    const int n = tables.size;
    const int* reverse = tables.bitReverse.begin();
    const double* cosT = tables.cosTable.begin();
    const double* sinT = tables.sinTable.begin();

    for (int i = 0; i < n; ++i)
    {
        const int j = reverse[i];
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    // Decimation-in-time butterflies; forward multiplies by cos - j sin, inverse by cos + j sin.
    const double sign = inverse ? 1.0 : -1.0;

    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2;
        const int step = n / length;

        for (int start = 0; start < n; start += length)
        {
            for (int k = 0; k < half; ++k)
            {
                const double wr = cosT[k * step];
                const double wi = sign * sinT[k * step];
                const int a = start + k;
                const int b = a + half;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / (double) n;
        for (int i = 0; i < n; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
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
