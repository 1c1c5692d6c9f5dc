#include "engine/FilterDesign.h"

#include <cmath>
#include <complex>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    using Complex = std::complex<double>;

    constexpr int sp1200Order = 7;
    constexpr double sp1200CutoffLimit = 0.45; // of the host rate
    constexpr double m93CutoffLimit = 0.4;     // of the host rate, also the emphasis corner
    constexpr int ellipticOrder = 5;
    constexpr int selectivitySteps = 200;

    // K'(k) = pi / (2 agm (1, k)). The framework's four-step Landen series falls about 0.2 %
    // short of K' at the tiny moduli of the degree equation (k1 ~ 1e-4), which would lift the
    // stop band above the requested attenuation.
    double complementaryIntegralK (double k)
    {
        double a = 1.0, b = k;

        for (int i = 0; i < 40 && std::abs (a - b) > 1e-15 * a; ++i)
        {
            const auto next = (a + b) / 2.0;
            b = std::sqrt (a * b);
            a = next;
        }

        return juce::MathConstants<double>::pi / (2.0 * a);
    }

    bool isFinite (const Coefficients& set)
    {
        for (auto value : set.coefficients)
            if (! std::isfinite (value))
                return false;

        return true;
    }

    // A chain with a non-finite coefficient (from an unusable record) is dropped: no filtering
    // is better than a filter that turns every sample into NaN.
    CoefficientChain finiteOrEmpty (CoefficientChain chain)
    {
        for (auto* set : chain)
            if (set == nullptr || ! isFinite (*set))
                return {};

        return chain;
    }

    CoefficientChain promoteAll (const CoefficientChain& chain)
    {
        CoefficientChain result;
        for (auto* set : chain)
            result.add (promoteToBiquad (set));

        return result;
    }

    CoefficientChain designSp1200Chain (const VktcBlock& record, double fs)
    {
        const auto fc = juce::jmin (sp1200CutoffLimit * fs, record.sp1200CutoffFraction() * ConverterModel::sp1200Rate);

        if (! (fc > 0.0 && fs > 0.0))
            return {};

        return finiteOrEmpty (promoteAll (juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderButterworthMethod (fc, fs, sp1200Order)));
    }
}

int linearOversamplingFactor (double sampleRate)
{
    int factor = 1;

    while (factor * sampleRate < ConverterModel::linearOversampledMinimum && factor < ConverterModel::maxOversamplingFactor)
        factor *= 2;

    return factor;
}

CoefficientChain designLinearChain (const VktcBlock& record, double fs, bool oversamplingAllowed)
{
    const int factor = oversamplingAllowed ? linearOversamplingFactor (fs) : 1;
    const auto R = factor * fs;

    if (! (R >= ConverterModel::linearOversampledMinimum))
        return {};

    // The edges follow the host rate; the design runs at the oversampled rate.
    const auto stopEdge = juce::jmin (0.5 * fs, record.linearStopEdgeLimitHz());
    const auto passEdge = juce::jmin (record.linearPassEdgeLimitHz(), stopEdge - record.linearMinTransitionHz());
    const auto passDb = record.linearPassbandDb();
    const auto stopDb = record.linearStopbandDb();
    const auto frequency = (passEdge + stopEdge) / 2.0;
    const auto width = (stopEdge - passEdge) / R;

    // The framework's design only holds inside these bounds; outside them there is no chain.
    const bool designable = passEdge > 0.0 && stopEdge / R < 0.5 && width > 0.0 && width <= 0.5
                             && passDb > -20.0 && passDb < 0.0 && stopDb > -300.0 && stopDb < -20.0;

    if (! designable)
        return {};

    return finiteOrEmpty (promoteAll (juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
        frequency, R, width, passDb, stopDb)));
}

CoefficientChain designElliptic5 (double cutoff, double sampleRate, double passbandRippleDb, double stopbandAttenuationDb)
{
    using SF = juce::dsp::SpecialFunctions;
    const Complex j (0.0, 1.0);
    constexpr auto N = (double) ellipticOrder;

    // Degree equation: the selectivity k for which order 5 meets the ripple and attenuation.
    const auto epsP = std::sqrt (std::pow (10.0, passbandRippleDb / 10.0) - 1.0);
    const auto epsS = std::sqrt (std::pow (10.0, stopbandAttenuationDb / 10.0) - 1.0);
    const auto k1 = epsP / epsS;
    double K1 = 0.0, K1p = 0.0;
    SF::ellipticIntegralK (k1, K1, K1p);
    K1p = complementaryIntegralK (k1);

    double lo = 1e-9, hi = 0.999999999999;

    for (int step = 0; step < selectivitySteps; ++step)
    {
        const auto m = (lo + hi) / 2.0;
        double K = 0.0, Kp = 0.0;
        SF::ellipticIntegralK (m, K, Kp);

        if (K * K1p / (Kp * K1) < N)
            lo = m;
        else
            hi = m;
    }

    const auto k = (lo + hi) / 2.0;

    // Analog prototype (pre-warped passband edge Wp), then the bilinear transform z = (1 + s) / (1 - s).
    const auto Wp = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const auto w = -j * SF::asne (j / epsP, k1) / N;
    const auto bilinear = [] (Complex r) { return (1.0 + r) / (1.0 - r); };

    const auto zp0 = bilinear (j * Wp * SF::sne (j * w, k));
    const auto g0 = ((1.0 - zp0) / 2.0).real();

    CoefficientChain chain;
    chain.add (new Coefficients (g0, g0, 0.0, 1.0, -zp0.real(), 0.0));

    for (int i = 1; i <= 2; ++i)
    {
        const auto u = (2.0 * i - 1.0) / N;
        const auto zeta = SF::cde (u, k);
        const auto zz = bilinear (j * Wp / (k * zeta));
        const auto zp = bilinear (j * Wp * SF::cde (u - j * w, k));
        const auto gi = std::norm ((1.0 - zp) / (1.0 - zz));

        chain.add (new Coefficients (gi, -2.0 * zz.real() * gi, std::norm (zz) * gi,
                                     1.0, -2.0 * zp.real(), std::norm (zp)));
    }

    return chain;
}

void designEmphasisPair (double cornerHz, double cornerPower, double shelfGain, double sampleRate,
                         juce::dsp::IIR::Coefficients<double>::Ptr& pre,
                         juce::dsp::IIR::Coefficients<double>::Ptr& post)
{
    // First-order shelf (1 + a s) / (1 + b s) in the pre-warped bilinear variable: gain 1 at
    // 0 Hz, a / b = G at half the sample rate, power P at the corner.
    const auto G = shelfGain;
    const auto P = cornerPower;
    const auto t = std::tan (juce::MathConstants<double>::pi * cornerHz / sampleRate);
    const auto s = std::sqrt ((P - 1.0) / (1.0 - P / (G * G)));
    const auto W = t / s;
    const auto a = 1.0 / W;
    const auto b = 1.0 / (G * W);

    pre = new Coefficients ((1.0 + a) / (1.0 + b), (1.0 - a) / (1.0 + b), 0.0, 1.0, (1.0 - b) / (1.0 + b), 0.0);
    post = new Coefficients ((1.0 + b) / (1.0 + a), (1.0 - b) / (1.0 + a), 0.0, 1.0, (1.0 - a) / (1.0 + a), 0.0);

    // Values outside the shelf's range give no emphasis rather than a broken filter.
    if (! (s > 0.0) || ! isFinite (*pre) || ! isFinite (*post))
    {
        pre = new Coefficients (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
        post = new Coefficients (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    }
}

void designAntiAliasChain (ModelState& unit)
{
    const auto& record = unit.record;
    const auto fs = unit.sampleRate;

    unit.sp1200Chain = designSp1200Chain (unit.record, fs);

    for (int i = 0; i < ConverterModel::numM93Chains; ++i)
    {
        const auto fc = juce::jmin (m93CutoffLimit * fs, record.m93CutoffHz (i));
        unit.m93Chains[(size_t) i] = fc > 0.0 ? finiteOrEmpty (designElliptic5 (fc, fs, record.m93PassbandRippleDb(),
                                                                                record.m93StopbandAttenuationDb()))
                                              : CoefficientChain();
    }

    const auto G = record.emphasisShelfDb() > -100.0 ? std::pow (10.0, record.emphasisShelfDb() / 20.0) : 0.0;
    const auto P = std::pow (10.0, record.emphasisCornerLevelDb() / 10.0);
    designEmphasisPair (juce::jmin (m93CutoffLimit * fs, record.emphasisCornerHz()), P, G, fs, unit.emphasisPre, unit.emphasisPost);

    unit.linearChain = designLinearChain (unit.record, fs, unit.oversamplingAllowed);
}

juce::dsp::IIR::Coefficients<double>::Ptr promoteToBiquad (const juce::dsp::IIR::Coefficients<double>::Ptr& set)
{
    if (set == nullptr || set->getFilterOrder() != 1)
        return set;

    const auto* c = set->getRawCoefficients(); // b0, b1, a1 (a0 normalised away)
    return new Coefficients (c[0], c[1], 0.0, 1.0, c[2], 0.0);
}

// audio thread
void setFilterChain (ModelState& unit, const CoefficientChain& chain)
{
    constexpr int maxStages = ConverterModel::maxChainStages;
    const int numChannels = juce::jmin (unit.numChannels, unit.preFilters.size() / maxStages,
                                        unit.postFilters.size() / maxStages);
    unit.chainStages = juce::jmin (chain.size(), maxStages);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < unit.chainStages; ++i)
        {
            unit.preFilters.getUnchecked (c * maxStages + i)->coefficients = chain.getObjectPointerUnchecked (i);
            unit.postFilters.getUnchecked (c * maxStages + i)->coefficients = chain.getObjectPointerUnchecked (i);
        }
    }
}
