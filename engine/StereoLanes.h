#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

// Two doubles in one SSE2 register (left and right channel), through the compiler's vector
// extension: every operation runs on both lanes with the rounding of the scalar operation, so
// a stereo loop gives bit for bit what two scalar loops give. The helpers below reproduce the
// framework's and the standard library's scalar forms exactly. Any thread; no state (but the
// AVX choice below).
namespace lanes
{

    // Whether a module runs the AVX build of its audio loops: where the processor has AVX
    // (checked once at load) and the module's switch allows it (tests switch it off to compare
    // the two builds). Any thread.
    struct AvxChoice
    {
        std::atomic<bool> allowed { true };

        bool use() const noexcept { return processorHasIt && allowed.load (std::memory_order_relaxed); }

        static inline const bool processorHasIt = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx") != 0;
        }();
    };

    using Lanes = double __attribute__ ((vector_size (16)));
    using Mask = std::int64_t __attribute__ ((vector_size (16)));

    inline Lanes splat (double v) noexcept           { return Lanes { v, v }; }
    inline Lanes make (double a, double b) noexcept  { return Lanes { a, b }; }

    inline Lanes bitsAsLanes (Mask m) noexcept { return (Lanes) m; }
    inline Mask lanesAsBits (Lanes v) noexcept { return (Mask) v; }

    inline Lanes select (Mask m, Lanes a, Lanes b) noexcept
    {
        return bitsAsLanes ((lanesAsBits (a) & m) | (lanesAsBits (b) & ~m));
    }

    constexpr std::int64_t signBit = (std::int64_t) 0x8000000000000000ull;

    inline Lanes abs (Lanes v) noexcept { return bitsAsLanes (lanesAsBits (v) & ~Mask { signBit, signBit }); }

    // NaN becomes 0, everything else passes.
    inline Lanes nanToZero (Lanes v) noexcept { return select (v == v, v, splat (0.0)); }

    // juce::jmax (a, b) = a < b ? b : a and juce::jmin (a, b) = b < a ? b : a: the SSE2 maximum
    // and minimum with their operands swapped answer the same for every input (the second
    // operand comes back when the comparison is false, NaN included).
    inline Lanes maxOf (Lanes a, Lanes b) noexcept { return (Lanes) _mm_max_pd ((__m128d) b, (__m128d) a); }
    inline Lanes minOf (Lanes a, Lanes b) noexcept { return (Lanes) _mm_min_pd ((__m128d) b, (__m128d) a); }

    // juce::jlimit (lo, hi, v): v < lo ? lo : (hi < v ? hi : v).
    inline Lanes limit (Lanes lo, Lanes hi, Lanes v) noexcept
    {
        return select (v < lo, lo, minOf (v, hi));
    }

    // std::round (halves away from zero) without a library call: 2^52 added and taken away
    // rounds |v| to the nearest even integer; a tie that went down moves up. Values of 2^52
    // and above are integers already.
    inline Lanes roundHalfAway (Lanes v) noexcept
    {
        constexpr double big = 4503599627370496.0; // 2^52
        const Lanes a = abs (v);
        const Lanes even = (a + splat (big)) - splat (big);
        const Lanes up = select (even - a == splat (-0.5), even + splat (1.0), even);
        const Lanes magnitude = select (a < splat (big), up, a);
        return bitsAsLanes (lanesAsBits (magnitude) | (lanesAsBits (v) & Mask { signBit, signBit }));
    }

    inline double roundHalfAway (double v) noexcept { return roundHalfAway (splat (v))[0]; }

    // std::floor without a library call: the nearest integer by the same 2^52 step, one less
    // when that lies above v. NaN and values of 2^52 and above pass unchanged.
    inline double floorExact (double v) noexcept
    {
        constexpr double big = 4503599627370496.0; // 2^52
        const double a = v < 0.0 ? -v : v;
        if (! (a < big))
            return v;
        const double nearest = std::copysign ((a + big) - big, v);
        return nearest > v ? nearest - 1.0 : nearest;
    }

    // std::floor on both lanes, the same steps as floorExact.
    inline Lanes floorExact (Lanes v) noexcept
    {
        constexpr double big = 4503599627370496.0; // 2^52
        const Lanes a = abs (v);
        const Lanes signs = bitsAsLanes (lanesAsBits (v) & Mask { signBit, signBit });
        const Lanes nearest = bitsAsLanes (lanesAsBits ((a + splat (big)) - splat (big)) | lanesAsBits (signs));
        const Lanes down = select (nearest > v, nearest - splat (1.0), nearest);
        return select (a < splat (big), down, v);
    }

    // std::sqrt on both lanes (correctly rounded, as the scalar instruction).
    inline Lanes sqrt (Lanes v) noexcept { return (Lanes) _mm_sqrt_pd ((__m128d) v); }

    // True when both lanes of a mask are set.
    inline bool all (Mask m) noexcept { return (m[0] & m[1]) != 0; }

    // Four doubles in one AVX register, for code built inside a function compiled for AVX
    // (target ("avx")) and reached only when the processor has it. The same element-wise
    // rounding as Lanes.
    using Lanes4 = double __attribute__ ((vector_size (32)));
    using Mask4 = std::int64_t __attribute__ ((vector_size (32)));

    // The helpers above on four lanes, same steps and bits. They take their values by
    // reference, so none crosses a call between the builds; they are meant to be inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    inline Lanes4 splat4 (double v) noexcept { return Lanes4 { v, v, v, v }; }

    inline Lanes4 select (const Mask4& m, const Lanes4& a, const Lanes4& b) noexcept
    {
        return (Lanes4) (((Mask4) a & m) | ((Mask4) b & ~m));
    }

    inline Lanes4 abs (const Lanes4& v) noexcept { return (Lanes4) ((Mask4) v & ~Mask4 { signBit, signBit, signBit, signBit }); }

    inline Lanes4 floorExact (const Lanes4& v) noexcept
    {
        constexpr double big = 4503599627370496.0; // 2^52
        const Lanes4 a = abs (v);
        const Mask4 signs = (Mask4) v & Mask4 { signBit, signBit, signBit, signBit };
        const Lanes4 nearest = (Lanes4) ((Mask4) ((a + splat4 (big)) - splat4 (big)) | signs);
        const Lanes4 down = select (nearest > v, nearest - splat4 (1.0), nearest);
        return select (a < splat4 (big), down, v);
    }

    // Two square roots of two lanes: the baseline instruction set has no wider one.
    inline Lanes4 sqrt (const Lanes4& v) noexcept
    {
        const Lanes low = sqrt (Lanes { v[0], v[1] }), high = sqrt (Lanes { v[2], v[3] });
        return Lanes4 { low[0], low[1], high[0], high[1] };
    }

    // True when all four lanes of a mask are set.
    inline bool all (const Mask4& m) noexcept { return all (Mask { m[0], m[1] } & Mask { m[2], m[3] }); }

    // Unaligned loads and stores of either width (Lanes or Lanes4).
    template <typename V = Lanes>
    [[gnu::always_inline]] inline V load (const double* p) noexcept { V v; std::memcpy (&v, p, sizeof v); return v; }
    template <typename V>
    [[gnu::always_inline]] inline void store (double* p, const V& v) noexcept { std::memcpy (p, &v, sizeof v); }
#pragma GCC diagnostic pop
}
