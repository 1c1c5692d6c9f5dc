#pragma once

#include <juce_core/juce_core.h>

// Twiddle and permutation tables of one power-of-two transform size N.
// Built on the set-up thread by prepareFftTables (allocates); read-only afterwards.
struct HoldFftTables
{
    int size = 0;                    // N
    juce::Array<double> cosTable;    // cos (2 pi i / N), i < N/2
    juce::Array<double> sinTable;    // sin (2 pi i / N), i < N/2
    juce::Array<int> bitReverse;     // i reversed over log2 (N) bits, i < N
    juce::Array<int> tilePairs;      // N >= 16: first values of the 4 x 4 tiles at m and reversed m, m <= reversed m, flattened
    juce::Array<int> swapPairs;      // N < 16: (i, reversed i) for each i < reversed i, flattened

    // Twiddles of the radix-4 stages, stage by stage from the narrowest: for a stage of quarter
    // length q, cos and sin of 2 pi p k / (4q) for p = 1, 2, 3 (k < q), taken from the tables
    // above by their symmetry, in groups of g = min (q, 4) values of k: for each group the six
    // runs c1, s1, c2, s2, c3, s3 of g values, so that a stage reads them in one stream.
    juce::Array<double> radix4Twiddles;
};

// Fills the tables for size N (a power of two, at least 2). Set-up thread; allocates.
void prepareFftTables (HoldFftTables& tables, int size);

// Iterative transform of N complex values in place: bit reversal, a radix-2 stage when log2 N
// is odd, then radix-4 stages (three twiddle products per four values). The inverse multiplies by
// cos + j sin and scales both arrays by 1/N. Audio thread: no allocation.
void fftInPlace (const HoldFftTables& tables, double* re, double* im, bool inverse);

// The transform runs in the AVX encoding where the processor has it (same output bit for bit);
// false keeps it to the baseline build, for the tests that compare the two. Any thread.
void allowAvxTransform (bool allowed);

// Inverse transform of a real signal's half spectrum (bins 0 .. N/2 in re and im): mirrors
// the conjugate half and runs the inverse; re then holds the real frame. Audio thread.
void inverseRealFft (const HoldFftTables& tables, double* re, double* im);

// Forward transforms of two real frames in one complex transform: frame a in re, frame b in
// im on entry; on return re/im hold a's bins 0 .. N/2 and otherRe/otherIm hold b's. Audio thread.
void forwardRealFftPair (const HoldFftTables& tables, double* re, double* im, double* otherRe, double* otherIm);

// Inverse of two real signals' half spectra in one complex transform: (re, im) and
// (otherRe, otherIm) hold bins 0 .. N/2; on return re holds the first frame and im the
// second. Audio thread.
void inverseRealFftPair (const HoldFftTables& tables, double* re, double* im, const double* otherRe, const double* otherIm);
