#include "engine/HoldUnit.h"

#include "engine/StereoLanes.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double pi = juce::MathConstants<double>::pi;

    // Overlap-add of four Hann-squared frames at hop N/4 sums to 1.5.
    constexpr double overlapGain = 2.0 / 3.0;

    double fadeAt (const HoldUnit& unit, int64_t index)
    {
        return unit.fadeTable.getUnchecked ((int) juce::jlimit<int64_t> (0, unit.hop - 1, index));
    }

    // A slot's live/freeze mix at one output time: fadeOutWeight x + fadeInWeight A, where A is
    // the slot's resynthesis with the overlap factor (its term only when fadeInWeight > 0).
    struct SlotMix
    {
        double out = 0.0, in = 0.0;
        const double* const* rows = nullptr; // the slot's accumulator rows, by channel
        int index = 0;

        double sample (int channel, double x) const noexcept
        {
            double y = out * x;
            if (in > 0.0)
                y += in * (rows[channel][index] * overlapGain);
            return y;
        }
    };

    SlotMix slotMixAt (const HoldUnit& unit, int slot, int64_t t, int index)
    {
        return { fadeOutWeight (unit, slot, t), fadeInWeight (unit, slot, t),
                 unit.accumulator.getArrayOfReadPointers() + slot * unit.numChannels, index };
    }

    // The grab analysis's per-bin work and the synthesis's phasor turn run a second build in
    // the AVX encoding where the processor has it (allowAvxAnalysis).
    lanes::AvxChoice avxChoice;

    // Bins 0 .. N/2 of one channel's next frame: each bin's phasor turned by its rotation (not
    // for the first hop) and brought back to unit length, so that a long freeze neither drifts
    // nor needs a sine or cosine per bin and hop; then magnitude times phasor. One pass over the
    // bins, written for the compiler to vectorise in either build (no fused multiply-add, so
    // both give the same bits).
    [[gnu::always_inline]] inline void turnPhasors (int bins, bool advance, const double* __restrict mag,
                                                    double* __restrict zr, double* __restrict zi,
                                                    const double* __restrict rr, const double* __restrict ri,
                                                    double* __restrict re, double* __restrict im) noexcept
    {
        if (advance)
        {
            for (int k = 0; k < bins; ++k)
            {
                const double a = zr[k] * rr[k] - zi[k] * ri[k];
                const double b = zr[k] * ri[k] + zi[k] * rr[k];
                const double unitLength = 1.5 - 0.5 * (a * a + b * b); // one Newton step towards |z| = 1
                zr[k] = a * unitLength;
                zi[k] = b * unitLength;
                re[k] = mag[k] * zr[k];
                im[k] = mag[k] * zi[k];
            }
            return;
        }

        for (int k = 0; k < bins; ++k)
        {
            re[k] = mag[k] * zr[k];
            im[k] = mag[k] * zi[k];
        }
    }

    void turnPhasorsBaseline (int bins, bool advance, const double* mag, double* zr, double* zi,
                              const double* rr, const double* ri, double* re, double* im) noexcept
    {
        turnPhasors (bins, advance, mag, zr, zi, rr, ri, re, im);
    }

    __attribute__ ((target ("avx"))) void turnPhasorsAvx (int bins, bool advance, const double* mag, double* zr, double* zi,
                                                          const double* rr, const double* ri, double* re, double* im) noexcept
    {
        turnPhasors (bins, advance, mag, zr, zi, rr, ri, re, im);
    }

    void nextSpectrum (HoldUnit& unit, int row, bool advance, double* re, double* im)
    {
        const int bins = unit.windowSize / 2 + 1;
        const double* mag = unit.magnitude.getReadPointer (row);
        double* zr = unit.phasorRe.getWritePointer (row);
        double* zi = unit.phasorIm.getWritePointer (row);
        const double* rr = unit.rotationRe.getReadPointer (row);
        const double* ri = unit.rotationIm.getReadPointer (row);

        if (avxChoice.use())
            turnPhasorsAvx (bins, advance, mag, zr, zi, rr, ri, re, im);
        else
            turnPhasorsBaseline (bins, advance, mag, zr, zi, rr, ri, re, im);
    }

    // Ring positions (start + k) & mask for from <= k < to, as at most two contiguous runs:
    // run (ring index, k, length) for each.
    template <typename Run>
    void forRingRuns (int64_t start, int from, int to, int mask, Run&& run)
    {
        for (int k = from; k < to;)
        {
            const int index = (int) ((start + k) & mask);
            const int length = juce::jmin (to - k, mask + 1 - index);
            run (index, k, length);
            k += length;
        }
    }

    // frame[k] = ring[(start + k) & mask] x window[k], k < N.
    void windowedFrame (const HoldUnit& unit, const double* ring, int64_t start, double* __restrict frame)
    {
        const double* __restrict window = unit.window.begin();
        forRingRuns (start, 0, unit.windowSize, unit.inputMask, [&] (int index, int k, int length)
        {
            const double* __restrict from = ring + index;
            for (int j = 0; j < length; ++j)
                frame[k + j] = from[j] * window[k + j];
        });
    }

    // Windowed frame into the slot's ring at synthTime, from output time t on.
    void addFrame (HoldUnit& unit, int row, int64_t start, int64_t t, const double* __restrict frame)
    {
        const int n = unit.windowSize;
        const double* __restrict window = unit.window.begin();
        double* ring = unit.accumulator.getWritePointer (row);
        const int firstK = (int) juce::jlimit<int64_t> (0, n, t - start);

        forRingRuns (start, firstK, n, unit.inputMask, [&] (int index, int k, int length)
        {
            double* __restrict to = ring + index;
            for (int j = 0; j < length; ++j)
                to[j] += window[k + j] * frame[k + j];
        });
    }

    // What a stretch of output times plays, by the current slot's position in its grab.
    enum class Stretch { silent, delayed, fadeIntoGrab, live, fadeToFreeze, frozen };

    struct QuietSpan
    {
        int length = 0;
        Stretch stretch = Stretch::silent;
    };

    // How many of the next samples (at most limit) start no Free trigger, grab, analysis, hop
    // or fade stage, and what they play; length 0 when the next sample needs the
    // sample-by-sample path (a fade between two grabs, a grab due). Sync's grid is left to
    // syncGridSpan. The Free countdown stays at 1 or more over the span, so that taking the
    // span from it at once is exact.
    QuietSpan quietSpan (const HoldUnit& unit, int limit, bool sync)
    {
        const int h = unit.hop;
        const int64_t t0 = unit.counter - h;
        int64_t m = juce::jmin<int64_t> (limit, 2 * unit.windowSize);
        if (! sync)
            m = juce::jmin (m, (int64_t) lanes::floorExact (juce::jmax (unit.freeCountdown, 0.0)));

        if (unit.queueCount > 0)
            return {};

        for (int z = 0; z < 2; ++z)
        {
            if (! unit.slotActive[z])
                continue;
            if (! unit.slotAnalysed[z])
                m = juce::jmin (m, unit.grabStart[z] + unit.grabLength[z] - unit.counter - 1);
            else if (z == unit.currentSlot || z == unit.previousSlot)
                m = juce::jmin (m, unit.synthTime[z] - t0);
        }

        const int current = unit.currentSlot;
        Stretch stretch = Stretch::delayed;

        if (t0 < 0)
        {
            if (current >= 0)
                return {};
            stretch = Stretch::silent;
            m = juce::jmin (m, -t0);
        }
        else if (current >= 0)
        {
            const int64_t r = t0 - unit.grabStart[current];
            const int64_t length = unit.grabLength[current];

            if (unit.previousSlot >= 0)
            {
                if (r >= 0)
                    return {};
                m = juce::jmin (m, unit.grabStart[current] - t0);
            }

            if (r < 0)
            {
                if (unit.previousSlot >= 0 || r < -h)
                    return {};
                stretch = Stretch::fadeIntoGrab;
                m = juce::jmin (m, -r);
            }
            else if (r < length - h)
            {
                stretch = Stretch::live;
                m = juce::jmin (m, length - h - r);
            }
            else if (r < length)
            {
                stretch = Stretch::fadeToFreeze;
                m = juce::jmin (m, length - r);
            }
            else
            {
                stretch = Stretch::frozen;
            }
        }

        return { (int) juce::jmax<int64_t> (0, m), stretch };
    }

    // Sync: how many of the next samples (at most limit) stay in the current grid cell; over
    // them the beat moves on and each sample's peak goes through the transient detector.
    int syncGridSpan (HoldUnit& unit, const double* const* io, int i, int limit, int channels,
                      double quarterNotes, double beatIncrement, double period)
    {
        const int64_t start = unit.counter;
        int m = 0;

        for (; m < limit; ++m)
        {
            if (lanes::floorExact (unit.beatPosition / quarterNotes + 1.0e-9) != unit.gridIndex)
                break;
            unit.beatPosition += beatIncrement;

            double peak = 0.0;
            for (int c = 0; c < channels; ++c)
                peak = juce::jmax (peak, std::abs (io[c][i + m]));
            unit.counter = start + m;
            detectOnset (unit, peak, period);
        }

        unit.counter = start;
        return m;
    }

    // A span quietSpan allowed, from buffer sample i: the input into its ring, the stretch's
    // output, the used accumulator samples cleared; the clocks moved on by its length. The same
    // arithmetic as the sample-by-sample path.
    void runQuietSpan (HoldUnit& unit, double* const* io, int i, QuietSpan span, int channels, bool sync)
    {
        const int m = span.length;
        const int h = unit.hop;
        const int64_t t0 = unit.counter - h;
        const int inputMask = unit.inputMask;
        const int outputMask = unit.outputMask;
        const int current = unit.currentSlot;
        const double* fade = unit.fadeTable.begin();
        const int64_t r0 = current >= 0 ? t0 - unit.grabStart[current] : 0;
        const int64_t fadeStart = current >= 0 ? unit.grabLength[current] - h : 0;

        for (int c = 0; c < channels; ++c)
        {
            double* __restrict ring = unit.inputRing.getWritePointer (c);
            double* __restrict out = unit.outputRing.getWritePointer (c);
            double* __restrict x = io[c] + i;
            const double* __restrict rows = current >= 0 ? unit.accumulator.getReadPointer (current * unit.numChannels + c)
                                                         : nullptr;

            forRingRuns (unit.counter, 0, m, inputMask, [&] (int index, int k, int length)
            {
                std::memcpy (ring + index, x + k, sizeof (double) * (size_t) length);
            });

            // The output into the buffer, then its newest samples (all the output ring keeps)
            // into the output ring; the delayed input and the resynthesis by contiguous runs.
            auto overDelayed = [&] (auto&& run)
            {
                forRingRuns (t0, 0, m, inputMask, [&] (int index, int k, int length)
                {
                    run (ring + index, rows != nullptr ? rows + index : nullptr, x + k, k, length);
                });
            };

            switch (span.stretch)
            {
                case Stretch::silent:
                    std::fill (x, x + m, 0.0);
                    break;
                case Stretch::delayed:
                case Stretch::live:
                    overDelayed ([] (const double* v, const double*, double* y, int, int length)
                    {
                        std::memcpy (y, v, sizeof (double) * (size_t) length);
                    });
                    break;
                case Stretch::fadeIntoGrab:
                    overDelayed ([&] (const double* __restrict v, const double*, double* __restrict y, int k, int length)
                    {
                        const double* __restrict f = fade + h + r0 + k;
                        for (int j = 0; j < length; ++j)
                            y[j] = f[j] * v[j] + (1.0 - f[j]) * v[j];
                    });
                    break;
                case Stretch::fadeToFreeze:
                    overDelayed ([&] (const double* __restrict v, const double* __restrict a, double* __restrict y, int k, int length)
                    {
                        const double* __restrict f = fade + r0 + k - fadeStart;
                        for (int j = 0; j < length; ++j)
                        {
                            const double in = f[j];
                            const double frozen = a[j] * overlapGain;
                            y[j] = in > 0.0 ? (1.0 - in) * v[j] + in * frozen : (1.0 - in) * v[j];
                        }
                    });
                    break;
                case Stretch::frozen:
                    overDelayed ([] (const double* __restrict v, const double* __restrict a, double* __restrict y, int, int length)
                    {
                        for (int j = 0; j < length; ++j)
                            y[j] = 0.0 * v[j] + a[j] * overlapGain;
                    });
                    break;
            }

            const int kept = juce::jmin (m, HoldUnit::outputRingSize);
            forRingRuns (unit.outputIndex + (m - kept), 0, kept, outputMask, [&] (int index, int k, int length)
            {
                std::memcpy (out + index, x + (m - kept) + k, sizeof (double) * (size_t) length);
            });
        }

        if (current >= 0)
            for (int c = 0; c < unit.numChannels; ++c)
            {
                double* rows = unit.accumulator.getWritePointer (current * unit.numChannels + c);
                forRingRuns (t0, 0, m, inputMask, [&] (int index, int, int length)
                {
                    std::fill (rows + index, rows + index + length, 0.0);
                });
            }

        unit.counter += m;
        if (! sync)
            unit.freeCountdown -= (double) m;
        unit.outputIndex = (unit.outputIndex + m) & outputMask;
    }
}

int holdWindowSize (double sampleRate)
{
    const int k = (int) std::lround (std::log2 (juce::jmax (0.0427 * sampleRate, 64.0)));
    return 1 << k;
}

int holdLatencySamples (double sampleRate)
{
    return holdWindowSize (sampleRate) / 4;
}

HoldUnit::HoldUnit()
{
    for (auto& entry : history)
        entry.store (0.0f);
}

float HoldUnit::historyAt (int i) const
{
    return history[(size_t) (((i % historySize) + historySize) % historySize)].load();
}

int HoldUnit::historyCount() const
{
    return historyCountValue.load();
}

void prepareHold (HoldUnit& unit, double sampleRate, int numChannels)
{
    const int channels = juce::jmax (0, numChannels);
    const int n = holdWindowSize (sampleRate);
    const int h = n / 4;

    unit.sampleRate = sampleRate;
    unit.numChannels = channels;
    unit.windowSize = n;
    unit.hop = h;
    unit.fadeLength = h;
    unit.inputMask = 4 * n - 1;
    unit.outputMask = HoldUnit::outputRingSize - 1;

    unit.inputRing.setSize (channels, 4 * n, false, false, true);
    unit.outputRing.setSize (channels, HoldUnit::outputRingSize, false, false, true);
    unit.accumulator.setSize (2 * channels, 4 * n, false, false, true);
    unit.magnitude.setSize (2 * channels, n / 2 + 1, false, false, true);
    unit.frequency.setSize (2 * channels, n / 2 + 1, false, false, true);
    for (auto* spectrum : { &unit.phasorRe, &unit.phasorIm, &unit.rotationRe, &unit.rotationIm })
        spectrum->setSize (2 * channels, n / 2 + 1, false, false, true);

    unit.window.resize (n);
    for (int i = 0; i < n; ++i)
        unit.window.set (i, 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n));

    prepareFftTables (unit.fft, n);

    for (auto* work : { &unit.workReA, &unit.workImA, &unit.workReB, &unit.workImB })
    {
        work->resize (n);
        juce::FloatVectorOperations::clear (work->getRawDataPointer(), n);
    }

    unit.fadeTable.resize (h);
    for (int i = 0; i < h; ++i)
    {
        const double s = std::sin ((double) i * (pi / 2.0) / (double) h);
        unit.fadeTable.set (i, s * s);
    }

    unit.fastDecay = std::exp (-1.0 / (0.005 * sampleRate));
    unit.slowCoeff = std::exp (-1.0 / (0.03 * sampleRate));

    unit.grabTimes.clearQuick();
    unit.grabLengths.clearQuick();
    unit.grabTimes.insertMultiple (0, 0.0, HoldUnit::queueSize);
    unit.grabLengths.insertMultiple (0, 0, HoldUnit::queueSize);

    resetHold (unit);
}

void releaseHold (HoldUnit& unit)
{
    unit.window.clear();
    unit.fft = HoldFftTables();
    unit.fadeTable.clear();
    unit.workReA.clear();
    unit.workImA.clear();
    unit.workReB.clear();
    unit.workImB.clear();
    unit.inputRing.setSize (0, 0);
    unit.outputRing.setSize (0, 0);
    unit.magnitude.setSize (0, 0);
    unit.frequency.setSize (0, 0);
    for (auto* spectrum : { &unit.phasorRe, &unit.phasorIm, &unit.rotationRe, &unit.rotationIm })
        spectrum->setSize (0, 0);
    unit.accumulator.setSize (0, 0);
    unit.grabTimes.clear();
    unit.grabLengths.clear();
    unit.queueHead = unit.queueCount = 0;
    unit.currentSlot = unit.previousSlot = -1;
}

namespace
{
    bool isPrepared (const HoldUnit& unit)
    {
        return unit.window.size() == unit.windowSize && unit.fadeTable.size() == unit.hop;
    }

    // The clocks, queue, slots and transient detector back to their start; rings and spectra
    // as they are.
    void restartClocks (HoldUnit& unit)
    {
        unit.counter = 0;
        unit.outputIndex = 0;
        unit.queueHead = 0;
        unit.queueCount = 0;

        for (int z = 0; z < 2; ++z)
        {
            unit.slotActive[z] = false;
            unit.slotAnalysed[z] = false;
            unit.grabStart[z] = 0;
            unit.grabLength[z] = 0;
            unit.synthTime[z] = 0;
            unit.hopCount[z] = 0;
        }

        unit.currentSlot = -1;
        unit.previousSlot = -1;
        unit.beatPosition = 0.0;
        unit.fastEnvelope = 0.0;
        unit.slowEnvelope = 0.0;
        unit.gridIndex = -1.0e18;
        unit.lastScheduled = -1.0e18;
        unit.lastOnset = -1000000;
        unit.lastTrigger = -1.0;
        unit.periodMemory = 0.0;
        unit.freeCountdown = (double) (unit.windowSize + unit.hop);
        unit.historyCountValue.exchange (0);
    }
}

void resetHold (HoldUnit& unit)
{
    unit.inputRing.clear();
    unit.outputRing.clear();
    unit.accumulator.clear();
    unit.magnitude.clear();
    unit.frequency.clear();
    for (auto* spectrum : { &unit.phasorRe, &unit.phasorIm, &unit.rotationRe, &unit.rotationIm })
        spectrum->clear();

    restartClocks (unit);
}

// audio thread
void primeHold (HoldUnit& unit, juce::AudioBuffer<double>& buffer, int numSamples, const HoldTiming& timing)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    const int channels = juce::jmin (unit.numChannels, buffer.getNumChannels());

    if (! isPrepared (unit) || channels < unit.numChannels)
    {
        resetHold (unit);
        processHoldBlock (unit, buffer, numSamples, timing);
        return;
    }

    // After a restart the input ring is read only at times written since, an overlap-add ring
    // only once startSlot has cleared it, and a slot's spectra only once its analysis has
    // written them: their old contents are never read, so they are left as they are. The
    // output ring is read by readHoldOutput: cleared unless this run fills it. The run's
    // analyses leave out the stored frequency, which nothing on the way to the output reads.
    if (n < HoldUnit::outputRingSize)
        unit.outputRing.clear();

    restartClocks (unit);
    unit.storeFrequencies = false;
    processHoldBlock (unit, buffer, numSamples, timing);
    unit.storeFrequencies = true;
}

// audio thread
void scheduleGrab (HoldUnit& unit, double time, int64_t length)
{
    if (time < (double) (unit.windowSize + unit.hop) || time < unit.lastScheduled + 2.0 * unit.hop)
        return;

    unit.lastScheduled = time;

    if (unit.queueCount == HoldUnit::queueSize)
    {
        unit.queueHead = (unit.queueHead + 1) % HoldUnit::queueSize;
        --unit.queueCount;
    }

    const int index = (unit.queueHead + unit.queueCount) % HoldUnit::queueSize;
    unit.grabTimes.setUnchecked (index, time);
    unit.grabLengths.setUnchecked (index, length);
    ++unit.queueCount;
}

// audio thread
void startSlot (HoldUnit& unit, double time, int64_t length)
{
    unit.previousSlot = unit.currentSlot;
    unit.currentSlot = unit.currentSlot == 0 ? 1 : 0;

    const int z = unit.currentSlot;
    unit.slotActive[z] = true;
    unit.slotAnalysed[z] = false;
    unit.grabLength[z] = length;
    unit.grabStart[z] = unit.synthTime[z] = std::llround (time);
    unit.hopCount[z] = 0;

    for (int c = 0; c < unit.numChannels; ++c)
        unit.accumulator.clear (z * unit.numChannels + c, 0, unit.accumulator.getNumSamples());
}

// Lanes4 values only live inside the AVX build, which passes none across a call of another build.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
    // One channel's two analysed frames and what the analysis makes of them, bins 0 .. N/2.
    struct BinSpectra
    {
        const double* reA;
        const double* imA;
        const double* reB;
        const double* imB;
        double* mag;
        double* freq;
        double* zr;
        double* zi;
        double* rr;
        double* ri;
    };

    // One bin: magnitude of B, true frequency from the phase advance A to B over the hop, the
    // turn per hop and the starting phasor.
    void analyseBin (const BinSpectra& s, int k, int n, int h)
    {
        // N and H are powers of two: their reciprocals are exact, and so are the products.
        const double inverseN = 1.0 / (double) n;
        const double inverseH = 1.0 / (double) h;
        const double reA = s.reA[k], imA = s.imA[k], reB = s.reB[k], imB = s.imB[k];

        // The phase advance over the hop is the angle of B times conj (A): one arc tangent.
        const double omega = twoPi * (double) k * inverseN;
        const double crossRe = reB * reA + imB * imA;
        const double crossIm = imB * reA - reB * imA;
        const bool crossKnown = crossRe != 0.0 || crossIm != 0.0;
        // Where A is zero the cross product says nothing: the two angles as they stand.
        const double advance = crossKnown ? std::atan2 (crossIm, crossRe)
                                          : std::atan2 (imB, reB) - std::atan2 (imA, reA);
        double d = advance - (double) h * omega;
        d -= twoPi * lanes::floorExact ((d + pi) / twoPi);
        s.freq[k] = d * inverseH + omega;
        s.mag[k] = std::sqrt (reB * reB + imB * imB); // bins stay far from overflow

        // The turn per hop, exp (j H frequency), is exp (j advance): the cross product brought
        // to unit length, without a sine or cosine (unless its square leaves the safe range).
        const double crossSquared = crossRe * crossRe + crossIm * crossIm;
        if (crossSquared > 1.0e-290 && crossSquared < 1.0e290)
        {
            const double inverseCross = 1.0 / std::sqrt (crossSquared);
            s.rr[k] = crossRe * inverseCross;
            s.ri[k] = crossIm * inverseCross;
        }
        else
        {
            ::sincos ((double) h * s.freq[k], s.ri + k, s.rr + k);
        }
        const double inverse = s.mag[k] > 0.0 ? 1.0 / s.mag[k] : 0.0;
        s.zr[k] = s.mag[k] > 0.0 ? s.reB[k] * inverse : 1.0;
        s.zi[k] = imB * inverse;
    }

    using lanes::Lanes;
    using lanes::Lanes4;

    // The per-bin work below is written once for a register of two bins (the baseline build)
    // and of four (the AVX build), with the same operations (no fused multiply-add), so either
    // gives the same bits. Four-lane values only go by reference across the inlined helpers.
    template <typename V>
    [[gnu::always_inline]] inline V splatAs (double v) noexcept
    {
        if constexpr (sizeof (V) == sizeof (Lanes4))
            return lanes::splat4 (v);
        else
            return lanes::splat (v);
    }

    using lanes::load;
    using lanes::store;

    // Bin indices k, k + 1 ... as doubles.
    template <typename V>
    [[gnu::always_inline]] inline V indicesFrom (int k) noexcept
    {
        V v;
        for (int i = 0; i < (int) (sizeof (V) / sizeof (double)); ++i)
            v[i] = (double) (k + i);
        return v;
    }

    // (-1)^k / (2k + 1), k = 0 .. 14, four copies each (as many as a register loads).
    struct SeriesTerms
    {
        alignas (32) double terms[15][4] {};

        constexpr SeriesTerms()
        {
            for (int k = 0; k < 15; ++k)
                for (int i = 0; i < 4; ++i)
                    terms[k][i] = (k % 2 == 0 ? 1.0 : -1.0) / (double) (2 * k + 1);
        }

        constexpr const double* operator[] (int k) const { return terms[k]; }
    };

    constexpr SeriesTerms seriesTerms;

    // atan2 (y, x) lane by lane for finite arguments, not both zero, within a few units in the
    // last place. t = smaller / larger magnitude lies in [0, 1]; above tan (pi/12) it moves to
    // u = (t sqrt 3 - 1) / (t + sqrt 3), with atan t = pi/6 + atan u and |u| <= tan (pi/12),
    // where the series u - u^3/3 + u^5/5 - ... to u^29 leaves less than 1e-19 of u. Then the
    // octant, the quadrant and the sign of y.
    template <typename V>
    [[gnu::always_inline]] inline V arcTangent (const V& y, const V& x) noexcept
    {
        constexpr double sqrt3 = 1.7320508075688772;
        constexpr double tanPiOver12 = 0.2679491924311227;

        const V ax = lanes::abs (x), ay = lanes::abs (y);
        const auto swapped = ay > ax;
        const V smaller = lanes::select (swapped, ax, ay), larger = lanes::select (swapped, ay, ax);
        const V t = smaller / larger;
        const auto shifted = t > splatAs<V> (tanPiOver12);
        // The shifted argument from the magnitudes themselves, so that its division runs beside t's.
        const V u = lanes::select (shifted, (smaller * splatAs<V> (sqrt3) - larger) / (smaller + larger * splatAs<V> (sqrt3)), t);

        // u + u z (-1/3 + z/5 - z^2/7 ...), z = u^2: the sum's rounding stays below u's last place.
        // The polynomial in z by pairs of terms, then pairs of those (powers z^2, z^4, z^8), so
        // that its steps do not wait on one another in a single line.
        const V z = u * u;
        auto term = [] (int k) { return load<V> (seriesTerms[k]); };
        const V z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
        const V p0 = term (1) + term (2) * z, p1 = term (3) + term (4) * z, p2 = term (5) + term (6) * z;
        const V p3 = term (7) + term (8) * z, p4 = term (9) + term (10) * z, p5 = term (11) + term (12) * z;
        const V p6 = term (13) + term (14) * z;
        const V q0 = p0 + p1 * z2, q1 = p2 + p3 * z2, q2 = p4 + p5 * z2;
        const V series = (q0 + q1 * z4) + (q2 + p6 * z4) * z8;
        V r = u + (u * z) * series;

        r = lanes::select (shifted, splatAs<V> (pi / 6.0) + r, r);
        r = lanes::select (swapped, splatAs<V> (pi / 2.0) - r, r);
        r = lanes::select (x < splatAs<V> (0.0), splatAs<V> (pi) - r, r);
        using Bits = decltype (swapped);
        return (V) ((Bits) r ^ ((Bits) y & (Bits) splatAs<V> (-0.0)));
    }

    // As many bins from k as V holds, as analyseBin takes them, when all their cross products
    // lie in the safe range (false, with nothing written, otherwise). The arc tangent is the
    // fast one: the frequency may differ from the library's in the last places, everything the
    // resynthesis reads is the same. Without Frequency the stored frequency is left out (the
    // resynthesis turns the phasors by the rotations and never reads it).
    template <typename V, bool Frequency>
    [[gnu::always_inline]] inline bool analyseBinGroup (const BinSpectra& s, int k, int n, int h) noexcept
    {
        // N and H are powers of two: 2 pi / N and 1 / H are exact, and (2 pi k) / N is k (2 pi / N).
        const double omegaStep = twoPi / (double) n;
        const double inverseH = 1.0 / (double) h;
        const V reA = load<V> (s.reA + k), imA = load<V> (s.imA + k);
        const V reB = load<V> (s.reB + k), imB = load<V> (s.imB + k);
        const V crossRe = reB * reA + imB * imA;
        const V crossIm = imB * reA - reB * imA;
        const V crossSquared = crossRe * crossRe + crossIm * crossIm;
        if (! lanes::all ((crossSquared > splatAs<V> (1.0e-290)) & (crossSquared < splatAs<V> (1.0e290))))
            return false;

        if constexpr (Frequency)
        {
            const V omega = indicesFrom<V> (k) * splatAs<V> (omegaStep);
            V d = arcTangent (crossIm, crossRe) - splatAs<V> ((double) h) * omega;
            d -= splatAs<V> (twoPi) * lanes::floorExact ((d + splatAs<V> (pi)) / splatAs<V> (twoPi));
            store (s.freq + k, d * splatAs<V> (inverseH) + omega);
        }

        const V mag = lanes::sqrt (reB * reB + imB * imB);
        store (s.mag + k, mag);
        const V inverseCross = splatAs<V> (1.0) / lanes::sqrt (crossSquared);
        store (s.rr + k, crossRe * inverseCross);
        store (s.ri + k, crossIm * inverseCross);

        const auto positive = mag > splatAs<V> (0.0);
        const V inverse = lanes::select (positive, splatAs<V> (1.0) / mag, splatAs<V> (0.0));
        store (s.zr + k, lanes::select (positive, reB * inverse, splatAs<V> (1.0)));
        store (s.zi + k, imB * inverse);
        return true;
    }

    // Bins k and k + 1: together when both lie in the safe range, else one by one.
    template <bool Frequency>
    void analyseBinPair (const BinSpectra& s, int k, int n, int h)
    {
        if (! analyseBinGroup<Lanes, Frequency> (s, k, n, h))
        {
            analyseBin (s, k, n, h);
            analyseBin (s, k + 1, n, h);
        }
    }

    // Bins 0 .. N/2 of one channel: groups of V, each of whose pairs falls back on its own.
    template <typename V, bool Frequency>
    [[gnu::always_inline]] inline void analyseBins (const BinSpectra& s, int n, int h) noexcept
    {
        const int last = n / 2;
        int k = 0;

        if constexpr (sizeof (V) == sizeof (Lanes4))
            for (; k + 3 < last; k += 4)
                if (! analyseBinGroup<V, Frequency> (s, k, n, h))
                {
                    analyseBinPair<Frequency> (s, k, n, h);
                    analyseBinPair<Frequency> (s, k + 2, n, h);
                }

        for (; k + 1 < last; k += 2)
            analyseBinPair<Frequency> (s, k, n, h);

        for (; k <= last; ++k)
            analyseBin (s, k, n, h);
    }

    void analyseBinsBaseline (const BinSpectra& s, int n, int h, bool frequency)
    {
        if (frequency)
            analyseBins<Lanes, true> (s, n, h);
        else
            analyseBins<Lanes, false> (s, n, h);
    }

    __attribute__ ((target ("avx"))) void analyseBinsAvx (const BinSpectra& s, int n, int h, bool frequency)
    {
        if (frequency)
            analyseBins<Lanes4, true> (s, n, h);
        else
            analyseBins<Lanes4, false> (s, n, h);
    }
}

void allowAvxAnalysis (bool allowed)
{
    avxChoice.allowed.store (allowed);
}

// Phase-vocoder analysis: two Hann frames one hop apart give each bin's magnitude (from the
// later frame) and its true frequency from the phase advance over the hop. audio thread
void analyseSlot (HoldUnit& unit, int slot)
{
    const int n = unit.windowSize;
    const int h = unit.hop;
    const int64_t s0 = unit.grabStart[slot] + unit.grabLength[slot] - n;
    double* reA = unit.workReA.getRawDataPointer();
    double* imA = unit.workImA.getRawDataPointer();
    double* reB = unit.workReB.getRawDataPointer();
    double* imB = unit.workImB.getRawDataPointer();

    for (int c = 0; c < unit.numChannels; ++c)
    {
        const double* ring = unit.inputRing.getReadPointer (c);

        // Frame A in the real part and frame B in the imaginary part: one complex transform.
        windowedFrame (unit, ring, s0 - h, reA);
        windowedFrame (unit, ring, s0, imA);

        forwardRealFftPair (unit.fft, reA, imA, reB, imB);

        const int row = slot * unit.numChannels + c;
        double* mag = unit.magnitude.getWritePointer (row);
        double* freq = unit.frequency.getWritePointer (row);
        double* zr = unit.phasorRe.getWritePointer (row);
        double* zi = unit.phasorIm.getWritePointer (row);
        double* rr = unit.rotationRe.getWritePointer (row);
        double* ri = unit.rotationIm.getWritePointer (row);

        const BinSpectra bins { reA, imA, reB, imB, mag, freq, zr, zi, rr, ri };

        if (avxChoice.use())
            analyseBinsAvx (bins, n, h, unit.storeFrequencies);
        else
            analyseBinsBaseline (bins, n, h, unit.storeFrequencies);
    }

    unit.slotAnalysed[slot] = true;
    unit.synthTime[slot] = s0;
    unit.hopCount[slot] = 0;
}

// One synthesis hop: each channel's frame at synthTime, phases advanced at the true
// frequencies, inverse transformed (two channels per complex transform), Hann windowed and
// added into the slot's ring from output time t on. audio thread
void synthesiseHop (HoldUnit& unit, int slot, int64_t t)
{
    double* reA = unit.workReA.getRawDataPointer();
    double* imA = unit.workImA.getRawDataPointer();
    double* reB = unit.workReB.getRawDataPointer();
    double* imB = unit.workImB.getRawDataPointer();
    const int64_t start = unit.synthTime[slot];
    const bool advance = unit.hopCount[slot] > 0;
    const int base = slot * unit.numChannels;

    if (! advance)
    {
        // The first hop resynthesises frame B unchanged: the windowed input itself, without a
        // transform (the same values to rounding).
        for (int c = 0; c < unit.numChannels; ++c)
        {
            windowedFrame (unit, unit.inputRing.getReadPointer (c), start, reA);
            addFrame (unit, base + c, start, t, reA);
        }

        unit.synthTime[slot] += unit.hop;
        unit.hopCount[slot] += 1;
        return;
    }

    for (int c = 0; c < unit.numChannels; c += 2)
    {
        nextSpectrum (unit, base + c, advance, reA, imA);

        if (c + 1 < unit.numChannels)
        {
            nextSpectrum (unit, base + c + 1, advance, reB, imB);
            inverseRealFftPair (unit.fft, reA, imA, reB, imB);
            addFrame (unit, base + c, start, t, reA);
            addFrame (unit, base + c + 1, start, t, imA);
        }
        else
        {
            inverseRealFft (unit.fft, reA, imA);
            addFrame (unit, base + c, start, t, reA);
        }
    }

    unit.synthTime[slot] += unit.hop;
    unit.hopCount[slot] += 1;
}

// Transient detector of Sync mode: a fast peak envelope against a slow follower; a transient
// inside the period is recorded as its position plus the unit's delay and 30 ms. audio thread
void detectOnset (HoldUnit& unit, double magnitude, double period)
{
    unit.fastEnvelope = juce::jmax (unit.fastDecay * unit.fastEnvelope, magnitude);

    if (unit.fastEnvelope > 4.0 * unit.slowEnvelope && unit.fastEnvelope > 0.01 && unit.lastTrigger >= 0.0
        && unit.counter - unit.lastOnset > (int64_t) (0.05 * unit.sampleRate))
    {
        const double position = ((double) unit.counter - unit.lastTrigger) / period;

        if (position < 1.0)
        {
            const int count = unit.historyCountValue.load();
            const double entry = ((double) unit.hop + 0.03 * unit.sampleRate) / period + position;
            unit.history[(size_t) (count % HoldUnit::historySize)].exchange ((float) entry);
            unit.historyCountValue.exchange (count + 1);
        }

        unit.lastOnset = unit.counter;
    }

    unit.slowEnvelope = (unit.slowEnvelope - unit.fastEnvelope) * unit.slowCoeff + unit.fastEnvelope;
}

// audio thread
double fadeOutWeight (const HoldUnit& unit, int slot, int64_t t)
{
    const int64_t r = t - unit.grabStart[slot];
    const int64_t length = unit.grabLength[slot];
    const int h = unit.hop;

    if (r < 0)
        return fadeAt (unit, h + r);
    if (r < length - h)
        return 1.0;
    if (r < length)
        return 1.0 - fadeAt (unit, r - length + h);
    return 0.0;
}

// audio thread
double fadeInWeight (const HoldUnit& unit, int slot, int64_t t)
{
    const int64_t r = t - unit.grabStart[slot];
    const int64_t length = unit.grabLength[slot];
    const int h = unit.hop;

    if (r < length - h)
        return 0.0;
    if (r < length)
        return fadeAt (unit, r - length + h);
    return 1.0;
}

// audio thread
void processHoldBlock (HoldUnit& unit, juce::AudioBuffer<double>& buffer, int numSamples, const HoldTiming& timing)
{
    if (! isPrepared (unit))
        return;

    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    const int channels = juce::jmin (unit.numChannels, buffer.getNumChannels());
    const double fs = unit.sampleRate;
    const int h = unit.hop;

    // A host may hand over a non-finite tempo or position; the last good one stays.
    if (timing.tempoKnown && std::isfinite (timing.bpm))
        unit.bpm = juce::jlimit (1.0, 999.0, timing.bpm);
    if (timing.sync && timing.positionKnown && timing.playing && std::isfinite (timing.ppqPosition))
        unit.beatPosition = timing.ppqPosition;

    const double quarterNotes = juce::jmax (timing.quarterNotes, 0.0001);
    const double rate = juce::jlimit (0.1, 100.0, timing.rateHz);
    const double freePeriod = fs / rate;
    if (! timing.sync)
        unit.freeCountdown = juce::jmin (unit.freeCountdown, freePeriod);

    const double period = timing.sync ? quarterNotes * 60.0 / unit.bpm * fs : freePeriod;
    const double segment = juce::jlimit (0.1, 0.9, timing.segment);
    const int64_t grabLength = juce::jmax<int64_t> (h, std::llround (segment * period));

    if (timing.sync && std::abs (period - unit.periodMemory) > 0.005 * unit.periodMemory)
    {
        unit.historyCountValue.exchange (0);
        unit.periodMemory = period;
    }

    const double beatIncrement = unit.bpm / (fs * 60.0);
    double* const* io = buffer.getArrayOfWritePointers();
    double* const* inputRing = unit.inputRing.getArrayOfWritePointers();
    double* const* outputRing = unit.outputRing.getArrayOfWritePointers();
    double* const* accumulatorRows = unit.accumulator.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        auto span = quietSpan (unit, n - i, timing.sync);
        if (timing.sync && span.length > 0)
            span.length = syncGridSpan (unit, io, i, span.length, channels, quarterNotes, beatIncrement, period);
        if (span.length > 0)
        {
            runQuietSpan (unit, io, i, span, channels, timing.sync);
            i += span.length - 1;
            continue;
        }

        if (timing.sync)
        {
            const double cell = lanes::floorExact (unit.beatPosition / quarterNotes + 1.0e-9);
            if (cell != unit.gridIndex)
            {
                unit.lastTrigger = (double) unit.counter;
                scheduleGrab (unit, (double) unit.counter, grabLength);
                unit.gridIndex = cell;
            }
            unit.beatPosition += beatIncrement;
        }
        else
        {
            if (unit.freeCountdown <= 0.0)
            {
                unit.lastTrigger = (double) unit.counter;
                scheduleGrab (unit, (double) unit.counter, grabLength);
                unit.freeCountdown += freePeriod;
            }
            unit.freeCountdown -= 1.0;
        }

        const int writeIndex = (int) (unit.counter & unit.inputMask);
        double peak = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const double v = io[c][i];
            inputRing[c][writeIndex] = v;
            peak = juce::jmax (peak, std::abs (v));
        }

        if (timing.sync)
            detectOnset (unit, peak, period);

        ++unit.counter;

        for (int z = 0; z < 2; ++z)
            if (unit.slotActive[z] && ! unit.slotAnalysed[z] && unit.counter >= unit.grabStart[z] + unit.grabLength[z])
                analyseSlot (unit, z);

        const int64_t t = unit.counter - h - 1;

        if (t >= 0)
        {
            while (unit.queueCount > 0 && (double) t >= unit.grabTimes.getUnchecked (unit.queueHead) - h)
            {
                startSlot (unit, unit.grabTimes.getUnchecked (unit.queueHead), unit.grabLengths.getUnchecked (unit.queueHead));
                unit.queueHead = (unit.queueHead + 1) % HoldUnit::queueSize;
                --unit.queueCount;
            }

            if (unit.previousSlot >= 0 && unit.currentSlot >= 0 && t >= unit.grabStart[unit.currentSlot])
                unit.previousSlot = -1;

            for (int z = 0; z < 2; ++z)
                if (unit.slotActive[z] && unit.slotAnalysed[z] && (z == unit.currentSlot || z == unit.previousSlot))
                    while (unit.synthTime[z] <= t)
                        synthesiseHop (unit, z, t);
        }

        const int current = unit.currentSlot;
        const int previous = unit.previousSlot;
        const int readIndex = (int) (t & unit.inputMask);
        const int outputIndex = unit.outputIndex;

        if (t < 0 || current < 0)
        {
            // Before the first grab: the input delayed by H (silence for the first H samples).
            for (int c = 0; c < channels; ++c)
                outputRing[c][outputIndex] = io[c][i] = t >= 0 ? inputRing[c][readIndex] : 0.0;
        }
        else
        {
            // The weights of this output time, once for all channels.
            const SlotMix now = slotMixAt (unit, current, t, readIndex);
            const int64_t r = t - unit.grabStart[current];

            if (r >= 0)
            {
                for (int c = 0; c < channels; ++c)
                    outputRing[c][outputIndex] = io[c][i] = now.sample (c, inputRing[c][readIndex]);
            }
            else
            {
                const double f = fadeAt (unit, h + r);
                const SlotMix before = previous >= 0 ? slotMixAt (unit, previous, t, readIndex) : SlotMix {};

                for (int c = 0; c < channels; ++c)
                {
                    const double x = inputRing[c][readIndex];
                    const double other = previous >= 0 ? before.sample (c, x) : x;
                    outputRing[c][outputIndex] = io[c][i] = f * x + (1.0 - f) * other;
                }
            }

            // The sample is used up.
            for (const int z : { current, previous })
                if (z >= 0 && unit.slotActive[z])
                    for (int c = 0; c < unit.numChannels; ++c)
                        accumulatorRows[z * unit.numChannels + c][readIndex] = 0.0;
        }

        unit.outputIndex = (unit.outputIndex + 1) & unit.outputMask;
    }
}

// audio thread
void readHoldOutput (const HoldUnit& unit, juce::AudioBuffer<double>& dest, int count)
{
    const int m = juce::jmin (count, HoldUnit::outputRingSize, dest.getNumSamples());
    const int channels = juce::jmin (unit.numChannels, dest.getNumChannels(), unit.outputRing.getNumChannels());

    if (m <= 0 || unit.outputRing.getNumSamples() != HoldUnit::outputRingSize)
        return;

    for (int c = 0; c < channels; ++c)
    {
        const double* ring = unit.outputRing.getReadPointer (c);
        double* out = dest.getWritePointer (c);
        for (int i = 0; i < m; ++i)
            out[i] = ring[(unit.outputIndex - m + i) & unit.outputMask];
    }
}
