#include "engine/FilterDesign.h"

void designAntiAliasChain (ModelState&) {}
CoefficientChain designElliptic5 (double, double, double, double) { return {}; }
void designEmphasisPair (double, double, double, double, juce::dsp::IIR::Coefficients<double>::Ptr&, juce::dsp::IIR::Coefficients<double>::Ptr&) {}
CoefficientChain designLinearChain (const VktcBlock&, double, bool) { return {}; }
juce::dsp::IIR::Coefficients<double>::Ptr promoteToBiquad (const juce::dsp::IIR::Coefficients<double>::Ptr& set) { return set; }
void setFilterChain (ModelState&, const CoefficientChain&) {}
int linearOversamplingFactor (double) { return 1; }
