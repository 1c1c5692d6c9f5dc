/*
 * Prints the elliptic integrals K and Kp for four moduli, then one sample each of asne, sne and
 * cde, with 15 decimals for comparison by eye; it asserts nothing.
 */
#include "engine/FilterDesign.h"
#include <cstdio>
int main()
{
    using SF = juce::dsp::SpecialFunctions;
    double K, Kp;
    for (double k : { 1.5e-4, 0.489147291556986, 0.5, 0.9 }) { SF::ellipticIntegralK (k, K, Kp); printf ("k %g K %.15f Kp %.15f\n", k, K, Kp); }
    auto v = SF::asne (std::complex<double> (0, 1 / 0.15262), 1.5e-4);
    printf ("asne %.15f %.15f\n", v.real(), v.imag());
    auto s = SF::sne (std::complex<double> (0.3, 0.2), 0.489);
    printf ("sne %.15f %.15f\n", s.real(), s.imag());
    auto c = SF::cde (std::complex<double> (0.3, 0.2), 0.489);
    printf ("cde %.15f %.15f\n", c.real(), c.imag());
}
